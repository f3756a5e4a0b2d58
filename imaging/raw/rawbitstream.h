#pragma once
// A bit reader for a coded loader's whole scan, MSB first. The stream is read
// a block at a time and, for stuffed data, the byte after every 0xFF is
// dropped as the block is filled, so that decoding only shifts and loads.
// Past the end of the stream the block is padded with zero bytes: exhausted()
// tells that bits that never came from the file were used (reading itself
// never fails). The stream is read ahead by up to a block; the state's own bit
// reader is left untouched.
//
// The bits are read through a TRawBitCursor taken for a span of bytes and
// given back after it: inside the span the cursor needs no bounds check and
// no call, so the decoding loop keeps it in registers.

#include "imaging/raw/rawstate.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace tess {

struct TRawBitCursor {
    uint64_t acc = 0; // the next bit is bit 63
    int count = 0;    // bits buffered in acc
    const uint8_t* next = nullptr;

    // Bits a caller may take after ensure(); a refill brings 56 to 63, so
    // that it is needed only every few reads.
    static constexpr int Guaranteed = 32;

    void ensure() {
        if (count >= Guaranteed) return;
        uint64_t w;
        std::memcpy(&w, next, 8);
        w = __builtin_bswap64(w);
        // Whole bytes, up to 56..63 buffered bits.
        const int take = (63 - count) >> 3;
        acc |= (w & (~uint64_t(0) << (64 - 8 * take))) >> count;
        count += 8 * take;
        next += take;
    }
    // The next N bits (1 to 32) without using them; ensure() first.
    uint32_t peek(int N) const { return uint32_t(acc >> (64 - N)); }
    void skip(int N) {
        acc <<= N;
        count -= N;
    }
    // N from 0 to 32 bits.
    uint32_t read(int N) {
        if (N <= 0) return 0;
        ensure();
        uint32_t v = peek(N);
        skip(N);
        return v;
    }
};

class TRawBitStream {
public:
    // Reads from the state's position on.
    TRawBitStream(TRawDecoderState& S, bool Stuffed);

    // The largest span a cursor is taken for.
    static constexpr size_t MaxSpan = 1 << 16;

    // A cursor that may use up to Bytes (at most MaxSpan) bytes of data.
    TRawBitCursor take(size_t Bytes);
    void give(TRawBitCursor Cursor); // by value: the caller's cursor never escapes

    bool exhausted() const { return (int64_t(FAt) - FDataEnd) * 8 > FCount; }

private:
    // The block holds the data from FAt on; a cursor loads 8 bytes past what it uses.
    static constexpr size_t Slack = 16;
    static constexpr size_t Capacity = 2 * (MaxSpan + Slack);
    void fill(size_t Bytes);
    size_t unstuff(const uint8_t* Raw, size_t Count, uint8_t* Out);

    TRawDecoderState& FState;
    const bool FStuffed;
    bool FDropNext = false; // the last byte read was a stuffed 0xFF
    uint64_t FAcc = 0;
    int FCount = 0;
    std::vector<uint8_t> FBlock;
    size_t FAt = 0;     // next byte to load
    size_t FLength = 0; // bytes in the block, zero padding included
    // Where the padding begins; below 0 once padding used before a shift.
    int64_t FDataEnd = 0;
    std::vector<uint8_t> FRaw;
};

} // namespace tess
