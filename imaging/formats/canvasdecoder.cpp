#include "imaging/formats/canvasdecoder.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/pixelcolor.h"
#include "imaging/formats/jpeg.h"
#include "imaging/formats/png.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/stream.h"

#include <cstring>
#include <exception>

namespace tess {

namespace {

bool DecodeWithLibrary(const uint8_t* Bytes, size_t Size, int* Width, int* Height, GpPixelFormat* Format,
                       GpImageFormat* Kind, uint32_t** Pixels) {
    static constexpr uint8_t kPng[4] = {0x89, 'P', 'N', 'G'};
    bool png = Size >= 8 && std::memcmp(Bytes, kPng, 4) == 0;
    bool jpeg = Size >= 3 && Bytes[0] == 0xFF && Bytes[1] == 0xD8 && Bytes[2] == 0xFF;
    if (!png && !jpeg) return false;
    try {
        TMemoryStream stream;
        stream.Write(Bytes, int64_t(Size));
        stream.SetPosition(0);
        TRDBitmap bmp;
        TIOParamsVals params(nullptr);
        TRDProgressRecord progress;
        bool aborting = false;
        progress.AbortFlag = &aborting;
        if (png) RDReadPNGStream(&stream, &bmp, params, progress, false);
        else
            RDReadJPEGStream(&stream, nullptr, &bmp, params, progress, false, false, false, true, false, false, -1,
                             false);
        int w = bmp.GetWidth(), h = bmp.GetHeight();
        if (aborting || w <= 0 || h <= 0) return false;
        TRDPixelFormat pf = bmp.GetPixelFormat();
        if (pf != rd1g && pf != rd8p && pf != rd8g && pf != rd24RGB && pf != rd32RGB) return false;
        auto* px = new uint32_t[size_t(w) * size_t(h)];
        TRDBitmap* alpha = bmp.HasAlphaChannel() ? bmp.GetAlphaChannel() : nullptr;
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = bmp.GetScanline(y);
            uint32_t* out = px + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x) {
                uint32_t c;
                switch (pf) {
                case rd1g: c = pixcolor::GetBit(row, x) ? 0xFFFFFF : 0; break;
                case rd8g: c = row[x] * 0x010101u; break;
                case rd8p: {
                    TRGB p;
                    bmp.GetPaletteColor(row[x], p);
                    c = (uint32_t(p.R) << 16) | (uint32_t(p.G) << 8) | p.B;
                    break;
                }
                case rd24RGB:
                    c = (uint32_t(row[3 * x + 2]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | row[3 * x];
                    break;
                default: c = (uint32_t(row[4 * x + 2]) << 16) | (uint32_t(row[4 * x + 1]) << 8) | row[4 * x]; break;
                }
                out[x] = c | 0xFF000000u;
            }
            if (alpha) {
                const uint8_t* a = alpha->GetScanline(y);
                for (int x = 0; x < w; ++x) out[x] = (out[x] & 0xFFFFFF) | (uint32_t(a[x]) << 24);
            }
        }
        *Width = w, *Height = h, *Pixels = px;
        *Kind = png ? ImageFormatPNG : ImageFormatJPEG;
        *Format = alpha        ? PixelFormat32bppARGB
                  : pf == rd8p ? PixelFormat8bppIndexed
                  : pf == rd1g ? PixelFormat1bppIndexed
                               : PixelFormat24bppRGB;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void FreeDecoded(uint32_t* Pixels) { delete[] Pixels; }

} // namespace

const GdipImageDecoder RDReaderImageDecoder{&DecodeWithLibrary, &FreeDecoded};

} // namespace tess
