// The PCX reader and line codec, and the PCX and DCX rows of the input/output
// component.

#include "imaging/formats/pcx.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/readahead.h"
#include "imaging/core/startcode.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace tess {

namespace {

constexpr int32_t kPCX = 4, kDCX = 19;
constexpr int kHeaderSize = 128, kPaletteSize = 768;
constexpr uint8_t kManufacturer = 10;
// A run byte and its value code at most 63 bytes.
constexpr int64_t kMaxBytesPerByte = 32;

// Plane lines out of the data, a run that passes a line's end going on in the
// next. The data come from the stream as the lines need them, a block at a
// time, never all at once.
class TLineDecoder {
public:
    TLineDecoder(TStream* Stream, int64_t Length, bool Compressed)
        : FStream(Stream), FLeft(std::max<int64_t>(Length, 0)), FCompressed(Compressed),
          FBuffer(size_t(std::min<int64_t>(FLeft, kBlockBytes))) {}

    void Line(uint8_t* Out, int Count) {
        if (Count <= 0) return;
        int at = 0;
        while (at < Count) {
            if (FRunLeft > 0) {
                const int n = std::min(FRunLeft, Count - at);
                std::memset(Out + at, FRunValue, size_t(n));
                at += n;
                FRunLeft -= n;
                continue;
            }
            if (FAt == FFilled && !Refill()) break;
            if (!FCompressed) {
                const int n = int(std::min<int64_t>(Count - at, FFilled - FAt));
                std::memcpy(Out + at, FBuffer.data() + FAt, size_t(n));
                at += n;
                FAt += n;
                continue;
            }
            const uint8_t b = FBuffer[size_t(FAt++)];
            if (b >= 0xC0) {
                if (FAt == FFilled && !Refill()) break;
                FRunValue = FBuffer[size_t(FAt++)];
                FRunLeft = b - 0xC0;
            } else {
                Out[at++] = b;
            }
        }
        // Past the data's end the line reads as zero.
        if (at < Count) std::memset(Out + at, 0, size_t(Count - at));
    }

private:
    static constexpr int64_t kBlockBytes = 64 * 1024;

    bool Refill() {
        if (FLeft <= 0 || FBuffer.empty()) return false;
        const int64_t got = FStream->Read(FBuffer.data(), std::min<int64_t>(FLeft, int64_t(FBuffer.size())));
        if (got <= 0) return FLeft = 0, false;
        FLeft -= got;
        FAt = 0;
        FFilled = got;
        return true;
    }

    TStream* FStream;
    int64_t FLeft; // data bytes not yet read from the stream
    bool FCompressed;
    std::vector<uint8_t> FBuffer;
    int64_t FAt = 0, FFilled = 0;
    int FRunLeft = 0;
    uint8_t FRunValue = 0;
};

TRGB Entry(const uint8_t* P) { return TRGB{P[2], P[1], P[0]}; }

} // namespace

int RDPCXEncodeLine(uint8_t* Output, const uint8_t* Source, int Count, int Stride, int Offset) {
    int o = 0;
    for (int i = 0; i < Count;) {
        const uint8_t v = Source[Offset + i * Stride];
        int n = 1;
        while (i + n < Count && n < 63 && Source[Offset + (i + n) * Stride] == v) ++n;
        if (n > 1 || v >= 0xC0) Output[o++] = uint8_t(0xC0 + n);
        Output[o++] = v;
        i += n;
    }
    if (Count & 1) Output[o++] = 0;
    return o;
}

namespace {

void ReadPCXData(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, int64_t DataSize,
                 TRDProgressRecord& Progress, bool ParamsOnly) {
    const int64_t start = Stream->GetPosition();
    DataSize = std::min(DataSize, Stream->GetSize() - start);
    uint8_t h[kHeaderSize] = {};
    if (DataSize < kHeaderSize || Stream->Read(h, kHeaderSize) != kHeaderSize)
        return RDReaderFail(Progress, "PCX file shorter than its header");
    const int bits = h[3], planes = h[65], bytesPerLine = LoadLE16(h + 66);
    if (h[0] != kManufacturer || bits == 0 || bits > 8 || h[2] > 1) return RDReaderFail(Progress, "not a PCX header");
    Params.IMAGECOUNT = 1;
    Params.DPIX = LoadLE16(h + 12);
    Params.DPIY = LoadLE16(h + 14);
    if (Params.DPIX == 0 || Params.DPIY == 0) Params.DPIX = RDDefaultDPIX, Params.DPIY = RDDefaultDPIY;
    const int w = int(LoadLE16(h + 8)) - LoadLE16(h + 4) + 1, hh = int(LoadLE16(h + 10)) - LoadLE16(h + 6) + 1;

    TRGB palette[256] = {}, header16[16];
    for (int i = 0; i < 16; ++i) header16[i] = Entry(h + 16 + 3 * i);
    const bool wide = planes == 1 && bits > 4;
    if (wide) {
        if (DataSize < kHeaderSize + kPaletteSize) return RDReaderFail(Progress, "PCX file shorter than its palette");
        uint8_t p[kPaletteSize];
        Stream->SetPosition(start + DataSize - kPaletteSize);
        Stream->Read(p, kPaletteSize);
        for (int i = 0; i < 256; ++i) palette[i] = Entry(p + 3 * i);
        Stream->SetPosition(start + kHeaderSize);
    }
    Params.BITSPERSAMPLE = bits;
    Params.SAMPLESPERPIXEL = planes;
    Params.WIDTH = Params.ORIGINALWIDTH = w;
    Params.HEIGHT = Params.ORIGINALHEIGHT = hh;
    Params.PCX_VERSION = h[1];
    if (bits == 8 && planes == 1) {
        Params.ColorMap.assign(palette, palette + 256);
    } else if (bits == 1 && planes == 4) {
        Params.ColorMap.assign(header16, header16 + 16);
        Params.BITSPERSAMPLE = 4;
        Params.SAMPLESPERPIXEL = 1;
    } else if (bits < 8 && planes == 1) {
        // The header holds 16 entries; 5 to 7 bits cannot index past them.
        Params.ColorMap.assign(header16, header16 + std::min(1 << bits, 16));
    } else {
        Params.ColorMap.clear();
    }
    Params.COLORMAPCOUNT = int32_t(Params.ColorMap.size());
    if (ParamsOnly) return;

    const int64_t data = DataSize - kHeaderSize;
    const int64_t lineBytes = int64_t(bytesPerLine) * planes * hh;
    if (w <= 0 || hh <= 0 || planes <= 0 || !RDImageSizeAllowed(w, hh) || lineBytes > data * kMaxBytesPerByte + 1)
        return RDReaderFail(Progress, "PCX image larger than its data");
    const bool bilevel = bits == 1 && planes == 1;
    if (!Bitmap->Allocate(w, hh, bilevel ? rd1g : rd24RGB)) return RDReaderFail(Progress, "PCX bitmap not allocated");
    Bitmap->RemoveAlphaChannel(false, 0);

    // The image is not cleared first: every row is written whole, padding
    // included, and rows left when the read stops read as zero.
    const int64_t rowLen = Bitmap->GetRowLen();
    int y = 0;
    struct TClearLeft {
        TRDBitmap* Bitmap;
        const int& Y;
        int Height;
        int64_t RowLen;
        ~TClearLeft() {
            for (int r = Y; r < Height; ++r) std::memset(Bitmap->GetScanline(r), 0, size_t(RowLen));
        }
    } clearLeft{Bitmap, y, hh, rowLen};
    const bool paletted = planes == 1 && (bits == 2 || bits == 4 || bits == 8);
    const bool decoded = bilevel || paletted || (planes == 3 && bits == 8) || (planes == 4 && bits == 1);
    if (!decoded) return;
    const int64_t pixelBytes = std::min<int64_t>(rowLen, bilevel ? (int64_t(w) + 7) / 8 : int64_t(w) * 3);

    TLineDecoder decoder(Stream, data, h[2] == 1);
    // Lines hold at least the pixels of a row, whatever the header says.
    const int lineLen = std::max<int>(bytesPerLine, (w * bits + 7) / 8);
    std::vector<uint8_t> lines(size_t(lineLen) * size_t(std::max(planes, 1)) + 8);
    const double step = 100.0 / hh;
    for (; y < hh; ++y) {
        if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, int(y * step));
        if (Progress.AbortFlag && *Progress.AbortFlag) return;
        for (int p = 0; p < planes; ++p) {
            uint8_t* line = lines.data() + size_t(p) * lineLen;
            decoder.Line(line, bytesPerLine);
            std::memset(line + bytesPerLine, 0, size_t(lineLen - std::min(lineLen, bytesPerLine)));
        }
        uint8_t* row = Bitmap->GetScanline(y);
        if (pixelBytes < rowLen) std::memset(row + pixelBytes, 0, size_t(rowLen - pixelBytes));
        auto* rgb = reinterpret_cast<TRGB*>(row);
        const uint8_t* l0 = lines.data();
        if (bilevel) {
            std::memcpy(row, l0, size_t((w + 7) / 8));
        } else if (paletted) {
            const TRGB* map = bits == 8 ? palette : header16;
            const int perByte = 8 / bits, mask = (1 << bits) - 1;
            for (int x = 0; x < w; ++x) rgb[x] = map[(l0[x / perByte] >> (8 - bits * (x % perByte + 1))) & mask];
        } else if (planes == 3 && bits == 8) {
            for (int x = 0; x < w; ++x) rgb[x] = TRGB{l0[2 * lineLen + x], l0[lineLen + x], l0[x]};
        } else if (planes == 4 && bits == 1) {
            for (int x = 0; x < w; ++x) {
                int k = 0;
                for (int p = 0; p < 4; ++p) k |= ((l0[p * lineLen + (x >> 3)] >> (7 - (x & 7))) & 1) << p;
                rgb[x] = header16[k];
            }
        }
    }
}

} // namespace

void RDReadPCXStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, int64_t DataSize,
                     TRDProgressRecord& Progress, bool ParamsOnly) {
    try {
        TRDReadAhead input(Stream);
        ReadPCXData(input.Stream(), Bitmap, Params, DataSize, Progress, ParamsOnly);
    } catch (const ERDLoadRefused&) {
        RDReaderFail(Progress, RDLoadRefusal());
    }
}

namespace {

void ReadPCX(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress, bool ParamsOnly) {
    RDReadPCXStream(Stream, Bitmap, Params, Stream->GetSize() - Stream->GetPosition(), Progress, ParamsOnly);
}

void ReadDCX(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress, bool ParamsOnly) {
    RDReadDCXStream(Stream, Bitmap, Params, Progress, ParamsOnly);
}

} // namespace

RD_START_CODE void RDPCXIOInitialize() {
    TRDIOEntry pcx;
    pcx.Read = ReadPCX;
    pcx.Write = RDWritePCXStream;
    pcx.StreamHeaderTag = "PCX2";
    pcx.AbortBeforeOpen = false;
    RDIORegisterEntry(kPCX, pcx);
    TRDIOEntry dcx;
    dcx.Read = ReadDCX;
    dcx.Write = RDWriteDCXStream;
    dcx.ConvertBeforeSave = false;
    dcx.EmptyStreamBeforeSave = true;
    dcx.AbortBeforeOpen = false;
    RDIORegisterEntry(kDCX, dcx);
    RDDetectors.TryDCX = RDTryDCXStream;
}

} // namespace tess
