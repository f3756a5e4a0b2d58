#pragma once
// The processing unit's start-up and shut-down hooks, run by the library-wide
// start-up and shut-down: the start hook fills the convolution preset list and
// registers the image library's private clipboard format; the end hook empties
// the preset list.

#include <cstdint>

namespace tess {

// The clipboard format of the core's image copy and paste; 0 until the start hook ran.
extern uint32_t RDRawClipboardFormat;
inline constexpr const char* RDRawClipboardFormatName = "RODODUZ RAW FORMAT";

void RDProcUnitInit();
void RDProcUnitFinal();

} // namespace tess
