#include "imaging/io/iosettings.h"

#include "imaging/io/pixelrowconvert.h"
#include "platform/sys/datetime.h"

#include <fstream>

namespace tess {

bool RDUseClassLibraryFileExists = false;
TRDGIFLZWDecoder RDLZWGIFDecoder = nullptr;
TRDGIFLZWEncoder RDLZWGIFEncoder = nullptr;
TRDTIFFLZWDecoder RDLZWTIFFDecoder = nullptr;
TRDTIFFLZWEncoder RDLZWTIFFEncoder = nullptr;
bool RDAVIInitialized = false;
std::string RDTWainLogFileName;
TRDConvertPixelRowRoutine RDConvertPixelRowHook = RDConvertPixelRow;
bool RDEnableCMS = false;
bool RDBufferedReadRelative = false;
bool RDUseDefaultCMYKProfile = true;
int32_t RDMetafileMaxSize = 8000;
std::string RDDebugLogFileName;

void RDDebugLog(const std::string& Msg) {
    if (RDDebugLogFileName.empty()) return;
    std::ofstream log(RDDebugLogFileName, std::ios::app | std::ios::binary);
    if (!log) return;
    // The date and the time in the system's short formats.
    const TDateTime now = Now();
    log << FormatDateTime(ShortDateFormat, now) << " " << FormatDateTime(ShortTimeFormat, now) << " : " << Msg << "\n";
    log.flush();
}

} // namespace tess
