// The TGA writer: header, image ID, colour map, rows top first (8- and 24-bit
// rows run-length encoded on request), then the extension area and the footer.

#include "imaging/core/bitmap.h"
#include "imaging/core/colorreduction.h"
#include "imaging/core/dibbitmap.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/quantizer.h"
#include "imaging/formats/tga.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/datetime.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace tess {

namespace {

constexpr int kHeaderSize = 18, kExtensionSize = 495, kMaxDescriptor = 254;

// Packets never cross rows; Size bytes make one pixel.
void EncodeRow(const uint8_t* Row, int Count, int Size, std::vector<uint8_t>& Out) {
    auto same = [&](int A, int B) { return std::memcmp(Row + A * Size, Row + B * Size, size_t(Size)) == 0; };
    int p = 0;
    while (p < Count) {
        int n = 1;
        while (p + n < Count && n < 128 && same(p, p + n)) ++n;
        if (n >= 2) {
            Out.push_back(uint8_t(128 + n - 1));
            Out.insert(Out.end(), Row + p * Size, Row + (p + 1) * Size);
            p += n;
            continue;
        }
        // A raw packet stops where a run begins.
        int g = 1;
        while (p + g < Count && g < 128 && (p + g == Count - 1 || !same(p + g, p + g + 1))) ++g;
        Out.push_back(uint8_t(g - 1));
        Out.insert(Out.end(), Row + p * Size, Row + (p + g) * Size);
        p += g;
    }
}

uint16_t Fraction(double Value) { return uint16_t(std::clamp(Value * 10000, 0.0, 65535.0)); }

} // namespace

void RDWriteTGAStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                      TRDBitmap* Mask) {
    const TRDPixelFormat f = Bitmap->GetPixelFormat();
    if (f != rd24RGB && f != rd1g) return;
    bool localAbort = false;
    bool& aborting = Progress.AbortFlag ? *Progress.AbortFlag : localAbort;
    const int w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    if (w <= 0 || h <= 0) return RDReaderFail(Progress, "empty image");

    // The image the rows come from, in the output's format.
    std::unique_ptr<TRDBitmap> own;
    TRDBitmap* image = Bitmap;
    std::unique_ptr<TRDQuantizer> quantizer;
    TRGB palette[256] = {};
    int depth = 24;
    if (Params.SAMPLESPERPIXEL == 1 && Params.BITSPERSAMPLE == 1) {
        depth = 1;
        Params.TGA_COMPRESSED = false;
        if (f != rd1g) {
            TRGB c1, c2;
            own = RDBitmapToBWIfTwoColors(Bitmap, c1, c2);
            if (!own) {
                own = std::make_unique<TRDBitmap>(w, h, rd1g);
                TRDBitmap copy;
                copy.AssignImage(Bitmap);
                own->CopyAndConvertFormat(&copy);
            }
            image = own.get();
        }
    } else if (Params.SAMPLESPERPIXEL == 1) {
        depth = Params.BITSPERSAMPLE == 4 ? 4 : 8;
        if (depth == 4) Params.TGA_COMPRESSED = false;
        if (f == rd1g) {
            own = std::make_unique<TRDBitmap>();
            own->AssignImage(Bitmap);
            own->SetPixelFormat(rd24RGB);
            image = own.get();
        }
        quantizer = std::make_unique<TRDQuantizer>(image, palette, 1 << depth);
        Params.ColorMap.assign(palette, palette + (1 << depth));
        Params.COLORMAPCOUNT = 1 << depth;
    } else {
        if (f == rd1g) {
            own = std::make_unique<TRDBitmap>();
            own->AssignImage(Bitmap);
            own->SetPixelFormat(rd24RGB);
            image = own.get();
        }
        if (Mask) Mask->SyncFull();
        if (Mask && !Mask->FullFlag) depth = 32, Params.TGA_COMPRESSED = false;
    }
    const bool grey = depth == 8 && Params.TGA_GRAYLEVEL;
    const bool mapped = depth == 4 || (depth == 8 && !grey);
    const bool rle = Params.TGA_COMPRESSED && (depth == 8 || depth == 24);

    std::string id = Params.TGA_DESCRIPTOR.substr(0, Params.TGA_DESCRIPTOR.find('\0'));
    if (id.size() > kMaxDescriptor) id.resize(kMaxDescriptor);
    const int64_t start = Stream->GetPosition();
    uint8_t hd[kHeaderSize] = {};
    hd[0] = uint8_t(id.size() + 1);
    hd[1] = mapped ? 1 : 0;
    const int baseType = mapped ? 1 : depth == 1 || grey ? 3 : 2;
    hd[2] = uint8_t(rle ? baseType + 8 : baseType);
    if (mapped) {
        StoreLE16(hd + 5, uint16_t(1 << depth));
        hd[7] = 24;
    }
    StoreLE16(hd + 8, uint16_t(Params.TGA_XPOS));
    StoreLE16(hd + 10, uint16_t(Params.TGA_YPOS));
    StoreLE16(hd + 12, uint16_t(w));
    StoreLE16(hd + 14, uint16_t(h));
    hd[16] = uint8_t(depth);
    hd[17] = depth == 32 ? 0x28 : 0x20;
    SafeStreamWrite(Stream, aborting, hd, kHeaderSize);
    SafeStreamWrite(Stream, aborting, id.c_str(), int64_t(id.size()) + 1);
    if (mapped) {
        std::vector<uint8_t> map;
        for (int i = 0; i < (1 << depth); ++i) map.insert(map.end(), {palette[i].B, palette[i].G, palette[i].R});
        SafeStreamWrite(Stream, aborting, map.data(), int64_t(map.size()));
    }

    std::vector<uint8_t> out;
    std::vector<uint8_t> indexes(static_cast<size_t>(w));
    const double step = 100.0 / h;
    for (int y = 0; y < h; ++y) {
        out.clear();
        const uint8_t* row = image->GetScanline(y);
        const auto* rgb = reinterpret_cast<const TRGB*>(row);
        if (depth == 1) {
            out.assign(row, row + (w + 7) / 8);
        } else if (depth == 4 || depth == 8) {
            for (int x = 0; x < w; ++x) {
                int k = quantizer->RGBIndex(rgb[x]);
                if (k < 0) k = RDFindNearestPaletteIndex(palette, 1 << depth, RDPackRGB(rgb[x]));
                indexes[size_t(x)] = uint8_t(grey ? RDGrayValue(palette[k]) : k);
            }
            if (depth == 4) {
                out.assign(size_t((w + 1) / 2), 0);
                for (int x = 0; x < w; ++x) out[size_t(x / 2)] |= uint8_t(x & 1 ? indexes[x] : indexes[x] << 4);
            } else if (rle) {
                EncodeRow(indexes.data(), w, 1, out);
            } else {
                out = indexes;
            }
        } else if (depth == 24) {
            if (rle) EncodeRow(row, w, 3, out);
            else out.assign(row, row + 3 * w);
        } else {
            const uint8_t* a = Mask->GetScanline(y);
            for (int x = 0; x < w; ++x) out.insert(out.end(), {rgb[x].B, rgb[x].G, rgb[x].R, a[x]});
        }
        SafeStreamWrite(Stream, aborting, out.data(), int64_t(out.size()));
        if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, int((y + 1) * step));
    }

    uint8_t e[kExtensionSize] = {};
    StoreLE16(e, kExtensionSize);
    std::strncpy(reinterpret_cast<char*>(e + 2), Params.TGA_AUTHOR.c_str(), 40);
    uint16_t year, month, day, hour, minute, second, ms;
    DecodeDate(Params.TGA_DATE, year, month, day);
    DecodeTime(Params.TGA_DATE, hour, minute, second, ms);
    const uint16_t stamp[6] = {month, day, year, hour, minute, second};
    for (int i = 0; i < 6; ++i) StoreLE16(e + 367 + 2 * i, stamp[i]);
    std::strncpy(reinterpret_cast<char*>(e + 379), Params.TGA_IMAGENAME.c_str(), 40);
    e[471] = Params.TGA_BACKGROUND.R;
    e[472] = Params.TGA_BACKGROUND.G;
    e[473] = Params.TGA_BACKGROUND.B;
    StoreLE16(e + 474, Fraction(Params.TGA_ASPECTRATIO));
    StoreLE16(e + 476, 10000);
    StoreLE16(e + 478, Fraction(Params.TGA_GAMMA));
    StoreLE16(e + 480, 10000);
    const int64_t extension = Stream->GetPosition();
    SafeStreamWrite(Stream, aborting, e, kExtensionSize);
    uint8_t footer[26] = {};
    StoreLE32(footer, uint32_t(extension - start));
    std::memcpy(footer + 8, "TRUEVISION-XFILE.", 18);
    SafeStreamWrite(Stream, aborting, footer, 26);
}

} // namespace tess
