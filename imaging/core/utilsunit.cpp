#include "imaging/core/utilsunit.h"

#include "imaging/core/startcode.h"
#include "platform/kernel/largeblocks.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/constmath.h"
#include "imaging/core/words.h"

#include <numbers>

namespace tess {

namespace {

constexpr std::array<int32_t, 256> MakeCosineTable() {
    std::array<int32_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = RDRoundHalfEven(64.0 - 64.0 * RDConstCos(i * std::numbers::pi / 255.0));
    return table;
}

} // namespace

// Made while compiling: the start then needs neither the cosine nor its pages.
constexpr std::array<int32_t, 256> RDCosineTable = MakeCosineTable();
void (*RDColorManagementUnload)() = nullptr;

RD_START_CODE void RDUtilsInitialize() {
    RDInitializeWords();
    RDFileThresholdSetting = -1;
    RDFileFallbackSetting = true;
    RDFragmentsSetting = true;
    RDSetMaxImagePixels(RDDefaultMaxImagePixels);
    RDSetDataFloorBytes(RDDefaultDataFloorBytes);
    RDSetLoadBaseBudget(RDLoadBaseBudget);
    RDSetLoadReleaseHook(ReleaseLargeBlocks);
    RDColorManagementUnload = nullptr;
}

void RDUtilsFinalize() {
    RDSetLoadReleaseHook(nullptr);
    ReleaseLargeBlocks();
    if (RDColorManagementUnload) {
        auto unload = RDColorManagementUnload;
        RDColorManagementUnload = nullptr;
        unload();
    }
}

} // namespace tess
