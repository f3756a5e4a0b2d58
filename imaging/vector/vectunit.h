#pragma once
// The vector unit's start and end hooks: the start hook registers the private
// clipboard format of vector objects, whose number stays 0 until it ran.

#include "platform/window/clipboard.h"

namespace tess {

inline constexpr const char* kVectClipboardName = "RODODUZ VECT";
extern UINT RDVectClipboardFormat;
void RDVectInitialize();
void RDVectFinalize();

} // namespace tess
