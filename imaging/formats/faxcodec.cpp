#include "imaging/formats/faxcodec.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace tess {

namespace {

struct TFaxCode {
    int Length;
    uint32_t Bits;
    int Run;
};

#include "imaging/formats/faxtables.inc"

constexpr int kEOL = -3, kInvalid = -1;
// Make-up codes may follow one another without end: a run's sum stops here,
// far past any row, so that damaged data cannot overflow it.
constexpr int kLongestRun = 1 << 28;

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

// The coded bits, most significant first, taken into a 64-bit word eight bytes
// at a time; bits past the end read 0.
class TBitReader {
public:
    TBitReader(const uint8_t* In, int64_t Length) : Next(In), End(In + Length), Total(Length * 8) {}
    // N bits (N <= 32) from the position.
    uint32_t Peek(int N) {
        if (Count < N) Refill();
        return uint32_t(Acc >> (64 - N));
    }
    void Skip(int N) {
        if (Count < N) Refill();
        Acc <<= N;
        Count -= N;
        Pos += N;
    }
    // At least 32 bits in the word, for the unchecked calls below.
    void Ensure() {
        if (Count < 32) Refill();
    }
    uint32_t PeekEnsured(int N) const { return uint32_t(Acc >> (64 - N)); }
    // How many one bits stand at the position, at most the word's.
    int OnesEnsured() const { return std::min(std::countl_one(Acc), Count); }
    void SkipEnsured(int N) {
        Acc <<= N;
        Count -= N;
        Pos += N;
    }
    // Zero bits, at most Limit of them and never past the end.
    void SkipZeros(int64_t Limit) {
        while (Limit > 0 && !AtEnd()) {
            const uint32_t w = Peek(32);
            if (w & 0x80000000u) break;
            const int n = int(std::min<int64_t>({w ? std::countl_zero(w) : 32, Limit, Total - Pos}));
            Skip(n);
            Limit -= n;
        }
    }
    bool AtEnd() const { return Pos >= Total; }
    void AlignToByte() { Skip(int(-Pos & 7)); }

private:
    // At least 56 bits in the word afterwards.
    void Refill() {
        if (End - Next >= 8) {
            uint64_t w;
            std::memcpy(&w, Next, 8);
            if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
            // The bits of a partly taken byte come again the next time, the same.
            Acc |= w >> Count;
            Next += (63 - Count) >> 3;
            Count |= 56;
            return;
        }
        while (Count <= 56) {
            Acc |= uint64_t(Next < End ? *Next++ : 0) << (56 - Count);
            Count += 8;
        }
    }

    const uint8_t* Next;
    const uint8_t* End;
    int64_t Total;
    uint64_t Acc = 0;
    int Count = 0;   // bits of Acc not yet taken
    int64_t Pos = 0; // bits taken
};

// True (and consumed) when an end-of-line code, fill zeros before it included,
// stands at the position.
bool TakeEOL(TBitReader& R) {
    if (R.Peek(11) != 0) return false;
    R.SkipZeros(64 * 1024);
    if (R.AtEnd()) return false;
    R.Skip(1);
    return true;
}

// One run of the colour (make-up codes added to the terminating code); kEOL
// when an end of line stands there (not consumed), kInvalid for bad codes.
[[gnu::always_inline]] inline int ReadRun(TBitReader& R, bool Black) {
    int total = 0;
    while (!R.AtEnd()) {
        R.Ensure();
        const uint32_t w = R.PeekEnsured(kBlackWindow);
        if ((w >> (kBlackWindow - 11)) == 0) return kEOL;
        const uint16_t e = Black ? kBlackRuns[w] : kWhiteRuns[w >> (kBlackWindow - kWhiteWindow)];
        if (e == 0) {
            R.SkipEnsured(1);
            return kInvalid;
        }
        R.SkipEnsured(e >> 12);
        const int run = e & 0xFFF;
        total = std::min(total + run, kLongestRun);
        if (run < 64) return total;
    }
    return kInvalid;
}

// A row being decoded, as the positions where its colour changes (the first
// to black), painted by a pen that only moves right: every pixel is painted
// once, in the colour of the code that reaches it.
class TRowChanges {
public:
    TRowChanges(int* Changes, int Width) : Changes(Changes), Width(Width) {}
    // Paints from the pen to To (cut to the row).
    void PaintTo(int To, bool Black) {
        To = std::min(To, Width);
        if (To <= Pos) return;
        if (Black != bool(N & 1)) Changes[N++] = Pos;
        Pos = To;
    }
    int Position() const { return Pos; }
    // The number of changes; pixels the pen did not reach stay white.
    int Finish() {
        if ((N & 1) && Pos < Width) Changes[N++] = Pos;
        return N;
    }

private:
    int* Changes;
    int Width;
    int N = 0;
    int Pos = 0;
};

// Uncompressed mode, after its extension code: k zeros and a one give k white
// pixels and a black one (k up to 4), or five white ones (k = 5); k from 6 to
// 10 zeros, a one and a colour bit give k - 6 white pixels and leave the mode
// with that colour next. False for a bad code.
bool DecodeUncompressed(TBitReader& R, TRowChanges& Row, bool& Black) {
    while (!R.AtEnd()) {
        int zeros = 0;
        while (zeros <= 10 && !R.AtEnd() && R.Peek(1) == 0) R.Skip(1), ++zeros;
        if (zeros > 10 || R.AtEnd()) return false;
        R.Skip(1);
        const int at = Row.Position();
        if (zeros <= 4) {
            Row.PaintTo(at + zeros, false);
            Row.PaintTo(at + zeros + 1, true);
        } else if (zeros == 5) {
            Row.PaintTo(at + 5, false);
        } else {
            Row.PaintTo(at + zeros - 6, false);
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

// Works on copies of the reader and the row, as Decode2DRow does.
void Decode1DRow(TBitReader& Reader, TRowChanges& Out, int Width) {
    TBitReader r = Reader;
    TRowChanges row = Out;
    int pos = 0;
    bool black = false;
    while (pos < Width && !r.AtEnd()) {
        // A terminating code, the usual case: no code starts with the zeros
        // of an end of line or of the extension code below.
        r.Ensure();
        const uint32_t w = r.PeekEnsured(kBlackWindow);
        const uint16_t e = black ? kBlackRuns[w] : kWhiteRuns[w >> (kBlackWindow - kWhiteWindow)];
        if (e != 0 && (e & 0xFFF) < 64) {
            r.SkipEnsured(e >> 12);
            const int run = e & 0xFFF;
            row.PaintTo(pos + run, black);
            pos += run;
            black = !black;
            continue;
        }
        if (r.Peek(kUncompressed1DLength) == kUncompressed1D) {
            r.Skip(kUncompressed1DLength);
            if (!DecodeUncompressed(r, row, black)) break;
            pos = row.Position();
            continue;
        }
        const int run = ReadRun(r, black);
        if (run == kEOL) {
            if (pos == 0 && !black) {
                TakeEOL(r);
                continue;
            }
            break;
        }
        if (run == kInvalid) continue;
        row.PaintTo(pos + run, black);
        pos += run;
        black = !black;
    }
    Reader = r;
    Out = row;
}

// Mode codes of two-dimensional coding, as the generated table numbers them.
enum TMode { mNone, mPass, mHorizontal, mV0, mVR1, mVR2, mVR3, mVL1, mVL2, mVL3, mExtension };
constexpr int kVerticalDelta[] = {0, 0, 0, 0, 1, 2, 3, -1, -2, -3};

// Ref holds the reference row's changes, then Width three times. The reader
// and the row are worked on as copies: the changes written through a pointer
// would otherwise make the compiler reload them from memory after every write.
void Decode2DRow(TBitReader& Reader, TRowChanges& Out, int Width, const int* Ref) {
    TBitReader r = Reader;
    TRowChanges row = Out;
    int a0 = -1;
    bool black = false;
    int next = 0; // the first change of Ref right of a0
    while (a0 < Width && !r.AtEnd()) {
        r.Ensure();
        const uint8_t code = kModes[r.PeekEnsured(kModeWindow)];
        if (code == 0) {
            // An end of line ends the row where it stands; bad bits lose one and end it too.
            if (r.PeekEnsured(11) != 0) r.SkipEnsured(1);
            break;
        }
        const TMode mode = TMode(code & 15);
        // b1: the first change of the reference row right of a0 to the colour
        // opposite to the current one (changes alternate, to black first); b2 the next.
        // Mostly a step or two: taken without a branch, which noisy rows mispredict.
        next += Ref[next] <= a0;
        next += Ref[next] <= a0;
        while (Ref[next] <= a0) ++next;
        int at = next + ((next & 1) != int(black));
        if (mode == mV0) {
            // V0 codes one after the other (single one bits): each a1 is the
            // reference row's next change, for a1 = b1 turns the colour.
            const int ones = r.OnesEnsured();
            int used = 0;
            do {
                const int a1 = Ref[at++];
                row.PaintTo(a1, black);
                a0 = std::max(a1, a0 + (a0 < 0 ? 1 : 0));
                black = !black;
            } while (++used < ones && a0 < Width);
            r.SkipEnsured(used);
            continue;
        }
        r.SkipEnsured(code >> 4);
        if (mode >= mVR1 && mode <= mVL3) {
            const int a1 = std::clamp(Ref[at] + kVerticalDelta[mode], 0, Width);
            row.PaintTo(a1, black);
            a0 = std::max(a1, a0 + (a0 < 0 ? 1 : 0));
            black = !black;
        } else if (mode == mPass) {
            const int b2 = Ref[at + 1];
            row.PaintTo(b2, black);
            a0 = b2;
        } else if (mode == mHorizontal) {
            const int r1 = ReadRun(r, black);
            const int r2 = r1 < 0 ? r1 : ReadRun(r, !black);
            if (r1 < 0 || r2 < 0) break;
            const int start = std::max(a0, 0);
            const int a1 = std::min(start + r1, Width), a2 = std::min(a1 + r2, Width);
            row.PaintTo(a1, black);
            row.PaintTo(a2, !black);
            a0 = a2;
        } else {
            // 111 after the extension code is uncompressed mode; other extensions end the row.
            if (r.Peek(3) != 7) break;
            r.Skip(3);
            if (!DecodeUncompressed(r, row, black)) break;
            a0 = row.Position();
        }
    }
    Reader = r;
    Out = row;
}

// Clears the bits of pixels From to To (From < To) of a row, first pixel in
// the most significant bit.
void ClearBits(uint8_t* Row, int From, int To) {
    const int first = From >> 3, last = (To - 1) >> 3;
    const uint8_t head = uint8_t(0xFF >> (From & 7)), tail = uint8_t(0xFF << (7 - ((To - 1) & 7)));
    if (first == last) {
        Row[first] &= uint8_t(~(head & tail));
        return;
    }
    Row[first] &= uint8_t(~head);
    for (int i = first + 1; i < last; ++i) Row[i] = 0;
    Row[last] &= uint8_t(~tail);
}

// Pixels of 64 first pixels in the most significant bit, stored as bytes in that order.
void StoreBigEndian(uint8_t* To, uint64_t Word) {
    if constexpr (std::endian::native == std::endian::little) Word = __builtin_bswap64(Word);
    std::memcpy(To, &Word, 8);
}

// A row with many changes (a dithered or noisy scan) as 64-pixel words: a
// one bit at every change, then each bit made the parity of those up to it
// (the colour: 1 black), with no branch per run.
void PaintDenseRow(uint8_t* Row, int64_t RowBytes, const int* Changes, int Count, int Width, uint64_t* Words) {
    const int words = (Width + 63) / 64;
    std::fill_n(Words, words, uint64_t(0));
    for (int i = 0; i < Count; ++i) Words[Changes[i] >> 6] |= uint64_t(1) << (63 - (Changes[i] & 63));
    uint64_t carry = 0;
    for (int i = 0; i < words; ++i) {
        uint64_t x = Words[i];
        x ^= x >> 1, x ^= x >> 2, x ^= x >> 4, x ^= x >> 8, x ^= x >> 16, x ^= x >> 32;
        x ^= carry;
        carry = uint64_t(0) - (x & 1);
        uint64_t white = ~x;
        // Pixels past the row's end stay white.
        if (i == words - 1 && Width % 64) white |= ~uint64_t(0) >> (Width % 64);
        if (int64_t(i) * 8 + 8 <= RowBytes) {
            StoreBigEndian(Row + i * 8, white);
        } else {
            for (int64_t b = int64_t(i) * 8; b < RowBytes; ++b, white <<= 8) Row[b] = uint8_t(white >> 56);
        }
    }
    if (int64_t(words) * 8 < RowBytes) std::memset(Row + words * 8, 0xFF, size_t(RowBytes - int64_t(words) * 8));
}

// The row's pixels from its changes: white, and the runs between a change to
// black and the next change black. RowBytes holds at least Width pixels.
void PaintRow(uint8_t* Row, int64_t RowBytes, const int* Changes, int Count, int Width, uint64_t* Words) {
    if (int64_t(Count) * 16 > Width) return PaintDenseRow(Row, RowBytes, Changes, Count, Width, Words);
    std::memset(Row, 0xFF, size_t(RowBytes));
    for (int i = 0; i < Count; i += 2) ClearBits(Row, Changes[i], i + 1 < Count ? Changes[i + 1] : Width);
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
    InputLength = std::max<int64_t>(InputLength, 0);
    Width = std::max(Width, 0);
    // Fill order 2 is read from a copy with every byte's bits reversed.
    std::vector<uint8_t> reversed;
    if (Format.FillOrder == 2) {
        reversed.resize(size_t(InputLength));
        for (int64_t i = 0; i < InputLength; ++i) reversed[size_t(i)] = kReversed[Input[i]];
        Input = reversed.data();
    }
    TBitReader r(Input, InputLength);
    // Each row's changes, then Width three times for the next row's b1 and b2.
    const size_t span = size_t(Width) + 4;
    const auto changes = std::make_unique_for_overwrite<int[]>(2 * span);
    int* ref = changes.get();
    int* cur = ref + span;
    std::fill_n(ref, 3, Width);
    const auto words = std::make_unique_for_overwrite<uint64_t[]>(size_t(Width) / 64 + 1);
    const bool twoD3 = Format.Compression == 3 && (Format.T4Options & 1);
    for (int y = 0; y < Rows; ++y) {
        uint8_t* row = Out + y * RowBytes;
        if (r.AtEnd()) {
            std::memset(row, 0xFF, size_t(RowBytes));
            continue;
        }
        TRowChanges decoded(cur, Width);
        switch (Format.Compression) {
        case 2:
            Decode1DRow(r, decoded, Width);
            r.AlignToByte();
            break;
        case 3:
            if (twoD3) {
                TakeEOL(r);
                const bool oneD = r.Peek(1) == 1;
                r.Skip(1);
                if (oneD) Decode1DRow(r, decoded, Width);
                else Decode2DRow(r, decoded, Width, ref);
            } else {
                Decode1DRow(r, decoded, Width);
            }
            break;
        default:
            if (Format.T4Options & 4) TakeEOL(r);
            Decode2DRow(r, decoded, Width, ref);
            break;
        }
        const int n = decoded.Finish();
        PaintRow(row, RowBytes, cur, n, Width, words.get());
        std::fill_n(cur + n, 3, Width);
        std::swap(ref, cur);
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
