#pragma once
// Types shared by every unit of the image library: pixel formats, where a
// bitmap keeps its rows, one 24-bit colour, and row access flags.

#include <cstdint>

namespace tess {

// A colour of the class library: 0x00BBGGRR, or 0xFF000000 plus a system colour index.
using TColor = int32_t;

enum TRDPixelFormat : uint8_t {
    rdNull = 0,
    rd1g = 1,     // 1 bit, most significant bit first, 1 = white
    rd8p = 2,     // index into a 256-entry palette
    rd8g = 3,     // grey 0..255; every alpha channel
    rd16g = 4,    // grey 0..65535, little-endian
    rd24RGB = 5,  // blue, green, red
    rd32f = 6,    // float grey 0.0 .. 1.0
    rdCMYK = 7,   // C, M, Y, K, stored inverted (255 = no ink)
    rdRGB48 = 8,  // 16-bit red, green, blue
    rdCIELab = 9, // L, a, b bytes
    rd32RGB = 10, // blue, green, red and a fourth byte
};
constexpr int RDPixelFormatCount = 11;

// Bits and channels of one pixel, indexed by the format.
constexpr int RDFormatBitsPerPixel[RDPixelFormatCount] = {0, 1, 8, 8, 16, 24, 32, 32, 48, 24, 32};
constexpr int RDFormatChannelsPerPixel[RDPixelFormatCount] = {0, 1, 1, 1, 1, 3, 1, 4, 3, 3, 4};

constexpr bool RDIsValidPixelFormat(int Value) { return Value >= 0 && Value < RDPixelFormatCount; }
// Whole bytes of one pixel; 0 for the bilevel format and for no format.
constexpr int RDFormatBytesPerPixel(int Format) {
    return RDIsValidPixelFormat(Format) ? RDFormatBitsPerPixel[Format] / 8 : 0;
}

enum TRDLocation : uint8_t {
    rdMemory = 0,  // one heap block, or fragments
    rdFile = 1,    // a temporary file
    rdTBitmap = 2, // a class-library bitmap
};

// One 24-bit colour in memory order blue, green, red.
struct TRGB {
    uint8_t B = 0;
    uint8_t G = 0;
    uint8_t R = 0;
    friend bool operator==(const TRGB&, const TRGB&) = default;
};
static_assert(sizeof(TRGB) == 3, "palettes and 24-bit rows are packed");

// Row access flags: read = the row's bytes are wanted, write = they will be
// changed and must be kept. File storage uses them to skip needless I/O.
using TRDAccessMode = uint8_t;
constexpr TRDAccessMode rdaRead = 1;
constexpr TRDAccessMode rdaWrite = 2;
constexpr TRDAccessMode rdaReadWrite = rdaRead | rdaWrite;

} // namespace tess
