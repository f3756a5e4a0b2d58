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
    auto seat = [&]() {
        row = stored < h ? Bitmap->GetScanline(int32_t(TopDown ? stored : h - 1 - stored)) : nullptr;
    };
    auto put = [&](uint8_t Index) {
        if (row && col >= 0 && col < w) {
            if (indexes) row[col] = Index;
            else reinterpret_cast<TRGB*>(row)[col] = Palette[Index];
        }
        ++col;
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
            // Runs longer than the row are cut where it ends.
            const int n = int(std::clamp<int64_t>(w - col, 0, a));
            for (int i = 0; i < n; ++i) put(FourBits ? uint8_t(i & 1 ? b & 15 : b >> 4) : b);
            col += a - n;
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
            const int bytes = FourBits ? (b + 1) / 2 : b;
            for (int i = 0; i < b && at + (FourBits ? i / 2 : i) < DataLength; ++i) {
                const uint8_t v = Data[at + (FourBits ? i / 2 : i)];
                put(FourBits ? uint8_t(i & 1 ? v & 15 : v >> 4) : v);
            }
            at += bytes + (bytes & 1);
        }
    }
}

int64_t RDBMPRunLengthCoverage(const uint8_t* Data, int64_t DataLength, int32_t Width, int32_t Height, bool FourBits,
                               int64_t Enough) {
    // The decoder's walk, counting the pixels it would write.
    int64_t stored = 0, col = 0, at = 0, covered = 0;
    auto place = [&](int64_t Count) {
        covered += std::clamp<int64_t>(Width - col, 0, Count);
        col += Count;
    };
    while (at + 1 < DataLength && stored < Height && covered < Enough) {
        const uint8_t a = Data[at], b = Data[at + 1];
        at += 2;
        if (a != kEscape) {
            place(a);
        } else if (b == kEndOfRow) {
            ++stored;
            col = 0;
        } else if (b == kEndOfBitmap) {
            break;
        } else if (b == kDelta) {
            if (at + 1 >= DataLength) break;
            col += Data[at];
            stored += Data[at + 1];
            at += 2;
        } else {
            const int bytes = FourBits ? (b + 1) / 2 : b;
            place(std::min<int64_t>(b, (FourBits ? 2 : 1) * (DataLength - at)));
            at += bytes + (bytes & 1);
        }
    }
    return std::min(covered, Enough);
}

} // namespace tess
