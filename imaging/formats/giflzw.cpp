#include "imaging/formats/giflzw.h"

#include "imaging/core/loadmeter.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace tess {

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxWidth = 12;
// Zero bytes after the data, so that the decoder takes eight bytes at a time.
constexpr size_t kTail = 16;

// The GIF row order: pass by pass, each pass a start row and a step. Passes
// without a row in a short image are passed over.
constexpr int kPassStart[4] = {0, 4, 2, 1};
constexpr int kPassStep[4] = {8, 8, 4, 2};

template <typename F>
void ForEachInterlacedRow(int32_t Height, F&& RowFn) {
    int32_t k = 0;
    for (int pass = 0; pass < 4; ++pass)
        for (int32_t r = kPassStart[pass]; r < Height; r += kPassStep[pass]) RowFn(k++, r);
}

// Reads the sub-blocks that follow the code-size byte into one array, through a
// read-ahead buffer, and knows where the terminator ended.
class TSubBlockReader {
public:
    explicit TSubBlockReader(TStream* Stream) : FStream(Stream), FBase(Stream->GetPosition()) {}

    // False when the load's meter refused the data room.
    bool ReadAll(std::vector<uint8_t>& Data) {
        for (;;) {
            int len = Next();
            if (len <= 0) return true;
            size_t at = Data.size();
            if (at + size_t(len) > Data.capacity()) {
                const size_t room = std::max(2 * Data.capacity(), at + size_t(len) + kTail); // the decoder's zero tail
                if (!RDLoadMemoryAllowed(int64_t(room), int64_t(room - Data.capacity()))) return false;
                Data.reserve(room);
            }
            Data.resize(at + size_t(len));
            size_t got = Take(Data.data() + at, size_t(len));
            Data.resize(at + got);
            if (got < size_t(len)) return true;
        }
    }
    int64_t Position() const { return FBase + int64_t(FAt); }

private:
    bool Fill() {
        FBase += int64_t(FAt);
        size_t keep = FCount - FAt;
        std::memmove(FBuf, FBuf + FAt, keep);
        FAt = 0;
        FCount = keep;
        // Small frames follow one another: the read-ahead starts short and
        // doubles, so a frame of a few bytes does not read the next 64 KB.
        const size_t want = std::min(FChunk, sizeof(FBuf) - keep);
        FChunk = std::min(2 * FChunk, sizeof(FBuf));
        int64_t got = FStream->Read(FBuf + keep, int64_t(want));
        if (got > 0) FCount += size_t(got);
        return FCount > 0;
    }
    int Next() {
        if (FAt >= FCount && !Fill()) return -1;
        return FBuf[FAt++];
    }
    size_t Take(uint8_t* Dest, size_t Count) {
        size_t done = 0;
        while (done < Count) {
            if (FAt >= FCount && !Fill()) break;
            size_t n = std::min(Count - done, FCount - FAt);
            std::memcpy(Dest + done, FBuf + FAt, n);
            FAt += n;
            done += n;
        }
        return done;
    }

    TStream* FStream;
    int64_t FBase;
    uint8_t FBuf[65536];
    size_t FAt = 0, FCount = 0;
    size_t FChunk = 128;
};

// An entry of the table is a string the output already holds: the string of
// the code before it, then the first pixel of the code after, which follows
// it there. So an entry is where it starts in the output and its length, and
// a code is written by copying its string, not by walking it back pixel by
// pixel; a string of up to 8 pixels (the most of them) is also held whole, as
// one word, first pixel lowest, and a root is one of them.
struct TDecodeTable {
    uint64_t Word[kMaxCodes];
    uint32_t Start[kMaxCodes]; // a frame holds at most 65535 x 65535 pixels
    uint16_t Length[kMaxCodes];
    uint8_t First[kMaxCodes];
};

// The output, written string after string. A string of up to 8 pixels well
// before the end goes as one 8-byte word, without a loop whose length the
// processor cannot guess; what the word covers past the string is kept aside
// and put back when the decoding stops there (at the latest when this ends),
// so that pixels the data never reach keep what the buffer held.
class TOutput {
    static_assert(std::endian::native == std::endian::little, "words hold their first byte lowest");

public:
    TOutput(uint8_t* Out, int64_t Total) : FOut(Out), FTotal(Total) {}
    ~TOutput() { PutBack(); }
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;

    int64_t Pos() const { return FPos; }
    bool Full() const { return FPos >= FTotal; }
    // Room for a word here and for the one after it.
    bool Ahead() const { return FPos + 16 <= FTotal; }
    uint64_t Load(int64_t At) const {
        uint64_t v;
        std::memcpy(&v, FOut + At, 8);
        return v;
    }
    // The first Length bytes of V (Length 1 to 8), when Ahead.
    void Word(uint64_t V, int Length) {
        if (!FCovered) FKept = Load(FPos);
        std::memcpy(FOut + FPos, &V, 8);
        const uint64_t after = Load(FPos + 8); // never written yet
        FKept = Length == 8 ? after : (FKept >> (8 * Length)) | (after << (8 * (8 - Length)));
        FCovered = true;
        FPos += Length;
    }
    // Length bytes from From, which ends before here, as many as the output holds.
    void Copy(int64_t From, int Length) {
        PutBack();
        const int64_t n = std::min<int64_t>(Length, FTotal - FPos);
        if (n > 0) std::memcpy(FOut + FPos, FOut + From, size_t(n));
        FPos += Length;
    }
    // The first Length bytes of V, as many as the output holds.
    void Bytes(uint64_t V, int Length) {
        PutBack();
        for (int k = 0; k < Length; ++k, V >>= 8, ++FPos)
            if (FPos < FTotal) FOut[FPos] = uint8_t(V);
    }

private:
    void PutBack() {
        if (FCovered && FPos < FTotal) std::memcpy(FOut + FPos, &FKept, size_t(std::min<int64_t>(8, FTotal - FPos)));
        FCovered = false;
    }

    uint8_t* FOut;
    int64_t FTotal;
    int64_t FPos = 0;
    uint64_t FKept = 0;    // what the buffer held at FPos .. FPos + 8
    bool FCovered = false; // the last word covered bytes past FPos
};

// Decodes into Out (Total bytes in stream order), counting the codes read in
// Codes. False for bad data. Data holds Size code bytes and kTail zero bytes
// after them.
bool DecodeCodes(const std::vector<uint8_t>& Data, size_t Size, int CodeSize, uint8_t* Out, int64_t Total,
                 int64_t& Codes) {
    if (Total > int64_t(UINT32_MAX)) return false;
    // Each entry is written before it is read: a frame of a few pixels clears no table.
    auto t = std::make_unique_for_overwrite<TDecodeTable>();
    const int clear = 1 << CodeSize, end = clear + 1;
    for (int i = 0; i < clear; ++i) {
        t->Word[i] = uint64_t(i);
        t->Length[i] = 1;
        t->First[i] = uint8_t(i);
    }
    const uint64_t totalBits = uint64_t(Size) * 8;
    uint64_t acc = 0, used = 0; // used: bits taken so far
    size_t idx = 0;
    int accBits = 0;
    // Eight bytes at a time when the bits run short; bits past the last data byte read as 0.
    auto readCode = [&](int Width) {
        if (accBits < Width) {
            uint64_t word;
            std::memcpy(&word, Data.data() + idx, 8); // the data carry kTail zero bytes
            acc |= word << accBits;
            idx += size_t(63 - accBits) >> 3;
            accBits |= 56;
        }
        int code = int(acc & ((1u << Width) - 1));
        acc >>= Width;
        accBits -= Width;
        used += uint64_t(Width);
        return code;
    };
    int width = CodeSize + 1, next = clear + 2, prev = -1;
    int64_t prevAt = 0;     // where the string of prev starts
    bool afterClear = true; // a stream that does not open with Clear starts as after one
    TOutput out(Out, Total);
    auto emit = [&](int Code) __attribute__((always_inline)) {
        const int length = t->Length[Code];
        if (length > 8) out.Copy(t->Start[Code], length);
        else if (out.Ahead()) out.Word(t->Word[Code], length);
        else out.Bytes(t->Word[Code], length);
    };
    // Entry next: the string of prev and the pixel First.
    auto add = [&](int Prev, int64_t PrevAt, uint8_t First) {
        const int length = t->Length[Prev];
        t->Word[next] = length < 8 ? t->Word[Prev] | uint64_t(First) << (8 * length) : 0;
        t->Start[next] = uint32_t(PrevAt);
        t->Length[next] = uint16_t(length + 1);
        t->First[next] = t->First[Prev];
    };

    while (used < totalBits && !out.Full()) {
        int code = readCode(width);
        ++Codes;
        if (code == clear) {
            width = CodeSize + 1;
            next = clear + 2;
            prev = -1;
            afterClear = true;
            continue;
        }
        if (code == end) {
            if (afterClear && prev < 0 && (used + 7) / 8 < Size) return false;
            return true;
        }
        const int64_t at = out.Pos();
        if (prev < 0) {
            if (code >= next) code = 0;
            emit(code);
            prev = code;
            prevAt = at;
            afterClear = false;
            continue;
        }
        if (code < next) {
            emit(code);
            if (next < kMaxCodes) add(prev, prevAt, t->First[code]), ++next;
        } else if (code == next && next < kMaxCodes) {
            // The entry being made: the string before and its own first pixel.
            add(prev, prevAt, t->First[prev]);
            if (t->Length[next] <= 8) {
                emit(next);
            } else {
                out.Copy(prevAt, t->Length[prev]);
                out.Bytes(t->First[prev], 1);
            }
            ++next;
        } else {
            return false;
        }
        if (next == (1 << width) && width < kMaxWidth) ++width;
        prev = code;
        prevAt = at;
    }
    return true;
}

// ---- Encoder

constexpr int kHashSize = 5003;
constexpr int kBlockBytes = 254;

class TCodeWriter {
public:
    TCodeWriter(TStream* Stream, int InitialWidth) : FStream(Stream), FWidth(InitialWidth) {}

    void Put(int Code) {
        FAcc |= uint64_t(Code) << FPending;
        FPending += FWidth;
        while (FPending >= 8) {
            Byte(uint8_t(FAcc & 0xFF));
            FAcc >>= 8;
            FPending -= 8;
        }
    }
    void SetWidth(int Width) { FWidth = Width; }
    int Width() const { return FWidth; }
    void Finish() {
        while (FPending > 0) {
            Byte(uint8_t(FAcc & 0xFF));
            FAcc >>= 8;
            FPending = std::max(0, FPending - 8);
        }
        Flush();
        const uint8_t zero = 0;
        Write(&zero, 1);
    }
    bool Ok() const { return FOk; }

private:
    void Byte(uint8_t B) {
        FBlock[1 + FCount++] = B;
        if (FCount == kBlockBytes) Flush();
    }
    void Flush() {
        if (FCount == 0) return;
        FBlock[0] = uint8_t(FCount);
        Write(FBlock, FCount + 1);
        FCount = 0;
    }
    void Write(const uint8_t* P, int N) {
        if (FStream->Write(P, N) != N) FOk = false;
    }

    TStream* FStream;
    int FWidth;
    uint64_t FAcc = 0;
    int FPending = 0;
    uint8_t FBlock[kBlockBytes + 1];
    int FCount = 0;
    bool FOk = true;
};

// Hands out the pixels in file order (interlaced or not).
class TPixelCursor {
public:
    TPixelCursor(const uint8_t* Pixels, int32_t Width, int32_t Height, bool Interlaced)
        : FPixels(Pixels), FWidth(Width) {
        if (Interlaced) ForEachInterlacedRow(Height, [&](int32_t, int32_t Row) { FRows.push_back(Row); });
        FRemaining = int64_t(Width) * Height;
        Seat();
    }
    int Next() {
        if (FRemaining <= 0) return -1;
        --FRemaining;
        int v = FRow[FColumn];
        if (++FColumn == FWidth) {
            FColumn = 0;
            ++FRowIndex;
            if (FRemaining > 0) Seat();
        }
        return v;
    }

private:
    void Seat() {
        int32_t r = FRows.empty() ? FRowIndex : FRows[size_t(FRowIndex)];
        FRow = FPixels + int64_t(r) * FWidth;
    }
    const uint8_t* FPixels;
    int32_t FWidth;
    std::vector<int32_t> FRows;
    int32_t FRowIndex = 0, FColumn = 0;
    const uint8_t* FRow = nullptr;
    int64_t FRemaining = 0;
};

} // namespace

void GIFLZWDecompress(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, uint8_t* Pixels) {
    const int64_t start = Stream->GetPosition();
    uint8_t codeSize = 0;
    if (Stream->Read(&codeSize, 1) != 1 || codeSize < 2 || codeSize > 9) {
        Stream->SetPosition(start);
        return;
    }
    std::vector<uint8_t> data;
    // Coded data are rarely longer than the pixels: one allocation for the
    // usual file, asked of the load; longer data ask as they grow.
    const int64_t rest = std::max<int64_t>(0, Stream->GetSize() - start);
    const int64_t room = std::min<int64_t>(rest, int64_t(std::max(Width, 0)) * std::max(Height, 0) + 1024) + kTail;
    if (!RDLoadMemoryAllowed(room)) {
        Stream->SetPosition(start);
        return;
    }
    data.reserve(size_t(room));
    TSubBlockReader reader(Stream);
    if (!reader.ReadAll(data)) {
        Stream->SetPosition(start);
        return;
    }
    Stream->SetPosition(reader.Position());
    const size_t size = data.size();
    if (size == 0 || Width <= 0 || Height <= 0) return;
    data.resize(size + kTail, 0);

    const int64_t total = int64_t(Width) * Height;
    std::vector<uint8_t> sequence;
    uint8_t* out = Pixels;
    if (Interlaced) {
        if (!RDLoadMemoryAllowed(total)) {
            Stream->SetPosition(start);
            return;
        }
        sequence.assign(Pixels, Pixels + total);
        out = sequence.data();
    }
    // A code costs what decoding a pixel does, whatever the length of its
    // string: the copy of a long one is the caller's to count, per pixel.
    int64_t codes = 0;
    const bool decoded = DecodeCodes(data, size, codeSize, out, total, codes);
    if (!RDLoadWorkAllowed(TRDLoadWork::DecodePixel, codes) || !decoded) {
        Stream->SetPosition(start);
        return;
    }
    if (Interlaced)
        ForEachInterlacedRow(Height, [&](int32_t K, int32_t Row) {
            std::memcpy(Pixels + int64_t(Row) * Width, out + int64_t(K) * Width, size_t(Width));
        });
}

bool GIFLZWCompress(TStream* Stream, int32_t Height, int32_t Width, bool Interlaced, const uint8_t* Pixels,
                    int32_t BitsPerPixel) {
    const int size = std::clamp(BitsPerPixel, 2, 8);
    const uint8_t sizeByte = uint8_t(size);
    bool ok = Stream->Write(&sizeByte, 1) == 1;
    const int initialWidth = size + 1, clear = 1 << size, end = clear + 1, mask = clear - 1;
    TCodeWriter out(Stream, initialWidth);
    int next = clear + 2;
    int largest = (1 << initialWidth) - 1;
    bool clearFlag = false;
    // After each code the width follows the table: back to the start after a
    // Clear, one bit wider once the next code passes the widest code.
    auto put = [&](int Code) {
        out.Put(Code);
        if (clearFlag) {
            out.SetWidth(initialWidth);
            largest = (1 << initialWidth) - 1;
            clearFlag = false;
        } else if (next > largest) {
            if (out.Width() < kMaxWidth) {
                out.SetWidth(out.Width() + 1);
                largest = out.Width() == kMaxWidth ? kMaxCodes : (1 << out.Width()) - 1;
            }
        }
    };

    TPixelCursor cursor(Pixels, Width, Height, Interlaced);
    std::vector<int32_t> keys(kHashSize, -1);
    std::vector<uint16_t> codes(kHashSize, 0);
    const int hashShift = 4;
    put(clear);
    int prefix = cursor.Next();
    if (prefix >= 0) {
        prefix &= mask;
        for (int p = cursor.Next(); p >= 0; p = cursor.Next()) {
            p &= mask;
            const int32_t key = (int32_t(p) << 12) + prefix;
            int slot = (p << hashShift) ^ prefix;
            if (keys[size_t(slot)] == key) {
                prefix = codes[size_t(slot)];
                continue;
            }
            bool found = false;
            if (keys[size_t(slot)] >= 0) {
                const int step = slot == 0 ? 1 : kHashSize - slot;
                do {
                    slot -= step;
                    if (slot < 0) slot += kHashSize;
                    if (keys[size_t(slot)] == key) {
                        found = true;
                        break;
                    }
                } while (keys[size_t(slot)] >= 0);
            }
            if (found) {
                prefix = codes[size_t(slot)];
                continue;
            }
            put(prefix);
            prefix = p;
            if (next < kMaxCodes) {
                codes[size_t(slot)] = uint16_t(next++);
                keys[size_t(slot)] = key;
            } else {
                std::fill(keys.begin(), keys.end(), -1);
                next = clear + 2;
                clearFlag = true;
                put(clear);
            }
        }
        put(prefix);
    }
    put(end);
    out.Finish();
    return ok && out.Ok();
}

} // namespace tess
