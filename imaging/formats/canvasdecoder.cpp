#include "imaging/formats/canvasdecoder.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/dibbitmap.h"
#include "imaging/core/pixelcolor.h"
#include "imaging/formats/jpeg.h"
#include "imaging/formats/metafile.h"
#include "imaging/formats/png.h"
#include "imaging/formats/tiffdetect.h"
#include "imaging/formats/tiffreader.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/iosettings.h"
#include "platform/classlib/metafile.h"
#include "platform/sys/loadmeter.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

namespace tess {

namespace {

// The picture as the decode gives it: its rows are the sink's own.
struct TDecoded {
    const GdipPixelSink& Sink;
    GpPixelFormat Format = PixelFormat32bppARGB;
    GpImageFormat Kind = ImageFormatUndefined;

    bool Allocate(int W, int H) { return Sink.Begin(Sink.Host, W, H); }
    uint32_t* Row(int Y) const { return Sink.Row(Sink.Host, Y); }
};

// The pixels of a bitmap a reader filled, as ARGB (alpha from its channel, else opaque).
bool FromBitmap(TRDBitmap& Bmp, TDecoded& Out) {
    const int w = Bmp.GetWidth(), h = Bmp.GetHeight();
    if (w <= 0 || h <= 0) return false;
    TRDPixelFormat pf = Bmp.GetPixelFormat();
    if (pf != rd1g && pf != rd8p && pf != rd8g && pf != rd24RGB && pf != rd32RGB) {
        // Deep, grey-16 or CMYK rows are shown as their 24-bit colours.
        Bmp.SetPixelFormat(rd24RGB);
        if (Bmp.GetPixelFormat() != rd24RGB) return false;
    }
    const TRDPixelFormat source = pf;
    pf = Bmp.GetPixelFormat();
    TRDBitmap* alpha = Bmp.HasAlphaChannel() ? Bmp.GetAlphaChannel() : nullptr;
    if (!Out.Allocate(w, h)) return false;
    for (int y = 0; y < h; ++y) {
        RDLoadWork(TRDLoadWork::CopyPixel, w);
        const uint8_t* row = Bmp.GetScanline(y);
        uint32_t* out = Out.Row(y);
        for (int x = 0; x < w; ++x) {
            uint32_t c;
            switch (pf) {
            case rd1g: c = pixcolor::GetBit(row, x) ? 0xFFFFFF : 0; break;
            case rd8g: c = row[x] * 0x010101u; break;
            case rd8p: {
                TRGB p;
                Bmp.GetPaletteColor(row[x], p);
                c = (uint32_t(p.R) << 16) | (uint32_t(p.G) << 8) | p.B;
                break;
            }
            case rd24RGB: c = (uint32_t(row[3 * x + 2]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | row[3 * x]; break;
            default: c = (uint32_t(row[4 * x + 2]) << 16) | (uint32_t(row[4 * x + 1]) << 8) | row[4 * x]; break;
            }
            out[x] = c | 0xFF000000u;
        }
        if (alpha) {
            const uint8_t* a = alpha->GetScanline(y);
            for (int x = 0; x < w; ++x) out[x] = (out[x] & 0xFFFFFF) | (uint32_t(a[x]) << 24);
        }
    }
    Out.Format = alpha            ? PixelFormat32bppARGB
                 : source == rd8p ? PixelFormat8bppIndexed
                 : source == rd1g ? PixelFormat1bppIndexed
                                  : PixelFormat24bppRGB;
    return true;
}

// PNG, JPEG and TIFF (its first page) through the library's readers.
bool ReadRaster(TStream& Stream, GpImageFormat Kind, TDecoded& Out) {
    TRDBitmap bmp;
    TIOParamsVals params(nullptr);
    TRDProgressRecord progress;
    bool aborting = false;
    progress.AbortFlag = &aborting;
    switch (Kind) {
    case ImageFormatPNG: RDReadPNGStream(&Stream, &bmp, params, progress, false); break;
    case ImageFormatJPEG:
        RDReadJPEGStream(&Stream, nullptr, &bmp, params, progress, false, false, false, true, false, false, -1, false);
        break;
    default: {
        int32_t pages = 0;
        RDReadTIFFStream(&bmp, &Stream, pages, &params, progress, false, false, false, false);
    }
    }
    return !aborting && FromBitmap(bmp, Out);
}

// A metafile played at its own size (held within the library's side limit, as
// the component draws one) over a transparent ground: what its records drew is
// opaque, the rest transparent.
bool DrawMetafile(TStream& Stream, GpImageFormat Kind, TDecoded& Out) {
    TMetafile metafile;
    metafile.LoadFromStream(&Stream);
    int64_t w = metafile.GetWidth(), h = metafile.GetHeight();
    const int64_t limit = std::max<int64_t>(RDMetafileMaxSize, 1);
    if (w <= 0 || h <= 0) return false;
    if (w > limit || h > limit) {
        const int64_t longer = std::max(w, h);
        w = std::max<int64_t>(1, w * limit / longer);
        h = std::max<int64_t>(1, h * limit / longer);
    }
    if (!RDImageSizeAllowed(w, h)) return false;
    TRDLoadDrawing drawn; // its size is the file's claim, not its data's
    TRDDibbitmap dib;
    if (!RDLoadMemoryAllowed(w * h * 3) || !dib.AllocateBits(int(w), int(h), 24)) return false;
    const int coverStride = int((w + 7) / 8);
    std::vector<uint8_t> cover(size_t(coverStride) * size_t(h), 0);
    SetBitmapCoverage(dib.DIBSection, cover.data(), coverStride);
    const bool played = metafile.Play(dib.DC, Rect(0, 0, LONG(w), LONG(h)));
    SetBitmapCoverage(dib.DIBSection, nullptr, 0);
    if (!played || !Out.Allocate(int(w), int(h))) return false;
    for (int y = 0; y < int(h); ++y) {
        RDLoadWork(TRDLoadWork::CopyPixel, w);
        const uint8_t* row = dib.GetScanline(y);
        const uint8_t* bits = cover.data() + size_t(y) * size_t(coverStride);
        uint32_t* out = Out.Row(y);
        for (int x = 0; x < int(w); ++x)
            out[x] = bits[x >> 3] & (0x80 >> (x & 7))
                         ? 0xFF000000u | (uint32_t(row[3 * x + 2]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | row[3 * x]
                         : 0;
    }
    Out.Format = PixelFormat32bppARGB;
    Out.Kind = Kind;
    return true;
}

GpImageFormat Recognise(const uint8_t* Bytes, size_t Size, TStream& Stream) {
    static constexpr uint8_t kPng[4] = {0x89, 'P', 'N', 'G'};
    if (Size >= 8 && std::memcmp(Bytes, kPng, 4) == 0) return ImageFormatPNG;
    if (Size >= 3 && Bytes[0] == 0xFF && Bytes[1] == 0xD8 && Bytes[2] == 0xFF) return ImageFormatJPEG;
    if (RDTryTIFFStream(&Stream)) return ImageFormatTIFF;
    if (RDTryEMFStream(&Stream)) return ImageFormatEMF;
    if (RDTryWMFStream(&Stream)) return ImageFormatWMF;
    return ImageFormatUndefined;
}

bool DecodeWithLibrary(const uint8_t* Bytes, size_t Size, const GdipPixelSink& Sink, GpPixelFormat* Format,
                       GpImageFormat* Kind) {
    try {
        TMemoryStream stream;
        stream.Write(Bytes, int64_t(Size));
        stream.SetPosition(0);
        const GpImageFormat kind = Recognise(Bytes, Size, stream);
        if (kind == ImageFormatUndefined) return false;
        stream.SetPosition(0);
        TDecoded out{Sink};
        out.Kind = kind;
        const bool metafile = kind == ImageFormatEMF || kind == ImageFormatWMF;
        if (!(metafile ? DrawMetafile(stream, kind, out) : ReadRaster(stream, kind, out))) return false;
        *Format = out.Format, *Kind = out.Kind;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

const GdipImageDecoder RDReaderImageDecoder{&DecodeWithLibrary};

} // namespace tess
