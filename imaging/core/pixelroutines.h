#pragma once
// Small integer, colour and bit routines shared by every part of the image
// library. They sit in inner pixel loops: no allocation (except RDCopyBits'
// work buffer), no state beyond the grey weights below.

#include "imaging/core/defaults.h"
#include "imaging/core/defs.h"
#include "platform/sys/wintypes.h"

#include <cstdint>

namespace tess {

// ---- integers and floats

inline int32_t RDMax(int32_t A, int32_t B) { return B > A ? B : A; }
inline int32_t RDMin(int32_t A, int32_t B) { return A <= B ? A : B; }
// The Min test comes first: with Min > Max, Value <= Min gives Min, anything else Max.
inline int32_t RDLimit(int32_t Value, int32_t Min, int32_t Max) {
    if (Value <= Min) return Min;
    if (Value >= Max) return Max;
    return Value;
}
inline int32_t RDLimitByte(int32_t Value) { return Value < 0 ? 0 : (Value > 255 ? 255 : Value); }
inline double RDMinFloat(double A, double B) { return A < B ? A : B; }
inline double RDMaxFloat(double A, double B) { return A > B ? A : B; }

int32_t RDCeil(long double X);
int32_t RDFloor(long double X);
bool RDIsRightAngle(double Angle);

inline void RDSwapInt(int32_t& A, int32_t& B) {
    int32_t t = A;
    A = B;
    B = t;
}
inline void RDSwapByte(uint8_t& A, uint8_t& B) {
    uint8_t t = A;
    A = B;
    B = t;
}
inline void RDOrderRect(int32_t& X1, int32_t& Y1, int32_t& X2, int32_t& Y2) {
    if (X1 > X2) RDSwapInt(X1, X2);
    if (Y1 > Y2) RDSwapInt(Y1, Y2);
}
inline void RDPointAdd(const TPoint& A, const TPoint& B, TPoint& R) { R = {A.x + B.x, A.y + B.y}; }
inline void RDPointSub(const TPoint& A, const TPoint& B, TPoint& R) { R = {A.x - B.x, A.y - B.y}; }

// ---- colours
// A class-library colour is a 32-bit value with red in bits 0-7, green 8-15,
// blue 16-23; a top byte of 0xFF names a system colour (low byte = its index).
// A packed RGB value is a TRGB read as a little-endian number: red 16-23,
// green 8-15, blue 0-7.

inline TRGB RDMakeRGB(uint8_t R, uint8_t G, uint8_t B) { return TRGB{B, G, R}; }
inline uint32_t RDPackRGB(TRGB C) { return uint32_t(C.B) | (uint32_t(C.G) << 8) | (uint32_t(C.R) << 16); }
inline TRGB RDUnpackRGB(uint32_t V) { return TRGB{uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16)}; }

TRGB RDColorToRGB(TColor Color);
uint32_t RDColorToRGBA(TColor Color, uint8_t Alpha);
inline TColor RDSwapRB(TRGB C) { return TColor(C.R) | (TColor(C.G) << 8) | (TColor(C.B) << 16); }
inline uint32_t RDPackRGBA(uint8_t B0, uint8_t B1, uint8_t B2, uint8_t B3) {
    return uint32_t(B0) | (uint32_t(B1) << 8) | (uint32_t(B2) << 16) | (uint32_t(B3) << 24);
}
// Read at every call: a change of the library's grey weights takes effect at once.
inline int32_t RDGrayValue(TRGB C) {
    return (C.R * RDGrayWeights.Red + C.G * RDGrayWeights.Green + C.B * RDGrayWeights.Blue) / 100;
}
inline bool RDSameRGB(TRGB A, TRGB B) { return A == B; }
int32_t RDFindNearestPaletteIndex(const TRGB* Palette, int32_t Count, uint32_t Color);

void RDRGBToHSL(TRGB C, double& H, double& S, double& L);
double RDHueToRGB(double T, double Q, double P);
TRGB RDHSLToRGB(double H, double S, double L);

// ---- byte order within pixel rows (N <= 0 does nothing)

void RDSwapRBRow(void* Row, int32_t N);
void RDCopySwapRB(void* Dest, const void* Source, int32_t N);
void RDSwapRB48Row(void* Row, int32_t N);
void RDSwapRBPalette(TRGB* Palette, int32_t N);
void RDInvertBytes(void* Buffer, int32_t Count);
// Complements every byte of every row (a 1-bit image becomes its negative),
// the whole row length whatever the alignment. Any bitmap with GetHeight,
// GetRowLen and GetScanline will do (TRDBitmap, TRDWorkBitmap).
template <typename Bitmap>
void RDInvertBitmapBits(Bitmap* B) {
    const int32_t height = B->GetHeight(), rowLen = B->GetRowLen();
    for (int32_t y = 0; y < height; ++y) RDInvertBytes(B->GetScanline(y), rowLen);
}

// ---- bit rows: bit N is in byte N div 8, pixel 0 is the top bit of byte 0

inline constexpr uint8_t RDBitMask[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

// Zero when the bit is clear, otherwise its mask value (128 for bit 0, 1 for bit 7).
inline int32_t RDGetBit(const void* Row, int32_t N) {
    return static_cast<const uint8_t*>(Row)[N >> 3] & RDBitMask[N & 7];
}
inline void RDSetBit(void* Row, int32_t N, bool Value) {
    uint8_t& b = static_cast<uint8_t*>(Row)[N >> 3];
    if (Value) b |= RDBitMask[N & 7];
    else b &= uint8_t(~RDBitMask[N & 7]);
}
// Copies BitCount bits from Source at SourceBitOffset to Dest at DestBitOffset,
// keeping every other destination bit; reads no more than SourceLength bytes of
// Source (counted from Source itself).
void RDCopyBits(void* Dest, const void* Source, int32_t DestBitOffset, int32_t SourceBitOffset, int32_t BitCount,
                int32_t SourceLength);

} // namespace tess
