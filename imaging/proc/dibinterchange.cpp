#include "imaging/proc/dibinterchange.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/dibbitmap.h"
#include "imaging/core/hintboxes.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/io/iosettings.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace tess {
namespace {

uint32_t Get32(const uint8_t* P) {
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}
uint16_t Get16(const uint8_t* P) { return uint16_t(P[0] | P[1] << 8); }
void Put32(uint8_t* P, uint32_t V) {
    P[0] = uint8_t(V), P[1] = uint8_t(V >> 8), P[2] = uint8_t(V >> 16), P[3] = uint8_t(V >> 24);
}
void Put16(uint8_t* P, uint16_t V) { P[0] = uint8_t(V), P[1] = uint8_t(V >> 8); }

constexpr uint32_t FourCC(const char (&S)[5]) {
    return uint32_t(uint8_t(S[0])) | uint32_t(uint8_t(S[1])) << 8 | uint32_t(uint8_t(S[2])) << 16 |
           uint32_t(uint8_t(S[3])) << 24;
}

// Packed layouts: a group of Pixels pixels in Bytes bytes, unpacked into a
// Y, U and V per pixel.
struct TPackedLayout {
    uint32_t Code;
    int Pixels, Bytes;
    void (*Unpack)(const uint8_t* G, int* Y, int* U, int* V);
};

void TwoPixels(const uint8_t* G, int* Y, int* U, int* V, int Y0, int Uo, int Y1, int Vo) {
    Y[0] = G[Y0], Y[1] = G[Y1], U[0] = U[1] = G[Uo], V[0] = V[1] = G[Vo];
}

constexpr TPackedLayout PackedLayouts[] = {
    {FourCC("YUY2"), 2, 4, [](const uint8_t* G, int* Y, int* U, int* V) { TwoPixels(G, Y, U, V, 0, 1, 2, 3); }},
    {FourCC("YUNV"), 2, 4, [](const uint8_t* G, int* Y, int* U, int* V) { TwoPixels(G, Y, U, V, 0, 1, 2, 3); }},
    {FourCC("UYVY"), 2, 4, [](const uint8_t* G, int* Y, int* U, int* V) { TwoPixels(G, Y, U, V, 1, 0, 3, 2); }},
    {FourCC("UYNV"), 2, 4, [](const uint8_t* G, int* Y, int* U, int* V) { TwoPixels(G, Y, U, V, 1, 0, 3, 2); }},
    {FourCC("cyuv"), 2, 4, [](const uint8_t* G, int* Y, int* U, int* V) { TwoPixels(G, Y, U, V, 1, 0, 3, 2); }},
    {FourCC("YVYU"), 2, 4, [](const uint8_t* G, int* Y, int* U, int* V) { TwoPixels(G, Y, U, V, 0, 3, 2, 1); }},
    {FourCC("Y211"), 4, 4,
     [](const uint8_t* G, int* Y, int* U, int* V) {
         Y[0] = Y[1] = G[0], Y[2] = Y[3] = G[2];
         for (int i = 0; i < 4; ++i) U[i] = G[1], V[i] = G[3];
     }},
    {FourCC("IYU1"), 4, 6,
     [](const uint8_t* G, int* Y, int* U, int* V) {
         Y[0] = G[1], Y[1] = G[2], Y[2] = G[4], Y[3] = G[5];
         for (int i = 0; i < 4; ++i) U[i] = G[0], V[i] = G[3];
     }},
    {FourCC("IYU2"), 1, 3, [](const uint8_t* G, int* Y, int* U, int* V) { Y[0] = G[1], U[0] = G[0], V[0] = G[2]; }},
    {FourCC("Y41P"), 8, 12,
     [](const uint8_t* G, int* Y, int* U, int* V) {
         const int ys[8] = {G[1], G[3], G[5], G[7], G[8], G[9], G[10], G[11]};
         for (int i = 0; i < 8; ++i) Y[i] = ys[i], U[i] = i < 4 ? G[0] : G[4], V[i] = i < 4 ? G[2] : G[6];
     }},
    // Five-bit luma and six-bit chroma fields, passed on unscaled.
    {FourCC("CLJR"), 4, 4,
     [](const uint8_t* G, int* Y, int* U, int* V) {
         uint32_t w = Get32(G);
         for (int i = 0; i < 4; ++i)
             Y[i] = int((w >> (12 + 5 * i)) & 31), U[i] = int((w >> 6) & 63), V[i] = int(w & 63);
     }},
};

bool Fail(std::string* Error, const std::string& Why) {
    if (Error) *Error = Why;
    return false;
}

// A row of Width pixels converted, counted as work of the load under way; false
// once its meter refuses more (the meter keeps the reason).
bool RowConverted(int Width) { return RDLoadWorkAllowed(TRDLoadWork::CopyPixel, Width); }

// An 8-bit value from a bit field of any width.
uint8_t FieldValue(uint32_t Pixel, uint32_t Mask) {
    if (Mask == 0) return 0;
    int shift = std::countr_zero(Mask), width = std::popcount(Mask);
    uint32_t v = (Pixel & Mask) >> shift;
    return uint8_t(width >= 8 ? v >> (width - 8) : v << (8 - width));
}

// The bytes a W x H frame of Code takes; 0 for a layout not decoded here.
size_t YUVFrameBytes(uint32_t Code, int W, int H) {
    for (const TPackedLayout& l : PackedLayouts)
        if (l.Code == Code) return size_t((W + l.Pixels - 1) / l.Pixels) * size_t(l.Bytes) * size_t(H);
    if (Code == FourCC("YVU9")) return size_t(W) * size_t(H) + 2 * size_t(W / 4) * size_t(H / 4);
    if (Code == FourCC("I420") || Code == FourCC("IYUV") || Code == FourCC("YV12"))
        return size_t(W) * size_t(H) + 2 * size_t(W / 2) * size_t(H / 2);
    return 0;
}

bool DecodeYUV(uint32_t Code, const uint8_t* Data, size_t Size, int W, int H, bool TopFirst, TRDBitmap* Bitmap,
               std::string* Error) {
    auto destRow = [&](int Row) {
        return reinterpret_cast<uint8_t*>(Bitmap->GetPixelPtr24(0, TopFirst ? Row : H - 1 - Row));
    };
    for (const TPackedLayout& l : PackedLayouts) {
        if (l.Code != Code) continue;
        // A last partial group is stored whole; its missing pixels are dropped.
        const size_t groups = size_t((W + l.Pixels - 1) / l.Pixels), rowBytes = groups * size_t(l.Bytes);
        if (rowBytes * size_t(H) > Size) return Fail(Error, "YUV frame shorter than its size");
        int y8[8], u8[8], v8[8];
        for (int y = 0; y < H; ++y) {
            const uint8_t* s = Data + rowBytes * size_t(y);
            uint8_t* d = destRow(y);
            for (int x = 0; x < W; x += l.Pixels, s += l.Bytes) {
                l.Unpack(s, y8, u8, v8);
                for (int i = 0; i < l.Pixels && x + i < W; ++i) RDYUVToRGB(y8[i], u8[i], v8[i], d + 3 * size_t(x + i));
            }
            if (!RowConverted(W)) return Fail(Error, RDLoadRefusal());
        }
        return true;
    }
    if (Code == FourCC("YVU9")) {
        const size_t cw = size_t(W / 4), ch = size_t(H / 4);
        if (size_t(W) * size_t(H) + 2 * cw * ch > Size) return Fail(Error, "YUV frame shorter than its size");
        const uint8_t* v = Data + size_t(W) * size_t(H);
        const uint8_t* u = v + cw * ch;
        for (int y = 0; y < H; ++y) {
            uint8_t* d = destRow(y);
            size_t cy = ch ? std::min(size_t(y / 4), ch - 1) : 0;
            for (int x = 0; x < W; ++x) {
                int cu = 128, cv = 128;
                if (cw && ch) {
                    size_t cx = std::min(size_t(x / 4), cw - 1);
                    cu = u[cy * cw + cx], cv = v[cy * cw + cx];
                }
                RDYUVToRGB(Data[size_t(W) * size_t(y) + size_t(x)], cu, cv, d + 3 * size_t(x));
            }
            if (!RowConverted(W)) return Fail(Error, RDLoadRefusal());
        }
        return true;
    }
    bool i420 = Code == FourCC("I420") || Code == FourCC("IYUV");
    if (i420 || Code == FourCC("YV12")) {
        const size_t cw = size_t(W / 2), ch = size_t(H / 2);
        if (size_t(W) * size_t(H) + 2 * cw * ch > Size) return Fail(Error, "YUV frame shorter than its size");
        const uint8_t* first = Data + size_t(W) * size_t(H);
        const uint8_t* u = i420 ? first : first + cw * ch;
        const uint8_t* v = i420 ? first + cw * ch : first;
        for (int y = 0; y < H; ++y) {
            const uint8_t* ys = Data + size_t(W) * size_t(y);
            uint8_t* d = destRow(y);
            // An odd last row or column shares the chroma of its neighbour.
            size_t cy = ch ? std::min(size_t(y / 2), ch - 1) : 0;
            for (int x = 0; x < W; ++x) {
                int cu = 128, cv = 128;
                if (cw && ch) {
                    size_t cx = std::min(size_t(x / 2), cw - 1);
                    cu = u[cy * cw + cx], cv = v[cy * cw + cx];
                }
                RDYUVToRGB(ys[x], cu, cv, d + 3 * size_t(x));
            }
            if (!RowConverted(W)) return Fail(Error, RDLoadRefusal());
        }
        return true;
    }
    return Fail(Error, "Unsupported DIB compression");
}

} // namespace

void RDYUVToRGB(int Y, int U, int V, uint8_t* BGR) {
    double c = (Y - 16) * 1.164;
    BGR[0] = uint8_t(RDLimitByte(int(std::nearbyint(c + (U - 128) * 2.018))));
    BGR[1] = uint8_t(RDLimitByte(int(std::nearbyint(c - (V - 128) * 0.813 - (U - 128) * 0.391))));
    BGR[2] = uint8_t(RDLimitByte(int(std::nearbyint(c + (V - 128) * 1.596))));
}

std::vector<uint8_t> _CopyBitmaptoDIBEx(TRDBitmap* Bitmap, int X1, int Y1, int X2, int Y2, int DpiX, int DpiY) {
    RDDebugLog("_CopyBitmaptoDIBEx: begin");
    if (!Bitmap || Bitmap->IsEmpty()) return {};
    const TRDPixelFormat format = Bitmap->GetPixelFormat();
    if (format != rd1g && format != rd8p && format != rd8g && format != rd24RGB) {
        RDDebugLog("_CopyBitmaptoDIBEx: not supported pixel format, converting to 24bit and recurse");
        TRDBitmap copy;
        copy.Assign(Bitmap);
        copy.SetPixelFormat(rd24RGB);
        return _CopyBitmaptoDIBEx(&copy, X1, Y1, X2, Y2, DpiX, DpiY);
    }
    if (X2 == 0) X2 = Bitmap->GetWidth();
    if (Y2 == 0) Y2 = Bitmap->GetHeight();
    X1 = std::max(X1, 0), Y1 = std::max(Y1, 0);
    X2 = std::min(X2, Bitmap->GetWidth()), Y2 = std::min(Y2, Bitmap->GetHeight());
    if (X1 >= X2 || Y1 >= Y2) return {};
    const int w = X2 - X1, h = Y2 - Y1;
    const int bits = format == rd1g ? 1 : (format == rd24RGB ? 24 : 8);
    const size_t rowLen = (size_t(w) * bits + 31) / 32 * 4;
    const size_t table = format == rd1g ? 8 : (bits == 8 ? 1024 : 0);
    const size_t size = 44 + table + rowLen * size_t(h);
    RDDebugLog("_CopyBitmaptoDIBEx: allocate " + std::to_string(size) + " bytes");
    std::vector<uint8_t> dib(size, 0);
    Put32(&dib[0], 40);
    Put32(&dib[4], uint32_t(w));
    Put32(&dib[8], uint32_t(h));
    Put16(&dib[12], 1);
    Put16(&dib[14], uint16_t(bits));
    Put32(&dib[24], uint32_t(int(DpiX * 39.3700787)));
    Put32(&dib[28], uint32_t(int(DpiY * 39.3700787)));
    uint8_t* t = &dib[40];
    RDDebugLog(format == rd1g      ? "_CopyBitmaptoDIBEx: rd1g"
               : format == rd24RGB ? "_CopyBitmaptoDIBEx: rd24RGB"
                                   : "_CopyBitmaptoDIBEx: rd8g or rd8p");
    if (format == rd1g) Put32(t + 4, 0xFFFFFFFF);
    for (int i = 0; bits == 8 && i < 256; ++i) {
        TRGB c{uint8_t(i), uint8_t(i), uint8_t(i)};
        if (format == rd8p) {
            if (i >= Bitmap->GetPaletteLen()) break;
            Bitmap->GetPaletteColor(i, c);
        }
        t[4 * i] = c.B, t[4 * i + 1] = c.G, t[4 * i + 2] = c.R;
    }
    uint8_t* rows = t + table;
    for (int k = 0; k < h; ++k) {
        const uint8_t* src = Bitmap->GetScanline(Y2 - 1 - k);
        uint8_t* d = rows + rowLen * size_t(k);
        if (format == rd1g) RDCopyBits(d, src, 0, X1, w, Bitmap->GetRowLen());
        else std::memcpy(d, src + size_t(X1) * size_t(bits / 8), size_t(w) * size_t(bits / 8));
    }
    return dib;
}

uint16_t RDCopyDIBToRDBitmap(const uint8_t* Block, size_t Size, TRDBitmap* Bitmap, const uint8_t* Bits, size_t BitsSize,
                             std::string* Error) {
    if (!Block || !Bitmap || Size < 40) return Fail(Error, "DIB header cut short"), 0;
    const uint32_t headerSize = Get32(Block);
    const int32_t width = int32_t(Get32(Block + 4)), rawHeight = int32_t(Get32(Block + 8));
    const uint16_t bitCount = Get16(Block + 14);
    const uint32_t compression = Get32(Block + 16), clrUsed = Get32(Block + 32);
    if (headerSize < 40 || headerSize > Size) return Fail(Error, "DIB header size outside the block"), 0;
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return Fail(Error, "DIB has no pixels"), 0;
    const int height = std::abs(rawHeight);
    if (!RDImageSizeAllowed(width, height)) return Fail(Error, "DIB too large"), 0;

    size_t tableOffset = headerSize;
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (compression == 3) {
        if (headerSize == 40) {
            if (Size < 52) return Fail(Error, "DIB bit fields cut short"), 0;
            tableOffset += 12;
        }
        for (int i = 0; i < 3; ++i) masks[i] = Get32(Block + 40 + 4 * i);
    }
    size_t entries = bitCount <= 8 && (compression == 0 || compression == 3) ? (clrUsed ? clrUsed : 1u << bitCount) : 0;
    if (entries > 256) return Fail(Error, "DIB colour table too long"), 0;
    if (tableOffset + 4 * entries > Size) return Fail(Error, "DIB colour table outside the block"), 0;
    const uint8_t* table = Block + tableOffset;
    const uint8_t* data = Bits ? Bits : Block + tableOffset + 4 * entries;
    const size_t available = Bits ? BitsSize : Size - (tableOffset + 4 * entries);

    if (compression != 0 && compression != 3) {
        if (compression == 1 || compression == 2) return Fail(Error, "Run-length DIBs are not decoded"), 0;
        // Known and whole before the frame is allocated: a header may declare any size.
        const size_t need = YUVFrameBytes(compression, width, height);
        if (need == 0) return Fail(Error, "Unsupported DIB compression"), 0;
        if (need > available) return Fail(Error, "YUV frame shorter than its size"), 0;
        if (!Bitmap->Allocate(width, height, rd24RGB)) return Fail(Error, "no room for the frame"), 0;
        // Video frames: a positive height writes row 0 first, except in these two layouts.
        bool reversed = compression == FourCC("Y41P") || compression == FourCC("cyuv");
        if (!DecodeYUV(compression, data, available, width, height, reversed ? rawHeight < 0 : rawHeight > 0, Bitmap,
                       Error))
            return 0;
        return bitCount;
    }

    const size_t rowLen = (size_t(bitCount) * size_t(width) + 31) / 32 * 4;
    if (bitCount == 0 || rowLen * size_t(height) > available) return Fail(Error, "DIB rows outside the block"), 0;
    auto entry = [&](size_t I) {
        if (I >= entries) return TRGB{};
        return TRGB{table[4 * I], table[4 * I + 1], table[4 * I + 2]};
    };
    // A bottom-up DIB stores the last image row first.
    auto imageRow = [&](int K) { return rawHeight > 0 ? height - 1 - K : K; };

    // A black-and-white table keeps the image 1-bit; any other goes through the table.
    const TRGB black{}, white{255, 255, 255};
    bool plain = bitCount == 1 && entry(0) == black && entry(1) == white;
    bool inverted = bitCount == 1 && entry(0) == white && entry(1) == black;
    // A bitmap the load's meter refuses is not written to.
    if (plain || inverted) {
        if (!Bitmap->Allocate(width, height, rd1g)) return Fail(Error, "no room for the bitmap"), 0;
        for (int k = 0; k < height; ++k) {
            uint8_t* d = Bitmap->GetScanline(imageRow(k));
            std::memcpy(d, data + rowLen * size_t(k), std::min(rowLen, size_t(Bitmap->GetRowLen())));
            if (inverted) RDInvertBytes(d, Bitmap->GetRowLen());
            if (!RowConverted(width)) return Fail(Error, RDLoadRefusal()), 0;
        }
        return bitCount;
    }
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return Fail(Error, "Unsupported DIB bit count"), 0;
    if (bitCount == 24 && compression != 0) return Fail(Error, "Unsupported DIB compression"), 0;
    if (!Bitmap->Allocate(width, height, rd24RGB)) return Fail(Error, "no room for the bitmap"), 0;
    for (int k = 0; k < height; ++k) {
        const uint8_t* s = data + rowLen * size_t(k);
        auto* d = Bitmap->GetPixelPtr24(0, imageRow(k));
        for (int x = 0; x < width; ++x) {
            switch (bitCount) {
            case 1: d[x] = entry(RDGetBit(s, x) ? 1 : 0); break;
            case 4: d[x] = entry(x & 1 ? s[x / 2] & 15 : s[x / 2] >> 4); break;
            case 8: d[x] = entry(s[x]); break;
            case 16: {
                uint32_t p = Get16(s + 2 * size_t(x));
                d[x] = TRGB{FieldValue(p, masks[2]), FieldValue(p, masks[1]), FieldValue(p, masks[0])};
                break;
            }
            case 24: d[x] = TRGB{s[3 * x], s[3 * x + 1], s[3 * x + 2]}; break;
            default: d[x] = TRGB{s[4 * x], s[4 * x + 1], s[4 * x + 2]}; break;
            }
        }
        if (!RowConverted(width)) return Fail(Error, RDLoadRefusal()), 0;
    }
    return bitCount;
}

uint16_t RDDrawDIBToDibBitmap(const uint8_t* Block, size_t Size, TRDDibbitmap* Dest, const uint8_t* Bits,
                              size_t BitsSize, std::string* Error) {
    if (!Dest) return 0;
    Dest->FreeBits();
    if (!Block || Size < 40) return Fail(Error, "DIB header cut short"), 0;
    const uint32_t headerSize = Get32(Block), compression = Get32(Block + 16), clrUsed = Get32(Block + 32);
    const int32_t width = int32_t(Get32(Block + 4)), rawHeight = int32_t(Get32(Block + 8));
    const uint16_t bitCount = Get16(Block + 14);
    if (headerSize < 40 || headerSize > Size) return Fail(Error, "DIB header size outside the block"), 0;
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) return Fail(Error, "DIB has no pixels"), 0;
    const int height = std::abs(rawHeight);
    if (!RDImageSizeAllowed(width, height)) return Fail(Error, "DIB too large"), 0;
    if (compression != 0 && compression != 3) {
        // Frames a codec would draw: the layouts decoded here.
        TRDBitmap frame;
        const uint16_t bits = RDCopyDIBToRDBitmap(Block, Size, &frame, Bits, BitsSize, Error);
        if (bits == 0 || !RDLoadMemoryAllowed(int64_t(width) * height * 3) || !Dest->AllocateBits(width, height, 24))
            return Dest->FreeBits(), uint16_t(0);
        for (int y = 0; y < height; ++y) std::memcpy(Dest->GetScanline(y), frame.GetScanline(y), size_t(width) * 3);
        return bits;
    }
    size_t entries = 0, masks = 0;
    if (bitCount <= 8) entries = clrUsed ? clrUsed : 1u << bitCount;
    if (compression == 3 && headerSize == 40) masks = 12;
    if (entries > 256 ||
        (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32))
        return Fail(Error, "Unsupported DIB bit count"), 0;
    const size_t infoBytes = headerSize + masks + 4 * entries;
    if (infoBytes > Size) return Fail(Error, "DIB colour table outside the block"), 0;
    const uint8_t* rows = Bits ? Bits : Block + infoBytes;
    const size_t available = Bits ? BitsSize : Size - infoBytes;
    const size_t rowLen = (size_t(bitCount) * size_t(width) + 31) / 32 * 4;
    if (rowLen * size_t(height) > available) return Fail(Error, "DIB rows outside the block"), 0;
    // The section and the header's aligned copy are the load's memory too.
    const int64_t sectionBytes = (int64_t(width) * (bitCount == 1 ? 1 : 24) + 31) / 32 * 4 * height;
    if (!RDLoadMemoryAllowed(sectionBytes + int64_t(infoBytes))) return Fail(Error, RDLoadRefusal()), 0;
    if (!Dest->AllocateBits(width, height, bitCount == 1 ? 1 : 24)) return Fail(Error, "No DIB section"), 0;
    // The header and its table, aligned, with the table GDI reads after it.
    std::vector<uint32_t> info((infoBytes + 3) / 4 + 1, 0);
    std::memcpy(info.data(), Block, infoBytes);
    HDRAWDIB drawer = RDDrawDibOpen();
    const bool drawn =
        RDDrawDibDraw(drawer, Dest->DC, 0, 0, width, height, reinterpret_cast<const BITMAPINFOHEADER*>(info.data()),
                      rows, 0, 0, width, height, 0);
    RDDrawDibClose(drawer);
    if (!drawn) return Dest->FreeBits(), Fail(Error, "DIB not drawn"), 0;
    return bitCount;
}

} // namespace tess
