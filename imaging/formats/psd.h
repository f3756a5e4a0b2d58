#pragma once
// Layered images in the PSD format: the merged image, the layers with their
// opacity, visibility and user masks, and the resolution. All numbers are
// big-endian; channel data is raw or PackBits.

#include "imaging/core/bitmap.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TStream;
class TIOParamsVals;
struct TRDProgressRecord;

// One layer as the file holds it; a user mask follows its layer as a layer of
// its own (IsMask, not visible, an rd8g bitmap of the mask rectangle).
struct TRDPSDLayer {
    std::unique_ptr<TRDBitmap> Bitmap;
    int PosX = 0, PosY = 0;
    uint8_t Transparency = 255;
    std::string Name;
    bool Visible = true;
    bool Cropped = false;
    bool IsMask = false;
    // The size a writer stores the layer at (0: its bitmap's), reached with
    // ResampleFilter when UseResampleFilter is set, else nearest neighbour.
    int Width = 0, Height = 0;
    bool UseResampleFilter = false;
    TResampleFilter ResampleFilter = rfNone;
};

// Reads the 26-byte header and restores the position.
bool RDTryPSDStream(TStream* Stream);
// Bitmap (may be null) receives the merged image; Layers (may be null) the
// layers when LoadLayers is set or the file holds one layer. Resolution,
// IPTC, ICC profile, thumbnail and XMP go to Params; with GETTHUMBNAIL a
// thumbnail replaces both the layers and the merged image. Bad input sets
// the aborting flag with a reason; nothing outside the channels' own lengths
// is read as pixels.
void RDReadPSDStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                     bool LoadLayers, std::vector<TRDPSDLayer>* Layers);
// Writes Bitmap and Layers (an empty list: the image as its one layer), with
// the resolution, IPTC, ICC profile, thumbnail and XMP of Params. The layers
// are prepared first (RDPSDPrepareLayers). An rd32RGB image is 8-bit RGB with
// its alpha channel (opaque without one) as the merged image's fourth channel;
// its layers are 24-bit. Progress rises over the layers and the merged image's
// channels and reaches 100 when the file is written. rdNull and rd32f images
// set the aborting flag and write nothing.
void RDWritePSDStream(TStream* Stream, TIOParamsVals& Params, TRDProgressRecord& Progress, TRDBitmap* Bitmap,
                      std::vector<TRDPSDLayer>& Layers);

// Brings every layer to the colour mode of Bitmap (of the first layer's bitmap
// without one) and to its stored size, and gives it an alpha channel. Nothing
// for a mode PSD cannot hold.
void RDPSDPrepareLayers(TRDBitmap* Bitmap, std::vector<TRDPSDLayer>& Layers);

// One row in PackBits: repeat runs of 4 or more bytes, literals of up to 128.
void RDPSDPackBits(const uint8_t* Row, size_t Length, std::vector<uint8_t>& Out);

} // namespace tess
