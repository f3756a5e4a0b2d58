// The BMP reader and the BMP row of the input/output component.

#include "imaging/formats/bmp.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/readahead.h"
#include "imaging/core/startcode.h"
#include "imaging/core/utils.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace tess {

namespace {

constexpr int32_t kBMP = 5;
constexpr uint16_t kSignature = 0x4D42; // "BM"
constexpr int kFileHeaderSize = 14, kOS2HeaderSize = 12, kInfoHeaderSize = 40, kOS2V2HeaderSize = 64;
// Headers of this size and longer carry the bit-field masks at bytes 40..51.
constexpr int kMasksInHeaderSize = 52;
constexpr uint32_t kRGB = 0, kRLE8 = 1, kRLE4 = 2, kBitFields = 3;

struct THeader {
    int32_t Width = 0, Height = 0;
    bool TopDown = false;
    int Bits = 0;
    uint32_t Compression = kRGB;
    uint32_t ImageSize = 0;
    uint32_t Masks[3] = {0x7C00, 0x03E0, 0x001F};
    int PaletteEntries = 0;
    TRGB Palette[256] = {};
};

int PixelsPerMetreToDpi(int32_t Ppm) {
    int dpi = int(std::nearbyint(Ppm / 100.0 * 2.54));
    return dpi < 1 ? RDDefaultDPIX : dpi;
}

// A bit-field mask's value scaled to 8 bits: its low bits stay 0.
struct TField {
    uint32_t Mask;
    int Shift, Width;
    explicit TField(uint32_t M) : Mask(M), Shift(0), Width(RDBitFieldWidth(M)) {
        while (M && !(M & 1)) M >>= 1, ++Shift;
    }
    uint8_t Of(uint32_t Pixel) const {
        uint32_t v = (Pixel & Mask) >> Shift;
        return uint8_t(Width > 8 ? v >> (Width - 8) : v << (8 - Width));
    }
};

bool ReadHeader(TStream* Stream, THeader& H, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    uint8_t sizeBytes[4] = {};
    if (Stream->Read(sizeBytes, 4) != 4) return RDReaderFail(Progress, "BMP file ends in its header"), false;
    Stream->Seek(-4, TSeekOrigin::soCurrent);
    const uint32_t size = LoadLE32(sizeBytes);
    uint8_t b[kOS2V2HeaderSize] = {};
    if (size == kOS2HeaderSize) {
        if (Stream->Read(b, kOS2HeaderSize) != kOS2HeaderSize) return RDReaderFail(Progress, "BMP header cut"), false;
        Params.BMP_VERSION = 2;
        H.Width = LoadLE16(b + 4);
        H.Height = LoadLE16(b + 6);
        H.Bits = LoadLE16(b + 10);
        Params.DPIX = RDDefaultDPIX;
        Params.DPIY = RDDefaultDPIY;
        if (H.Bits <= 8) {
            H.PaletteEntries = 1 << H.Bits;
            uint8_t p[768] = {};
            Stream->Read(p, 3 * H.PaletteEntries);
            for (int i = 0; i < H.PaletteEntries; ++i) H.Palette[i] = TRGB{p[3 * i], p[3 * i + 1], p[3 * i + 2]};
        }
        return true;
    }
    if (size < kInfoHeaderSize) return RDReaderFail(Progress, "unknown BMP header"), false;
    const int take = int(std::min<uint32_t>(size, kOS2V2HeaderSize));
    if (Stream->Read(b, take) != take) return RDReaderFail(Progress, "BMP header cut"), false;
    if (size > kOS2V2HeaderSize) Stream->Seek(int64_t(size) - kOS2V2HeaderSize, TSeekOrigin::soCurrent);
    Params.BMP_VERSION = size == kOS2V2HeaderSize ? 3 : size == kInfoHeaderSize ? 1 : 0;
    H.Width = int32_t(LoadLE32(b + 4));
    H.Height = int32_t(LoadLE32(b + 8));
    if (H.Height < 0) {
        H.Height = H.Height == INT32_MIN ? INT32_MAX : -H.Height;
        H.TopDown = true;
    }
    H.Bits = LoadLE16(b + 14);
    H.Compression = LoadLE32(b + 16);
    H.ImageSize = LoadLE32(b + 20);
    Params.DPIX = PixelsPerMetreToDpi(int32_t(LoadLE32(b + 24)));
    Params.DPIY = PixelsPerMetreToDpi(int32_t(LoadLE32(b + 28)));
    uint32_t used = LoadLE32(b + 32);
    if (used > 256) used = 0;
    if (used == 0 && H.Bits <= 8) used = 1u << H.Bits;
    H.PaletteEntries = int(used);
    if (used) {
        uint8_t p[1024] = {};
        Stream->Read(p, 4 * int64_t(used));
        for (uint32_t i = 0; i < used; ++i) H.Palette[i] = TRGB{p[4 * i], p[4 * i + 1], p[4 * i + 2]};
    }
    if (H.Compression == kBitFields) {
        uint8_t m[12] = {};
        if (size >= kMasksInHeaderSize) std::memcpy(m, b + 40, 12);
        else Stream->Read(m, 12);
        for (int i = 0; i < 3; ++i) H.Masks[i] = LoadLE32(m + 4 * i);
    }
    return true;
}

void Report(TRDProgressRecord& Progress, int Row, int Height) {
    if (Progress.ProgressProc && Height > 0) Progress.ProgressProc(Progress.Sender, int(Row * (100.0 / Height)));
}

bool IsBlackWhite(const THeader& H, bool& Inverted) {
    const TRGB black{0, 0, 0}, white{255, 255, 255};
    if (H.PaletteEntries != 2) return false;
    if (H.Palette[0] == black && H.Palette[1] == white) return Inverted = false, true;
    if (H.Palette[0] == white && H.Palette[1] == black) return Inverted = true, true;
    return false;
}

// The bytes a bitmap row of Format holds pixels in; the rest is padding.
int64_t PixelBytes(TRDPixelFormat Format, int32_t Width) {
    switch (Format) {
    case rd1g: return (int64_t(Width) + 7) / 8;
    case rd8p: return Width;
    default: return int64_t(Width) * 3;
    }
}

// One uncompressed file row (Avail bytes of it present) into bitmap row Y.
void StoreRow(TRDBitmap* Bitmap, const THeader& H, const uint8_t* Src, int64_t Avail, int32_t Y, TRDBitmap* Alpha,
              bool& AnyAlpha) {
    const TRDPixelFormat f = Bitmap->GetPixelFormat();
    const TField red(H.Masks[0]), green(H.Masks[1]), blue(H.Masks[2]);
    uint8_t* row = Bitmap->GetScanline(Y);
    auto* rgb = reinterpret_cast<TRGB*>(row);
    switch (H.Bits) {
    case 1:
        if (f == rd1g) {
            std::memcpy(row, Src, size_t(std::min<int64_t>(Avail, (H.Width + 7) / 8)));
            break;
        }
        for (int32_t x = 0; x < H.Width && x / 8 < Avail; ++x) {
            uint8_t k = (Src[x >> 3] >> (7 - (x & 7))) & 1;
            if (f == rd8p) row[x] = k;
            else rgb[x] = H.Palette[k];
        }
        break;
    case 4:
        for (int32_t x = 0; x < H.Width && x / 2 < Avail; ++x) {
            uint8_t k = x & 1 ? Src[x >> 1] & 15 : Src[x >> 1] >> 4;
            if (f == rd8p) row[x] = k;
            else rgb[x] = H.Palette[k];
        }
        break;
    case 8:
        for (int32_t x = 0; x < H.Width && x < Avail; ++x) {
            if (f == rd8p) row[x] = Src[x];
            else rgb[x] = H.Palette[Src[x]];
        }
        break;
    case 16:
        for (int32_t x = 0; x < H.Width && 2 * x + 1 < Avail; ++x) {
            uint32_t p = LoadLE16(Src + 2 * x);
            rgb[x] = TRGB{blue.Of(p), green.Of(p), red.Of(p)};
        }
        break;
    case 24: std::memcpy(row, Src, size_t(std::min<int64_t>(Avail, int64_t(H.Width) * 3))); break;
    case 32: {
        uint8_t* a = Alpha ? Alpha->GetScanline(Y) : nullptr;
        for (int32_t x = 0; x < H.Width && 4 * x + 3 < Avail; ++x) {
            rgb[x] = TRGB{Src[4 * x], Src[4 * x + 1], Src[4 * x + 2]};
            if (a) {
                a[x] = Src[4 * x + 3];
                AnyAlpha |= a[x] != 0;
            }
        }
        break;
    }
    default: break;
    }
}

bool KnownDepth(int Bits) { return Bits == 1 || Bits == 4 || Bits == 8 || Bits == 16 || Bits == 24 || Bits == 32; }

// Whether a file row of H's depth is the bitmap row of Format as it stands.
bool StoredAsIs(const THeader& H, TRDPixelFormat Format) {
    return (H.Bits == 24 && Format == rd24RGB) || (H.Bits == 1 && Format == rd1g) || (H.Bits == 8 && Format == rd8p);
}

// Uncompressed rows read from the stream as they are stored, a row at a time:
// the file is never held whole and the image is not cleared first, so every
// row is written whole, padding included; rows the data do not reach, and
// those left when the read stops, read as zero.
void ReadRows(TStream* Stream, TRDBitmap* Bitmap, const THeader& H, int64_t Length, int64_t RowLength, TRDBitmap* Alpha,
              bool& AnyAlpha, TRDProgressRecord& Progress) {
    const int64_t rowLen = Bitmap->GetRowLen();
    const TRDPixelFormat format = Bitmap->GetPixelFormat();
    const int64_t pixelBytes = std::min(PixelBytes(format, H.Width), rowLen);
    // Bytes of the file that a whole row of pixels needs (a last row may lack its padding).
    const int64_t needed = (int64_t(H.Width) * H.Bits + 7) / 8;
    int32_t r = 0;
    struct TClearLeft {
        TRDBitmap* Bitmap;
        const THeader& H;
        const int32_t& R;
        int64_t RowLen;
        ~TClearLeft() {
            for (int32_t r = R; r < H.Height; ++r)
                std::memset(Bitmap->GetScanline(H.TopDown ? r : H.Height - 1 - r), 0, size_t(RowLen));
        }
    } clearLeft{Bitmap, H, r, rowLen};
    if (!KnownDepth(H.Bits)) return;
    // Rows kept as they are stored go straight into the bitmap; the others pass
    // a row of the file, never longer than the data hold (a header may declare
    // rows far longer).
    const bool direct = StoredAsIs(H, format) && needed <= rowLen;
    const int64_t rowBytes = std::min(RowLength, std::max<int64_t>(Length, 0));
    if (!direct && !RDLoadMemoryAllowed(rowBytes)) return;
    std::vector<uint8_t> stored(direct ? 0 : size_t(std::max<int64_t>(rowBytes, 1)));
    for (; r < H.Height; ++r) {
        Report(Progress, r, H.Height);
        if (Progress.AbortFlag && *Progress.AbortFlag) return;
        const int64_t want = std::min<int64_t>(RowLength, Length - int64_t(r) * RowLength);
        if (want <= 0) return;
        const int32_t y = H.TopDown ? r : H.Height - 1 - r;
        uint8_t* row = Bitmap->GetScanline(y);
        if (direct) {
            const int64_t got = std::max<int64_t>(Stream->Read(row, std::min(want, needed)), 0);
            if (got <= 0) return;
            if (got < needed) std::memset(row + got, 0, size_t(rowLen - got));
            else if (needed < rowLen) std::memset(row + needed, 0, size_t(rowLen - needed));
            if (want > needed) Stream->Seek(want - needed, TSeekOrigin::soCurrent);
        } else {
            const int64_t avail = std::max<int64_t>(Stream->Read(stored.data(), want), 0);
            if (avail <= 0) return;
            if (avail < needed) std::memset(row, 0, size_t(rowLen));
            else if (pixelBytes < rowLen) std::memset(row + pixelBytes, 0, size_t(rowLen - pixelBytes));
            StoreRow(Bitmap, H, stored.data(), avail, y, Alpha, AnyAlpha);
        }
        RDLoadWork(TRDLoadWork::CopyPixel, H.Width);
    }
}

} // namespace

void RDReadBMPStream(TStream* Source, TRDBitmap* Bitmap, int64_t DataSize, TIOParamsVals& Params,
                     TRDProgressRecord& Progress, bool ParamsOnly, bool NoFileHeader, bool IgnoreAlpha) {
    TRDReadAhead ahead(Source);
    TStream* Stream = ahead.Stream();
    const int64_t start = Stream->GetPosition();
    uint8_t fh[kFileHeaderSize] = {};
    uint32_t offset = 0;
    if (NoFileHeader) {
        StoreLE16(fh, kSignature);
        StoreLE32(fh + 2, uint32_t(std::min<int64_t>(Stream->GetSize(), UINT32_MAX)));
    } else if (Stream->Read(fh, kFileHeaderSize) != kFileHeaderSize) {
        return RDReaderFail(Progress, "not a BMP file");
    }
    if (LoadLE16(fh) != kSignature) return RDReaderFail(Progress, "not a BMP file");
    const uint32_t fileSize = LoadLE32(fh + 2);
    offset = LoadLE32(fh + 10);
    if (fileSize != 0 && DataSize <= 0) DataSize = fileSize;

    Params.ColorMap.clear();
    Params.COLORMAPCOUNT = 0;
    THeader h;
    if (!ReadHeader(Stream, h, Params, Progress)) return;
    if (h.PaletteEntries > 0) {
        Params.ColorMap.assign(h.Palette, h.Palette + h.PaletteEntries);
        Params.COLORMAPCOUNT = h.PaletteEntries;
    }
    Params.IMAGECOUNT = 1;
    Params.BMP_COMPRESSION = h.Compression == kRLE8 || h.Compression == kRLE4 ? 1 : 0;
    Params.WIDTH = Params.ORIGINALWIDTH = h.Width;
    Params.HEIGHT = Params.ORIGINALHEIGHT = h.Height;
    switch (h.Bits) {
    case 1: Params.BITSPERSAMPLE = 1, Params.SAMPLESPERPIXEL = 1; break;
    case 4: Params.BITSPERSAMPLE = 4, Params.SAMPLESPERPIXEL = 1; break;
    case 8: Params.BITSPERSAMPLE = 8, Params.SAMPLESPERPIXEL = 1; break;
    case 16: Params.BITSPERSAMPLE = 5, Params.SAMPLESPERPIXEL = 3; break;
    case 32: Params.BITSPERSAMPLE = 8, Params.SAMPLESPERPIXEL = 4; break;
    default: Params.BITSPERSAMPLE = 8, Params.SAMPLESPERPIXEL = 3; break;
    }

    if (offset != 0 && !NoFileHeader) Stream->SetPosition(start + offset);
    const int64_t consumed = Stream->GetPosition() - start;
    // Neither a file size nor an image size (both may be 0): the rest of the stream.
    const int64_t rest = std::max<int64_t>(0, Stream->GetSize() - Stream->GetPosition());
    int64_t length = DataSize > 0 ? DataSize - consumed : int64_t(h.ImageSize);
    length = length > 0 ? std::min(length, rest) : rest;
    if (ParamsOnly || h.Width <= 0 || h.Height <= 0) return;

    const bool rle = (h.Compression == kRLE8 && h.Bits == 8) || (h.Compression == kRLE4 && h.Bits == 4);
    const int64_t rowLength = (int64_t(h.Width) * h.Bits + 31) / 32 * 4;
    if (!RDImageSizeAllowed(h.Width, h.Height)) return RDReaderFail(Progress, "BMP image beyond the pixel limit");
    // A file cut short loads with the rows it lacks black, while what it holds
    // could fill the part of the image the data rule asks for.
    if (!rle && !RDImageDataAllowed(rowLength * h.Height, length, 1, RDImageCost(h.Width, h.Height, h.Bits)))
        return RDReaderFail(Progress, "BMP image larger than its rows can fill");
    std::vector<uint8_t> runs;
    if (rle) {
        // The runs are read whole, and pay for the picture by the pixels they
        // write: not by what follows their end-of-bitmap code or last row, nor
        // by the pixels escapes skip, nor at the most a byte can code.
        if (!RDLoadMemoryAllowed(length)) return RDReaderFail(Progress, RDLoadRefusal());
        try {
            runs.resize(size_t(length));
        } catch (const std::bad_alloc&) {
            return RDReaderFail(Progress, "BMP data not allocated");
        }
        runs.resize(size_t(std::max<int64_t>(0, Stream->Read(runs.data(), length))));
        const int64_t pixels = int64_t(h.Width) * h.Height;
        const int64_t cost = RDImageCost(h.Width, h.Height, 24);
        // The walk stops where the runs have covered as much as the rule can ask.
        if (!RDImageDataAllowed(pixels, 0, 1, cost) &&
            !RDImageDataAllowed(pixels,
                                RDBMPRunLengthCoverage(runs.data(), int64_t(runs.size()), h.Width, h.Height,
                                                       h.Bits == 4, pixels / RDDataCoverageSlack + 1),
                                1, cost))
            return RDReaderFail(Progress, "BMP image larger than its runs can fill");
    }

    bool inverted = false;
    const bool blackWhite = h.Bits == 1 && IsBlackWhite(h, inverted);
    TRDPixelFormat format = rd24RGB;
    if (blackWhite) format = rd1g;
    else if (h.Bits <= 8 && Params.ISNATIVEPIXELFORMAT) format = rd8p;
    if (!Bitmap->Allocate(h.Width, h.Height, format)) return RDReaderFail(Progress, "BMP bitmap not allocated");
    Bitmap->RemoveAlphaChannel(false, 0);
    if (format == rd8p) {
        for (int i = 0; i < 256; ++i) Bitmap->SetPaletteColor(i, h.Palette[i]);
        Bitmap->ColorsUsed = 1 << h.Bits;
    }
    if (rle) {
        // Runs may skip pixels, which keep colour 0, as the indexes of a
        // cleared native image do.
        Bitmap->Fill(format == rd8p ? 0 : double(RDSwapRB(h.Palette[0])));
        RDBMPDecodeRLE(Bitmap, runs.data(), int64_t(runs.size()), h.Bits == 4, h.TopDown, h.Palette, Progress);
        RDLoadWork(TRDLoadWork::DecodePixel, int64_t(h.Width) * h.Height);
        return;
    }
    TRDBitmap* alpha = h.Bits == 32 && !IgnoreAlpha ? Bitmap->GetAlphaChannel() : nullptr;
    bool anyAlpha = false;
    ReadRows(Stream, Bitmap, h, length, rowLength, alpha, anyAlpha, Progress);
    if (inverted) RDInvertBitmapBits(Bitmap);
    if (alpha) {
        Bitmap->GetAlphaChannel()->SyncFull();
        if (!anyAlpha || Bitmap->GetAlphaChannel()->FullFlag) Bitmap->RemoveAlphaChannel(false, 0);
    }
}

namespace {

void ReadBMP(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress, bool ParamsOnly) {
    RDReadBMPStream(Stream, Bitmap, 0, Params, Progress, ParamsOnly, false, !Params.BMP_HANDLETRANSPARENCY);
}

void WriteBMP(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    RDWriteBMPStream(Stream, Bitmap, Params, Progress, Params.BMP_HANDLETRANSPARENCY);
}

} // namespace

RD_START_CODE void RDBMPIOInitialize() {
    TRDIOEntry bmp;
    bmp.Read = ReadBMP;
    bmp.Write = WriteBMP;
    bmp.ConvertBeforeSave = false;
    bmp.AbortBeforeOpen = false;
    RDIORegisterEntry(kBMP, bmp);
}

} // namespace tess
