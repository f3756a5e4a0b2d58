// The run-length codes of BMP files: RLE8 and RLE4, decoding and encoding.

#include "imaging/core/bitmap.h"
#include "imaging/formats/bmp.h"
#include "imaging/io/formatregistry.h"

#include <algorithm>

namespace tess {

namespace {

constexpr uint8_t kEscape = 0, kEndOfRow = 0, kEndOfBitmap = 1, kDelta = 2;

class TRLEWriter {
public:
    TRLEWriter(const uint8_t* Row, uint8_t* Output, bool FourBits) : FRow(Row), FOut(Output), FFour(FourBits) {}

    // Pending literals From .. To - 1, in pieces of at most 255 pixels.
    void Literals(int From, int To) {
        while (From < To) {
            const int n = std::min(255, To - From);
            const uint8_t* p = FRow + From;
            if (n == 1) {
                Pair(1, FFour ? uint8_t(p[0] << 4) : p[0]);
            } else if (n == 2) {
                if (FFour) {
                    Pair(2, uint8_t(p[0] << 4 | (p[1] & 15)));
                } else {
                    Pair(1, p[0]);
                    Pair(1, p[1]);
                }
            } else {
                Pair(kEscape, uint8_t(n));
                int bytes = 0;
                if (FFour) {
                    for (int i = 0; i < n; i += 2, ++bytes)
                        FOut[FAt++] = uint8_t(p[i] << 4 | (i + 1 < n ? p[i + 1] & 15 : 0));
                } else {
                    for (int i = 0; i < n; ++i, ++bytes) FOut[FAt++] = p[i];
                }
                if (bytes & 1) FOut[FAt++] = 0;
            }
            From += n;
        }
    }
    void Run(int Count, uint8_t Value) { Pair(uint8_t(Count), FFour ? uint8_t((Value & 15) * 17) : Value); }
    void Pair(uint8_t A, uint8_t B) {
        FOut[FAt++] = A;
        FOut[FAt++] = B;
    }
    int Size() const { return FAt; }

private:
    const uint8_t* FRow;
    uint8_t* FOut;
    bool FFour;
    int FAt = 0;
};

int Encode(const uint8_t* Row, int Count, uint8_t* Output, bool FourBits) {
    TRLEWriter w(Row, Output, FourBits);
    int p = 0, l = 0;
    while (p < Count) {
        if (p - l > 255) {
            w.Literals(l, p);
            l = p;
        }
        if (p == Count - 1 || Row[p] != Row[p + 1]) {
            ++p;
            continue;
        }
        w.Literals(l, p);
        int n = 1;
        while (p + n < Count && n < 255 && Row[p + n] == Row[p]) ++n;
        w.Run(n, Row[p]);
        p += n;
        l = p;
    }
    w.Literals(l, p);
    w.Pair(kEscape, kEndOfRow);
    return w.Size();
}

} // namespace

int RDBMPEncodeRLE8(const uint8_t* Row, int Count, uint8_t* Output) { return Encode(Row, Count, Output, false); }
int RDBMPEncodeRLE4(const uint8_t* Row, int Count, uint8_t* Output) { return Encode(Row, Count, Output, true); }

void RDBMPDecodeRLE(TRDBitmap* Bitmap, const uint8_t* Data, int64_t DataLength, bool FourBits, bool TopDown,
                    const TRGB* Palette, TRDProgressRecord& Progress) {
    const int32_t w = Bitmap->GetWidth(), h = Bitmap->GetHeight();
    const bool indexes = Bitmap->GetPixelFormat() == rd8p;
    // Wide: runs and deltas past the row's end move the column on without bound.
    int64_t stored = 0, col = 0;
    uint8_t* row = nullptr;
    auto seat = [&]() { row = stored < h ? Bitmap->GetScanline(int32_t(TopDown ? stored : h - 1 - stored)) : nullptr; };
    // Count pixels from Index(i) at the column, cut where the row ends.
    auto put = [&](int64_t Count, auto Index) {
        const int64_t n = row && col >= 0 ? std::clamp<int64_t>(w - col, 0, Count) : 0;
        if (indexes) {
            for (int64_t i = 0; i < n; ++i) row[col + i] = Index(i);
        } else {
            TRGB* out = reinterpret_cast<TRGB*>(row) + col;
            for (int64_t i = 0; i < n; ++i) out[i] = Palette[Index(i)];
        }
        col += Count;
    };
    auto report = [&]() {
        if (Progress.ProgressProc && h > 0) Progress.ProgressProc(Progress.Sender, int(double(stored) * (100.0 / h)));
    };
    seat();
    int64_t at = 0;
    while (at + 1 < DataLength && stored < h) {
        const uint8_t a = Data[at], b = Data[at + 1];
        at += 2;
        if (a != kEscape) {
            if (!FourBits) put(a, [b](int64_t) { return b; });
            else put(a, [hi = uint8_t(b >> 4), lo = uint8_t(b & 15)](int64_t I) { return I & 1 ? lo : hi; });
            continue;
        }
        if (b == kEndOfRow) {
            ++stored;
            col = 0;
            seat();
            report();
            if (Progress.AbortFlag && *Progress.AbortFlag) return;
        } else if (b == kEndOfBitmap) {
            return;
        } else if (b == kDelta) {
            if (at + 1 >= DataLength) return;
            col += Data[at];
            stored += Data[at + 1];
            at += 2;
            seat();
        } else {
            // A literal cut by the data's end gives the pixels it holds.
            const int bytes = FourBits ? (b + 1) / 2 : b;
            const int64_t held = std::min<int64_t>(b, (FourBits ? 2 : 1) * (DataLength - at));
            const uint8_t* p = Data + at;
            if (!FourBits) put(held, [p](int64_t I) { return p[I]; });
            else put(held, [p](int64_t I) { return uint8_t(I & 1 ? p[I / 2] & 15 : p[I / 2] >> 4); });
            at += bytes + (bytes & 1);
        }
    }
}

int64_t RDBMPRunLengthCoverage(const uint8_t* Data, int64_t DataLength, int32_t Width, int32_t Height, bool FourBits,
                               int64_t Enough) {
    // The decoder's walk, counting the pixels it would write: a stretch of a
    // row between skips writes its pixels up to the row's end.
    int64_t stored = 0, at = 0, covered = 0;
    int64_t from = 0, placed = 0; // the stretch's first column, and its pixels
    auto close = [&]() {
        covered += std::clamp<int64_t>(Width - from, 0, placed);
        from += placed;
        placed = 0;
    };
    while (at + 1 < DataLength && stored < Height && covered < Enough) {
        const uint8_t a = Data[at], b = Data[at + 1];
        at += 2;
        if (a != kEscape) {
            placed += a;
        } else if (b > kDelta) {
            const int bytes = FourBits ? (b + 1) / 2 : b;
            placed += std::min<int64_t>(b, (FourBits ? 2 : 1) * (DataLength - at));
            at += bytes + (bytes & 1);
        } else {
            close();
            if (b == kEndOfBitmap) break;
            if (b == kEndOfRow) {
                ++stored;
                from = 0;
            } else {
                if (at + 1 >= DataLength) break;
                from += Data[at];
                stored += Data[at + 1];
                at += 2;
            }
        }
    }
    if (stored < Height) close();
    return std::min(covered, Enough);
}

} // namespace tess
