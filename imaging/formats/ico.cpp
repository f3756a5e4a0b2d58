// The icon and cursor readers and detectors, and their rows of the
// input/output component.

#include "imaging/formats/ico.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/readahead.h"
#include "imaging/core/startcode.h"
#include "imaging/core/utils.h"
#include "imaging/formats/bmp.h"
#include "imaging/formats/png.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace tess {

namespace {

constexpr int32_t kICO = 6, kCUR = 7;
constexpr uint16_t kIconType = 1, kCursorType = 2;
constexpr int kHeaderSize = 6, kEntrySize = 16, kBitmapHeaderSize = 40;
constexpr uint8_t kPNGSignature[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};

struct TEntry {
    int Width = 0, Height = 0; // 1..256
    int ColorCount = 0;
    uint16_t Planes = 0, BitCount = 0; // a cursor's hot spot
    uint32_t Bytes = 0, Offset = 0;
};

TEntry ParseEntry(const uint8_t* E) {
    TEntry e;
    e.Width = E[0] ? E[0] : 256;
    e.Height = E[1] ? E[1] : 256;
    e.ColorCount = E[2];
    e.Planes = LoadLE16(E + 4);
    e.BitCount = LoadLE16(E + 6);
    e.Bytes = LoadLE32(E + 8);
    e.Offset = LoadLE32(E + 12);
    return e;
}

bool TryDirectory(TStream* Stream, uint16_t Type) {
    const int64_t start = Stream->GetPosition();
    const int64_t size = Stream->GetSize();
    if (size - start <= 22) return false;
    uint8_t h[kHeaderSize] = {};
    bool ok = Stream->Read(h, kHeaderSize) == kHeaderSize && LoadLE16(h) == 0 && LoadLE16(h + 2) == Type &&
              LoadLE16(h + 4) != 0;
    const int count = ok ? LoadLE16(h + 4) : 0;
    // The whole directory must lie inside the stream: no long loop over a RAW file.
    ok = ok && start + kHeaderSize + int64_t(count) * kEntrySize <= size;
    std::vector<uint8_t> dir;
    if (ok) {
        dir.resize(size_t(count) * kEntrySize);
        ok = Stream->Read(dir.data(), int64_t(dir.size())) == int64_t(dir.size());
    }
    for (int i = 0; ok && i < count; ++i) {
        const uint8_t* e = dir.data() + i * kEntrySize;
        const int64_t after = kHeaderSize + int64_t(i + 1) * kEntrySize;
        ok = e[3] == 0 && LoadLE32(e + 8) != 0 && int64_t(LoadLE32(e + 12)) >= after;
    }
    Stream->SetPosition(start);
    return ok;
}

struct TImage {
    int Width = 0, Height = 0, Bits = 0, PaletteSize = 0;
    TRGB Palette[256] = {};
};

// Colour rows, then the AND mask rows, both bottom row first.
void DecodeRows(TRDBitmap* Bitmap, const TImage& I, const std::vector<uint8_t>& Data, TRGB Background, bool IgnoreAlpha,
                bool MaskPresent, bool KeepFullMask) {
    const int64_t rowLen = (int64_t(I.Width) * I.Bits + 31) / 32 * 4;
    const int64_t maskLen = (int64_t(I.Width) + 31) / 32 * 4;
    const uint8_t* colour = Data.data();
    const uint8_t* mask = colour + rowLen * I.Height;
    const bool bilevel = Bitmap->GetPixelFormat() == rd1g;
    const bool whiteBackground = Background == TRGB{255, 255, 255};
    TRDBitmap* alpha = IgnoreAlpha ? nullptr : Bitmap->GetAlphaChannel();
    bool alphaSeen = false;
    for (int r = 0; r < I.Height; ++r) {
        const int y = I.Height - 1 - r;
        const uint8_t* src = colour + r * rowLen;
        const uint8_t* m = mask + r * maskLen;
        uint8_t* row = Bitmap->GetScanline(y);
        uint8_t* a = alpha ? alpha->GetScanline(y) : nullptr;
        auto* rgb = reinterpret_cast<TRGB*>(row);
        for (int x = 0; x < I.Width; ++x) {
            const bool masked = MaskPresent && (m[x >> 3] & RDBitMask[x & 7]);
            if (a) a[x] = masked ? 0 : 255;
            if (bilevel) {
                // A masked 0 shows the background, a masked 1 inverts the screen.
                bool bit = (src[x >> 3] & RDBitMask[x & 7]) != 0;
                if (masked) bit ^= whiteBackground;
                if (bit) row[x >> 3] |= RDBitMask[x & 7];
                else row[x >> 3] &= uint8_t(~RDBitMask[x & 7]);
                continue;
            }
            switch (I.Bits) {
            case 1: rgb[x] = masked ? Background : I.Palette[(src[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: rgb[x] = masked ? Background : I.Palette[x & 1 ? src[x >> 1] & 15 : src[x >> 1] >> 4]; break;
            case 8: rgb[x] = masked ? Background : I.Palette[src[x]]; break;
            case 24: rgb[x] = masked ? Background : TRGB{src[3 * x], src[3 * x + 1], src[3 * x + 2]}; break;
            case 32:
                rgb[x] = TRGB{src[4 * x], src[4 * x + 1], src[4 * x + 2]};
                if (a) a[x] = src[4 * x + 3];
                alphaSeen |= src[4 * x + 3] != 0;
                break;
            default: break;
            }
        }
    }
    // A 32-bit image with an empty alpha takes its transparency from the AND mask.
    if (alpha && I.Bits == 32 && !alphaSeen) {
        for (int r = 0; r < I.Height; ++r) {
            const uint8_t* m = mask + r * maskLen;
            uint8_t* a = alpha->GetScanline(I.Height - 1 - r);
            for (int x = 0; x < I.Width; ++x) a[x] = MaskPresent && (m[x >> 3] & RDBitMask[x & 7]) ? 0 : 255;
        }
    }
    // An icon drops a mask that hides nothing; a cursor keeps its mask whatever it holds.
    if (alpha) {
        alpha->SyncFull();
        if (alpha->FullFlag && !KeepFullMask) Bitmap->RemoveAlphaChannel(false, 0);
    }
}

int PixelsPerMetreToDpi(int32_t Ppm, int32_t Default) {
    int dpi = int(std::nearbyint(Ppm / 100.0 * 2.54));
    return dpi < 1 ? Default : dpi;
}

void ReadImage(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly, TRDProgressRecord& Progress,
               bool IgnoreAlpha, bool Cursor) {
    const int64_t start = Stream->GetPosition();
    const int64_t size = Stream->GetSize();
    uint8_t h[kHeaderSize] = {};
    if (Stream->Read(h, kHeaderSize) != kHeaderSize) return RDReaderFail(Progress, "icon file ends in its header");
    if (!Cursor && h[0] == 'B' && h[1] == 'M') {
        Stream->SetPosition(start);
        return RDReadBMPStream(Stream, Bitmap, size - start, Params, Progress, ParamsOnly, false, IgnoreAlpha);
    }
    const int count = LoadLE16(h + 4);
    const int32_t index = Cursor ? Params.CUR_IMAGEINDEX : Params.ICO_IMAGEINDEX;
    if (!RDLoadMemoryAllowed(int64_t(count) * kEntrySize))
        return RDReaderFail(Progress, "icon directory not allocated");
    std::vector<uint8_t> dir(size_t(count) * kEntrySize);
    if (Stream->Read(dir.data(), int64_t(dir.size())) != int64_t(dir.size()))
        return RDReaderFail(Progress, "icon directory cut");
    RDLoadWork(TRDLoadWork::Record, count);
    if (!Cursor) {
        for (int i = 0; i < 16; ++i) Params.ICO_SizeList[i][0] = Params.ICO_SizeList[i][1] = 0;
        for (int i = 0; i < 16; ++i) Params.ICO_BitCountList[i] = 0;
        for (int i = 0; i < std::min(count, 16); ++i) {
            const TEntry e = ParseEntry(dir.data() + i * kEntrySize);
            Params.ICO_SizeList[i][0] = e.Width;
            Params.ICO_SizeList[i][1] = e.Height;
            Params.ICO_BitCountList[i] = e.BitCount     ? e.BitCount
                                         : e.ColorCount ? RDBitFieldShift(uint32_t(e.ColorCount))
                                                        : 24;
        }
    }
    // The image asked for is not there: a load that went on as a success would
    // keep the image it already had. The directory's sizes stay known.
    if (index < 0 || index >= count) return RDReaderFail(Progress, "no such image in the icon file");
    const TEntry e = ParseEntry(dir.data() + size_t(index) * kEntrySize);
    if (Cursor) {
        Params.CUR_XHOTSPOT = e.Planes;
        Params.CUR_YHOTSPOT = e.BitCount;
    }
    const int64_t at = start + int64_t(e.Offset);
    Stream->SetPosition(at);
    uint8_t bh[kBitmapHeaderSize] = {};
    if (Stream->Read(bh, 8) == 8 && std::memcmp(bh, kPNGSignature, 8) == 0) {
        Stream->SetPosition(at);
        RDReadPNGStream(Stream, Bitmap, Params, Progress, ParamsOnly);
        if (IgnoreAlpha && !ParamsOnly) Bitmap->RemoveAlphaChannel(false, 0);
        return;
    }
    if (Stream->Read(bh + 8, kBitmapHeaderSize - 8) != kBitmapHeaderSize - 8)
        return RDReaderFail(Progress, "icon image outside the stream");
    const uint32_t headerSize = std::max<uint32_t>(LoadLE32(bh), kBitmapHeaderSize);
    const int32_t headerWidth = int32_t(LoadLE32(bh + 4)), headerHeight = int32_t(LoadLE32(bh + 8));
    Params.DPIX = PixelsPerMetreToDpi(int32_t(LoadLE32(bh + 24)), RDDefaultDPIX);
    Params.DPIY = PixelsPerMetreToDpi(int32_t(LoadLE32(bh + 28)), RDDefaultDPIY);

    TImage img;
    const int headerBits = LoadLE16(bh + 14);
    img.Bits = headerBits ? headerBits : !Cursor && e.BitCount ? e.BitCount : RDBitFieldShift(uint32_t(e.ColorCount));
    if (img.Bits <= 0) return RDReaderFail(Progress, "icon image without a bit count");
    if (img.Bits == 32) Params.BITSPERSAMPLE = 8, Params.SAMPLESPERPIXEL = 4;
    else if (img.Bits > 8) Params.BITSPERSAMPLE = 8, Params.SAMPLESPERPIXEL = 3;
    else Params.BITSPERSAMPLE = img.Bits, Params.SAMPLESPERPIXEL = 1;

    img.Width = e.Width;
    img.Height = e.Height;
    if (headerWidth > 0 && headerWidth < 2048 && headerHeight > 0 && headerHeight < 2048 && headerWidth != e.Width) {
        img.Width = headerWidth;
        img.Height = headerHeight / 2;
    }
    // The palette has as many entries as the bitmap header says.
    if (img.Bits <= 8) {
        const uint32_t used = LoadLE32(bh + 32);
        img.PaletteSize = used > 0 && used <= (1u << img.Bits) ? int(used) : 1 << img.Bits;
        Stream->SetPosition(at + headerSize);
        uint8_t pal[1024] = {};
        Stream->Read(pal, 4 * img.PaletteSize);
        for (int i = 0; i < img.PaletteSize; ++i) img.Palette[i] = TRGB{pal[4 * i], pal[4 * i + 1], pal[4 * i + 2]};
        Params.ColorMap.assign(img.Palette, img.Palette + img.PaletteSize);
        Params.COLORMAPCOUNT = img.PaletteSize;
    } else {
        Stream->SetPosition(at + headerSize);
        Params.ColorMap.clear();
        Params.COLORMAPCOUNT = 0;
    }
    Params.WIDTH = Params.ORIGINALWIDTH = img.Width;
    Params.HEIGHT = Params.ORIGINALHEIGHT = img.Height;
    if (ParamsOnly) return;
    if (img.Bits != 1 && img.Bits != 4 && img.Bits != 8 && img.Bits != 24 && img.Bits != 32)
        return RDReaderFail(Progress, "icon bit count not supported");
    if (img.Width <= 0 || img.Height <= 0 || !RDImageSizeAllowed(img.Width, img.Height))
        return RDReaderFail(Progress, "icon image size");
    const int64_t rowLen = (int64_t(img.Width) * img.Bits + 31) / 32 * 4;
    const int64_t maskLen = (int64_t(img.Width) + 31) / 32 * 4;
    const int64_t rest = size - Stream->GetPosition();
    if (rowLen * img.Height > rest) return RDReaderFail(Progress, "icon image outside the stream");
    if (!RDLoadMemoryAllowed((rowLen + maskLen) * img.Height))
        return RDReaderFail(Progress, "icon image not allocated");
    std::vector<uint8_t> data(size_t((rowLen + maskLen) * img.Height), 0);
    const int64_t got = Stream->Read(data.data(), int64_t(data.size()));
    const bool maskPresent = got >= int64_t(data.size());

    const bool bilevel =
        img.Bits == 1 && img.PaletteSize == 2 && img.Palette[0] == TRGB{} && img.Palette[1] == TRGB{255, 255, 255};
    if (!Bitmap->Allocate(img.Width, img.Height, bilevel ? rd1g : rd24RGB))
        return RDReaderFail(Progress, "icon bitmap not allocated");
    Bitmap->RemoveAlphaChannel(false, 0);
    DecodeRows(Bitmap, img, data, Cursor ? Params.CUR_BACKGROUND : Params.ICO_BACKGROUND, IgnoreAlpha, maskPresent,
               Cursor);
    if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, 100);
}

// Through the buffered read stream; the load's meter may refuse the reading.
void ReadMetered(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                 TRDProgressRecord& Progress, bool IgnoreAlpha, bool Cursor) {
    try {
        TRDReadAhead input(Stream);
        ReadImage(input.Stream(), Bitmap, Params, ParamsOnly, Progress, IgnoreAlpha, Cursor);
    } catch (const ERDLoadRefused&) {
        RDReaderFail(Progress, RDLoadRefusal());
    }
}

} // namespace

bool RDTryICOStream(TStream* Stream) { return TryDirectory(Stream, kIconType); }
bool RDTryCURStream(TStream* Stream) { return TryDirectory(Stream, kCursorType); }

void RDReadICOStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TRDProgressRecord& Progress, bool IgnoreAlpha) {
    ReadMetered(Stream, Bitmap, Params, ParamsOnly, Progress, IgnoreAlpha, false);
}

void RDReadCURStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TRDProgressRecord& Progress, bool IgnoreAlpha) {
    ReadMetered(Stream, Bitmap, Params, ParamsOnly, Progress, IgnoreAlpha, true);
}

namespace {

void ReadICO(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress, bool ParamsOnly) {
    RDReadICOStream(Stream, Bitmap, Params, ParamsOnly, Progress, false);
}

void ReadCUR(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress, bool ParamsOnly) {
    RDReadCURStream(Stream, Bitmap, Params, ParamsOnly, Progress, false);
}

// The leading entries of the size list with a width, each with its bit count.
void WriteICO(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    std::vector<std::pair<int, int>> sizes;
    std::vector<int> bits;
    for (int i = 0; i < 16 && Params.ICO_SizeList[i][0] > 0; ++i) {
        sizes.emplace_back(Params.ICO_SizeList[i][0], Params.ICO_SizeList[i][1]);
        bits.push_back(Params.ICO_BitCountList[i]);
    }
    RDWriteICOStream(Stream, Bitmap, Params, Progress, sizes, bits);
}

} // namespace

RD_START_CODE void RDICOIOInitialize() {
    TRDIOEntry ico;
    ico.Read = ReadICO;
    ico.Write = WriteICO;
    ico.ViewDPI = false;
    RDIORegisterEntry(kICO, ico);
    TRDIOEntry cur;
    cur.Read = ReadCUR;
    cur.ViewDPI = false;
    RDIORegisterEntry(kCUR, cur);
    RDDetectors.TryICO = RDTryICOStream;
    RDDetectors.TryCUR = RDTryCURStream;
}

} // namespace tess
