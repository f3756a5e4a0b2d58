#include "imaging/iocomponent/iostartup.h"

#include "imaging/core/quantizer.h"

#include "imaging/core/streams.h"
#include "imaging/formats/formatentries.h"
#include "imaging/formats/psdentry.h"
#include "imaging/iocomponent/extplugins.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioobjects.h"
#include "imaging/io/pixelrowconvert.h"
#include "imaging/raw/rawio.h"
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
void (*RDIOPluginsUnloadHook)() = nullptr;

void RDIOInitialize() {
    RDUseClassLibraryFileExists = false;
    // The codec units install their entry points in their own start hooks,
    // which run after this one only for the fax codecs; keep what is there.
    RDTempFolderSetting.clear();
    RDFormatRegistryCreate();
    RDFormatEntriesInitialize();
    RDPSDEntryInitialize();
    RDIOObjectsInitialize();
    RDRawIOInitialize();
    RDIOPluginsUnloadHook = RDIOPluginsUnload;
    RDAVIInitialized = false;
    RDTWainLogFileName.clear();
    RDEnableCMS = false;
    RDQuantizerMode = -1;
    RDNeuQuantQuality = -1;
    RDBufferedReadRelative = false;
    RDUseDefaultCMYKProfile = true;
    RDMetafileMaxSize = 8000;
    RDConvertPixelRowHook = RDConvertPixelRow;
}

void RDIOFinalize() {
    // Plug-ins remove their rows before the registry goes.
    if (RDIOPluginsUnloadHook) RDIOPluginsUnloadHook();
    RDRawIOFinalize();
    RDFormatRegistryFree();
    RDFreeDefaultCMYKTransforms();
    RDAVIInitialized = false;
    RDTempFolderSetting.clear();
    RDTWainLogFileName.clear();
    RDDebugLogFileName.clear();
}

void RDDebugLog(const std::string& Msg) {
    if (RDDebugLogFileName.empty()) return;
    std::ofstream log(RDDebugLogFileName, std::ios::app | std::ios::binary);
    if (!log) return;
    log << FormatDateTime("yyyy-mm-dd hh:nn:ss", Now()) << " : " << Msg << "\n";
    log.flush();
}

} // namespace tess
