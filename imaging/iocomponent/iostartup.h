#pragma once
// The input/output unit's start and end hooks. Its library-wide values live
// below the formats (imaging/io/iosettings.h), where the readers reach them.

#include "imaging/io/iosettings.h"

#include <span>

namespace tess {

// Unloads the plug-ins (and removes their rows) at shut-down: the plug-in
// unit's RDIOPluginsUnload, which the tests replace to watch the order.
extern void (*RDIOPluginsUnloadHook)();

// A unit whose entries, rows and detectors the input/output unit puts in once
// the registry exists, and takes out before the registry goes: the built-in
// formats, the objects files, the camera RAW row. They stand above this unit,
// so the library's start-up hands them in (RDConnectUnits), in start order.
struct TRDIOUnit {
    void (*Start)();
    void (*End)(); // null: nothing to take out
};
extern std::span<const TRDIOUnit> RDIOUnits;

void RDIOInitialize();
void RDIOFinalize();

} // namespace tess
