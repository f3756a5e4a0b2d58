#include "imaging/core/pixelcolor.h"

#include <algorithm>
#include <cstring>

namespace tess::pixcolor {

void RGBToCMYKArithmetic(TRGB Color, uint8_t* CMYK) {
    int k = std::max({int(Color.R), int(Color.G), int(Color.B), 1});
    CMYK[0] = uint8_t(Color.R * 255 / k);
    CMYK[1] = uint8_t(Color.G * 255 / k);
    CMYK[2] = uint8_t(Color.B * 255 / k);
    CMYK[3] = uint8_t(k);
}

TRGB CMYKToRGBArithmetic(const uint8_t* CMYK) {
    int k = CMYK[3];
    return TRGB{uint8_t(CMYK[2] * k / 255), uint8_t(CMYK[1] * k / 255), uint8_t(CMYK[0] * k / 255)};
}

void CMYKRowToRGBArithmetic(const uint8_t* CMYK, TRGB* Out, int Count) {
    for (int x = 0; x < Count; ++x) Out[x] = CMYKToRGBArithmetic(CMYK + 4 * x);
}

void RGBRowToCMYKArithmetic(const TRGB* Colors, uint8_t* CMYK, int Count) {
    for (int x = 0; x < Count; ++x) RGBToCMYKArithmetic(Colors[x], CMYK + 4 * x);
}

TRDCMYKConversion RDCMYKConversion = {CMYKRowToRGBArithmetic, RGBRowToCMYKArithmetic};

void RowToRGB(TRDPixelFormat Format, const TRGB* Palette, const uint8_t* Row, int Count, TRGB* Out) {
    auto word = [](const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); };
    if (Format == rdCMYK) return RDCMYKConversion.ToRGB(Row, Out, Count);
    for (int x = 0; x < Count; ++x) {
        switch (Format) {
        case rd1g: Out[x] = GetBit(Row, x) ? TRGB{255, 255, 255} : TRGB{}; break;
        case rd8p: Out[x] = Palette ? Palette[Row[x]] : TRGB{}; break;
        case rd8g: Out[x] = TRGB{Row[x], Row[x], Row[x]}; break;
        case rd16g: Out[x] = TRGB{Row[2 * x + 1], Row[2 * x + 1], Row[2 * x + 1]}; break;
        case rd24RGB: Out[x] = reinterpret_cast<const TRGB*>(Row)[x]; break;
        case rd32f: {
            float f;
            std::memcpy(&f, Row + 4 * x, 4);
            auto v = uint8_t(FloatToLevel(f, 255));
            Out[x] = TRGB{v, v, v};
            break;
        }
        case rdCMYK: Out[x] = CMYKToRGB(Row + 4 * x); break;
        case rdRGB48:
            Out[x] = TRGB{uint8_t(word(Row + 6 * x + 4) >> 8), uint8_t(word(Row + 6 * x + 2) >> 8),
                          uint8_t(word(Row + 6 * x) >> 8)};
            break;
        case rdCIELab: Out[x] = LabToRGB(Row + 3 * x); break;
        case rd32RGB: Out[x] = TRGB{Row[4 * x], Row[4 * x + 1], Row[4 * x + 2]}; break;
        default: Out[x] = TRGB{}; break;
        }
    }
}

} // namespace tess::pixcolor
