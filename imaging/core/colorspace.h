#pragma once
// Colour-space conversions of single pixels: 8-bit CIELab and YCbCr.

#include "imaging/core/defs.h"

#include <cstdint>

namespace tess {

// An rdCIELab pixel: L scaled to 0..255, a and b as signed bytes.
struct TCIELab {
    uint8_t L = 0;
    int8_t a = 0;
    int8_t b = 0;
    friend bool operator==(const TCIELab&, const TCIELab&) = default;
};
static_assert(sizeof(TCIELab) == 3, "TCIELab must pack to three bytes");

void RDRGB2CIELab(TCIELab& Lab, TRGB RGB);
void RDCIELab2RGB(TRGB& RGB, TCIELab Lab);
// JFIF full-range YCbCr to blue, green, red; each channel truncated and limited to 0..255.
void RDYCbCrToBGR(TRGB& BGR, int32_t Y, int32_t Cb, int32_t Cr);

} // namespace tess
