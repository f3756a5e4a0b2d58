#pragma once
// The vector unit's start and end hooks, and the private clipboard format of
// vector objects. The format is registered on first use, not at start-up: a
// plug-in runs the library's start-up of its own, and a registration there
// would outlive the plug-in.

#include "platform/window/clipboard.h"

namespace tess {

inline constexpr const char* kVectClipboardName = "RODODUZ VECT";
UINT RDVectClipboardFormat();
void RDVectInitialize();
void RDVectFinalize();

} // namespace tess
