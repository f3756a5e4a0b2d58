#pragma once
// The utility unit's start and end hooks, which the library's start-up runs
// with the other units' hooks, and the library-wide values they set up.

#include <array>
#include <cstdint>

namespace tess {

// The word table and the pixel container's storage switches (the cosine table
// is made while compiling); the end hook unloads the colour-management library
// when it was loaded.
void RDUtilsInitialize();
void RDUtilsFinalize();

// 64 - 64 cos(i pi / 255), rounded: 0 at 0, 64 in the middle, 128 at 255.
extern const std::array<int32_t, 256> RDCosineTable;

// Set by the colour-management unit when it loads its library; the utility
// unit's end hook calls it to unload. The colour engine is linked with the
// library, so nothing loads it at run time and this stays null.
extern void (*RDColorManagementUnload)();

} // namespace tess
