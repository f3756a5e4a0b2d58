#include "imaging/core/presetimages.h"

#include "imaging/core/presetimagedata.h"
#include "imaging/core/startcode.h"

namespace tess {

std::unique_ptr<TRDPresetImageList> RDPresetImages;

namespace {

constexpr int32_t kPngFileType = 8;

struct TPresetEntry {
    const uint8_t* Data;
    uint32_t Size;
    TRect Rect;
};

constexpr TPresetEntry kPresets[] = {
    {presetdata::Image0, sizeof presetdata::Image0, {18, 29, 140, 119}},
    {presetdata::Image1, sizeof presetdata::Image1, {13, 1, 95, 98}},
    {presetdata::Image2, sizeof presetdata::Image2, {30, 14, 147, 92}},
    {presetdata::Image3, sizeof presetdata::Image3, {17, 17, 131, 131}},
};

} // namespace

RD_START_CODE void RDPresetImagesInitialize() {
    RDPresetImages = std::make_unique<TRDPresetImageList>();
    for (const auto& e : kPresets) {
        auto image = std::make_unique<TRDPresetImage>();
        image->DataSize = e.Size;
        image->Data = e.Data;
        image->FileType = kPngFileType;
        image->Rect = e.Rect;
        RDPresetImages->push_back(std::move(image));
    }
}

void RDPresetImagesFinalize() { RDPresetImages.reset(); }

} // namespace tess
