#pragma once
// Small colour and bit arithmetic used by the pixel units of the core: colour
// values, CMYK and CIELab pixels, HSL, bit rows. Kept in one place so that the
// conversion, access, fill and rendering code agree on every value.

#include "imaging/core/defs.h"

#include <cmath>
#include <cstdint>

namespace tess::pixcolor {

inline uint8_t LimitByte(int V) { return static_cast<uint8_t>(V < 0 ? 0 : V > 255 ? 255 : V); }
inline uint16_t LimitWord(int64_t V) { return static_cast<uint16_t>(V < 0 ? 0 : V > 65535 ? 65535 : V); }
// Nearest integer, halves to even.
inline int Round(double V) { return static_cast<int>(std::nearbyint(V)); }

// A class-library colour (0x00BBGGRR) as blue, green, red.
inline TRGB ColorToRGB(TColor Color) {
    auto c = static_cast<uint32_t>(Color);
    return TRGB{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
}

// Grey levels by the library weights (percent) and their 16-bit and float kin.
int Gray8(int R, int G, int B);
inline int Gray16(int64_t R16, int64_t G16, int64_t B16) {
    return static_cast<int>((R16 * 212 + G16 * 713 + B16 * 75) / 1000);
}
inline float GrayF8(int R, int G, int B) { return float((0.2126 * R + 0.7152 * G + 0.0722 * B) / 255.0); }
inline float GrayF16(int R16, int G16, int B16) {
    return float((0.2126 * R16 / 256.0 + 0.7152 * G16 / 256.0 + 0.0722 * B16 / 256.0) / 255.0);
}

// Float grey to an integer range, clamped (out-of-range floats do not wrap).
inline int FloatToLevel(float V, int Max) {
    if (!(V > 0)) return 0;
    if (V >= 1) return Max;
    return static_cast<int>(double(V) * Max);
}

// CMYK pixels stored inverted (255 = no ink), bytes C, M, Y, K; arithmetic model.
void RGBToCMYK(TRGB Color, uint8_t* CMYK);
TRGB CMYKToRGB(const uint8_t* CMYK);

// 8-bit CIELab: L scaled to a byte, a and b signed bytes.
void RGBToLab(TRGB Color, uint8_t* Lab);
TRGB LabToRGB(const uint8_t* Lab);

// Hue, saturation and lightness, all 0..1.
void RGBToHSL(TRGB Color, double& H, double& S, double& L);
TRGB HSLToRGB(double H, double S, double L);

// Count pixels of a row of any format as colours (Palette for rd8p, may be null).
void RowToRGB(TRDPixelFormat Format, const TRGB* Palette, const uint8_t* Row, int Count, TRGB* Out);

// Bit rows: pixel 0 is the most significant bit of byte 0.
inline bool GetBit(const uint8_t* Row, int N) { return (Row[N >> 3] & (0x80 >> (N & 7))) != 0; }
inline void SetBit(uint8_t* Row, int N, bool Value) {
    if (Value) Row[N >> 3] |= uint8_t(0x80 >> (N & 7));
    else Row[N >> 3] &= uint8_t(~(0x80 >> (N & 7)));
}
// Copies Count bits from bit SrcBit of Src to bit DstBit of Dst; the other bits of Dst stay.
void CopyBits(uint8_t* Dst, const uint8_t* Src, int DstBit, int SrcBit, int Count);

} // namespace tess::pixcolor
