// The icon writer: one scaled image per requested size and bit count, the
// directory written last with offsets from the start of the icon.

#include "imaging/core/bitmap.h"
#include "imaging/core/dibbitmap.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/quantizer.h"
#include "imaging/core/resample.h"
#include "imaging/formats/ico.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace tess {

namespace {

constexpr int kHeaderSize = 6, kEntrySize = 16, kBitmapHeaderSize = 40;

int BitsFromParams(const TIOParamsVals& P) {
    if (P.SAMPLESPERPIXEL == 3 && P.BITSPERSAMPLE == 8) return 24;
    if (P.SAMPLESPERPIXEL == 4 && P.BITSPERSAMPLE == 8) return 32;
    if (P.SAMPLESPERPIXEL == 1 && P.BITSPERSAMPLE == 1) return 1;
    if (P.SAMPLESPERPIXEL == 1 && P.BITSPERSAMPLE == 4) return 4;
    return 8;
}

int BitsOf(int Requested, const TIOParamsVals& P) {
    switch (Requested) {
    case 0: return BitsFromParams(P);
    case 1:
    case 4:
    case 8:
    case 32: return Requested;
    default: return 24;
    }
}

// The bitmap at Width x Height: nearest pixels for a bilevel image, else linear.
std::unique_ptr<TRDBitmap> Scaled(TRDBitmap* Bitmap, int Width, int Height) {
    auto out = std::make_unique<TRDBitmap>();
    out->SetLocation(rdMemory);
    TRDBitmap colour;
    TRDBitmap* src = Bitmap;
    if (Bitmap->GetPixelFormat() != rd1g && Bitmap->GetPixelFormat() != rd24RGB) {
        colour.AssignImage(Bitmap);
        colour.SetPixelFormat(rd24RGB);
        if (Bitmap->HasAlphaChannel()) colour.GetAlphaChannel()->AssignImage(Bitmap->GetAlphaChannel());
        src = &colour;
    }
    if (src->GetWidth() == Width && src->GetHeight() == Height) {
        out->AssignImage(src);
        if (src->HasAlphaChannel()) out->GetAlphaChannel()->AssignImage(src->GetAlphaChannel());
        return out;
    }
    out->Allocate(Width, Height, src->GetPixelFormat());
    RDResample(src, out.get(), src->GetPixelFormat() == rd1g ? rfNone : rfFastLinear);
    return out;
}

struct TImageWriter {
    TStream* Stream;
    bool& Aborting;
    void Put(const void* P, int64_t N) { SafeStreamWrite(Stream, Aborting, P, N); }
};

void WriteImage(TImageWriter& W, TRDBitmap* Image, int Bits, const TIOParamsVals& Params) {
    const int w = Image->GetWidth(), h = Image->GetHeight();
    TRDBitmap* alpha = Image->HasAlphaChannel() ? Image->GetAlphaChannel() : nullptr;
    const int64_t rowLen = (int64_t(w) * Bits + 31) / 32 * 4;
    const int64_t maskLen = (int64_t(w) + 31) / 32 * 4;

    uint8_t bh[kBitmapHeaderSize] = {};
    StoreLE32(bh, kBitmapHeaderSize);
    StoreLE32(bh + 4, uint32_t(w));
    StoreLE32(bh + 8, uint32_t(2 * h));
    StoreLE16(bh + 12, 1);
    StoreLE16(bh + 14, uint16_t(Bits));
    StoreLE32(bh + 20, Bits >= 24 ? 0u : uint32_t(int64_t(w) * h / 8 + int64_t(h) * rowLen));
    StoreLE32(bh + 24, uint32_t(std::max(0.0, std::nearbyint(Params.DPIX / 2.54 * 100))));
    StoreLE32(bh + 28, uint32_t(std::max(0.0, std::nearbyint(Params.DPIY / 2.54 * 100))));
    W.Put(bh, kBitmapHeaderSize);

    // Palette images keep entry 0 black for the transparent pixels.
    std::unique_ptr<TRDBitmap> bilevel;
    TRDBitmap* rows = Image;
    std::unique_ptr<TRDQuantizer> quantizer;
    TRGB palette[256] = {};
    if (Bits == 1) {
        if (Image->GetPixelFormat() != rd1g) {
            bilevel = std::make_unique<TRDBitmap>(w, h, rd1g);
            TRDBitmap copy;
            copy.AssignImage(Image);
            bilevel->CopyAndConvertFormat(&copy);
            rows = bilevel.get();
        }
        const uint8_t pal[8] = {0, 0, 0, 0, 255, 255, 255, 0};
        W.Put(pal, 8);
    } else if (Image->GetPixelFormat() == rd1g) {
        bilevel = std::make_unique<TRDBitmap>();
        bilevel->AssignImage(Image);
        bilevel->SetPixelFormat(rd24RGB);
        rows = bilevel.get();
    }
    if (Bits == 4 || Bits == 8) {
        const int colors = (1 << Bits) - 1;
        quantizer = std::make_unique<TRDQuantizer>(rows, palette + 1, colors);
        uint8_t pal[1024] = {};
        for (int i = 0; i < (1 << Bits); ++i) {
            pal[4 * i] = palette[i].B;
            pal[4 * i + 1] = palette[i].G;
            pal[4 * i + 2] = palette[i].R;
        }
        W.Put(pal, 4 * (1 << Bits));
    }

    std::vector<uint8_t> out(size_t(std::max(rowLen, maskLen)), 0);
    for (int y = h - 1; y >= 0; --y) {
        std::fill(out.begin(), out.end(), uint8_t(0));
        const uint8_t* src = rows->GetScanline(y);
        const uint8_t* a = alpha ? alpha->GetScanline(y) : nullptr;
        const auto* rgb = reinterpret_cast<const TRGB*>(src);
        switch (Bits) {
        case 1: std::copy(src, src + (w + 7) / 8, out.begin()); break;
        case 24: std::copy(src, src + 3 * int64_t(w), out.begin()); break;
        case 32:
            for (int x = 0; x < w; ++x) {
                out[size_t(4 * x)] = rgb[x].B;
                out[size_t(4 * x + 1)] = rgb[x].G;
                out[size_t(4 * x + 2)] = rgb[x].R;
                out[size_t(4 * x + 3)] = a ? a[x] : 255;
            }
            break;
        default:
            for (int x = 0; x < w; ++x) {
                int k = 0;
                if (!a || a[x] == 255) {
                    k = quantizer->RGBIndex(rgb[x]);
                    if (k < 0) k = RDFindNearestPaletteIndex(palette + 1, (1 << Bits) - 1, RDPackRGB(rgb[x]));
                    ++k;
                }
                if (Bits == 8) out[size_t(x)] = uint8_t(k);
                else out[size_t(x / 2)] |= uint8_t(x & 1 ? k : k << 4);
            }
            break;
        }
        W.Put(out.data(), rowLen);
    }
    for (int y = h - 1; y >= 0; --y) {
        std::fill(out.begin(), out.end(), uint8_t(0));
        const uint8_t* a = alpha ? alpha->GetScanline(y) : nullptr;
        for (int x = 0; a && x < w; ++x)
            if (a[x] != 255) out[size_t(x >> 3)] |= RDBitMask[x & 7];
        W.Put(out.data(), maskLen);
    }
}

} // namespace

void RDWriteICOStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                      const std::vector<std::pair<int, int>>& Sizes, const std::vector<int>& BitCounts) {
    bool localAbort = false;
    bool& aborting = Progress.AbortFlag ? *Progress.AbortFlag : localAbort;
    const int n = int(std::min<size_t>(Sizes.size(), 65535));
    if (n == 0 || Bitmap->IsEmpty()) return RDReaderFail(Progress, "no icon image to write");
    TImageWriter w{Stream, aborting};
    const int64_t start = Stream->GetPosition();
    uint8_t h[kHeaderSize] = {0, 0, 1, 0, 0, 0};
    StoreLE16(h + 4, uint16_t(n));
    w.Put(h, kHeaderSize);
    std::vector<uint8_t> dir(size_t(n) * kEntrySize, 0);
    w.Put(dir.data(), int64_t(dir.size()));
    Params.ColorMap.clear();
    Params.COLORMAPCOUNT = 0;
    if (Bitmap->GetPixelFormat() != rd24RGB) Params.BITSPERSAMPLE = Params.SAMPLESPERPIXEL = 1;
    const double step = 100.0 / n;
    int written = 0;
    for (int i = 0; i < n; ++i) {
        if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, int(i * step));
        if (aborting) break;
        const int iw = std::clamp(Sizes[size_t(i)].first, 1, 256), ih = std::clamp(Sizes[size_t(i)].second, 1, 256);
        const int bits = BitsOf(i < int(BitCounts.size()) ? BitCounts[size_t(i)] : 0, Params);
        auto image = Scaled(Bitmap, iw, ih);
        const int64_t at = Stream->GetPosition();
        WriteImage(w, image.get(), bits, Params);
        uint8_t* e = dir.data() + i * kEntrySize;
        e[0] = uint8_t(iw & 0xFF); // 256 is written as 0
        e[1] = uint8_t(ih & 0xFF);
        if (bits >= 24) {
            StoreLE16(e + 4, 1);
            StoreLE16(e + 6, uint16_t(bits));
        } else {
            e[2] = uint8_t(bits == 8 ? 0 : 1 << bits);
        }
        StoreLE32(e + 8, uint32_t(Stream->GetPosition() - at));
        StoreLE32(e + 12, uint32_t(at - start));
        ++written;
    }
    // A stopped write leaves only the images written so far in the directory.
    StoreLE16(h + 4, uint16_t(written));
    const int64_t end = Stream->GetPosition();
    Stream->SetPosition(start);
    w.Put(h, kHeaderSize);
    w.Put(dir.data(), int64_t(written) * kEntrySize);
    Stream->SetPosition(end);
    if (!aborting && Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, 100);
}

} // namespace tess
