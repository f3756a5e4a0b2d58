#include "imaging/formats/pixelrows.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/pixelcolor.h"

#include <algorithm>
#include <cstring>

namespace tess {

void RDInvertedCMYKRowToBGR(const uint8_t* Source, uint8_t* Dest, int Count) {
    for (int i = 0; i < Count; ++i, Source += 4, Dest += 3) {
        TRGB c = pixcolor::CMYKToRGB(Source);
        std::memcpy(Dest, &c, 3);
    }
}

void RDBGRRowToInvertedCMYK(const uint8_t* Source, uint8_t* Dest, int Count) {
    for (int i = 0; i < Count; ++i, Source += 3, Dest += 4)
        pixcolor::RGBToCMYK(TRGB{Source[0], Source[1], Source[2]}, Dest);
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
