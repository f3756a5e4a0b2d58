#pragma once
// Short names over the shared pixel routines for the pixel units of the core,
// in the shapes their inner loops want (bytes in, bytes out), plus the CMYK
// arithmetic and the row reader that have no shared counterpart. One source of
// truth: the conversion, access, fill and rendering code agree on every value.

#include "imaging/core/colorspace.h"
#include "imaging/core/defs.h"
#include "imaging/core/pixelroutines.h"

#include <cmath>
#include <cstdint>

namespace tess::pixcolor {

inline uint8_t LimitByte(int V) { return static_cast<uint8_t>(RDLimitByte(V)); }
inline uint16_t LimitWord(int64_t V) { return static_cast<uint16_t>(V < 0 ? 0 : V > 65535 ? 65535 : V); }
// Nearest integer, halves to even.
inline int Round(double V) { return static_cast<int>(std::nearbyint(V)); }

// A class-library colour, system colours resolved.
inline TRGB ColorToRGB(TColor Color) { return RDColorToRGB(Color); }

// Grey levels by the library weights (percent) and their 16-bit and float kin.
inline int Gray8(int R, int G, int B) { return RDGrayValue(RDMakeRGB(uint8_t(R), uint8_t(G), uint8_t(B))); }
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

// CMYK pixels stored inverted (255 = no ink), bytes C, M, Y, K, by the
// arithmetic model: what the conversions below fall back on.
void RGBToCMYKArithmetic(TRGB Color, uint8_t* CMYK);
TRGB CMYKToRGBArithmetic(const uint8_t* CMYK);
void CMYKRowToRGBArithmetic(const uint8_t* CMYK, TRGB* Out, int Count);
void RGBRowToCMYKArithmetic(const TRGB* Colors, uint8_t* CMYK, int Count);

// The pixel container's CMYK conversions, Count pixels at a time. They stand
// above this floor (through the built-in CMYK profile): the library's start-up
// installs them; until then they are the arithmetic ones.
struct TRDCMYKConversion {
    void (*ToRGB)(const uint8_t* CMYK, TRGB* Out, int Count);
    void (*FromRGB)(const TRGB* Colors, uint8_t* CMYK, int Count);
};
extern TRDCMYKConversion RDCMYKConversion;

inline void RGBToCMYK(TRGB Color, uint8_t* CMYK) { RDCMYKConversion.FromRGB(&Color, CMYK, 1); }
inline TRGB CMYKToRGB(const uint8_t* CMYK) {
    TRGB c;
    RDCMYKConversion.ToRGB(CMYK, &c, 1);
    return c;
}

// 8-bit CIELab pixels as stored in a row: L scaled to a byte, a and b signed bytes.
inline void RGBToLab(TRGB Color, uint8_t* Lab) {
    TCIELab v;
    RDRGB2CIELab(v, Color);
    Lab[0] = v.L;
    Lab[1] = uint8_t(v.a);
    Lab[2] = uint8_t(v.b);
}
inline TRGB LabToRGB(const uint8_t* Lab) {
    TRGB c;
    RDCIELab2RGB(c, TCIELab{Lab[0], int8_t(Lab[1]), int8_t(Lab[2])});
    return c;
}

// Hue, saturation and lightness, all 0..1.
inline void RGBToHSL(TRGB Color, double& H, double& S, double& L) { RDRGBToHSL(Color, H, S, L); }
inline TRGB HSLToRGB(double H, double S, double L) { return RDHSLToRGB(H, S, L); }

// Count pixels of a row of any format as colours (Palette for rd8p, may be null).
void RowToRGB(TRDPixelFormat Format, const TRGB* Palette, const uint8_t* Row, int Count, TRGB* Out);

// Bit rows: pixel 0 is the most significant bit of byte 0.
inline bool GetBit(const uint8_t* Row, int N) { return RDGetBit(Row, N) != 0; }
inline void SetBit(uint8_t* Row, int N, bool Value) { RDSetBit(Row, N, Value); }

} // namespace tess::pixcolor
