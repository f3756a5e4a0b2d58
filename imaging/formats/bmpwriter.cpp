// The BMP writer: headers as placeholders first, then the rows bottom up, then
// the headers again with the sizes and the pixel offset.

#include "imaging/core/bitmap.h"
#include "imaging/core/colorreduction.h"
#include "imaging/core/dibbitmap.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/quantizer.h"
#include "imaging/formats/bmp.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace tess {

namespace {

constexpr int kFileHeaderSize = 14, kOS2HeaderSize = 12, kInfoHeaderSize = 40, kOS2V2HeaderSize = 64;

uint32_t DpiToPixelsPerMetre(int Dpi) { return uint32_t(std::max(0.0, std::nearbyint(Dpi / 2.54 * 100))); }

// The image the rows come from: the bitmap, or a converted copy it owns.
struct TSource {
    TRDBitmap* Image = nullptr;
    std::unique_ptr<TRDBitmap> Own;
    TRGB Palette[256] = {};
};

void ToFormat(TRDBitmap* Bitmap, TRDPixelFormat Format, TSource& S) {
    S.Own = std::make_unique<TRDBitmap>();
    S.Own->AssignImage(Bitmap);
    S.Own->SetPixelFormat(Format);
    S.Image = S.Own.get();
}

void OneBitSource(TRDBitmap* Bitmap, TSource& S) {
    S.Palette[0] = TRGB{0, 0, 0};
    S.Palette[1] = TRGB{255, 255, 255};
    if (Bitmap->GetPixelFormat() == rd1g) {
        S.Image = Bitmap;
        return;
    }
    TRGB c1, c2;
    S.Own = RDBitmapToBWIfTwoColors(Bitmap, c1, c2);
    if (S.Own) {
        S.Image = S.Own.get();
        S.Palette[0] = c1;
        S.Palette[1] = c2;
        return;
    }
    S.Own = std::make_unique<TRDBitmap>(Bitmap->GetWidth(), Bitmap->GetHeight(), rd1g);
    TRDBitmap copy;
    copy.AssignImage(Bitmap);
    S.Own->CopyAndConvertFormat(&copy);
    S.Image = S.Own.get();
}

} // namespace

void RDWriteBMPStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                      bool SaveAlpha) {
    bool localAbort = false;
    bool& aborting = Progress.AbortFlag ? *Progress.AbortFlag : localAbort;
    const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    if (w <= 0 || h <= 0) return RDReaderFail(Progress, "empty image");
    int bits = Params.BITSPERSAMPLE == 1 || Params.BITSPERSAMPLE == 4 ? Params.BITSPERSAMPLE
               : Params.SAMPLESPERPIXEL == 1                          ? 8
               : Bitmap->HasAlphaChannel()                            ? 32
                                                                      : 24;
    const bool os2 = Params.BMP_VERSION == 2;
    const bool rle = !os2 && Params.BMP_COMPRESSION == 1 && (bits == 4 || bits == 8);
    const int infoSize = os2 ? kOS2HeaderSize : Params.BMP_VERSION == 3 ? kOS2V2HeaderSize : kInfoHeaderSize;

    TSource src;
    std::unique_ptr<TRDQuantizer> quantizer;
    const TRDPixelFormat f = Bitmap->GetPixelFormat();
    if (bits == 1) {
        OneBitSource(Bitmap, src);
    } else if (bits <= 8) {
        if (f == rd24RGB || f == rd8p) src.Image = Bitmap;
        else ToFormat(Bitmap, rd24RGB, src);
        quantizer = std::make_unique<TRDQuantizer>(src.Image, src.Palette, 1 << bits);
    } else if (f == rd24RGB) {
        src.Image = Bitmap;
    } else {
        ToFormat(Bitmap, rd24RGB, src);
    }
    const int colors = bits <= 8 ? 1 << bits : 0;
    if (colors) {
        Params.ColorMap.assign(src.Palette, src.Palette + colors);
        Params.COLORMAPCOUNT = colors;
    }

    const int64_t start = Stream->GetPosition();
    uint8_t fh[kFileHeaderSize] = {'B', 'M'};
    uint8_t ih[kOS2V2HeaderSize] = {};
    if (os2) {
        StoreLE32(ih, kOS2HeaderSize);
        StoreLE16(ih + 4, uint16_t(w));
        StoreLE16(ih + 6, uint16_t(h));
        StoreLE16(ih + 8, 1);
        StoreLE16(ih + 10, uint16_t(bits));
    } else {
        StoreLE32(ih, uint32_t(infoSize));
        StoreLE32(ih + 4, uint32_t(w));
        StoreLE32(ih + 8, uint32_t(h));
        StoreLE16(ih + 12, 1);
        StoreLE16(ih + 14, uint16_t(bits));
        StoreLE32(ih + 16, rle ? (bits == 4 ? 2u : 1u) : 0u);
        StoreLE32(ih + 24, DpiToPixelsPerMetre(Params.DPIX));
        StoreLE32(ih + 28, DpiToPixelsPerMetre(Params.DPIY));
        StoreLE32(ih + 32, uint32_t(colors));
        // Colours important: 0, all of them.
    }
    SafeStreamWrite(Stream, aborting, fh, kFileHeaderSize);
    SafeStreamWrite(Stream, aborting, ih, infoSize);
    if (colors) {
        uint8_t pal[1024] = {};
        const int entry = os2 ? 3 : 4;
        for (int i = 0; i < colors; ++i) {
            pal[entry * i] = src.Palette[i].B;
            pal[entry * i + 1] = src.Palette[i].G;
            pal[entry * i + 2] = src.Palette[i].R;
        }
        SafeStreamWrite(Stream, aborting, pal, entry * colors);
    }
    const int64_t pixelStart = Stream->GetPosition();

    const int64_t rowLength = (int64_t(w) * bits + 31) / 32 * 4;
    std::vector<uint8_t> out(size_t(std::max<int64_t>(rowLength, 2 * int64_t(w) + 8)), 0);
    std::vector<uint8_t> indexes(size_t(w), 0);
    TRDBitmap* alpha = SaveAlpha && Bitmap->HasAlphaChannel() ? Bitmap->GetAlphaChannel() : nullptr;
    for (int32_t y = h - 1; y >= 0; --y) {
        if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, int((h - 1 - y) * (100.0 / h)));
        if (aborting) return;
        const uint8_t* row = src.Image->GetScanline(y);
        std::fill(out.begin(), out.end(), uint8_t(0));
        int64_t n = rowLength;
        if (bits == 1) {
            std::memcpy(out.data(), row, size_t((w + 7) / 8));
        } else if (bits <= 8) {
            const bool native = src.Image->GetPixelFormat() == rd8p;
            for (int32_t x = 0; x < w; ++x) {
                int k;
                if (native) {
                    k = std::min<int>(row[x], colors - 1);
                } else {
                    const TRGB c = reinterpret_cast<const TRGB*>(row)[x];
                    k = quantizer->RGBIndex(c);
                    if (k < 0) k = RDFindNearestPaletteIndex(src.Palette, colors, RDPackRGB(c));
                }
                indexes[size_t(x)] = uint8_t(k);
            }
            if (rle) {
                n = bits == 8 ? RDBMPEncodeRLE8(indexes.data(), w, out.data())
                              : RDBMPEncodeRLE4(indexes.data(), w, out.data());
            } else if (bits == 8) {
                std::memcpy(out.data(), indexes.data(), size_t(w));
            } else {
                for (int32_t x = 0; x < w; ++x) out[size_t(x / 2)] |= uint8_t(x & 1 ? indexes[x] : indexes[x] << 4);
            }
        } else if (bits == 24) {
            std::memcpy(out.data(), row, size_t(w) * 3);
        } else {
            const uint8_t* a = alpha ? alpha->GetScanline(y) : nullptr;
            for (int32_t x = 0; x < w; ++x) {
                std::memcpy(&out[size_t(4 * x)], row + 3 * x, 3);
                out[size_t(4 * x + 3)] = a ? a[x] : 255;
            }
        }
        SafeStreamWrite(Stream, aborting, out.data(), n);
    }
    if (rle) {
        const uint8_t endOfBitmap[2] = {0, 1};
        SafeStreamWrite(Stream, aborting, endOfBitmap, 2);
    }
    if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, 100);
    if (aborting) return;
    const int64_t end = Stream->GetPosition();
    StoreLE32(fh + 2, uint32_t(end - start));
    StoreLE32(fh + 10, uint32_t(pixelStart - start));
    if (!os2) StoreLE32(ih + 20, uint32_t(end - pixelStart));
    Stream->SetPosition(start);
    SafeStreamWrite(Stream, aborting, fh, kFileHeaderSize);
    SafeStreamWrite(Stream, aborting, ih, infoSize);
    Stream->SetPosition(end);
}

} // namespace tess
