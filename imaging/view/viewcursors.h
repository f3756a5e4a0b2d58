#pragma once
// The 37 cursors of the image views: our own 32 x 32 pictures (black with a
// white outline) with their hot spots, registered once per process under the
// resource names the views load, and put into the screen's cursor table at
// the indexes 1778..1814 (some indexes share one resource).

#include "imaging/core/constanttext.h"
#include "platform/classlib/controls.h"

#include <array>

namespace tess {

inline constexpr TCursor crRDZoomOut = 1778;
inline constexpr TCursor crRDZoomIn = 1779;
inline constexpr TCursor crRDHand = 1782;
inline constexpr TCursor crRDCross = 1785;
inline constexpr TCursor crRDCrossAdd = 1791;
inline constexpr TCursor crRDCross2 = 1793;
inline constexpr TCursor crRDCross2Add = 1794;
inline constexpr TCursor crRDRotate1 = 1811;

struct TRDViewCursorEntry {
    TCursor Index;
    TRDFixedText<12> Resource;
};
extern const std::array<TRDViewCursorEntry, 37> RDViewCursorTable;

// Draws and registers the pictures (once; later calls do nothing).
void RDRegisterViewCursorResources();
// Fills the screen's cursor table at 1778..1814 (registering first when needed).
void RDLoadViewCursors();

} // namespace tess
