#pragma once
// Row conversions the JPEG and PNG glue needs between the bitmap's formats and
// blue-green-red bytes, in the byte shapes the codecs' row loops want, over the
// library's shared pixel routines.

#include "imaging/core/defs.h"

#include <cstdint>

namespace tess {

class TRDBitmap;

// Inverted CMYK (255 = no ink) rows to and from blue-green-red, as the pixel
// container converts them (through the built-in CMYK profile once the library
// has started, by arithmetic before).
void RDInvertedCMYKRowToBGR(const uint8_t* Source, uint8_t* Dest, int Count);
void RDBGRRowToInvertedCMYK(const uint8_t* Source, uint8_t* Dest, int Count);

bool RDCanConvertRowToBGR(TRDPixelFormat Format);
// One row of Bitmap (in its own format) as Count blue-green-red pixels.
void RDConvertRowToBGR(TRDBitmap* Bitmap, const uint8_t* Row, uint8_t* Dest, int Count);

} // namespace tess
