#pragma once
// Pixel blending of the renderers: 38 ways of combining a source colour into a
// destination colour (0 = plain copy), used for layer blending.

#include "imaging/core/defs.h"

#include <cstdint>

namespace tess {

// Combines Src into Dst by Operation; numbers above 37 leave Dst as it is.
void RDBlendPixel(TRGB Src, TRGB& Dst, uint8_t Operation);

// The display contrast as a 16.16 factor: c / 10 + 1 for c >= 0, 1 - sqrt(-c) / 10 below.
int32_t RDContrastFactor(int32_t DisplayContrast);

} // namespace tess
