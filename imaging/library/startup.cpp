#include "imaging/library/startup.h"

#include "imaging/core/annotations.h"
#include "imaging/core/canvas.h"
#include "imaging/core/defaults.h"
#include "imaging/core/pixelcolor.h"
#include "imaging/core/presetimages.h"
#include "imaging/core/startcode.h"
#include "imaging/formats/aviframes.h"
#include "imaging/formats/canvasdecoder.h"
#include "imaging/formats/exiftransfer.h"
#include "imaging/formats/formatentries.h"
#include "imaging/formats/hdphoto.h"
#include "imaging/formats/jpeg2000.h"
#include "imaging/formats/psdentry.h"
#include "imaging/io/pixelrowconvert.h"
#include "imaging/iocomponent/extplugins.h"
#include "imaging/iocomponent/iostartup.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/proc/dibinterchange.h"
#include "imaging/proc/procunit.h"
#include "imaging/raw/rawio.h"
#include "imaging/vector/textcontrol.h"
#include "imaging/vector/vectobjectfiles.h"
#include "imaging/vector/vectunit.h"
#include "imaging/view/iopreviews.h"
#include "imaging/view/viewunit.h"

#include <mutex>

namespace tess {

void (*RDStartupTraceHook)(int Index, bool Start) = nullptr;

namespace {

// The fax codecs' code tables and the JPEG 2000 colour tables are constant
// data: their units need no start-up.
constexpr std::array<TRDUnitHooks, RDUnitHookCount> kHooks = {{
    {"GDI+ canvas", RDGDIPInitialize, RDGDIPFinalize},
    {"imaging component probe", RDWICInitialize, RDWICFinalize},
    {"library definitions", RDDefsInitialize, RDDefsFinalize},
    {"utilities", RDUtilsInitialize, RDUtilsFinalize},
    {"JPEG 2000", nullptr, nullptr},
    {"vector objects", RDVectInitialize, RDVectFinalize},
    {"input/output", RDIOInitialize, RDIOFinalize},
    {"processing", RDProcUnitInit, RDProcUnitFinal},
    {"image view", RDViewInitialize, RDViewFinalize},
    {"fax codecs", nullptr, nullptr},
    {"text control", RDTextControlInitialize, RDTextControlFinalize},
    {"preset images", RDPresetImagesInitialize, RDPresetImagesFinalize},
}};

// The units whose rows the input/output unit puts into the registry, in the
// order its start hook runs them.
constexpr TRDIOUnit kIOUnits[] = {
    {RDFormatEntriesInitialize, nullptr}, {RDPSDEntryInitialize, nullptr},      {RDAVIEntryInitialize, nullptr},
    {RDIOObjectsInitialize, nullptr},     {RDRawIOInitialize, RDRawIOFinalize},
};

// A function-local lock: made on first use, whatever the order of static
// construction, and safe even when the first two calls race.
std::recursive_mutex& StartLock() {
    static std::recursive_mutex lock;
    return lock;
}

int StartCount = 0;

} // namespace

const std::array<TRDUnitHooks, RDUnitHookCount>& RDUnitHookTable() { return kHooks; }

RD_START_CODE void RDConnectUnits() {
    RDGDIPImageDecoder = &RDReaderImageDecoder;
    RDIOUnits = kIOUnits;
    RDIOPreviewsDialog = RDIOShowPreviewsDialog;
    RDIOObjectsLoader.FromFile = RDLoadObjectsFromFile;
    RDIOObjectsLoader.FromStream = RDLoadObjectsFromStream;
    RDIOPluginEXIFReader = RDLoadEXIFFromTIFFStream;
    pixcolor::RDCMYKConversion = {RDConvertCMYKRowToRGB, RDConvertRGBRowToCMYK};
    RDAnnotDIBConversion.ToBitmap = [](const uint8_t* Block, size_t Size, TRDBitmap* Bitmap) {
        return RDCopyDIBToRDBitmap(Block, Size, Bitmap) != 0;
    };
    RDAnnotDIBConversion.FromBitmap = [](TRDBitmap* Bitmap, int Dpi) {
        return _CopyBitmaptoDIBEx(Bitmap, 0, 0, 0, 0, Dpi, Dpi);
    };
}

RD_START_CODE void RDInitialize() {
    std::lock_guard guard(StartLock());
    if (StartCount == 0) {
        RDConnectUnits();
        for (int i = 0; i < RDUnitHookCount; ++i) {
            if (RDStartupTraceHook) RDStartupTraceHook(i, true);
            if (kHooks[size_t(i)].Start) kHooks[size_t(i)].Start();
        }
    }
    ++StartCount;
}

void RDFinalize() {
    std::lock_guard guard(StartLock());
    if (StartCount == 0) return;
    if (--StartCount > 0) return;
    for (int i = RDUnitHookCount - 1; i >= 0; --i) {
        if (RDStartupTraceHook) RDStartupTraceHook(i, false);
        if (kHooks[size_t(i)].End) kHooks[size_t(i)].End();
    }
}

bool RDIsInitialized() {
    std::lock_guard guard(StartLock());
    return StartCount > 0;
}

} // namespace tess
