#include "imaging/formats/gif.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/colorreduction.h"
#include "imaging/core/dibbitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/quantizer.h"
#include "imaging/core/readahead.h"
#include "imaging/formats/giflzw.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/iosettings.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace tess {

namespace {

constexpr uint8_t kExtension = 0x21, kImage = 0x2C, kTrailer = 0x3B;
constexpr uint8_t kGraphicControl = 0xF9, kComment = 0xFE;
constexpr int kHeaderSize = 13, kDescriptorSize = 9;
constexpr int64_t kMaxPixelsPerByte = kGIFLZWMostPixelsPerByte;

void Report(TRDProgressRecord& Progress, int Percent) {
    if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, Percent);
}
bool Aborted(const TRDProgressRecord& Progress) { return Progress.AbortFlag && *Progress.AbortFlag; }

int ReadByte(TStream* Stream) {
    uint8_t b = 0;
    return Stream->Read(&b, 1) == 1 ? b : -1;
}

// The bytes the sub-blocks held.
int64_t SkipSubBlocks(TStream* Stream) {
    int64_t bytes = 0;
    for (int len = ReadByte(Stream); len > 0; len = ReadByte(Stream)) {
        Stream->Seek(len, TSeekOrigin::soCurrent);
        bytes += len;
    }
    return bytes;
}

// Entries beyond the file's table stay black: a 256-entry map for any index.
void ReadColorTable(TStream* Stream, int Entries, TRGB (&Map)[256]) {
    uint8_t rgb[768] = {};
    Stream->Read(rgb, 3 * Entries);
    for (int i = 0; i < 256; ++i) Map[i] = i < Entries ? RDMakeRGB(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]) : TRGB{};
}

struct TControl {
    uint8_t Packed = 0;
    uint16_t Delay = 0;
    uint8_t TransparentIndex = 0;
};

// The wanted frame, its descriptor read and the stream at its LZW data.
struct TFrame {
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    bool Interlaced = false;
    int Bits = 1;
    TRGB Map[256];
};

void StoreRows(TRDBitmap* Bitmap, const uint8_t* Indexes, const TFrame& F, TRDPixelFormat Format) {
    for (int32_t y = 0; y < F.Height; ++y) {
        const uint8_t* src = Indexes + int64_t(y) * F.Width;
        uint8_t* row = Bitmap->GetScanline(y);
        if (Format == rd8p) {
            std::memcpy(row, src, size_t(F.Width));
        } else if (Format == rd24RGB) {
            auto* dst = reinterpret_cast<TRGB*>(row);
            for (int32_t x = 0; x < F.Width; ++x) dst[x] = F.Map[src[x]];
        } else {
            std::memset(row, 0, size_t((F.Width + 7) / 8));
            for (int32_t x = 0; x < F.Width; ++x)
                if (src[x] == 1) row[x >> 3] |= RDBitMask[x & 7];
        }
    }
}

// The frame's indexes into Bitmap, and in Data the bytes of its data blocks;
// false when the frame cannot be read. Resume holds the pixels and data bytes
// of the frames this load read before it (none when nullptr): a frame that
// costs little passes whatever its data, but a thousand of them must be paid
// for. A frame read for a composition (Resume given) is counted as its
// rectangle of composed pixels before it is decoded, and leaves its indexes
// in Resume.
bool ReadFramePixels(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                     const TFrame& F, const TControl& Control, bool IgnoreTransparency, TRDGIFResume* Resume,
                     int64_t& Data) {
    if (F.Width <= 0 || F.Height <= 0) return RDReaderFail(Progress, "GIF frame without pixels"), false;
    const int64_t pixels = int64_t(F.Width) * F.Height;
    // The frame's own data blocks bound it, not the bytes of the frames after it.
    const int64_t start = Stream->GetPosition();
    ReadByte(Stream);
    const int64_t data = Data = SkipSubBlocks(Stream);
    Stream->SetPosition(start);
    if (!RDImageSizeAllowed(F.Width, F.Height) ||
        !RDImageDataAllowed(pixels, data, kMaxPixelsPerByte, RDImageCost(F.Width, F.Height, 8)))
        return RDReaderFail(Progress, "GIF frame larger than its data"), false;
    // All the frames read, as one row of their pixels.
    const int64_t allPixels = pixels + (Resume ? Resume->Pixels : 0), allData = data + (Resume ? Resume->Data : 0);
    if (!RDImageDataAllowed(allPixels, allData, kMaxPixelsPerByte, RDImageCost(allPixels, 1, 8)))
        return RDReaderFail(Progress, "GIF frames larger than their data"), false;
    TRDGIFLZWDecoder decode = Params.GIF_LZWDecoder ? Params.GIF_LZWDecoder : RDLZWGIFDecoder;
    if (!decode) return RDReaderFail(Progress, "no GIF LZW decoder"), false;

    bool twoTone = F.Bits == 1 && F.Map[0] == TRGB{0, 0, 0} && F.Map[1] == TRGB{255, 255, 255};
    TRDPixelFormat format = twoTone ? rd1g : Params.ISNATIVEPIXELFORMAT ? rd8p : rd24RGB;
    const bool transparent = Params.GIF_TRANSPARENT && !IgnoreTransparency;
    const bool fill = !Resume || !Resume->IndexesOnly;
    // The bitmap first: it is a picture the load delivers, before its work is counted.
    if (fill) {
        if (!Bitmap->Allocate(F.Width, F.Height, format))
            return RDReaderFail(Progress, "GIF bitmap not allocated"), false;
        // A frame of the size of the one before keeps its alpha channel: all of it is written again.
        if (!transparent) Bitmap->RemoveAlphaChannel(false, 0);
    }
    if (Resume) RDLoadWork(TRDLoadWork::ComposePixel, pixels);
    // A composition's frames share one buffer: a frame as large as the screen
    // would otherwise take fresh pages, and their clearing, every time.
    std::unique_ptr<uint8_t[]> own;
    if (!Resume || pixels > Resume->IndexRoom) {
        if (!RDLoadMemoryAllowed(pixels)) return RDReaderFail(Progress, "GIF frame buffer not allocated"), false;
        own.reset(new (std::nothrow) uint8_t[size_t(pixels)]);
        if (!own) return RDReaderFail(Progress, "GIF frame buffer not allocated"), false;
        if (Resume) {
            Resume->Indexes = std::move(own);
            Resume->IndexRoom = pixels;
        }
    }
    uint8_t* indexes = Resume ? Resume->Indexes.get() : own.get();
    // Pixels the data never reach are index 0.
    std::memset(indexes, 0, size_t(pixels));
    const int64_t before = Stream->GetPosition();
    decode(Stream, F.Height, F.Width, F.Interlaced, indexes);
    if (Stream->GetPosition() == before) return RDReaderFail(Progress, "GIF LZW data refused"), false;
    Report(Progress, 70);
    if (Resume) {
        Resume->Width = F.Width;
        Resume->Height = F.Height;
        std::copy(F.Map, F.Map + 256, Resume->Map);
        Resume->Transparent = transparent ? Control.TransparentIndex : -1;
        Resume->Format = format;
    }
    if (!fill) return true;

    if (format == rd8p) {
        for (int i = 0; i < 256; ++i) Bitmap->SetPaletteColor(i, F.Map[i]);
        Bitmap->ColorsUsed = Params.COLORMAPCOUNT;
    }
    RDLoadWork(TRDLoadWork::CopyPixel, pixels);
    StoreRows(Bitmap, indexes, F, format);

    if (transparent) {
        TRDBitmap* alpha = Bitmap->GetAlphaChannel();
        if (!alpha || alpha->GetWidth() != F.Width || alpha->GetHeight() != F.Height) {
            Bitmap->RemoveAlphaChannel(false, 0);
            return RDReaderFail(Progress, "GIF alpha channel not allocated"), false;
        }
        bool any = false;
        for (int32_t y = 0; y < F.Height; ++y) {
            const uint8_t* src = indexes + int64_t(y) * F.Width;
            uint8_t* a = alpha->GetScanline(y);
            for (int32_t x = 0; x < F.Width; ++x) {
                bool clear = src[x] == Control.TransparentIndex;
                a[x] = clear ? 0 : 255;
                any |= clear;
            }
        }
        alpha->FullFlag = !any;
        if (!any) Bitmap->RemoveAlphaChannel(false, 0);
    }
    return true;
}

// Each text sub-block of a comment is a line, up to its first zero, and a
// record of the load. The lines are counted first, so that the list grows
// once for a comment's lines, not line by line, and the load is asked for
// what it grows by; a line too long to be held in place asks for its own.
void ReadComment(TStream* Stream, TIOParamsVals& Params) {
    std::vector<std::string>& lines = Params.GIF_CommentList;
    const int64_t start = Stream->GetPosition();
    size_t count = 0;
    for (int len = ReadByte(Stream); len > 0; len = ReadByte(Stream)) {
        RDLoadWork(TRDLoadWork::Record, 1);
        if (ReadByte(Stream) > 0) ++count;
        Stream->Seek(len - 1, TSeekOrigin::soCurrent);
    }
    Stream->SetPosition(start);
    if (lines.size() + count > lines.capacity()) {
        const size_t room = std::max(lines.size() + count, 2 * lines.capacity());
        if (!RDLoadMemoryAllowed(int64_t(room * sizeof(std::string)),
                                 int64_t((room - lines.capacity()) * sizeof(std::string))))
            return;
        lines.reserve(room);
    }
    char text[256];
    for (int len = ReadByte(Stream); len > 0; len = ReadByte(Stream)) {
        const int64_t got = Stream->Read(text, len);
        if (got <= 0) return;
        const size_t length = strnlen(text, size_t(got));
        if (length == 0) continue;
        static const size_t inPlace = std::string().capacity();
        if (length > inPlace && !RDLoadMemoryAllowed(int64_t(length) + 1)) return;
        lines.emplace_back(text, length);
    }
}

// The header and the global map, or on a later walk the map the first one
// kept; false when the stream holds no GIF file.
bool ReadHeader(TStream* Stream, TIOParamsVals& Params, TRDProgressRecord& Progress, TRDGIFResume* Resume,
                TRGB (&Global)[256], int& GlobalBits) {
    if (Resume && Resume->Frame > 0) {
        std::copy(Resume->Global, Resume->Global + 256, Global);
        GlobalBits = Resume->GlobalBits;
        Stream->SetPosition(Resume->Position);
        return true;
    }
    uint8_t h[kHeaderSize] = {};
    if (Stream->Read(h, kHeaderSize) != kHeaderSize || std::memcmp(h, "GIF", 3) != 0) {
        RDReaderFail(Progress, "not a GIF file");
        Params.SetImageCount(0);
        return false;
    }
    Params.GIF_VERSION.assign(reinterpret_cast<const char*>(h), 6);
    Params.GIF_WINWIDTH = LoadLE16(h + 6);
    Params.GIF_WINHEIGHT = LoadLE16(h + 8);
    Params.GIF_RATIO = h[12];
    Params.DPIX = RDDefaultDPIX;
    Params.DPIY = RDDefaultDPIY;
    Params.SAMPLESPERPIXEL = 1;
    Params.GIF_CommentList.clear();
    GlobalBits = (h[10] & 7) + 1;
    std::fill(Global, Global + 256, TRGB{});
    if ((h[10] & 0x80) != 0) {
        ReadColorTable(Stream, 1 << GlobalBits, Global);
        Params.GIF_BACKGROUND = Global[h[11]];
    }
    if (Stream->GetPosition() >= Stream->GetSize()) RDReaderFail(Progress, "GIF file ends after its header");
    if (Resume) {
        std::copy(Global, Global + 256, Resume->Global);
        Resume->GlobalBits = GlobalBits;
    }
    return true;
}

void ReadStream(TStream* Stream, TRDBitmap* Bitmap, int32_t& FrameCount, TIOParamsVals& Params,
                TRDProgressRecord& Progress, bool ParamsOnly, bool IgnoreTransparency, int64_t* FramesCover,
                TRDGIFResume* Resume) {
    FrameCount = 0;
    const bool resumed = Resume && Resume->Frame > 0;
    int64_t cover = 0;
    Report(Progress, 0);
    if (Aborted(Progress)) return;
    const int64_t size = Stream->GetSize();
    TRGB global[256];
    int globalBits = 1;
    if (!ReadHeader(Stream, Params, Progress, Resume, global, globalBits)) return;
    if (resumed) FrameCount = Resume->Frame;

    TControl control, wanted;
    bool wantedControl = false;
    while (!Aborted(Progress)) {
        int block = ReadByte(Stream);
        if (block < 0 || block == kTrailer || Stream->GetPosition() >= size) break;
        // A stray byte is passed over; an extension or a frame is a record.
        if (block != kExtension && block != kImage) continue;
        RDLoadWork(TRDLoadWork::Record, 1);
        if (block == kExtension) {
            int label = ReadByte(Stream);
            if (label == kGraphicControl && FrameCount == Params.GIF_IMAGEINDEX) {
                uint8_t c[256] = {};
                int len = std::max(ReadByte(Stream), 0);
                Stream->Read(c, len);
                wanted = TControl{c[0], LoadLE16(c + 1), c[3]};
                wantedControl = true;
                SkipSubBlocks(Stream);
            } else if (label == kComment && !resumed) {
                // A later walk passes comments the first one took.
                ReadComment(Stream, Params);
            } else {
                SkipSubBlocks(Stream);
            }
            continue;
        }
        uint8_t d[kDescriptorSize] = {};
        Stream->Read(d, kDescriptorSize);
        TFrame f;
        const bool hasLocal = (d[8] & 0x80) != 0;
        const int localBits = (d[8] & 7) + 1;
        if (hasLocal) ReadColorTable(Stream, 1 << localBits, f.Map);
        const int64_t declared = int64_t(LoadLE16(d + 4)) * LoadLE16(d + 6);
        // What the frames up to the one a composition stops at cost it.
        auto tally = [&](int64_t Data) {
            if (resumed || !Resume || FrameCount > Resume->Until) return;
            Resume->UntilPixels += declared;
            Resume->UntilData += Data;
            Resume->Right = std::max<int32_t>(Resume->Right, LoadLE16(d) + LoadLE16(d + 4));
            Resume->Bottom = std::max<int32_t>(Resume->Bottom, LoadLE16(d + 2) + LoadLE16(d + 6));
        };
        if (FrameCount != Params.GIF_IMAGEINDEX) {
            ReadByte(Stream);
            const int64_t skipped = SkipSubBlocks(Stream);
            // A frame covers no more than its data can code.
            cover += std::min(declared, skipped * kMaxPixelsPerByte);
            tally(skipped);
            ++FrameCount;
            continue;
        }
        Report(Progress, 30);
        if (!hasLocal) std::copy(global, global + 256, f.Map);
        f.Bits = hasLocal ? localBits : globalBits;
        if (!wantedControl) wanted = control;
        Params.GIF_TRANSPCOLOR = f.Map[wanted.TransparentIndex];
        f.Left = LoadLE16(d);
        f.Top = LoadLE16(d + 2);
        f.Width = LoadLE16(d + 4);
        f.Height = LoadLE16(d + 6);
        f.Interlaced = (d[8] & 0x40) != 0;
        Params.GIF_XPOS = f.Left;
        Params.GIF_YPOS = f.Top;
        Params.WIDTH = Params.ORIGINALWIDTH = f.Width;
        Params.HEIGHT = Params.ORIGINALHEIGHT = f.Height;
        Params.GIF_DELAYTIME = wanted.Delay;
        Params.GIF_TRANSPARENT = (wanted.Packed & 1) != 0;
        Params.GIF_Disposal = uint8_t((wanted.Packed >> 2) & 7);
        Params.GIF_INTERLACED = f.Interlaced;
        Params.BITSPERSAMPLE = f.Bits;
        Params.COLORMAPCOUNT = 1 << f.Bits;
        Params.ColorMap.assign(f.Map, f.Map + Params.COLORMAPCOUNT);
        int64_t data = 0;
        if (ParamsOnly) {
            ReadByte(Stream);
            data = SkipSubBlocks(Stream);
        } else if (!ReadFramePixels(Stream, Bitmap, Params, Progress, f, wanted, IgnoreTransparency, Resume, data)) {
            ++FrameCount;
            break;
        }
        // Counted as any other frame: a frame small enough to pass whatever
        // its data pays for no screen beyond it.
        cover += std::min(declared, data * kMaxPixelsPerByte);
        tally(data);
        ++FrameCount;
        if (Resume) {
            Resume->Position = Stream->GetPosition();
            Resume->Frame = FrameCount;
            if (!ParamsOnly) Resume->Pixels += declared, Resume->Data += data;
        }
        if (resumed) return;
    }
    if (resumed) return; // the frame was not there: what the first walk found stands
    if (FramesCover) *FramesCover = cover;
    Params.SetImageCount(FrameCount);
    if (!Aborted(Progress)) Report(Progress, 100);
}

} // namespace

void RDReadGIFStream(TStream* Stream, TRDBitmap* Bitmap, int32_t& FrameCount, TIOParamsVals& Params,
                     TRDProgressRecord& Progress, bool ParamsOnly, bool IgnoreTransparency, int64_t* FramesCover,
                     TRDGIFResume* Resume) {
    FrameCount = 0;
    try {
        TRDReadAhead input(Stream);
        ReadStream(input.Stream(), Bitmap, FrameCount, Params, Progress, ParamsOnly, IgnoreTransparency, FramesCover,
                   Resume);
    } catch (const ERDLoadRefused&) {
        RDReaderFail(Progress, RDLoadRefusal());
    }
}

// ---- Writing

namespace {

void Put(TStream* Stream, bool& Aborting, const void* Data, int64_t Count) {
    SafeStreamWrite(Stream, Aborting, Data, Count);
}

// The frame image at b bits: rd1g for 1 bit, else rd24RGB or rd8p.
std::unique_ptr<TRDBitmap> FrameImage(TRDBitmap* Bitmap, int Bits, TRDBitmap*& Image) {
    std::unique_ptr<TRDBitmap> own;
    const TRDPixelFormat f = Bitmap->GetPixelFormat();
    if (Bits == 1) {
        if (f == rd1g) {
            Image = Bitmap;
            return own;
        }
        TRGB c1, c2;
        own = RDBitmapToBWIfTwoColors(Bitmap, c1, c2);
        if (!own) {
            own = std::make_unique<TRDBitmap>(Bitmap->GetWidth(), Bitmap->GetHeight(), rd1g);
            TRDBitmap copy;
            copy.Assign(Bitmap);
            own->CopyAndConvertFormat(&copy);
        }
    } else if (f == rd24RGB || f == rd8p) {
        Image = Bitmap;
        return own;
    } else {
        own = std::make_unique<TRDBitmap>();
        own->AssignImage(Bitmap);
        own->SetPixelFormat(rd24RGB);
    }
    Image = own.get();
    return own;
}

} // namespace

void RDWriteGIFStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    bool localAbort = false;
    bool& aborting = Progress.AbortFlag ? *Progress.AbortFlag : localAbort;
    Report(Progress, 0);
    if (aborting) return;
    const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    if (w <= 0 || h <= 0) return RDReaderFail(Progress, "empty image");
    const int bits = Params.BITSPERSAMPLE == 1 ? 1 : std::clamp(Params.BITSPERSAMPLE, 2, 8);
    TRDBitmap* image = nullptr;
    auto own = FrameImage(Bitmap, bits, image);
    // At 1 bit the last index is white: no entry is free for transparency.
    const bool alpha = Bitmap->HasAlphaChannel() && bits > 1;
    const int entries = 1 << bits;
    const int colors = alpha ? entries - 1 : entries;
    if (alpha) Params.GIF_TRANSPARENT = true;

    std::vector<uint8_t> indexes(size_t(w) * size_t(h) + 9, 0);
    TRGB palette[256] = {};
    std::unique_ptr<TRDQuantizer> quantizer;
    if (bits == 1) {
        palette[1] = TRGB{255, 255, 255};
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* row = image->GetScanline(y);
            for (int32_t x = 0; x < w; ++x) indexes[size_t(y) * w + x] = (row[x >> 3] & RDBitMask[x & 7]) ? 1 : 0;
        }
    } else {
        quantizer = std::make_unique<TRDQuantizer>(image, palette, colors);
        TRDBitmap* a = alpha ? Bitmap->GetAlphaChannel() : nullptr;
        const bool native = image->GetPixelFormat() == rd8p;
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* row = image->GetScanline(y);
            const uint8_t* arow = a ? a->GetScanline(y) : nullptr;
            uint8_t* out = indexes.data() + size_t(y) * w;
            for (int32_t x = 0; x < w; ++x) {
                if (arow && arow[x] < 255) {
                    out[x] = uint8_t(entries - 1);
                } else if (native) {
                    out[x] = uint8_t(std::min<int>(row[x], colors - 1));
                } else {
                    int k = quantizer->RGBIndex(reinterpret_cast<const TRGB*>(row)[x]);
                    if (k < 0)
                        k = RDFindNearestPaletteIndex(palette, colors,
                                                      RDPackRGB(reinterpret_cast<const TRGB*>(row)[x]));
                    out[x] = uint8_t(k);
                }
            }
        }
    }
    Report(Progress, 30);

    auto nearest = [&](TRGB c) {
        int k = image->GetPixelFormat() == rd24RGB && quantizer ? quantizer->RGBIndex(c) : -1;
        return k >= 0 ? k : RDFindNearestPaletteIndex(palette, colors, RDPackRGB(c));
    };
    // Every file gets extensions, so every file is GIF89a; the screen holds
    // the frame where it stands.
    uint8_t header[kHeaderSize];
    std::memcpy(header, "GIF89a", 6);
    StoreLE16(header + 6, uint16_t(std::min(65535, Params.GIF_XPOS + w)));
    StoreLE16(header + 8, uint16_t(std::min(65535, Params.GIF_YPOS + h)));
    header[10] = uint8_t(0x80 + (bits - 1) * 16 + (bits - 1));
    header[11] = uint8_t(nearest(Params.GIF_BACKGROUND));
    header[12] = 0;
    Put(Stream, aborting, header, kHeaderSize);
    uint8_t table[768] = {};
    for (int i = 0; i < entries; ++i) {
        table[3 * i] = palette[i].R;
        table[3 * i + 1] = palette[i].G;
        table[3 * i + 2] = palette[i].B;
    }
    if (alpha) table[3 * (entries - 1)] = table[3 * (entries - 1) + 1] = table[3 * (entries - 1) + 2] = 0;
    Put(Stream, aborting, table, 3 * entries);

    const bool transparent = bits > 1 && Params.GIF_TRANSPARENT;
    uint8_t control[8] = {kExtension, kGraphicControl, 4, 0, 0, 0, 0, 0};
    control[3] = uint8_t((transparent ? 1 : 0) + (Params.GIF_Disposal & 7) * 4);
    StoreLE16(control + 4, uint16_t(Params.GIF_DELAYTIME));
    control[6] = uint8_t(alpha ? entries - 1 : transparent ? nearest(Params.GIF_TRANSPCOLOR) : 0);
    Put(Stream, aborting, control, 8);

    uint8_t d[1 + kDescriptorSize] = {kImage};
    StoreLE16(d + 1, uint16_t(Params.GIF_XPOS));
    StoreLE16(d + 3, uint16_t(Params.GIF_YPOS));
    StoreLE16(d + 5, uint16_t(w));
    StoreLE16(d + 7, uint16_t(h));
    d[9] = Params.GIF_INTERLACED ? 0x40 : 0;
    Put(Stream, aborting, d, sizeof(d));
    Report(Progress, 70);
    if (aborting) return;

    TRDGIFLZWEncoder encode = Params.GIF_LZWEncoder ? Params.GIF_LZWEncoder : RDLZWGIFEncoder;
    if (!encode) return RDReaderFail(Progress, "no GIF LZW encoder");
    if (!encode(Stream, h, w, Params.GIF_INTERLACED, indexes.data(), bits))
        return RDReaderFail(Progress, "short write of GIF data");

    // Sub-blocks of at most 255 bytes; an empty one would end the comment.
    const uint8_t open[2] = {kExtension, kComment};
    Put(Stream, aborting, open, 2);
    for (const std::string& line : Params.GIF_CommentList) {
        for (size_t at = 0; at < line.size(); at += 255) {
            const uint8_t n = uint8_t(std::min<size_t>(255, line.size() - at));
            Put(Stream, aborting, &n, 1);
            Put(Stream, aborting, line.data() + at, n);
        }
    }
    const uint8_t close[2] = {0, kTrailer};
    Put(Stream, aborting, close, 2);
    if (!aborting) Report(Progress, 100);
}

} // namespace tess
