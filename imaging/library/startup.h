#pragma once
// Library-wide start-up and shut-down of the image library: one start hook per
// unit in a fixed order the first time, the end hooks in reverse when the last
// client leaves. Called explicitly (program start, tests, plug-ins), never from
// a static constructor.

#include <array>
#include <cstdint>

namespace tess {

// Starts the library, or only counts one more client when it runs already.
void RDInitialize();
// Counts one client less; the last one shuts the library down. Without a start, nothing.
void RDFinalize();

// The utility unit's own hooks, run from RDInitialize and RDFinalize.
void RDUtilsInitialize();
void RDUtilsFinalize();

// One unit's pair of hooks; a unit that does not exist yet has none.
struct TRDUnitHooks {
    const char* Unit;
    void (*Start)();
    void (*End)();
};
constexpr int RDUnitHookCount = 12;
// The table in start order.
const std::array<TRDUnitHooks, RDUnitHookCount>& RDUnitHookTable();

// True while the library is started.
bool RDIsInitialized();

// 64 - 64 cos(i pi / 255), rounded: 0 at 0, 64 in the middle, 128 at 255.
extern std::array<int32_t, 256> RDCosineTable;

// Set by the colour-management unit when it loads its library; the utility
// unit's end hook calls it to unload. PENDING(colour-management unit): nothing
// sets it until that unit loads its library at run time.
extern void (*RDColorManagementUnload)();

// Test seam: called before each hook with its table index and true for start.
extern void (*RDStartupTraceHook)(int Index, bool Start);

} // namespace tess
