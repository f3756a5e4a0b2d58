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
// the previous code was emitted: a table entry is that place and the length.
// Strings of up to 8 bytes are also kept whole in the entry, and copied from
// there: a copy from output written a moment ago would wait for those stores.
// Everything a table entry points at lies after the last Clear, so the output
// is kept from there on: at most some 7 MB, for a table holds 3838 codes and
// each new string is at most one byte longer than the longest before it.
struct TLZWDecodeState : TRDLZWState {
    const uint8_t* Input = nullptr;
    int64_t InputBytes = 0;
    int64_t NextByte = 0; // first input byte not yet in Bits
    uint64_t Bits = 0;    // unread bits, most significant first
    int BitCount = 0;     // how many of Bits are unread
    int Width = 9;
    int NextCode = kFirstCode;
    // Where the table stands: at a strip's start, after a Clear, or with a previous code.
    enum TStage { kStripStart, kAfterClear, kTableCode } Stage = kStripStart;
    uint64_t PreviousHead = 0; // the previous code's first 8 bytes, zero past its end
    int64_t PreviousAt = 0;    // where the previous code's string was emitted (output position)
    size_t PreviousLength = 0;
    int64_t TableStart = 0; // output position of the last Clear
    bool Failed = false;
    bool Ended = false;
    bool Reverse = false;

    struct TEntry {
        uint64_t Head;   // the first 8 bytes of the string, zero past its end
        uint64_t PosLen; // output position << kLengthBits | length
    };
    static constexpr int kLengthBits = 13;
    static constexpr uint64_t kLengthMask = (uint64_t(1) << kLengthBits) - 1;
    std::array<TEntry, kTableSize> Table{};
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
    // Handed-out output is dropped once there is this much of it to drop.
    static constexpr size_t kWindow = size_t(1) << 18;

    TLZWDecodeState() {
        for (int i = 0; i < 256; ++i) Table[size_t(i)] = TEntry{uint64_t(i), 1};
    }

    void Reserve(size_t Len) {
        if (OutLength + Len + kSlack <= Capacity) return;
        const size_t capacity = std::max(Capacity + Capacity / 2, OutLength + Len + kSlack + 4096);
        auto grown = std::make_unique_for_overwrite<uint8_t[]>(capacity);
        if (OutLength > 0) std::memcpy(grown.get(), Out.get(), OutLength);
        Out = std::move(grown);
        Capacity = capacity;
    }

    // Drops handed-out output no table entry can point at once there is a
    // window of it.
    void Drop() {
        const size_t from = std::min(Pending, size_t(TableStart - OutBase));
        if (from <= kWindow) return;
        std::memmove(Out.get(), Out.get() + from, OutLength - from);
        OutBase += int64_t(from);
        OutLength -= from;
        Pending -= from;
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
        Stage = kStripStart;
        PreviousHead = 0;
        PreviousAt = 0;
        PreviousLength = 0;
        TableStart = 0;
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
        TEntry* const table = Table.data();
        uint64_t bits = Bits;
        int bitCount = BitCount, width = Width, nextCode = NextCode;
        int widenAt = (1 << width) - 1;
        TStage stage = Stage;
        uint64_t previousHead = PreviousHead;
        int64_t nextByte = NextByte, previousAt = PreviousAt, tableStart = TableStart;
        size_t previousLength = PreviousLength, length = OutLength;
        bool ok = true;

        // At least Width bits in bits; false when the input has no whole code left.
        auto refill = [&] {
            if (!Reverse && nextByte + 8 <= inBytes) {
                // Bits past bitCount are the input's own next bits, so ORing
                // the same bytes in again later changes nothing.
                uint64_t word;
                std::memcpy(&word, in + nextByte, 8);
                if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
                bits |= word >> bitCount;
                nextByte += (63 - bitCount) >> 3;
                bitCount |= 56;
                return true;
            }
            while (bitCount <= 56 && nextByte < inBytes) {
                const uint8_t b = Reverse ? kReversed[in[nextByte]] : in[nextByte];
                bits |= uint64_t(b) << (56 - bitCount);
                ++nextByte;
                bitCount += 8;
            }
            return bitCount >= width;
        };
        // The entry after the previous code: its string plus First.
        auto add = [&](uint8_t First) {
            if (nextCode >= kTableSize) return false;
            const uint64_t head =
                previousLength < 8 ? previousHead | uint64_t(First) << (8 * previousLength) : previousHead;
            table[nextCode] = TEntry{head, uint64_t(previousAt) << kLengthBits | (previousLength + 1)};
            ++nextCode;
            // Early change: the width grows one code before the power of two.
            if (nextCode >= widenAt && width < kMaxWidth) widenAt = (1 << ++width) - 1;
            return true;
        };
        // Len bytes of output from position From (before D) to D, 16 at a
        // time: what is written past them is rewritten later.
        auto copy = [&](uint8_t* D, int64_t From, size_t Len) {
            const uint8_t* src = out + (From - base);
            size_t k = 0;
            do {
                uint8_t v[16];
                std::memcpy(v, src + k, 16);
                std::memcpy(D + k, v, 16);
                k += 16;
            } while (k < Len);
        };

        while (length < goal) {
            if (bitCount < width && !refill()) {
                Ended = true;
                break;
            }
            const int code = int(bits >> (64 - width));
            bits <<= width;
            bitCount -= width;
            uint8_t* const d = out + length;
            const int64_t here = base + int64_t(length);
            if (code < nextCode && unsigned(code - kClear) >= 2u && stage == kTableCode) {
                const TEntry e = table[code];
                const size_t len = size_t(e.PosLen & kLengthMask);
                if (len <= 8) {
                    std::memcpy(d, &e.Head, 8);
                } else {
                    const int64_t from = int64_t(e.PosLen >> kLengthBits);
                    // Never so: entries point after the last Clear, which is kept.
                    if (from < base) {
                        ok = false;
                        break;
                    }
                    copy(d, from, len);
                }
                if (!add(uint8_t(e.Head))) {
                    ok = false;
                    break;
                }
                previousHead = e.Head, previousAt = here, previousLength = len;
                length += len;
                continue;
            }
            if (code == kEnd) {
                Ended = true;
                break;
            }
            if (stage == kAfterClear) {
                // The code after a Clear stands alone; a second Clear there
                // stands for the empty string.
                if (code >= kFirstCode) {
                    ok = false;
                    break;
                }
                if (code < 256) d[0] = uint8_t(code);
                previousHead = code < 256 ? uint64_t(code) : 0, previousAt = here;
                previousLength = code < 256 ? 1 : 0;
                length += previousLength;
                stage = kTableCode;
                continue;
            }
            if (code == kClear) {
                nextCode = kFirstCode;
                width = 9;
                widenAt = (1 << width) - 1;
                stage = kAfterClear;
                tableStart = here;
                continue;
            }
            if (stage == kStripStart) {
                // A strip that does not start with Clear starts with a byte.
                if (code >= 256) {
                    ok = false;
                    break;
                }
                d[0] = uint8_t(code);
                previousHead = uint64_t(code), previousAt = here, previousLength = 1;
                length += 1;
                stage = kTableCode;
                continue;
            }
            if (code == nextCode) {
                // The previous string once more plus its own first byte (0 for
                // the empty string of a second Clear).
                const uint8_t first = uint8_t(previousHead);
                const size_t len = previousLength + 1;
                if (len <= 8) {
                    const uint64_t head = previousHead | uint64_t(first) << (8 * previousLength);
                    std::memcpy(d, &head, 8);
                } else {
                    if (previousAt < base) {
                        ok = false;
                        break;
                    }
                    copy(d, previousAt, previousLength);
                    d[previousLength] = first;
                }
                if (!add(first)) {
                    ok = false;
                    break;
                }
                const TEntry& e = table[nextCode - 1];
                previousHead = e.Head, previousAt = here, previousLength = len;
                length += len;
                continue;
            }
            ok = false;
            break;
        }
        Bits = bits, BitCount = bitCount, Width = width, NextCode = nextCode, Stage = stage;
        PreviousHead = previousHead, PreviousAt = previousAt, PreviousLength = previousLength;
        NextByte = nextByte, TableStart = tableStart;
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
    s->Drop();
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
