#include "imaging/library/startup.h"

#include "platform/kernel/largeblocks.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/canvas.h"
#include "imaging/core/defaults.h"
#include "imaging/core/presetimages.h"
#include "imaging/core/words.h"
#include "imaging/formats/hdphoto.h"
#include "imaging/formats/jpeg2000.h"
#include "imaging/iocomponent/iostartup.h"
#include "imaging/proc/procunit.h"
#include "imaging/vector/vectunit.h"
#include "imaging/view/viewunit.h"

#include <cmath>
#include <mutex>
#include <numbers>

namespace tess {

std::array<int32_t, 256> RDCosineTable{};
void (*RDColorManagementUnload)() = nullptr;
void (*RDStartupTraceHook)(int Index, bool Start) = nullptr;

namespace {

// Units that do not exist yet keep empty entries until they arrive.
constexpr std::array<TRDUnitHooks, RDUnitHookCount> kHooks = {{
    {"GDI+ canvas", RDGDIPInitialize, RDGDIPFinalize},
    {"imaging component probe", RDWICInitialize, RDWICFinalize},
    {"library definitions", RDDefsInitialize, RDDefsFinalize},
    {"utilities", RDUtilsInitialize, RDUtilsFinalize},
    {"JPEG 2000", RDJ2000Initialize, RDJ2000Finalize},
    {"vector objects", RDVectInitialize, RDVectFinalize},
    {"input/output", RDIOInitialize, RDIOFinalize},
    {"processing", RDProcUnitInit, RDProcUnitFinal},
    {"image view", RDViewInitialize, RDViewFinalize},
    {"fax codecs", nullptr, nullptr},
    {"text control", nullptr, nullptr},
    {"preset images", RDPresetImagesInitialize, RDPresetImagesFinalize},
}};

// A function-local lock: made on first use, whatever the order of static
// construction, and safe even when the first two calls race.
std::recursive_mutex& StartLock() {
    static std::recursive_mutex lock;
    return lock;
}

int StartCount = 0;

} // namespace

const std::array<TRDUnitHooks, RDUnitHookCount>& RDUnitHookTable() { return kHooks; }

void RDInitialize() {
    std::lock_guard guard(StartLock());
    if (StartCount == 0) {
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

void RDUtilsInitialize() {
    RDInitializeWords();
    RDFileThresholdSetting = -1;
    RDFileFallbackSetting = true;
    RDFragmentsSetting = true;
    RDSetMaxImagePixels(RDDefaultMaxImagePixels);
    RDColorManagementUnload = nullptr;
    for (int i = 0; i < 256; ++i)
        RDCosineTable[size_t(i)] =
            static_cast<int32_t>(std::nearbyint(64.0 - 64.0 * std::cos(i * std::numbers::pi / 255.0)));
}

void RDUtilsFinalize() {
    ReleaseLargeBlocks();
    if (RDColorManagementUnload) {
        auto unload = RDColorManagementUnload;
        RDColorManagementUnload = nullptr;
        unload();
    }
}

} // namespace tess
