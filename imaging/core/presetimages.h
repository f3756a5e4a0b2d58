#pragma once
// Four small stored images, each a complete PNG file with a rectangle inside it,
// available while the library is started.

#include "platform/sys/object.h"
#include "platform/sys/wintypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tess {

class TRDPresetImage : public TObject {
public:
    uint32_t DataSize = 0;         // bytes of the PNG file
    const uint8_t* Data = nullptr; // constant program data, never copied or freed
    int32_t FileType = 0;          // file type of the format registry: 8 = PNG
    TRect Rect;                    // in pixels of the image
};

using TRDPresetImageList = std::vector<std::unique_ptr<TRDPresetImage>>;
// The list, or null while the library is not started.
extern std::unique_ptr<TRDPresetImageList> RDPresetImages;

void RDPresetImagesInitialize();
void RDPresetImagesFinalize();

} // namespace tess
