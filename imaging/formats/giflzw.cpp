#include "imaging/formats/giflzw.h"

#include "imaging/core/loadmeter.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace tess {

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kMaxWidth = 12;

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
                const size_t room = std::max(2 * Data.capacity(), at + size_t(len) + 8); // the decoder's zero tail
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
// pixel.
struct TDecodeTable {
    uint32_t Start[kMaxCodes]; // a frame holds at most 65535 x 65535 pixels
    uint16_t Length[kMaxCodes];
};

// Decodes into Out (Total bytes in stream order). False for bad data.
// Data holds Size code bytes and at least 8 zero bytes after them.
bool DecodeCodes(const std::vector<uint8_t>& Data, size_t Size, int CodeSize, uint8_t* Out, int64_t Total) {
    if (Total > int64_t(UINT32_MAX)) return false;
    // Each entry is written before it is read: a frame of a few pixels clears no table.
    auto t = std::make_unique_for_overwrite<TDecodeTable>();
    const int clear = 1 << CodeSize, end = clear + 1;
    const uint64_t totalBits = uint64_t(Size) * 8;
    uint64_t acc = 0, used = 0; // used: bits taken so far
    size_t idx = 0;
    int accBits = 0;
    // Bits past the last data byte read as 0.
    auto readCode = [&](int Width) {
        while (accBits < Width) {
            acc |= uint64_t(Data[idx]) << accBits; // the data carry zero bytes past their end
            ++idx;
            accBits += 8;
        }
        int code = int(acc & ((1u << Width) - 1));
        acc >>= Width;
        accBits -= Width;
        used += uint64_t(Width);
        return code;
    };
    auto length = [&](int Code) { return Code < clear ? 1 : int(t->Length[Code]); };
    int64_t pos = 0;
    // Length bytes from From to pos, as many as the output holds; the two never overlap.
    auto copy = [&](int64_t From, int Length) {
        const int64_t n = std::min<int64_t>(Length, Total - pos);
        if (n < 16) {
            for (int64_t k = 0; k < n; ++k) Out[pos + k] = Out[From + k];
        } else {
            std::memcpy(Out + pos, Out + From, size_t(n));
        }
        pos += Length;
    };
    auto emit = [&](int Code) {
        if (Code < clear) {
            if (pos < Total) Out[pos] = uint8_t(Code);
            ++pos;
        } else {
            copy(t->Start[Code], t->Length[Code]);
        }
    };

    int width = CodeSize + 1, next = clear + 2, prev = -1;
    int64_t prevAt = 0;     // where the string of prev starts
    bool afterClear = true; // a stream that does not open with Clear starts as after one
    while (used < totalBits && pos < Total) {
        int code = readCode(width);
        if (code == clear) {
            width = CodeSize + 1;
            next = clear + 2;
            prev = -1;
            afterClear = true;
            continue;
        }
        if (code == end) {
            if (afterClear && prev < 0 && idx < Size) return false;
            return true;
        }
        const int64_t at = pos;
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
            if (next < kMaxCodes) {
                t->Start[next] = uint32_t(prevAt);
                t->Length[next] = uint16_t(length(prev) + 1);
                ++next;
            }
        } else if (code == next && next < kMaxCodes) {
            // The string before and its own first pixel, which the copy has just written.
            t->Start[next] = uint32_t(prevAt);
            t->Length[next] = uint16_t(length(prev) + 1);
            ++next;
            copy(prevAt, length(prev));
            if (pos < Total) Out[pos] = Out[prevAt];
            ++pos;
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
    const int64_t room = std::min<int64_t>(rest, int64_t(std::max(Width, 0)) * std::max(Height, 0) + 1024) + 8;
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
    data.resize(size + 8, 0);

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
    if (!DecodeCodes(data, size, codeSize, out, total)) {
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
