#include "imaging/core/utilsunit.h"

#include "platform/kernel/largeblocks.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/words.h"

#include <cmath>
#include <numbers>

namespace tess {

std::array<int32_t, 256> RDCosineTable{};
void (*RDColorManagementUnload)() = nullptr;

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
