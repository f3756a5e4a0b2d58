#include "imaging/formats/pixelrows.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/pixelcolor.h"

#include <algorithm>
#include <cstring>

namespace tess {

void RDInvertedCMYKRowToBGR(const uint8_t* Source, uint8_t* Dest, int Count) {
    static_assert(sizeof(TRGB) == 3);
    if (Count > 0) pixcolor::RDCMYKConversion.ToRGB(Source, reinterpret_cast<TRGB*>(Dest), Count);
}

void RDBGRRowToInvertedCMYK(const uint8_t* Source, uint8_t* Dest, int Count) {
    if (Count > 0) pixcolor::RDCMYKConversion.FromRGB(reinterpret_cast<const TRGB*>(Source), Dest, Count);
}

bool RDCanConvertRowToBGR(TRDPixelFormat Format) {
    switch (Format) {
    case rd1g:
    case rd8p:
    case rd8g:
    case rd16g:
    case rd24RGB:
    case rd32f:
    case rdCMYK:
    case rdRGB48:
    case rd32RGB: return true;
    default: return false;
    }
}

void RDConvertRowToBGR(TRDBitmap* Bitmap, const uint8_t* Row, uint8_t* Dest, int Count) {
    static_assert(sizeof(TRGB) == 3);
    pixcolor::RowToRGB(Bitmap->GetPixelFormat(), Bitmap->GetPalette(), Row, Count, reinterpret_cast<TRGB*>(Dest));
}

} // namespace tess
