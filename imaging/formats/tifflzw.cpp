#include "imaging/formats/tifflzw.h"

#include "imaging/core/dibbitmap.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

namespace tess {

namespace {

constexpr int kClear = 256, kEnd = 257, kFirstCode = 258, kTableSize = 4096, kMaxWidth = 12;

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

// Each code is its prefix code plus one last byte. A new code's string is the
// previous code's string plus one byte, so it already stands in the output where
// the previous code was emitted: a table entry is that place and the length,
// and strings are copied from there while that part of the output is kept.
// Otherwise they are rebuilt back to front from the prefix chain.
struct TLZWDecodeState : TRDLZWState {
    const uint8_t* Input = nullptr;
    int64_t InputBytes = 0;
    int64_t NextByte = 0; // first input byte not yet in Bits
    uint64_t Bits = 0;    // unread bits, most significant first
    int BitCount = 0;     // how many of Bits are unread
    int Width = 9;
    int NextCode = kFirstCode;
    int Previous = -1; // -1 at a strip's start, kAfterClear after a Clear
    static constexpr int kAfterClear = -2;
    int64_t PreviousAt = 0; // where Previous's string was emitted (output position)
    int PreviousLength = 0;
    bool Failed = false;
    bool Ended = false;
    bool Reverse = false;
    // Output position << kLengthBits | length of each table code's string.
    static constexpr int kLengthBits = 13;
    std::array<uint64_t, kTableSize> Entry{};
    std::array<uint16_t, kTableSize> Prefix{};
    std::array<uint8_t, kTableSize> Suffix{};
    // Out[0] is output position OutBase; bytes before Pending were handed out.
    // The buffer keeps kSlack bytes past OutLength for fixed-size copies; it is
    // never cleared, for every byte handed out is written first, and it stays
    // from strip to strip.
    std::unique_ptr<uint8_t[]> Out;
    size_t Capacity = 0;
    int64_t OutBase = 0;
    size_t OutLength = 0;
    size_t Pending = 0;
    std::vector<uint8_t> Row;

    static constexpr size_t kSlack = 16;
    // The longest string a code can stand for, and one byte more.
    static constexpr size_t kLongest = kTableSize;
    // Handed-out output kept for copies before it is dropped.
    static constexpr size_t kWindow = size_t(1) << 18;

    TLZWDecodeState() {
        for (int i = 0; i < 256; ++i) Suffix[size_t(i)] = uint8_t(i);
    }

    void Reserve(size_t Len) {
        if (OutLength + Len + kSlack <= Capacity) return;
        const size_t capacity = std::max(Capacity + Capacity / 2, OutLength + Len + kSlack + 4096);
        auto grown = std::make_unique_for_overwrite<uint8_t[]>(capacity);
        if (OutLength > 0) std::memcpy(grown.get(), Out.get(), OutLength);
        Out = std::move(grown);
        Capacity = capacity;
    }

    // A new strip over the same tables and buffer.
    bool Restart(const uint8_t* In, int64_t InLength) override {
        Input = In;
        InputBytes = std::max<int64_t>(InLength, 0);
        NextByte = 0;
        Bits = 0;
        BitCount = 0;
        NextCode = kFirstCode;
        Width = 9;
        Previous = -1;
        PreviousAt = 0;
        PreviousLength = 0;
        Failed = Ended = false;
        OutBase = 0;
        OutLength = Pending = 0;
        return true;
    }

    // Decodes until Need bytes are pending or the data end; false on bad data.
    // The state lives in locals here: every byte stored through the output
    // pointer could otherwise change it, as far as the compiler knows.
    bool Fill(size_t Need) {
        if (Ended || OutLength - Pending >= Need) return true;
        // Each code adds at most kLongest bytes: room for the whole call now.
        Reserve(Pending + Need - OutLength + kLongest);
        uint8_t* const out = Out.get();
        const uint8_t* const in = Input;
        const int64_t inBytes = InputBytes, base = OutBase;
        const size_t goal = Pending + Need;
        uint64_t bits = Bits;
        int bitCount = BitCount, width = Width, nextCode = NextCode, previous = Previous,
            previousLength = PreviousLength;
        int64_t nextByte = NextByte, previousAt = PreviousAt;
        int widenAt = (1 << width) - 1;
        size_t length = OutLength;
        uint64_t* const entry = Entry.data();
        uint16_t* const prefix = Prefix.data();
        uint8_t* const suffix = Suffix.data();
        bool ok = true;

        // The string of a table code (or of the previous one) of Len bytes at
        // output position From, written at D.
        auto copy = [&](uint8_t* D, int64_t From, size_t Len, int Code) {
            if (From >= base) {
                // 16 bytes at a time: the source ends at or before D, and what
                // is written past the string is rewritten later.
                const uint8_t* src = out + (From - base);
                size_t k = 0;
                do {
                    uint8_t v[16];
                    std::memcpy(v, src + k, 16);
                    std::memcpy(D + k, v, 16);
                    k += 16;
                } while (k < Len);
            } else {
                uint8_t* p = D + Len;
                for (int c = Code; p > D; c = prefix[c]) *--p = suffix[c];
            }
        };
        // The entry after the previous code: its string plus First.
        auto add = [&](uint8_t First) {
            if (nextCode >= kTableSize) return false;
            entry[nextCode] = uint64_t(previousAt) << kLengthBits | uint64_t(previousLength + 1);
            prefix[nextCode] = uint16_t(previous);
            suffix[nextCode] = First;
            ++nextCode;
            // Early change: the width grows one code before the power of two.
            if (nextCode >= widenAt && width < kMaxWidth) widenAt = (1 << ++width) - 1;
            return true;
        };

        while (length < goal) {
            if (bitCount < width) {
                if (!Reverse && nextByte + 8 <= inBytes) {
                    // Bits past bitCount are the input's own next bits, so ORing
                    // the same bytes in again later changes nothing.
                    uint64_t word;
                    std::memcpy(&word, in + nextByte, 8);
                    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
                    bits |= word >> bitCount;
                    nextByte += (63 - bitCount) >> 3;
                    bitCount |= 56;
                } else {
                    while (bitCount <= 56 && nextByte < inBytes) {
                        const uint8_t b = Reverse ? kReversed[in[nextByte]] : in[nextByte];
                        bits |= uint64_t(b) << (56 - bitCount);
                        ++nextByte;
                        bitCount += 8;
                    }
                    if (bitCount < width) {
                        Ended = true;
                        break;
                    }
                }
            }
            const int code = int(bits >> (64 - width));
            bits <<= width;
            bitCount -= width;
            uint8_t* const d = out + length;
            const int64_t here = base + int64_t(length);
            if (unsigned(code - kFirstCode) < unsigned(nextCode - kFirstCode)) {
                const uint64_t e = entry[code];
                const size_t len = size_t(e & ((1u << kLengthBits) - 1));
                copy(d, int64_t(e >> kLengthBits), len, code);
                if (!add(d[0])) {
                    ok = false;
                    break;
                }
                previous = code, previousAt = here, previousLength = int(len);
                length += len;
                continue;
            }
            if (code < 256 && previous >= 0) {
                d[0] = uint8_t(code);
                if (!add(d[0])) {
                    ok = false;
                    break;
                }
                previous = code, previousAt = here, previousLength = 1;
                length += 1;
                continue;
            }
            if (code == kEnd) {
                Ended = true;
                break;
            }
            if (previous == kAfterClear) {
                // The code after a Clear stands alone; a second Clear there
                // stands for the empty string.
                if (code >= kFirstCode) {
                    ok = false;
                    break;
                }
                if (code < 256) d[0] = uint8_t(code);
                previous = code, previousAt = here, previousLength = code < 256 ? 1 : 0;
                length += size_t(previousLength);
                continue;
            }
            if (code == kClear) {
                nextCode = kFirstCode;
                width = 9;
                widenAt = (1 << width) - 1;
                previous = kAfterClear;
                continue;
            }
            if (previous < 0) {
                // A strip that does not start with Clear starts with a byte.
                if (code >= 256) {
                    ok = false;
                    break;
                }
                d[0] = uint8_t(code);
                previous = code, previousAt = here, previousLength = 1;
                length += 1;
                continue;
            }
            if (code == nextCode) {
                // The previous string once more plus its own first byte, which
                // an empty string (after a second Clear) has as 0.
                copy(d, previousAt, size_t(previousLength), previous);
                d[previousLength] = previousLength > 0 ? d[0] : 0;
                if (!add(d[0])) {
                    ok = false;
                    break;
                }
                previous = code, previousAt = here, previousLength = previousLength + 1;
                length += size_t(previousLength);
                continue;
            }
            ok = false;
            break;
        }
        Bits = bits, BitCount = bitCount, Width = width, NextCode = nextCode;
        Previous = previous, PreviousAt = previousAt, PreviousLength = previousLength;
        NextByte = nextByte;
        OutLength = length;
        if (!ok) Failed = true;
        return ok;
    }
};

} // namespace

const uint8_t* TIFFLZWDecompress(const uint8_t* Input, int64_t InputLength, int32_t RowBytes,
                                 std::unique_ptr<TRDLZWState>& State, int FillOrder) {
    if (Input == nullptr) {
        State.reset();
        return nullptr;
    }
    if (!State) {
        auto s = std::make_unique<TLZWDecodeState>();
        s->Input = Input;
        s->InputBytes = std::max<int64_t>(InputLength, 0);
        s->Reverse = FillOrder == 2;
        State = std::move(s);
    }
    auto* s = static_cast<TLZWDecodeState*>(State.get());
    if (s->Failed || RowBytes < 0) return nullptr;
    // Drop handed-out bytes once they pass the window, keeping the rest.
    if (s->Pending > TLZWDecodeState::kWindow) {
        std::memmove(s->Out.get(), s->Out.get() + s->Pending, s->OutLength - s->Pending);
        s->OutBase += int64_t(s->Pending);
        s->OutLength -= s->Pending;
        s->Pending = 0;
    }
    // Room for the whole request at once: the buffer does not grow code by code.
    s->Reserve(size_t(RowBytes));
    if (!s->Fill(size_t(RowBytes))) return nullptr;
    const size_t start = s->Pending;
    const size_t have = std::min(s->OutLength - start, size_t(RowBytes));
    s->Pending += have;
    if (have == size_t(RowBytes)) return s->Out.get() + start;
    // The data ended early: the rest of the row reads as zero.
    s->Row.assign(size_t(RowBytes), 0);
    if (have > 0) std::memcpy(s->Row.data(), s->Out.get() + start, have);
    return s->Row.data();
}

namespace {

// Open addressing over prefix << 8 | byte, at most half full. An entry holds
// the table's generation, its key and its code, so a reset costs one increment.
constexpr int kHashBits = 13;
constexpr uint32_t kHashMask = (1u << kHashBits) - 1;
constexpr size_t kBlockSize = 4096;

struct TLZWEncodeState : TRDLZWState {
    TStream* Stream = nullptr;
    int Width = 9;
    int NextCode = kFirstCode;
    int Prefix = -1;
    uint64_t Accumulator = 0;
    int PendingBits = 0;
    uint64_t Generation = 1;
    size_t BlockLength = 0;
    std::array<uint8_t, kBlockSize + 8> Block;
    std::array<uint64_t, size_t(1) << kHashBits> Table{};

    void Flush(bool& Aborting) {
        if (BlockLength == 0) return;
        SafeStreamWrite(Stream, Aborting, Block.data(), int64_t(BlockLength));
        BlockLength = 0;
    }

    void WriteCode(int Code, bool& Aborting) {
        Accumulator = (Accumulator << Width) | uint32_t(Code);
        PendingBits += Width;
        if (PendingBits >= 32) {
            PendingBits -= 32;
            const uint32_t word = uint32_t(Accumulator >> PendingBits);
            Block[BlockLength] = uint8_t(word >> 24);
            Block[BlockLength + 1] = uint8_t(word >> 16);
            Block[BlockLength + 2] = uint8_t(word >> 8);
            Block[BlockLength + 3] = uint8_t(word);
            BlockLength += 4;
            if (BlockLength >= kBlockSize) Flush(Aborting);
        }
    }

    // The last codes' whole bytes, then their last bits padded with zeros.
    void Finish(bool& Aborting) {
        while (PendingBits >= 8) {
            PendingBits -= 8;
            Block[BlockLength++] = uint8_t(Accumulator >> PendingBits);
        }
        if (PendingBits > 0) Block[BlockLength++] = uint8_t(Accumulator << (8 - PendingBits));
        PendingBits = 0;
        Flush(Aborting);
    }

    void ResetHash() {
        if (++Generation >> 32 != 0) {
            Table.fill(0);
            Generation = 1;
        }
    }
};

} // namespace

void TIFFLZWCompress(const uint8_t* Data, int32_t Count, TStream* Stream, std::unique_ptr<TRDLZWState>& State,
                     bool& Aborting) {
    if (Data == nullptr) {
        auto* s = static_cast<TLZWEncodeState*>(State.get());
        if (s != nullptr) {
            if (s->Prefix >= 0) s->WriteCode(s->Prefix, Aborting);
            // The decoder widens one code early; so must the End code.
            if (s->Prefix >= 0 && s->NextCode + 1 >= (1 << s->Width) && s->Width < kMaxWidth) ++s->Width;
            s->WriteCode(kEnd, Aborting);
            s->Finish(Aborting);
        }
        State.reset();
        return;
    }
    if (!State) {
        auto s = std::make_unique<TLZWEncodeState>();
        s->Stream = Stream;
        s->WriteCode(kClear, Aborting);
        State = std::move(s);
    }
    auto* s = static_cast<TLZWEncodeState*>(State.get());
    int i = 0;
    if (s->Prefix < 0 && Count > 0) s->Prefix = Data[i++];
    int prefix = s->Prefix;
    uint64_t* const table = s->Table.data();
    for (; i < Count; ++i) {
        const uint32_t key = uint32_t(prefix) << 8 | Data[i];
        const uint64_t want = s->Generation << 32 | uint64_t(key) << 12;
        uint32_t slot = (key * 0x9E3779B1u) >> (32 - kHashBits);
        uint64_t entry;
        while (true) {
            entry = table[slot];
            if ((entry & ~uint64_t(0xFFF)) == want || entry >> 32 != s->Generation) break;
            slot = (slot + 1) & kHashMask;
        }
        if (entry >> 32 == s->Generation) {
            prefix = int(entry & 0xFFF);
            continue;
        }
        s->WriteCode(prefix, Aborting);
        prefix = Data[i];
        if (s->NextCode < kTableSize - 2) {
            table[slot] = want | uint64_t(s->NextCode);
            ++s->NextCode;
            // The decoder adds its entry one code later and widens one code early.
            if (s->NextCode >= (1 << s->Width) && s->Width < kMaxWidth) ++s->Width;
        } else {
            s->WriteCode(kClear, Aborting);
            s->ResetHash();
            s->NextCode = kFirstCode;
            s->Width = 9;
        }
    }
    s->Prefix = prefix;
}

} // namespace tess
