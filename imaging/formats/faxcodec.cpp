#include "imaging/formats/faxcodec.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tess {

namespace {

struct TFaxCode {
    int Length;
    uint32_t Bits;
    int Run;
};

#include "imaging/formats/faxtables.inc"

constexpr int kWindow = 13; // the longest run code
constexpr int kEOL = -3, kInvalid = -1;

constexpr std::array<uint8_t, 256> MakeReversedBytes() {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            if (i & (1 << b)) r |= 0x80 >> b;
        t[size_t(i)] = uint8_t(r);
    }
    return t;
}
constexpr std::array<uint8_t, 256> kReversed = MakeReversedBytes();

// Every 13-bit window to the code it starts with: length << 16 | run, or 0.
struct TLookup {
    std::array<uint32_t, 1 << kWindow> Entry{};
};

constexpr TLookup MakeLookup(const TFaxCode (&Codes)[104]) {
    TLookup t{};
    for (const TFaxCode& c : Codes) {
        const int spare = kWindow - c.Length;
        for (uint32_t low = 0; low < (1u << spare); ++low)
            t.Entry[(c.Bits << spare) | low] = uint32_t(c.Length) << 16 | uint32_t(c.Run);
    }
    return t;
}
constexpr TLookup kWhiteLookup = MakeLookup(kWhiteCodes);
constexpr TLookup kBlackLookup = MakeLookup(kBlackCodes);

class TBitReader {
public:
    TBitReader(const uint8_t* In, int64_t Length, bool Reverse) : In(In), Bytes(Length), Reverse(Reverse) {}
    // N bits (N <= 24) from the position; bits past the end read 0.
    uint32_t Peek(int N) const {
        uint32_t v = 0;
        const int64_t byte = Pos >> 3;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte(byte + i);
        return (v << (Pos & 7)) >> (32 - N);
    }
    void Skip(int N) { Pos += N; }
    bool AtEnd() const { return Pos >= Bytes * 8; }
    int64_t Position() const { return Pos; }
    void AlignToByte() { Pos = (Pos + 7) & ~int64_t(7); }

private:
    uint32_t Byte(int64_t I) const {
        if (I >= Bytes) return 0;
        return Reverse ? kReversed[In[I]] : In[I];
    }
    const uint8_t* In;
    int64_t Bytes;
    bool Reverse;
    int64_t Pos = 0;
};

// True (and consumed) when an end-of-line code, fill zeros before it included,
// stands at the position.
bool TakeEOL(TBitReader& R) {
    if (R.Peek(11) != 0) return false;
    int64_t guard = 0;
    while (!R.AtEnd() && R.Peek(1) == 0 && guard++ < 64 * 1024) R.Skip(1);
    if (R.AtEnd()) return false;
    R.Skip(1);
    return true;
}

// One run of the colour (make-up codes added to the terminating code); kEOL
// when an end of line stands there (not consumed), kInvalid for bad codes.
int ReadRun(TBitReader& R, bool Black) {
    int total = 0;
    while (!R.AtEnd()) {
        if (R.Peek(11) == 0) return kEOL;
        const uint32_t e = (Black ? kBlackLookup : kWhiteLookup).Entry[R.Peek(kWindow)];
        if (e == 0) {
            R.Skip(1);
            return kInvalid;
        }
        R.Skip(int(e >> 16));
        const int run = int(e & 0xFFFF);
        total += run;
        if (run < 64) return total;
    }
    return kInvalid;
}

void PaintBlack(uint8_t* Row, int From, int To) {
    for (int x = std::max(From, 0); x < To; ++x) Row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
}

// Positions where the colour changes along a row, starting white, then Width twice.
void Changes(const uint8_t* Row, int Width, std::vector<int>& Out) {
    Out.clear();
    bool black = false;
    for (int x = 0; x < Width; ++x) {
        const bool b = ((Row[x >> 3] >> (7 - (x & 7))) & 1) == 0;
        if (b != black) Out.push_back(x), black = b;
    }
    Out.push_back(Width);
    Out.push_back(Width);
}

// b1: the first change of the reference line after A0 that turns to the colour
// opposite to the current one; b2 the one after it.
void FindB(const std::vector<int>& Ref, int A0, bool Black, int Width, int& B1, int& B2) {
    size_t i = Black ? 1 : 0;
    while (i < Ref.size() && (Ref[i] <= A0 && !(A0 < 0 && Ref[i] >= 0))) i += 2;
    // Ref ends with Width twice, so B2 always exists.
    B1 = i < Ref.size() ? Ref[i] : Width;
    B2 = i + 1 < Ref.size() ? Ref[i + 1] : Width;
}

// Uncompressed mode, after its extension code: k zeros and a one give k white
// pixels and a black one (k up to 4), or five white ones (k = 5); k from 6 to
// 10 zeros, a one and a colour bit give k - 6 white pixels and leave the mode
// with that colour next. Pos is where the next pixel goes; false for a bad code.
bool DecodeUncompressed(TBitReader& R, uint8_t* Row, int Width, int& Pos, bool& Black) {
    Pos = std::max(Pos, 0);
    while (!R.AtEnd()) {
        int zeros = 0;
        while (zeros <= 10 && !R.AtEnd() && R.Peek(1) == 0) R.Skip(1), ++zeros;
        if (zeros > 10 || R.AtEnd()) return false;
        R.Skip(1);
        if (zeros <= 4) {
            PaintBlack(Row, Pos + zeros, std::min(Pos + zeros + 1, Width));
            Pos = std::min(Pos + zeros + 1, Width);
        } else if (zeros == 5) {
            Pos = std::min(Pos + 5, Width);
        } else {
            Pos = std::min(Pos + zeros - 6, Width);
            Black = R.Peek(1) == 1;
            R.Skip(1);
            return true;
        }
    }
    return false;
}

// The one-dimensional extension code that enters uncompressed mode.
constexpr uint32_t kUncompressed1D = 0x00F; // 000000001111
constexpr int kUncompressed1DLength = 12;

void Decode1DRow(TBitReader& R, uint8_t* Row, int Width) {
    int pos = 0;
    bool black = false;
    while (pos < Width && !R.AtEnd()) {
        if (R.Peek(kUncompressed1DLength) == kUncompressed1D) {
            R.Skip(kUncompressed1DLength);
            if (!DecodeUncompressed(R, Row, Width, pos, black)) break;
            continue;
        }
        const int run = ReadRun(R, black);
        if (run == kEOL) {
            if (pos == 0 && !black) {
                TakeEOL(R);
                continue;
            }
            break;
        }
        if (run == kInvalid) continue;
        if (black) PaintBlack(Row, pos, std::min(pos + run, Width));
        pos += run;
        black = !black;
    }
}

// Mode codes of two-dimensional coding, most significant bit first.
enum TMode { mPass, mHorizontal, mV0, mVR1, mVR2, mVR3, mVL1, mVL2, mVL3, mExtension, mEOL, mBad };

TMode ReadMode(TBitReader& R) {
    const uint32_t w = R.Peek(7);
    if (w & 0x40) return R.Skip(1), mV0;
    if ((w >> 4) == 3) return R.Skip(3), mVR1;
    if ((w >> 4) == 2) return R.Skip(3), mVL1;
    if ((w >> 4) == 1) return R.Skip(3), mHorizontal;
    if ((w >> 3) == 1) return R.Skip(4), mPass;
    if ((w >> 1) == 3) return R.Skip(6), mVR2;
    if ((w >> 1) == 2) return R.Skip(6), mVL2;
    if (w == 3) return R.Skip(7), mVR3;
    if (w == 2) return R.Skip(7), mVL3;
    if (w == 1) return R.Skip(7), mExtension;
    if (R.Peek(11) == 0) return mEOL;
    R.Skip(1);
    return mBad;
}

void Decode2DRow(TBitReader& R, uint8_t* Row, int Width, const std::vector<int>& Ref) {
    int a0 = -1;
    bool black = false;
    while (a0 < Width && !R.AtEnd()) {
        int b1, b2;
        const TMode mode = ReadMode(R);
        FindB(Ref, a0, black, Width, b1, b2);
        switch (mode) {
        case mPass:
            if (black) PaintBlack(Row, a0, std::min(b2, Width));
            a0 = b2;
            break;
        case mHorizontal: {
            const int r1 = ReadRun(R, black);
            const int r2 = r1 < 0 ? r1 : ReadRun(R, !black);
            if (r1 < 0 || r2 < 0) return;
            const int start = std::max(a0, 0);
            const int a1 = std::min(start + r1, Width), a2 = std::min(a1 + r2, Width);
            if (black) PaintBlack(Row, start, a1);
            else PaintBlack(Row, a1, a2);
            a0 = a2;
            break;
        }
        case mV0:
        case mVR1:
        case mVR2:
        case mVR3:
        case mVL1:
        case mVL2:
        case mVL3: {
            static constexpr int kDelta[] = {0, 0, 0, 1, 2, 3, -1, -2, -3};
            const int a1 = std::clamp(b1 + kDelta[mode], 0, Width);
            if (black) PaintBlack(Row, a0, a1);
            a0 = std::max(a1, a0 + (a0 < 0 ? 1 : 0));
            black = !black;
            break;
        }
        case mExtension:
            // 111 after the extension code is uncompressed mode; other extensions end the row.
            if (R.Peek(3) != 7) return;
            R.Skip(3);
            if (!DecodeUncompressed(R, Row, Width, a0, black)) return;
            break;
        default: return; // end of line and bad codes end the row
        }
    }
}

class TBitWriter {
public:
    TBitWriter(std::vector<uint8_t>& Out, bool Reverse) : Out(Out), Reverse(Reverse) {}
    void Put(uint32_t Bits, int Length) {
        for (int i = Length - 1; i >= 0; --i) {
            Acc = uint8_t(Acc << 1 | ((Bits >> i) & 1));
            if (++Count == 8) Flush();
        }
    }
    void PadToByte() {
        if (Count > 0) {
            Acc = uint8_t(Acc << (8 - Count));
            Flush();
        }
    }

private:
    void Flush() {
        Out.push_back(Reverse ? kReversed[Acc] : Acc);
        Acc = 0, Count = 0;
    }
    std::vector<uint8_t>& Out;
    bool Reverse;
    uint8_t Acc = 0;
    int Count = 0;
};

void PutRun(TBitWriter& W, int Run, bool Black) {
    const TFaxCode* codes = Black ? kBlackCodes : kWhiteCodes;
    while (Run >= 64) {
        const int m = std::min(Run / 64, 40); // 40 x 64 = 2560, the largest make-up code
        const TFaxCode& c = codes[63 + m];
        W.Put(c.Bits, c.Length);
        Run -= c.Run;
    }
    W.Put(codes[Run].Bits, codes[Run].Length);
}

void Encode1DRow(TBitWriter& W, const std::vector<int>& Cur, int Width) {
    int pos = 0;
    bool black = false;
    for (int change : Cur) {
        if (change >= Width) break;
        PutRun(W, change - pos, black);
        pos = change, black = !black;
    }
    PutRun(W, Width - pos, black);
}

void Encode2DRow(TBitWriter& W, const std::vector<int>& Cur, const std::vector<int>& Ref, int Width) {
    int a0 = -1;
    bool black = false;
    while (a0 < Width) {
        int a1, a2, b1, b2;
        FindB(Cur, a0, black, Width, a1, a2);
        FindB(Ref, a0, black, Width, b1, b2);
        if (b2 < a1) {
            W.Put(1, 4); // pass
            a0 = b2;
        } else if (std::abs(a1 - b1) <= 3) {
            static constexpr uint32_t kBits[] = {0x02, 0x02, 0x2, 0x1, 0x3, 0x03, 0x03};
            static constexpr int kLength[] = {7, 6, 3, 1, 3, 6, 7};
            const int d = a1 - b1 + 3;
            W.Put(kBits[d], kLength[d]);
            a0 = a1;
            black = !black;
        } else {
            W.Put(1, 3); // horizontal
            const int start = std::max(a0, 0);
            PutRun(W, a1 - start, black);
            PutRun(W, a2 - a1, !black);
            a0 = a2;
        }
    }
}

constexpr uint32_t kEOLCode = 1;
constexpr int kEOLLength = 12;

} // namespace

void RDCCITTDecodeRows(const uint8_t* Input, int64_t InputLength, const TFaxFormat& Format, int Width, int Rows,
                       uint8_t* Out, int64_t RowBytes) {
    TBitReader r(Input, std::max<int64_t>(InputLength, 0), Format.FillOrder == 2);
    std::vector<int> ref{Width, Width}, cur;
    const bool twoD3 = Format.Compression == 3 && (Format.T4Options & 1);
    for (int y = 0; y < Rows; ++y) {
        uint8_t* row = Out + y * RowBytes;
        std::memset(row, 0xFF, size_t(RowBytes));
        if (r.AtEnd()) continue;
        switch (Format.Compression) {
        case 2:
            Decode1DRow(r, row, Width);
            r.AlignToByte();
            break;
        case 3:
            if (twoD3) {
                TakeEOL(r);
                const bool oneD = r.Peek(1) == 1;
                r.Skip(1);
                if (oneD) Decode1DRow(r, row, Width);
                else Decode2DRow(r, row, Width, ref);
            } else {
                Decode1DRow(r, row, Width);
            }
            break;
        default:
            if (Format.T4Options & 4) TakeEOL(r);
            Decode2DRow(r, row, Width, ref);
            break;
        }
        Changes(row, Width, cur);
        ref.swap(cur);
    }
}

void RDCCITTEncodeRows(const uint8_t* Rows, int64_t RowBytes, int Width, int Count, const TFaxFormat& Format,
                       std::vector<uint8_t>& Out) {
    TBitWriter w(Out, Format.FillOrder == 2);
    std::vector<int> ref{Width, Width}, cur;
    const bool twoD3 = Format.Compression == 3 && (Format.T4Options & 1);
    for (int y = 0; y < Count; ++y) {
        Changes(Rows + y * RowBytes, Width, cur);
        switch (Format.Compression) {
        case 2:
            Encode1DRow(w, cur, Width);
            w.PadToByte();
            break;
        case 3:
            // Every Group 3 row starts with an end of line; 2-D rows after the first.
            w.Put(kEOLCode, kEOLLength);
            if (twoD3) w.Put(y == 0 ? 1 : 0, 1);
            if (twoD3 && y > 0) Encode2DRow(w, cur, ref, Width);
            else Encode1DRow(w, cur, Width);
            break;
        default: Encode2DRow(w, cur, ref, Width); break;
        }
        ref.swap(cur);
    }
    if (Format.Compression == 4) {
        w.Put(kEOLCode, kEOLLength);
        w.Put(kEOLCode, kEOLLength);
    }
    w.PadToByte();
}

} // namespace tess
