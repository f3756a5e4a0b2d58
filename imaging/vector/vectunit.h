#pragma once
// The vector unit's start and end hooks, and the private clipboard format of
// vector objects. The format is registered on first use, not at start-up: a
// plug-in runs the library's start-up of its own, and a registration there
// would outlive the plug-in.

#include "platform/window/clipboard.h"

#include <cstdint>

namespace tess {

inline constexpr const char* kVectClipboardName = "RODODUZ VECT";
UINT RDVectClipboardFormat();
// The character set a Greek (161) or Russian (204) system gives the editors'
// fonts; 0 on any other system.
uint8_t RDVectSystemCharset();
void RDVectInitialize();
void RDVectFinalize();

} // namespace tess
