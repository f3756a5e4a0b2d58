#pragma once
// Library-wide values of the input/output unit, which its start hook sets and
// the readers, writers and the component read, and its debug log.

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

// One line "date time : Msg" appended to RDDebugLogFileName; nothing when empty.
void RDDebugLog(const std::string& Msg);

} // namespace tess
