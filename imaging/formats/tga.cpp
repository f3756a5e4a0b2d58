// The TGA reader and detector, and the TGA row of the input/output component.

#include "imaging/formats/tga.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/readahead.h"
#include "imaging/core/startcode.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/datetime.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tess {

namespace {

constexpr int32_t kTGA = 11;
constexpr int kHeaderSize = 18, kFooterSize = 26, kExtensionSize = 495;
constexpr char kSignature[] = "TRUEVISION-XFILE.";
// The bytes the walk of the packets takes at a time.
constexpr int64_t kWalkChunk = 16 * 1024;

bool ValidType(int T) { return T == 1 || T == 2 || T == 3 || T == 9 || T == 10 || T == 11; }
bool ValidDepth(int D) { return D == 1 || D == 4 || D == 8 || D == 16 || D == 24 || D == 32; }

TRGB From16(uint16_t W) {
    return TRGB{uint8_t((W & 31) << 3), uint8_t(((W >> 5) & 31) << 3), uint8_t(((W >> 10) & 31) << 3)};
}

// Bytes through an 8 KB buffer of its own, for the packets' byte at a time;
// past the end they read as 0.
class TReader {
public:
    explicit TReader(TStream* Stream) : FStream(Stream) {}
    uint8_t Byte() {
        if (FAt >= FCount && !Fill()) return 0;
        return FBuf[FAt++];
    }
    // N bytes into Dest, zeros past the end.
    void Bytes(uint8_t* Dest, int64_t N) {
        while (N > 0) {
            if (FAt >= FCount && !Fill()) {
                std::memset(Dest, 0, size_t(N));
                return;
            }
            const int64_t n = std::min<int64_t>(N, int64_t(FCount - FAt));
            std::memcpy(Dest, FBuf + FAt, size_t(n));
            FAt += size_t(n), Dest += n, N -= n;
        }
    }
    void Skip(int64_t N) {
        while (N-- > 0) Byte();
    }
    // The stream's position of the next byte.
    int64_t Position() const { return FStream->GetPosition() - int64_t(FCount - FAt); }

private:
    // A picture may be declared larger than its data: past their end the
    // stream is not asked again for every byte.
    bool Fill() {
        if (FEnded) return false;
        FCount = size_t(std::max<int64_t>(0, FStream->Read(FBuf, sizeof(FBuf))));
        FAt = 0;
        FEnded = FCount == 0;
        return !FEnded;
    }
    TStream* FStream;
    uint8_t FBuf[8192];
    size_t FAt = 0, FCount = 0;
    bool FEnded = false;
};

struct TContext {
    int Depth = 0;
    int Width = 0;
    TRGB Palette[256];
    uint8_t PaletteAlpha[256];
    bool PaletteHasAlpha = false;
    // The packet a row left unfinished: header, pixels left, its value.
    bool Pending = false;
    bool PendingRun = false;
    int PendingLeft = 0;
    TRGB Value{};
    uint8_t ValueAlpha = 255, ValueByte = 0;
};

// Bytes a value of the depth takes: packed depths (1, 4) are a byte of pixels.
int ValueBytes(int Depth) { return Depth <= 8 ? 1 : Depth / 8; }

// One value of the image's depth from its bytes: its colour and alpha, and for
// packed depths the byte itself.
void ValueOf(const TContext& C, const uint8_t* P, TRGB& Colour, uint8_t& Alpha, uint8_t& Byte) {
    Alpha = 255;
    switch (C.Depth) {
    case 1:
    case 4: Byte = P[0]; break;
    case 8:
        Byte = P[0];
        Colour = C.Palette[Byte];
        if (C.PaletteHasAlpha) Alpha = C.PaletteAlpha[Byte];
        break;
    case 16: Colour = From16(uint16_t(P[0] | P[1] << 8)); break;
    case 24: Colour = TRGB{P[0], P[1], P[2]}; break;
    default: Colour = TRGB{P[0], P[1], P[2]}, Alpha = P[3]; break;
    }
}

// Packed depths (1, 4) fill a row of bytes; the others rd24RGB pixels and alpha.
// Values is a row's worth of the values' bytes.
void DecodeRow(TReader& R, TContext& C, bool Compressed, uint8_t* Values, uint8_t* Packed, TRGB* Pixels,
               uint8_t* Alpha) {
    const bool packed = C.Depth == 1 || C.Depth == 4;
    const int units = C.Depth == 1 ? (C.Width + 7) / 8 : C.Depth == 4 ? (C.Width + 1) / 2 : C.Width;
    const int bytes = ValueBytes(C.Depth);
    auto store = [&](int At, const TRGB& Colour, uint8_t A, uint8_t B) {
        if (packed) {
            Packed[At] = B;
            return;
        }
        Pixels[At] = Colour;
        if (Alpha) Alpha[At] = A;
    };
    // Values read together, then taken apart.
    auto literal = [&](int At, int Count) {
        R.Bytes(Values, int64_t(Count) * bytes);
        if (packed) {
            std::memcpy(Packed + At, Values, size_t(Count));
        } else if (C.Depth == 24 && !Alpha) {
            std::memcpy(Pixels + At, Values, size_t(Count) * 3);
        } else {
            for (int i = 0; i < Count; ++i) {
                TRGB c{};
                uint8_t a = 255, b = 0;
                ValueOf(C, Values + size_t(i) * bytes, c, a, b);
                store(At + i, c, a, b);
            }
        }
    };
    if (!Compressed) return literal(0, units);
    int at = 0;
    while (at < units) {
        int n;
        bool run;
        bool fresh = !C.Pending;
        if (C.Pending) {
            n = C.PendingLeft;
            run = C.PendingRun;
            C.Pending = false;
        } else {
            const uint8_t h = R.Byte();
            n = (h & 127) + 1;
            run = (h & 128) != 0;
        }
        // A packet that passes the row's end opens the next row.
        const int here = std::min(n, units - at);
        if (here < n) {
            C.Pending = true;
            C.PendingRun = run;
            C.PendingLeft = n - here;
        }
        if (run) {
            if (fresh) {
                uint8_t v[4];
                R.Bytes(v, bytes);
                ValueOf(C, v, C.Value, C.ValueAlpha, C.ValueByte);
            }
            for (int i = 0; i < here; ++i) store(at + i, C.Value, C.ValueAlpha, C.ValueByte);
        } else {
            literal(at, here);
        }
        at += here;
    }
}

// How many values the run-length packets from the stream's position cover
// before the data end, counted up to Enough: the part of the picture the file
// really codes, whatever bytes follow. The position is kept.
int64_t CoveredValues(TStream* Stream, int ValueBytes, int64_t Enough) {
    const int64_t start = Stream->GetPosition();
    std::vector<uint8_t> chunk(kWalkChunk);
    int64_t covered = 0, skip = 0;
    while (covered < Enough) {
        const int64_t got = Stream->Read(chunk.data(), kWalkChunk);
        if (got <= 0) break;
        int64_t i = std::min(skip, got);
        skip -= i;
        while (i < got && covered < Enough) {
            const uint8_t h = chunk[size_t(i++)];
            const int n = (h & 127) + 1;
            covered += n;
            i += h & 128 ? ValueBytes : int64_t(n) * ValueBytes;
        }
        if (i > got) skip = i - got;
    }
    Stream->SetPosition(start);
    return std::min(covered, Enough);
}

void ReadExtension(TStream* Stream, int64_t Start, TIOParamsVals& Params) {
    const int64_t size = Stream->GetSize();
    if (size - Start < kHeaderSize + kFooterSize) return;
    uint8_t footer[kFooterSize] = {};
    Stream->SetPosition(size - kFooterSize);
    if (Stream->Read(footer, kFooterSize) != kFooterSize) return;
    if (std::strncmp(reinterpret_cast<const char*>(footer + 8), kSignature, 18) != 0) return;
    const uint32_t offset = LoadLE32(footer);
    if (offset == 0 || Start + int64_t(offset) + kExtensionSize > size) return;
    uint8_t e[kExtensionSize] = {};
    Stream->SetPosition(Start + offset);
    if (Stream->Read(e, kExtensionSize) != kExtensionSize) return;
    auto text = [&](int At, int Max) {
        const char* p = reinterpret_cast<const char*>(e + At);
        return std::string(p, strnlen(p, size_t(Max)));
    };
    Params.TGA_AUTHOR = text(2, 41);
    const uint16_t month = LoadLE16(e + 367), day = LoadLE16(e + 369), year = LoadLE16(e + 371);
    const uint16_t hour = LoadLE16(e + 373), minute = LoadLE16(e + 375), second = LoadLE16(e + 377);
    TDateTime date = 0, time = 0;
    if (month && day && year && year < 2500 && month < 13 && day < 32 && hour < 24 && minute < 60 && second < 60 &&
        TryEncodeDate(year, month, day, date) && TryEncodeTime(hour, minute, second, 0, time))
        Params.TGA_DATE = date + time;
    Params.TGA_IMAGENAME = text(379, 41);
    Params.TGA_BACKGROUND = TRGB{e[473], e[472], e[471]};
    const uint16_t an = LoadLE16(e + 474), ad = LoadLE16(e + 476), gn = LoadLE16(e + 478), gd = LoadLE16(e + 480);
    if (an && ad) Params.TGA_ASPECTRATIO = double(an) / ad;
    if (gn && gd) Params.TGA_GAMMA = double(gn) / gd;
}

} // namespace

bool RDTryTGAStream(TStream* Stream) {
    const int64_t start = Stream->GetPosition();
    uint8_t h[kHeaderSize] = {};
    const bool ok = Stream->Read(h, kHeaderSize) == kHeaderSize && ValidType(h[2]) && ValidDepth(h[16]) && h[1] <= 1 &&
                    LoadLE16(h + 12) != 0 && LoadLE16(h + 14) != 0;
    Stream->SetPosition(start);
    return ok;
}

void RDReadTGAStream(TStream* Source, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                     bool ParamsOnly, bool IgnoreAlpha) {
    TRDReadAhead ahead(Source);
    TStream* Stream = ahead.Stream();
    const int64_t start = Stream->GetPosition();
    Params.TGA_AUTHOR.clear();
    Params.TGA_IMAGENAME.clear();
    Params.TGA_DATE = Date();
    Params.TGA_BACKGROUND = TRGB{};
    Params.TGA_ASPECTRATIO = 1.0;
    Params.TGA_GAMMA = 2.2;
    ReadExtension(Stream, start, Params);
    Stream->SetPosition(start);

    TReader r(Stream);
    // The stream is left after the last byte of the picture read, however the reading ends.
    TScopeGuard leaveAtEnd([&] { Stream->SetPosition(r.Position()); });
    uint8_t h[kHeaderSize];
    for (uint8_t& b : h) b = r.Byte();
    Params.TGA_XPOS = LoadLE16(h + 8);
    Params.TGA_YPOS = LoadLE16(h + 10);
    const int type = h[2], depth = h[16];
    if (!ValidType(type) || !ValidDepth(depth)) return RDReaderFail(Progress, "not a TGA image type or depth");
    std::string id;
    for (int i = 0; i < h[0]; ++i) id += char(r.Byte());
    Params.TGA_DESCRIPTOR = id.substr(0, id.find('\0'));

    TContext c;
    c.Depth = depth;
    for (int i = 0; i < 256; ++i) {
        c.Palette[i] = TRGB{uint8_t(64 * (i & 3) + 60), uint8_t(32 * ((i >> 2) & 7) + 28), uint8_t(32 * (i >> 5) + 28)};
        c.PaletteAlpha[i] = 255;
    }
    const int first = LoadLE16(h + 3), length = LoadLE16(h + 5), entrySize = h[7];
    if (h[1] == 1) {
        for (int i = 0; i < length; ++i) {
            TRGB colour{};
            uint8_t alpha = 255;
            if (entrySize == 15 || entrySize == 16) {
                uint8_t lo = r.Byte(), hi = r.Byte();
                colour = From16(uint16_t(lo | hi << 8));
            } else if (entrySize == 24 || entrySize == 32) {
                colour.B = r.Byte(), colour.G = r.Byte(), colour.R = r.Byte();
                if (entrySize == 32) alpha = r.Byte(), c.PaletteHasAlpha = true;
            } else {
                // An entry size of no known layout: its bytes are passed over.
                r.Skip((entrySize + 7) / 8);
                continue;
            }
            if (first + i < 256) c.Palette[first + i] = colour, c.PaletteAlpha[first + i] = alpha;
        }
        const int n = std::min(length, 256);
        Params.ColorMap.assign(c.Palette, c.Palette + n);
        Params.COLORMAPCOUNT = n;
        Params.TGA_GRAYLEVEL = false;
    } else {
        Params.ColorMap.clear();
        Params.COLORMAPCOUNT = 0;
        Params.TGA_GRAYLEVEL = depth == 8;
        if (depth == 8)
            for (int i = 0; i < 256; ++i) c.Palette[i] = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
        if (depth == 1) c.Palette[0] = TRGB{}, c.Palette[1] = TRGB{255, 255, 255};
    }
    const bool compressed = type >= 9;
    Params.TGA_COMPRESSED = compressed;
    const int w = LoadLE16(h + 12), hh = LoadLE16(h + 14);
    Params.WIDTH = Params.ORIGINALWIDTH = w;
    Params.HEIGHT = Params.ORIGINALHEIGHT = hh;
    Params.DPIX = RDDefaultDPIX;
    Params.DPIY = RDDefaultDPIY;
    Params.IMAGECOUNT = 1;
    switch (depth) {
    case 1: Params.BITSPERSAMPLE = 1, Params.SAMPLESPERPIXEL = 1; break;
    case 4: Params.BITSPERSAMPLE = 4, Params.SAMPLESPERPIXEL = 1; break;
    case 8: Params.BITSPERSAMPLE = 8, Params.SAMPLESPERPIXEL = 1; break;
    case 16: Params.BITSPERSAMPLE = 5, Params.SAMPLESPERPIXEL = 3; break;
    case 24: Params.BITSPERSAMPLE = 8, Params.SAMPLESPERPIXEL = 3; break;
    default: Params.BITSPERSAMPLE = 8, Params.SAMPLESPERPIXEL = 4; break;
    }
    if (ParamsOnly) return;
    if (w <= 0 || hh <= 0 || !RDImageSizeAllowed(w, hh))
        return RDReaderFail(Progress, "TGA image larger than its data");
    // The data rule by the values the data holds: bytes of rows as they are
    // stored, and for run-length data the values its packets cover, so that
    // neither the footer, nor padding, nor bytes that code little pay for more.
    const int64_t rowUnits = depth == 1 ? (int64_t(w) + 7) / 8 : depth == 4 ? (int64_t(w) + 1) / 2 : w;
    const int64_t units = rowUnits * hh, valueBytes = ValueBytes(depth);
    const int64_t dataBytes = std::max<int64_t>(0, Stream->GetSize() - r.Position());
    const int64_t cost = RDImageCost(w, hh, depth == 1 ? 1 : 24);
    // Every packet covers a value for each value's bytes and its header: when
    // that is enough, the packets need no walk.
    if (compressed && !RDImageDataAllowed(units, dataBytes / (valueBytes + 1), 1, cost)) {
        // The reader's own buffer keeps what it read ahead: the walk starts at
        // its next byte and the stream goes back to where it was.
        const int64_t readTo = Stream->GetPosition();
        Stream->SetPosition(r.Position());
        // The walk stops where the packets have covered as much as the rule can ask.
        const int64_t covered = CoveredValues(Stream, int(valueBytes), units / RDDataCoverageSlack + 1);
        Stream->SetPosition(readTo);
        if (!RDImageDataAllowed(units, covered, 1, cost))
            return RDReaderFail(Progress, "TGA image larger than its data");
    } else if (!compressed && !RDImageDataAllowed(units, dataBytes / valueBytes, 1, cost)) {
        return RDReaderFail(Progress, "TGA image larger than its data");
    }
    // The rows' working buffers: a value, a pixel and an alpha byte for each pixel.
    if (!RDLoadMemoryAllowed(int64_t(w) * (valueBytes + 5)) || !Bitmap->Allocate(w, hh, depth == 1 ? rd1g : rd24RGB))
        return RDReaderFail(Progress, "TGA bitmap not allocated");
    Bitmap->RemoveAlphaChannel(false, 0);
    const bool keepAlpha = !IgnoreAlpha && (depth == 32 || (h[1] == 1 && entrySize == 32));
    TRDBitmap* alpha = keepAlpha ? Bitmap->GetAlphaChannel() : nullptr;
    c.Width = w;

    const bool topDown = (h[17] & 0x20) != 0, mirrored = (h[17] & 0x10) != 0;
    std::vector<uint8_t> packed(size_t(w) + 8, 0);
    std::vector<TRGB> pixels(static_cast<size_t>(w));
    std::vector<uint8_t> alphaRow(size_t(w), 255);
    std::vector<uint8_t> values(size_t(w) * size_t(valueBytes));
    const double step = 100.0 / hh;
    for (int i = 0; i < hh; ++i) {
        DecodeRow(r, c, compressed, values.data(), packed.data(), pixels.data(), alpha ? alphaRow.data() : nullptr);
        RDLoadWork(TRDLoadWork::DecodePixel, w);
        const int y = topDown ? i : hh - 1 - i;
        uint8_t* row = Bitmap->GetScanline(y);
        if (depth == 1) {
            std::memcpy(row, packed.data(), size_t((w + 7) / 8));
            if (mirrored) {
                std::vector<bool> bits(static_cast<size_t>(w));
                for (int x = 0; x < w; ++x) bits[size_t(x)] = (row[x >> 3] >> (7 - (x & 7))) & 1;
                for (int x = 0; x < w; ++x)
                    row[x >> 3] = uint8_t(bits[size_t(w - 1 - x)] ? row[x >> 3] | (0x80 >> (x & 7))
                                                                  : row[x >> 3] & ~(0x80 >> (x & 7)));
            }
        } else {
            if (depth == 4)
                for (int x = 0; x < w; ++x)
                    pixels[size_t(x)] = c.Palette[x & 1 ? packed[x / 2] & 15 : packed[x / 2] >> 4];
            if (mirrored) {
                std::reverse(pixels.begin(), pixels.end());
                std::reverse(alphaRow.begin(), alphaRow.end());
            }
            std::memcpy(row, pixels.data(), size_t(w) * 3);
            if (alpha) std::memcpy(alpha->GetScanline(y), alphaRow.data(), size_t(w));
        }
        if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, int((i + 1) * step));
        if (Progress.AbortFlag && *Progress.AbortFlag) break;
    }
    if (alpha) {
        bool any = false;
        for (int y = 0; y < hh && !any; ++y) {
            const uint8_t* a = alpha->GetScanline(y);
            any = std::any_of(a, a + w, [](uint8_t v) { return v != 0; });
        }
        alpha->SyncFull();
        if (!any || alpha->FullFlag) Bitmap->RemoveAlphaChannel(false, 0);
    }
}

namespace {

void ReadTGA(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress, bool ParamsOnly) {
    RDReadTGAStream(Stream, Bitmap, Params, Progress, ParamsOnly, false);
}

void WriteTGA(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress) {
    RDWriteTGAStream(Stream, Bitmap, Params, Progress, Bitmap->HasAlphaChannel() ? Bitmap->GetAlphaChannel() : nullptr);
}

} // namespace

RD_START_CODE void RDTGAIOInitialize() {
    TRDIOEntry tga;
    tga.Read = ReadTGA;
    tga.Write = WriteTGA;
    RDIORegisterEntry(kTGA, tga);
    RDDetectors.TryTGA = RDTryTGAStream;
}

} // namespace tess
