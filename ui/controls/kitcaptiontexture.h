#pragma once
// The panel caption's shade texture: fourteen generated styles over the
// caption colour, built once per change of size or shade settings and copied
// on every paint. The noise and metal styles draw from the generator they are
// given, so each build with a clock-seeded generator looks new. Styles whose
// arithmetic has no answer for the size (a square radial texture, a hard bump
// too narrow or too low) are filled with the caption colour. Nothing raises.

#include "platform/classlib/graphics.h"

#include <functional>

namespace tess {

namespace kitpanel {
enum class TShadeType {
    stNormal,
    stNoise,
    stDiagShade,
    stHShade,
    stVShade,
    stHBump,
    stVBump,
    stSoftBump,
    stHardBump,
    stLMetal,
    stRMetal,
    stIRadial,
    stORadial,
    stHShadeInv,
    stVShadeInv,
    stXPCaption,
    stBitmap,
    stBitmapRStretch,
    stBitmapLStretch,
};
enum class TCaptionShape { csRectangle, csRounded, csSemiRounded };
} // namespace kitpanel

struct TCaptionShade {
    TColor Color = clHighlight;
    kitpanel::TShadeType Type = kitpanel::TShadeType::stNormal;
    int Grain = 32;
    int Light = 200; // only the low 8 bits count
};

// Random(N): a number in 0 .. N-1, 0 when N <= 0.
using TRandomFn = std::function<int(int N)>;

// A generator seeded from the clock.
TRandomFn ClockSeededRandom();

// Fills Texture (already sized W x H, both > 0) with Shade.
void BuildCaptionShade(TBitmap* Texture, const TCaptionShade& Shade, const TRandomFn& Random);

} // namespace tess
