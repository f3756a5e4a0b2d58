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

// Every byte value, with room for an 8-byte read from any of them.
constexpr std::array<uint8_t, 256 + 8> MakeSingleBytes() {
    std::array<uint8_t, 256 + 8> t{};
    for (int i = 0; i < 256; ++i) t[size_t(i)] = uint8_t(i);
    return t;
}
constexpr std::array<uint8_t, 256 + 8> kSingleBytes = MakeSingleBytes();

// Each code is its prefix code plus one last byte. A new code's string is the
// previous code's string plus one byte, so it already stands in the output where
// the previous code was emitted: strings are copied from there while that part
// of the output is kept, and rebuilt back to front from the chain otherwise.
struct TLZWDecodeState : TRDLZWState {
    const uint8_t* Input = nullptr;
    int64_t InputBytes = 0;
    int64_t NextByte = 0; // first input byte not yet in Bits
    uint64_t Bits = 0;    // unread bits, most significant first
    int BitCount = 0;     // how many of Bits are unread
    int Width = 9;
    int NextCode = kFirstCode;
    int Previous = -1;
    int64_t PreviousAt = 0; // where Previous's string was emitted (output position)
    bool Failed = false;
    bool Ended = false;
    bool Reverse = false;
    std::array<uint16_t, kTableSize> Prefix{};
    std::array<uint8_t, kTableSize> Suffix{};
    std::array<uint8_t, kTableSize> First{};
    std::array<uint16_t, kTableSize> Length{};
    std::array<int64_t, kTableSize> At{}; // output position of a copy of the string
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
    // Handed-out output kept for copies before it is dropped.
    static constexpr size_t kWindow = size_t(1) << 18;

    TLZWDecodeState() {
        for (int i = 0; i < 256; ++i) {
            Suffix[size_t(i)] = First[size_t(i)] = uint8_t(i);
            Length[size_t(i)] = 1;
        }
        At.fill(-1);
    }

    // Tops Bits up to at least 57 bits, or to what the input has left.
    void Refill() {
        if (!Reverse && NextByte + 8 <= InputBytes) {
            // Bits past BitCount are the input's own next bits, so ORing the
            // same bytes in again later changes nothing.
            uint64_t word;
            std::memcpy(&word, Input + NextByte, 8);
            if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
            Bits |= word >> BitCount;
            NextByte += (63 - BitCount) >> 3;
            BitCount |= 56;
            return;
        }
        while (BitCount <= 56 && NextByte < InputBytes) {
            uint8_t b = Reverse ? kReversed[Input[NextByte]] : Input[NextByte];
            Bits |= uint64_t(b) << (56 - BitCount);
            ++NextByte;
            BitCount += 8;
        }
    }

    // -1 when the input has no whole code left.
    int ReadCode() {
        if (BitCount < Width) {
            Refill();
            if (BitCount < Width) return -1;
        }
        int code = int(Bits >> (64 - Width));
        Bits <<= Width;
        BitCount -= Width;
        return code;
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
        ClearTable();
        Previous = -1;
        PreviousAt = 0;
        Failed = Ended = false;
        OutBase = 0;
        OutLength = Pending = 0;
        return true;
    }

    // Appends Code's string; returns its output position.
    int64_t Emit(int Code) {
        const size_t len = Length[size_t(Code)];
        Reserve(len);
        uint8_t* dst = Out.get() + OutLength;
        const int64_t here = OutBase + int64_t(OutLength);
        const int64_t from = At[size_t(Code)];
        // Single bytes copy from a constant table, so short strings of any
        // length take one path. Copies end at or before dst and may read past
        // their string into bytes that are rewritten later.
        const uint8_t* src = Code < 256        ? &kSingleBytes[size_t(Code)]
                             : from >= OutBase ? Out.get() + (from - OutBase)
                                               : nullptr;
        if (src != nullptr && len <= 8) {
            uint64_t v;
            std::memcpy(&v, src, 8);
            std::memcpy(dst, &v, 8);
        } else if (src != nullptr && len <= 16) {
            uint64_t v[2];
            std::memcpy(v, src, 16);
            std::memcpy(dst, v, 16);
        } else if (src != nullptr) {
            std::memcpy(dst, src, len);
        } else {
            uint8_t* p = dst + len;
            for (int c = Code; p > dst; c = Prefix[size_t(c)]) *--p = Suffix[size_t(c)];
        }
        OutLength += len;
        return here;
    }

    // Appends the string of the code just added while the previous string is
    // the last thing written: the previous string once more plus its first byte.
    int64_t EmitRepeat() {
        const size_t len = Length[size_t(Previous)];
        Reserve(len + 1);
        uint8_t* dst = Out.get() + OutLength;
        const int64_t here = OutBase + int64_t(OutLength);
        if (PreviousAt >= OutBase) {
            std::memcpy(dst, Out.get() + (PreviousAt - OutBase), len);
        } else {
            uint8_t* p = dst + len;
            for (int c = Previous; p > dst; c = Prefix[size_t(c)]) *--p = Suffix[size_t(c)];
        }
        dst[len] = First[size_t(Previous)];
        OutLength += len + 1;
        return here;
    }

    bool AddEntry(int PrefixCode, uint8_t Byte) {
        if (NextCode >= kTableSize) {
            Failed = true;
            return false;
        }
        Prefix[size_t(NextCode)] = uint16_t(PrefixCode);
        Suffix[size_t(NextCode)] = Byte;
        First[size_t(NextCode)] = First[size_t(PrefixCode)];
        Length[size_t(NextCode)] = uint16_t(Length[size_t(PrefixCode)] + 1);
        At[size_t(NextCode)] = PreviousAt;
        ++NextCode;
        // Early change: the width grows one code before the power of two.
        if (NextCode + 1 >= (1 << Width) && Width < kMaxWidth) ++Width;
        return true;
    }

    void ClearTable() {
        NextCode = kFirstCode;
        Width = 9;
    }

    // Decodes until Need bytes are pending or the data end; false on bad data.
    bool Fill(size_t Need) {
        while (!Ended && OutLength - Pending < Need) {
            int code = ReadCode();
            if (code < 0 || code == kEnd) {
                Ended = true;
                break;
            }
            if (code == kClear) {
                ClearTable();
                code = ReadCode();
                if (code < 0 || code == kEnd) {
                    Ended = true;
                    break;
                }
                if (code >= kFirstCode) return Failed = true, false;
                PreviousAt = Emit(code);
                Previous = code;
                continue;
            }
            if (Previous < 0) {
                // A strip that does not start with Clear.
                if (code >= 256) return Failed = true, false;
                PreviousAt = Emit(code);
                Previous = code;
                continue;
            }
            if (code < NextCode) {
                const int64_t at = Emit(code);
                if (!AddEntry(Previous, First[size_t(code)])) return false;
                PreviousAt = at;
            } else if (code == NextCode) {
                if (!AddEntry(Previous, First[size_t(Previous)])) return false;
                PreviousAt = EmitRepeat();
            } else {
                return Failed = true, false;
            }
            Previous = code;
        }
        return true;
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
