#pragma once
// The processing unit's start-up and shut-down hooks, run by the library-wide
// start-up and shut-down: the start hook fills the convolution preset list,
// the end hook empties it. Also the image library's private clipboard format.

#include <cstdint>

namespace tess {

inline constexpr const char* RDRawClipboardFormatName = "RODODUZ RAW FORMAT";
// The clipboard format of the core's image copy and paste, the same number
// for the life of the process. Registered on first use, not at start-up: the
// RAW plug-in runs its own start-up and never uses the clipboard, and the
// registry it would fill outlives the plug-in's unloading.
uint32_t RDRawClipboardFormat();

void RDProcUnitInit();
void RDProcUnitFinal();

} // namespace tess
