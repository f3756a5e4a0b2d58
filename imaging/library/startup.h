#pragma once
// Library-wide start-up and shut-down of the image library: one start hook per
// unit in a fixed order the first time, the end hooks in reverse when the last
// client leaves. Called explicitly (program start, tests, plug-ins), never from
// a static constructor. The top floor of the library: it alone knows every
// unit, and hands each floor the services it needs from the floors above.

#include "imaging/core/utilsunit.h"

#include <array>
#include <cstdint>

namespace tess {

// Starts the library, or only counts one more client when it runs already.
void RDInitialize();
// Counts one client less; the last one shuts the library down. Without a start, nothing.
void RDFinalize();

// Installs the services a floor reaches above itself through a seam: the
// readers' decoder for the GDI+ canvas, the units the input/output unit starts
// (the formats, the objects files, the camera RAW row), the save-parameters
// dialog and the objects-file loads of the component, the pixel container's
// CMYK conversions through the built-in profile and the DIB conversions of the
// annotation marks. RDInitialize runs it
// first; a test that starts one unit's hook by itself runs it before.
void RDConnectUnits();

// One unit's pair of hooks; a unit with nothing to set up has none.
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

// Test seam: called before each hook with its table index and true for start.
extern void (*RDStartupTraceHook)(int Index, bool Start);

} // namespace tess
