// The PNM reader and detector, and the PNM row of the input/output component.

#include "imaging/formats/pnm.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/readahead.h"
#include "imaging/core/startcode.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioentries.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/scopeguard.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace tess {

namespace {

constexpr int32_t kPXM = 12;
constexpr int kMaxDetectTokens = 501;
// A detector never reads more than this, however long the comments.
constexpr int64_t kMaxDetectBytes = 64 * 1024;

// Bytes through a buffer of its own, for the tokens' byte at a time; -1 at the
// end (or past Limit bytes).
class TPNMSource {
public:
    TPNMSource(TStream* Stream, int64_t Limit = INT64_MAX) : FStream(Stream), FLeft(Limit) {}
    int Byte() {
        if (FAt >= FCount && !Fill()) return -1;
        return FBuf[FAt++];
    }
    // Up to Count bytes; returns how many came.
    int64_t Read(uint8_t* Dest, int64_t Count) {
        int64_t got = 0;
        while (got < Count) {
            // Rows longer than the buffer come straight from the stream.
            if (FAt >= FCount && Count - got >= int64_t(sizeof(FBuf))) {
                const int64_t n = FStream->Read(Dest + got, std::min(Count - got, FLeft));
                if (n <= 0) break;
                FLeft -= n;
                got += n;
                continue;
            }
            if (FAt >= FCount && !Fill()) break;
            const int64_t n = std::min<int64_t>(Count - got, int64_t(FCount - FAt));
            std::memcpy(Dest + got, FBuf + FAt, size_t(n));
            FAt += size_t(n);
            got += n;
        }
        return got;
    }

    // The rest of a line, up to (not taking) its line feed or carriage return,
    // appended to Text when given; a run of the buffer at a time.
    void TakeLine(std::string* Text) {
        for (;;) {
            if (FAt >= FCount && !Fill()) return;
            const uint8_t* from = FBuf + FAt;
            const uint8_t* end = FBuf + FCount;
            const uint8_t* stop = from;
            while (stop < end && *stop != '\n' && *stop != '\r') ++stop;
            if (Text) Text->append(reinterpret_cast<const char*>(from), size_t(stop - from));
            FAt += size_t(stop - from);
            if (stop < end) return;
        }
    }

    // The stream's position of the next byte.
    int64_t Position() const { return FStream->GetPosition() - int64_t(FCount - FAt); }

private:
    bool Fill() {
        const int64_t want = std::min<int64_t>(sizeof(FBuf), FLeft);
        const int64_t n = want > 0 ? FStream->Read(FBuf, want) : 0;
        FCount = size_t(std::max<int64_t>(0, n));
        FLeft -= int64_t(FCount);
        FAt = 0;
        return FCount > 0;
    }
    TStream* FStream;
    int64_t FLeft;
    uint8_t FBuf[8192];
    size_t FAt = 0, FCount = 0;
};

bool IsWordChar(int C) { return C >= 0 && C < 128 && std::isalnum(C); }

enum class TToken { End, Value, Comment };

// The next token: a run of digits and letters in Value (the character after it
// is consumed), or a comment, which runs to the end of its line; its text,
// trimmed of blanks, goes to Comment when given, and is passed over unread
// when not (the detector and the raster keep no comment).
TToken NextToken(TPNMSource& S, std::string& Value, std::string* Comment = nullptr) {
    int c = S.Byte();
    while (c >= 0 && c != '#' && !IsWordChar(c)) c = S.Byte();
    if (c < 0) return TToken::End;
    if (c == '#') {
        if (!Comment) {
            S.TakeLine(nullptr);
            return TToken::Comment;
        }
        Comment->clear();
        S.TakeLine(Comment);
        const auto first = Comment->find_first_not_of(" \t");
        if (first == std::string::npos) Comment->clear();
        else *Comment = Comment->substr(first, Comment->find_last_not_of(" \t") - first + 1);
        return TToken::Comment;
    }
    Value.clear();
    for (; IsWordChar(c); c = S.Byte()) Value += char(c);
    return TToken::Value;
}

// A decimal number, -1 when the token is none (or too large to matter).
int64_t TokenValue(const std::string& T) {
    if (T.empty() || T.size() > 12 || !std::all_of(T.begin(), T.end(), [](char C) { return C >= '0' && C <= '9'; }))
        return -1;
    return std::stoll(T);
}

// Room for Needed items in V, which doubles once the load allows it.
template <typename T>
bool Room(T& V, size_t Needed) {
    if (Needed <= V.capacity()) return true;
    const size_t room = std::max(Needed, 2 * V.capacity());
    const size_t item = sizeof(typename T::value_type);
    if (!RDLoadMemoryAllowed(int64_t(room * item), int64_t((room - V.capacity()) * item))) return false;
    V.reserve(room);
    return true;
}

// The header's comments as they come: their texts in one block and where each
// ends, so that a header of many comments holds no string per comment until
// the list is made, once, at its length. Each comment is a record of the load,
// and the memory it will hold, in the block and in the list, is counted as it
// comes: a header whose list the load could not hold is refused before any
// of the list is made.
class THeaderComments {
public:
    bool Add(const std::string& Text) {
        RDLoadWork(TRDLoadWork::Record, 1);
        if (FText.size() + Text.size() > UINT32_MAX) return false;
        FListBytes += ListBytes(Text.size());
        if (FEnds.size() % 4096 == 0 && !Affordable()) return false;
        if (!Room(FEnds, FEnds.size() + 1) || !Room(FText, FText.size() + Text.size())) return false;
        FText += Text;
        FEnds.push_back(uint32_t(FText.size()));
        return true;
    }
    // Into List, which the load is asked for first: a string each, and the
    // texts too long to sit inside their string.
    void MoveTo(std::vector<std::string>& List) {
        if (!Affordable() || !RDLoadMemoryAllowed(FListBytes)) return;
        List.reserve(List.size() + FEnds.size());
        for (size_t i = 0, from = 0; i < FEnds.size(); from = FEnds[i++])
            List.push_back(FText.substr(from, FEnds[i] - from));
    }

private:
    // What a comment of Size characters holds in the list.
    static int64_t ListBytes(size_t Size) { return int64_t(sizeof(std::string)) + (Size > 15 ? int64_t(Size) + 1 : 0); }
    // Whether the list, beside the block it is made from, fits the load's memory.
    bool Affordable() const {
        const int64_t allowance = RDLoadMemoryAllowance();
        if (allowance <= 0 || RDGetMaxImagePixels() <= 0) return true; // outside a load, or the limit lifted
        const int64_t block = int64_t(FText.capacity() + FEnds.capacity() * sizeof(uint32_t));
        if (FListBytes + block <= allowance) return true;
        RDLoadRefuse("PNM comments take more memory than the load allows");
        return false;
    }
    std::string FText;
    std::vector<uint32_t> FEnds;
    int64_t FListBytes = 0;
};

// The next token that is not a comment, comments going to Comments when given;
// empty at the end, or once the load refuses a comment.
std::string NextValueToken(TPNMSource& S, THeaderComments* Comments) {
    std::string value, comment;
    for (;;) {
        switch (NextToken(S, value, Comments ? &comment : nullptr)) {
        case TToken::End: return {};
        case TToken::Value: return value;
        case TToken::Comment:
            if (Comments && !Comments->Add(comment)) return {};
            break;
        }
    }
}

struct THeader {
    int Magic = 0; // 1..6, 0 for none
    int64_t Width = -1, Height = -1, MaxValue = -1;
};

int MagicOf(const std::string& T) {
    return T.size() == 2 && T[0] == 'P' && T[1] >= '1' && T[1] <= '6' ? T[1] - '0' : 0;
}

bool Bilevel(int Magic) { return Magic == 1 || Magic == 4; }

void Report(TRDProgressRecord& Progress, double Step, int Row) {
    if (Progress.ProgressProc) Progress.ProgressProc(Progress.Sender, int((Row + 1) * Step));
}

bool Stopped(const TRDProgressRecord& Progress) { return Progress.AbortFlag && *Progress.AbortFlag; }

uint8_t Scale(int64_t Value, int64_t MaxValue) {
    if (Value <= 0) return 0;
    return uint8_t(std::min<int64_t>(255, Value * 255 / MaxValue));
}

void ReadP1(TPNMSource& S, TRDBitmap* B, TRDProgressRecord& Progress, double Step) {
    const int w = B->GetWidth(), h = B->GetHeight();
    for (int y = 0; y < h; ++y) {
        uint8_t* row = B->GetScanline(y);
        for (int x = 0; x < w;) {
            const int c = S.Byte();
            if (c < 0) return;
            if (c == '0' || c == '1') RDSetBit(row, x++, c == '0');
        }
        RDLoadWork(TRDLoadWork::DecodePixel, w);
        Report(Progress, Step, y);
        if (Stopped(Progress)) return;
    }
}

// P2 (Samples 1) and P3 (Samples 3): one decimal token per sample.
void ReadASCII(TPNMSource& S, TRDBitmap* B, int Samples, int64_t MaxValue, TRDProgressRecord& Progress, double Step) {
    const int w = B->GetWidth(), h = B->GetHeight();
    for (int y = 0; y < h; ++y) {
        TRGB* row = reinterpret_cast<TRGB*>(B->GetScanline(y));
        for (int x = 0; x < w; ++x) {
            uint8_t v[3];
            for (int k = 0; k < Samples; ++k) {
                const std::string t = NextValueToken(S, nullptr);
                if (t.empty()) return;
                v[k] = Scale(TokenValue(t), MaxValue);
            }
            row[x] = Samples == 1 ? TRGB{v[0], v[0], v[0]} : TRGB{v[2], v[1], v[0]};
        }
        RDLoadWork(TRDLoadWork::DecodePixel, w);
        Report(Progress, Step, y);
        if (Stopped(Progress)) return;
    }
}

// P4, P5 and P6: rows of bytes, two bytes a sample above maximum value 255.
void ReadBinary(TPNMSource& S, TRDBitmap* B, int Magic, int64_t MaxValue, TRDProgressRecord& Progress, double Step) {
    const int w = B->GetWidth(), h = B->GetHeight();
    const bool wide = MaxValue > 255;
    const int samples = Magic == 6 ? 3 : 1;
    const int64_t rowBytes = Magic == 4 ? (int64_t(w) + 7) / 8 : int64_t(w) * samples * (wide ? 2 : 1);
    if (!RDLoadMemoryAllowed(rowBytes)) return;
    std::vector<uint8_t> raw(static_cast<size_t>(rowBytes));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = B->GetScanline(y);
        const int64_t got = S.Read(raw.data(), rowBytes);
        std::fill(raw.begin() + got, raw.end(), 0);
        if (Magic == 4) {
            std::memcpy(row, raw.data(), size_t(rowBytes));
        } else if (B->GetPixelFormat() == rdRGB48) {
            auto* out = reinterpret_cast<uint16_t*>(row);
            for (int64_t i = 0; i < int64_t(w) * 3; ++i)
                out[i] = uint16_t(raw[size_t(2 * i)] << 8 | raw[size_t(2 * i + 1)]);
        } else if (Magic == 6) {
            TRGB* out = reinterpret_cast<TRGB*>(row);
            // Samples are taken as they stand (the high byte of wide ones).
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = raw.data() + size_t(x) * (wide ? 6 : 3);
                out[x] = wide ? TRGB{p[4], p[2], p[0]} : TRGB{p[2], p[1], p[0]};
            }
        } else {
            TRGB* out = reinterpret_cast<TRGB*>(row);
            for (int x = 0; x < w; ++x) {
                const int64_t v = wide ? raw[size_t(2 * x)] << 8 | raw[size_t(2 * x + 1)] : raw[size_t(x)];
                const uint8_t g = MaxValue == 255 ? uint8_t(v) : Scale(v, MaxValue);
                out[x] = TRGB{g, g, g};
            }
        }
        if (got < rowBytes) break;
        RDLoadWork(TRDLoadWork::CopyPixel, w);
        Report(Progress, Step, y);
        if (Stopped(Progress)) return;
    }
    if (Magic == 4) RDInvertBitmapBits(B);
}

} // namespace

bool RDTryPXMStream(TStream* Stream) {
    const int64_t start = Stream->GetPosition();
    TPNMSource s(Stream, kMaxDetectBytes);
    int magic = 0, field = 0; // field: 0 width, 1 height, 2 maximum value
    int64_t width = -1, height = -1;
    std::string t;
    for (int n = 0; n < kMaxDetectTokens && field < 3; ++n) {
        const TToken kind = NextToken(s, t);
        if (kind == TToken::End) break;
        if (kind == TToken::Comment) continue;
        if (magic == 0) {
            magic = MagicOf(t);
            if (magic == 0) break;
            continue;
        }
        // A "0" side is passed over as if it were still to come.
        if (field < 2 && t == "0") continue;
        if (field == 0) width = TokenValue(t);
        if (field == 1) height = TokenValue(t);
        field = field == 1 && Bilevel(magic) ? 3 : field + 1;
    }
    Stream->SetPosition(start);
    return magic != 0 && width > 0 && height > 0;
}

void RDReadPXMStream(TStream* Source, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                     bool ParamsOnly) {
    TRDReadAhead ahead(Source);
    TStream* Stream = ahead.Stream();
    TPNMSource s(Stream);
    // The stream is left after the last byte of the picture read, however the reading ends.
    TScopeGuard leaveAtEnd([&] { Stream->SetPosition(s.Position()); });
    Params.PNM_CommentList.clear();
    THeader h;
    THeaderComments comments;
    int field = 0; // magic, width, height, maximum value
    while (field < 4) {
        const std::string t = NextValueToken(s, &comments);
        if (t.empty()) break;
        switch (field++) {
        case 0:
            h.Magic = MagicOf(t);
            if (h.Magic == 0) field = 4; // refused below, with the comments before it kept
            if (Bilevel(h.Magic)) h.MaxValue = 1;
            break;
        case 1: h.Width = TokenValue(t); break;
        case 2:
            h.Height = TokenValue(t);
            if (Bilevel(h.Magic)) field = 4;
            break;
        default: h.MaxValue = TokenValue(t); break;
        }
    }
    comments.MoveTo(Params.PNM_CommentList);
    if (RDLoadRefused()) return RDReaderFail(Progress, RDLoadRefusal());
    if (h.Magic == 0) return RDReaderFail(Progress, "not a PNM magic");
    if (h.Width < 1 || h.Height < 1 || h.Width > INT32_MAX || h.Height > INT32_MAX)
        return RDReaderFail(Progress, "PNM side below 1");
    // A maximum value of 0 has no scale.
    if (h.MaxValue < 1 || h.MaxValue > 65535) return RDReaderFail(Progress, "PNM maximum value out of range");

    const int w = int(h.Width), hh = int(h.Height);
    Params.ColorMap.clear();
    Params.COLORMAPCOUNT = 0;
    Params.WIDTH = Params.ORIGINALWIDTH = w;
    Params.HEIGHT = Params.ORIGINALHEIGHT = hh;
    Params.DPIX = RDDefaultDPIX;
    Params.DPIY = RDDefaultDPIY;
    const bool wide = h.MaxValue > 255;
    Params.SAMPLESPERPIXEL = h.Magic == 3 || h.Magic == 6 ? 3 : 1;
    Params.BITSPERSAMPLE = Bilevel(h.Magic) ? 1 : h.Magic == 6 && wide ? 16 : 8;
    if (ParamsOnly) return;

    const TRDPixelFormat format = Bilevel(h.Magic)                                     ? rd1g
                                  : h.Magic == 6 && wide && Params.ISNATIVEPIXELFORMAT ? rdRGB48
                                                                                       : rd24RGB;
    // The bytes the raster needs at the least: rows of bits or samples, a
    // digit a pixel for P1, a digit and a separator a sample for P2 and P3.
    const int64_t samples = int64_t(w) * hh * Params.SAMPLESPERPIXEL;
    int64_t needed = 0;
    switch (h.Magic) {
    case 1: needed = int64_t(w) * hh; break;
    case 2:
    case 3: needed = 2 * samples - 1; break;
    case 4: needed = (int64_t(w) + 7) / 8 * hh; break;
    default: needed = samples * (wide ? 2 : 1); break;
    }
    const int64_t rest = std::max<int64_t>(0, Stream->GetSize() - s.Position());
    const int bits = Bilevel(h.Magic) ? 1 : wide ? 48 : 24;
    if (!RDImageSizeAllowed(w, hh) || !RDImageDataAllowed(needed, rest, 1, RDImageCost(w, hh, bits)))
        return RDReaderFail(Progress, "PNM image larger than its data");
    if (!Bitmap->Allocate(w, hh, format)) return RDReaderFail(Progress, "PNM bitmap not allocated");
    const double step = 100.0 / hh;
    switch (h.Magic) {
    case 1: ReadP1(s, Bitmap, Progress, step); break;
    case 2: ReadASCII(s, Bitmap, 1, h.MaxValue, Progress, step); break;
    case 3: ReadASCII(s, Bitmap, 3, h.MaxValue, Progress, step); break;
    default: ReadBinary(s, Bitmap, h.Magic, h.MaxValue, Progress, step); break;
    }
}

RD_START_CODE void RDPXMIOInitialize() {
    TRDIOEntry pxm;
    pxm.Read = RDReadPXMStream;
    pxm.Write = RDWritePXMStream;
    pxm.ViewDPI = false;
    RDIORegisterEntry(kPXM, pxm);
    RDDetectors.TryPXM = RDTryPXMStream;
}

} // namespace tess
