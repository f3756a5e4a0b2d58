#include "imaging/formats/pixelrows.h"

#include "imaging/core/bitmap.h"

#include <algorithm>
#include <cstring>

namespace tess {

namespace {
inline uint8_t MulDiv255(int A, int B) {
    return uint8_t((A * B + 127) / 255);
}
} // namespace

void RDInvertedCMYKRowToBGR(const uint8_t* Source, uint8_t* Dest, int Count) {
    for (int i = 0; i < Count; ++i, Source += 4, Dest += 3) {
        int k = Source[3];
        Dest[0] = MulDiv255(Source[2], k);
        Dest[1] = MulDiv255(Source[1], k);
        Dest[2] = MulDiv255(Source[0], k);
    }
}

void RDBGRRowToInvertedCMYK(const uint8_t* Source, uint8_t* Dest, int Count) {
    for (int i = 0; i < Count; ++i, Source += 3, Dest += 4) {
        int b = Source[0], g = Source[1], r = Source[2];
        int k = std::max({r, g, b});
        if (k == 0) {
            Dest[0] = Dest[1] = Dest[2] = 255;
            Dest[3] = 0;
            continue;
        }
        Dest[0] = uint8_t((r * 255 + k / 2) / k);
        Dest[1] = uint8_t((g * 255 + k / 2) / k);
        Dest[2] = uint8_t((b * 255 + k / 2) / k);
        Dest[3] = uint8_t(k);
    }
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
    case rd32RGB:
        return true;
    default:
        return false;
    }
}

void RDConvertRowToBGR(TRDBitmap* Bitmap, const uint8_t* Row, uint8_t* Dest, int Count) {
    auto grey = [&](int i, uint8_t v) { Dest[3 * i] = Dest[3 * i + 1] = Dest[3 * i + 2] = v; };
    switch (Bitmap->GetPixelFormat()) {
    case rd1g:
        for (int i = 0; i < Count; ++i) grey(i, (Row[i >> 3] & (0x80 >> (i & 7))) ? 255 : 0);
        break;
    case rd8p: {
        const TRGB* palette = Bitmap->GetPalette();
        for (int i = 0; i < Count; ++i) std::memcpy(Dest + 3 * i, &palette[Row[i]], 3);
        break;
    }
    case rd8g:
        for (int i = 0; i < Count; ++i) grey(i, Row[i]);
        break;
    case rd16g:
        for (int i = 0; i < Count; ++i) grey(i, Row[2 * i + 1]);
        break;
    case rd24RGB:
        std::memcpy(Dest, Row, size_t(Count) * 3);
        break;
    case rd32f: {
        for (int i = 0; i < Count; ++i) {
            float v;
            std::memcpy(&v, Row + 4 * i, 4);
            grey(i, uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f));
        }
        break;
    }
    case rdCMYK:
        RDInvertedCMYKRowToBGR(Row, Dest, Count);
        break;
    case rdRGB48:
        for (int i = 0; i < Count; ++i) {
            Dest[3 * i + 2] = Row[6 * i + 1];
            Dest[3 * i + 1] = Row[6 * i + 3];
            Dest[3 * i + 0] = Row[6 * i + 5];
        }
        break;
    case rd32RGB:
        for (int i = 0; i < Count; ++i) std::memcpy(Dest + 3 * i, Row + 4 * i, 3);
        break;
    default:
        std::memset(Dest, 0, size_t(Count) * 3);
        break;
    }
}

} // namespace tess
