#pragma once
// Row conversions the JPEG and PNG glue needs between the bitmap's formats and
// blue-green-red bytes.
//
// STAND-IN: these take the place of the input/output component's
// RDConvertPixelRow / RDConvertCMYKPixelToRGB and of the pixel container's
// format conversion until those are merged.

#include "imaging/core/defs.h"

#include <cstdint>

namespace tess {

class TRDBitmap;

// Inverted CMYK (255 = no ink): red = c x k / 255, and so on.
void RDInvertedCMYKRowToBGR(const uint8_t* Source, uint8_t* Dest, int Count);
void RDBGRRowToInvertedCMYK(const uint8_t* Source, uint8_t* Dest, int Count);

bool RDCanConvertRowToBGR(TRDPixelFormat Format);
// One row of Bitmap (in its own format) as Count blue-green-red pixels.
void RDConvertRowToBGR(TRDBitmap* Bitmap, const uint8_t* Row, uint8_t* Dest, int Count);

} // namespace tess
