#pragma once
// Builds a palette of at most NColors entries for a bitmap and maps its colours
// to palette indexes: the image's own colours when few enough, box splitting or
// a self-organising colour network otherwise, the bitmap's palette for palette
// images and a grey ramp for grey ones.

#include "imaging/core/defs.h"
#include "platform/sys/object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tess {

class TRDBitmap;

// -1 automatic (box splitting below 128 colours), 0 network, 1 box splitting.
extern int32_t RDQuantizerMode;
// -1: sampling by pixel count; otherwise 0..100.
extern int32_t RDNeuQuantQuality;

// Every how many pixels the network learns from: by pixel count for quality -1.
int RDNeuQuantSamplingFactor(int64_t Pixels, int Quality);

class TRDQuantizer : public TObject {
public:
    // Writes entries 0..NColors - 1 of Palette (at most) as the chosen case makes them.
    TRDQuantizer(TRDBitmap* Bitmap, TRGB* Palette, int NColors);
    ~TRDQuantizer() override;

    // -1 for a colour missing from an exact palette.
    int RGBIndex(TRGB Color);

    // 0 network, 1 box splitting; -1 when neither was built.
    int Method() const { return FState ? FMethod : -1; }
    bool HasExactPalette() const { return !FExact.empty(); }

    class TState;

private:
    int FMethod = -1;
    std::unique_ptr<TState> FState;
    bool FGray = false;
    std::vector<TRGB> FExact;
    int FNColors = 0;
    TRDBitmap* FBitmap = nullptr;
};

} // namespace tess
