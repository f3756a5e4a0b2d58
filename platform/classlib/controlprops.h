#pragma once
// The kinds behind the controls' properties for right-to-left languages, input
// methods and 3-D borders and bevels (see bidi.cpp, inputmethod.cpp,
// bevels.cpp), and the component messages that report their changes.

#include "platform/sys/wintypes.h"
#include "platform/window/messages.h"

#include <cstdint>

namespace tess {

// Right-to-left: bdRightToLeft mirrors alignment, reading order and the scroll
// bar side; NoAlign keeps the alignment; ReadingOnly changes the reading order alone.
enum class TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
using enum TBiDiMode;

// What the input method does while the control has the focus: imDisable keeps
// every key for itself (no composing); the others leave the method on (the
// conversion modes of far-eastern methods have no X counterpart).
enum class TImeMode {
    imDisable,
    imClose,
    imOpen,
    imDontCare,
    imSAlpha,
    imAlpha,
    imHira,
    imSKata,
    imKata,
    imChinese,
    imSHanguel,
    imHanguel
};
using enum TImeMode;

// A window's border: none or a single line (sunken with Ctl3D where the class draws one).
enum class TBorderStyle { bsNone, bsSingle };

enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };
enum TBevelEdge : uint32_t { beLeft = 1, beTop = 2, beRight = 4, beBottom = 8 };
using TBevelEdges = uint32_t;
inline constexpr TBevelEdges beAll = beLeft | beTop | beRight | beBottom;
enum class TBevelKind { bkNone, bkTile, bkSoft, bkFlat };
using enum TBevelKind;

enum : UINT {
    CM_BIDIMODECHANGED = CM_BASE + 60,
    CM_PARENTBIDIMODECHANGED = CM_BASE + 61,
};

} // namespace tess
