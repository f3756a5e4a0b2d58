#pragma once
// Library-wide values of the input/output unit, and its start and end hooks.

#include "imaging/io/ioparams.h"

#include <cstdint>
#include <string>

namespace tess {

extern bool RDUseClassLibraryFileExists;
// The LZW codec entry points, set by the codec units' start-up.
extern TRDGIFLZWDecoder RDLZWGIFDecoder;
extern TRDGIFLZWEncoder RDLZWGIFEncoder;
extern TRDTIFFLZWDecoder RDLZWTIFFDecoder;
extern TRDTIFFLZWEncoder RDLZWTIFFEncoder;
extern bool RDAVIInitialized;
extern std::string RDTWainLogFileName;
// The pixel-row colour conversion (RDConvertPixelRow) as the readers reach it.
using TRDConvertPixelRowRoutine = void (*)(const void* Source, int SourceFormat, void* Dest, int DestFormat, int Count,
                                           TIOParamsVals* Params);
extern TRDConvertPixelRowRoutine RDConvertPixelRowHook;
extern bool RDEnableCMS;
extern bool RDBufferedReadRelative;
extern bool RDUseDefaultCMYKProfile;
extern int32_t RDMetafileMaxSize;
extern std::string RDDebugLogFileName;

// Unloads the plug-ins (and removes their rows) at shut-down: the plug-in
// unit's RDIOPluginsUnload, which the tests replace to watch the order.
extern void (*RDIOPluginsUnloadHook)();

void RDIOInitialize();
void RDIOFinalize();

// One line "date time : Msg" appended to RDDebugLogFileName; nothing when empty.
void RDDebugLog(const std::string& Msg);

} // namespace tess
