// The PCX writer: 1-bit, 16-colour, 256-colour or 24-bit files.

#include "imaging/core/bitmap.h"
#include "imaging/core/colorreduction.h"
#include "imaging/core/dibbitmap.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/quantizer.h"
#include "imaging/formats/pcx.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tess {

namespace {

constexpr int kHeaderSize = 128;

} // namespace

void RDWritePCXStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    bool localAbort = false;
    bool& aborting = Progress.AbortFlag ? *Progress.AbortFlag : localAbort;
    const int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    if (w <= 0 || h <= 0 || w > 65536 || h > 65536) return RDReaderFail(Progress, "image size not writable as PCX");
    Params.SAMPLESPERPIXEL = std::min(Params.SAMPLESPERPIXEL, 3);
    const bool rle = Params.PCX_COMPRESSION != 0;

    std::unique_ptr<TRDBitmap> own;
    TRDBitmap* image = Bitmap;
    TRGB palette[256] = {};
    palette[1] = TRGB{255, 255, 255};
    int bits = 1;
    if (Params.BITSPERSAMPLE == 1) {
        if (Bitmap->GetPixelFormat() != rd1g) {
            TRGB c1, c2;
            own = RDBitmapToBWIfTwoColors(Bitmap, c1, c2);
            if (own) {
                palette[0] = c1;
                palette[1] = c2;
            } else {
                own = std::make_unique<TRDBitmap>(w, h, rd1g);
                TRDBitmap copy;
                copy.AssignImage(Bitmap);
                own->CopyAndConvertFormat(&copy);
            }
            image = own.get();
        }
    } else {
        const int asked = Params.BITSPERSAMPLE * Params.SAMPLESPERPIXEL;
        bits = asked == 4 ? 4 : asked == 8 ? 8 : 24;
        if (Bitmap->GetPixelFormat() != rd24RGB) {
            own = std::make_unique<TRDBitmap>();
            own->AssignImage(Bitmap);
            own->SetPixelFormat(rd24RGB);
            image = own.get();
        }
    }
    std::unique_ptr<TRDQuantizer> quantizer;
    if (bits == 4 || bits == 8) quantizer = std::make_unique<TRDQuantizer>(image, palette, 1 << bits);

    const int dataBytes = bits == 1 ? (w + 7) / 8 : bits == 4 ? (w + 1) / 2 : w;
    const int bytesPerLine = (dataBytes + 1) & ~1;
    const int planes = bits == 24 ? 3 : 1;
    uint8_t hd[kHeaderSize] = {};
    hd[0] = 10;
    hd[1] = uint8_t(Params.PCX_VERSION);
    hd[2] = rle ? 1 : 0;
    hd[3] = uint8_t(bits == 24 ? 8 : bits);
    StoreLE16(hd + 8, uint16_t(w - 1));
    StoreLE16(hd + 10, uint16_t(h - 1));
    StoreLE16(hd + 12, uint16_t(Params.DPIX));
    StoreLE16(hd + 14, uint16_t(Params.DPIY));
    if (bits <= 4)
        for (int i = 0; i < 16; ++i)
            hd[16 + 3 * i] = palette[i].R, hd[17 + 3 * i] = palette[i].G, hd[18 + 3 * i] = palette[i].B;
    hd[65] = uint8_t(planes);
    StoreLE16(hd + 66, uint16_t(bytesPerLine));
    StoreLE16(hd + 68, bits == 24 ? 0 : 1);
    SafeStreamWrite(Stream, aborting, hd, kHeaderSize);

    std::vector<uint8_t> line(size_t(bytesPerLine) * 3 + 8, 0), out(size_t(bytesPerLine) * 2 * 3 + 8);
    auto put = [&](const uint8_t* Source, int Stride, int Offset) {
        if (rle) {
            const int n = RDPCXEncodeLine(out.data(), Source, dataBytes, Stride, Offset);
            SafeStreamWrite(Stream, aborting, out.data(), n);
            return;
        }
        for (int i = 0; i < dataBytes; ++i) line[size_t(i)] = Source[Offset + i * Stride];
        std::fill(line.begin() + dataBytes, line.begin() + bytesPerLine, uint8_t(0));
        SafeStreamWrite(Stream, aborting, line.data(), bytesPerLine);
    };
    std::vector<uint8_t> packed(size_t(bytesPerLine) + 8, 0);
    const double step = 100.0 / h;
    for (int y = 0; y < h; ++y) {
        if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, int(y * step));
        if (aborting) return;
        const uint8_t* row = image->GetScanline(y);
        const auto* rgb = reinterpret_cast<const TRGB*>(row);
        if (bits == 1) {
            put(row, 1, 0);
        } else if (bits == 24) {
            put(row, 3, 2);
            put(row, 3, 1);
            put(row, 3, 0);
        } else {
            std::fill(packed.begin(), packed.end(), uint8_t(0));
            for (int x = 0; x < w; ++x) {
                int k = quantizer->RGBIndex(rgb[x]);
                if (k < 0) k = RDFindNearestPaletteIndex(palette, 1 << bits, RDPackRGB(rgb[x]));
                if (bits == 8) packed[size_t(x)] = uint8_t(k);
                else packed[size_t(x / 2)] |= uint8_t(x & 1 ? k : k << 4);
            }
            put(packed.data(), 1, 0);
        }
    }
    if (bits == 8 && !aborting) {
        std::vector<uint8_t> tail(769);
        tail[0] = 12;
        for (int i = 0; i < 256; ++i)
            tail[size_t(1 + 3 * i)] = palette[i].R, tail[size_t(2 + 3 * i)] = palette[i].G,
                                tail[size_t(3 + 3 * i)] = palette[i].B;
        SafeStreamWrite(Stream, aborting, tail.data(), int64_t(tail.size()));
    }
    if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, 100);
}

} // namespace tess
