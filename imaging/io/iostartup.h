#pragma once
// Library-wide values of the input/output unit, and its start and end hooks.

#include "imaging/io/ioparams.h"

#include <cstdint>
#include <string>

namespace tess {

extern bool RDUseClassLibraryFileExists;
// The LZW codec entry points; set by the codec units' start-up once they exist.
extern TRDLZWRoutine RDLZWGIFDecoder;
extern TRDLZWRoutine RDLZWGIFEncoder;
extern TRDTIFFLZWDecoder RDLZWTIFFDecoder;
extern TRDTIFFLZWEncoder RDLZWTIFFEncoder;
extern bool RDAVIInitialized;
extern std::string RDTWainLogFileName;
// Pixel-row colour conversion; PLACEHOLDER shape until its unit lands.
extern void (*RDConvertPixelRowHook)();
extern bool RDEnableCMS;
extern bool RDBufferedReadRelative;
extern bool RDUseDefaultCMYKProfile;
extern int32_t RDMetafileMaxSize;
extern std::string RDDebugLogFileName;

// Seams for the units that are not here yet: the plug-in unit unloads its
// plug-ins (and removes their rows) through the first; the URL unit loads and
// unloads its network binding through the other two.
extern void (*RDIOPluginsUnloadHook)();
extern void (*RDWininetLoadHook)();
extern void (*RDWininetUnloadHook)();

void RDIOInitialize();
void RDIOFinalize();

// One line "date time : Msg" appended to RDDebugLogFileName; nothing when empty.
void RDDebugLog(const std::string& Msg);

} // namespace tess
