#pragma once
// Raw data resources of the program's own module (what an "RCDATA" resource
// holds on the system the program was designed for): named byte blocks that
// the program registers at start-up, found by name without regard to case.
// Beside the named bitmaps of RegisterBitmapResource.

#include "platform/sys/wintypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

class TStream;

// Registers (or replaces) the bytes under Name.
void RegisterDataResource(const std::string& Name, std::vector<uint8_t> Bytes);
void UnregisterDataResource(const std::string& Name);
// True when the module holds a resource of that name. The program is one
// module, so every instance handle names it.
bool FindDataResource(HINSTANCE Instance, const std::string& Name);
// Writes the resource's bytes to Stream; false (and nothing written) when there is none.
bool LoadDataResource(HINSTANCE Instance, const std::string& Name, TStream* Stream);

} // namespace tess
