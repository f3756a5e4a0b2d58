#include "imaging/iocomponent/iostartup.h"

#include "imaging/core/quantizer.h"
#include "imaging/core/startcode.h"

#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/pixelrowconvert.h"
#include "imaging/iocomponent/extplugins.h"

namespace tess {

void (*RDIOPluginsUnloadHook)() = nullptr;
std::span<const TRDIOUnit> RDIOUnits;

RD_START_CODE void RDIOInitialize() {
    RDUseClassLibraryFileExists = false;
    // The codec units install their entry points in their own start hooks,
    // which run after this one only for the fax codecs; keep what is there.
    RDTempFolderSetting.clear();
    RDFormatRegistryCreate();
    for (const TRDIOUnit& unit : RDIOUnits) unit.Start();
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
    for (auto unit = RDIOUnits.rbegin(); unit != RDIOUnits.rend(); ++unit)
        if (unit->End) unit->End();
    RDFormatRegistryFree();
    RDFreeDefaultCMYKTransforms();
    RDAVIInitialized = false;
    RDTempFolderSetting.clear();
    RDTWainLogFileName.clear();
    RDDebugLogFileName.clear();
}

} // namespace tess
