#include "imaging/formats/tifflzw.h"

#include "imaging/core/dibbitmap.h"
#include "platform/sys/stream.h"

#include <algorithm>
#include <array>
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

// Each code is its prefix code plus one last byte; strings are produced back to
// front from the chain, so no string is ever stored twice.
struct TLZWDecodeState : TRDLZWState {
    const uint8_t* Input = nullptr;
    int64_t InputBits = 0;
    int64_t BitPos = 0;
    int Width = 9;
    int NextCode = kFirstCode;
    int Previous = -1;
    bool Failed = false;
    bool Ended = false;
    bool Reverse = false;
    std::array<uint16_t, kTableSize> Prefix{};
    std::array<uint8_t, kTableSize> Suffix{};
    std::array<uint8_t, kTableSize> First{};
    std::array<uint16_t, kTableSize> Length{};
    std::vector<uint8_t> Out; // decoded bytes not yet handed out start at Pending
    size_t Pending = 0;
    std::vector<uint8_t> Row;

    TLZWDecodeState() {
        for (int i = 0; i < 256; ++i) {
            Suffix[size_t(i)] = First[size_t(i)] = uint8_t(i);
            Length[size_t(i)] = 1;
        }
    }

    uint8_t InputByte(int64_t Index) const {
        if (Index >= (InputBits >> 3)) return 0; // bits past the end read 0
        return Reverse ? kReversed[Input[Index]] : Input[Index];
    }

    // -1 when the input has no whole code left.
    int ReadCode() {
        if (BitPos + Width > InputBits) return -1;
        int64_t byte = BitPos >> 3;
        uint32_t window;
        if (!Reverse && byte + 3 <= (InputBits >> 3))
            window = uint32_t(Input[byte]) << 16 | uint32_t(Input[byte + 1]) << 8 | uint32_t(Input[byte + 2]);
        else
            window =
                uint32_t(InputByte(byte)) << 16 | uint32_t(InputByte(byte + 1)) << 8 | uint32_t(InputByte(byte + 2));
        int shift = 24 - int(BitPos & 7) - Width;
        BitPos += Width;
        return int((window >> shift) & ((1u << Width) - 1));
    }

    // Out holds OutLength bytes; its capacity only grows.
    size_t OutLength = 0;

    void Emit(int Code) {
        size_t len = Length[size_t(Code)];
        if (OutLength + len > Out.size()) Out.resize(std::max(Out.size() * 2, OutLength + len + 4096));
        uint8_t* p = Out.data() + OutLength + len;
        OutLength += len;
        if (len == 1) {
            p[-1] = Suffix[size_t(Code)];
            return;
        }
        for (int c = Code; len-- > 0; c = Prefix[size_t(c)]) *--p = Suffix[size_t(c)];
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
                Emit(code);
                Previous = code;
                continue;
            }
            if (Previous < 0) {
                // A strip that does not start with Clear.
                if (code >= 256) return Failed = true, false;
                Emit(code);
                Previous = code;
                continue;
            }
            if (code < NextCode) {
                Emit(code);
                if (!AddEntry(Previous, First[size_t(code)])) return false;
            } else if (code == NextCode) {
                if (!AddEntry(Previous, First[size_t(Previous)])) return false;
                Emit(code);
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
        s->InputBits = std::max<int64_t>(InputLength, 0) * 8;
        s->Reverse = FillOrder == 2;
        State = std::move(s);
    }
    auto* s = static_cast<TLZWDecodeState*>(State.get());
    if (s->Failed || RowBytes < 0) return nullptr;
    // Keep what the last request decoded beyond its end.
    if (s->Pending > 0) {
        std::memmove(s->Out.data(), s->Out.data() + s->Pending, s->OutLength - s->Pending);
        s->OutLength -= s->Pending;
        s->Pending = 0;
    }
    if (!s->Fill(size_t(RowBytes))) return nullptr;
    const size_t have = std::min(s->OutLength, size_t(RowBytes));
    if (have == size_t(RowBytes)) {
        s->Pending = have;
        return s->Out.data();
    }
    // The data ended early: the rest of the row reads as zero.
    s->Row.assign(size_t(RowBytes), 0);
    if (have > 0) std::memcpy(s->Row.data(), s->Out.data(), have);
    s->Pending = have;
    return s->Row.data();
}

namespace {

constexpr int kHashSize = 5003;

struct TLZWEncodeState : TRDLZWState {
    TStream* Stream = nullptr;
    int Width = 9;
    int NextCode = kFirstCode;
    int Prefix = -1;
    uint32_t Accumulator = 0;
    int PendingBits = 0;
    std::vector<uint8_t> Block;
    std::array<int32_t, kHashSize> Keys;
    std::array<uint16_t, kHashSize> Codes{};

    void Flush(bool& Aborting) {
        if (Block.empty()) return;
        SafeStreamWrite(Stream, Aborting, Block.data(), int64_t(Block.size()));
        Block.clear();
    }

    void WriteCode(int Code, bool& Aborting) {
        Accumulator = (Accumulator << Width) | uint32_t(Code);
        PendingBits += Width;
        while (PendingBits >= 8) {
            PendingBits -= 8;
            Block.push_back(uint8_t(Accumulator >> PendingBits));
        }
        if (Block.size() >= 4096) Flush(Aborting);
    }

    void ResetHash() { Keys.fill(-1); }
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
            if (s->PendingBits > 0) s->Block.push_back(uint8_t(s->Accumulator << (8 - s->PendingBits)));
            s->Flush(Aborting);
        }
        State.reset();
        return;
    }
    if (!State) {
        auto s = std::make_unique<TLZWEncodeState>();
        s->Stream = Stream;
        s->ResetHash();
        s->WriteCode(kClear, Aborting);
        State = std::move(s);
    }
    auto* s = static_cast<TLZWEncodeState*>(State.get());
    int i = 0;
    if (s->Prefix < 0 && Count > 0) s->Prefix = Data[i++];
    for (; i < Count; ++i) {
        int c = Data[i];
        int32_t key = (c << 12) + s->Prefix;
        int slot = (c << 4) ^ s->Prefix;
        if (slot >= kHashSize) slot %= kHashSize;
        bool found = false;
        if (s->Keys[size_t(slot)] >= 0) {
            int step = slot == 0 ? 1 : kHashSize - slot;
            while (true) {
                if (s->Keys[size_t(slot)] == key) {
                    found = true;
                    break;
                }
                if (s->Keys[size_t(slot)] < 0) break;
                slot -= step;
                if (slot < 0) slot += kHashSize;
            }
        }
        if (found) {
            s->Prefix = s->Codes[size_t(slot)];
            continue;
        }
        s->WriteCode(s->Prefix, Aborting);
        s->Prefix = c;
        if (s->NextCode < kTableSize - 2) {
            s->Codes[size_t(slot)] = uint16_t(s->NextCode);
            s->Keys[size_t(slot)] = key;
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
}

} // namespace tess
