#include "imaging/raw/rawbitstream.h"

#include <algorithm>

namespace tess {

TRawBitStream::TRawBitStream(TRawDecoderState& S, bool Stuffed) : FState(S), FStuffed(Stuffed), FBlock(Capacity) {
    if (Stuffed) FRaw.resize(Capacity);
}

// Copies Count bytes, dropping the byte after each 0xFF (also when it comes
// with the next read); returns the bytes written.
size_t TRawBitStream::unstuff(const uint8_t* Raw, size_t Count, uint8_t* Out) {
    size_t i = 0, out = 0;
    if (FDropNext && Count) {
        FDropNext = false;
        i = 1;
    }
    while (i < Count) {
        const auto* ff = static_cast<const uint8_t*>(std::memchr(Raw + i, 0xFF, Count - i));
        const size_t end = ff ? size_t(ff - Raw) + 1 : Count;
        std::memcpy(Out + out, Raw + i, end - i);
        out += end - i;
        i = end;
        if (ff) {
            if (i < Count) ++i;
            else FDropNext = true;
        }
    }
    return out;
}

void TRawBitStream::fill(size_t Bytes) {
    const size_t want = Bytes + Slack;
    if (FLength - FAt >= want) return;
    std::memmove(FBlock.data(), FBlock.data() + FAt, FLength - FAt);
    FLength -= FAt;
    FDataEnd -= int64_t(FAt);
    FAt = 0;
    while (FLength < want) {
        const int64_t left = FState.stream_size - stream_pos(FState);
        const int64_t room = int64_t(Capacity - FLength);
        const int64_t n = std::min(left, room);
        if (n <= 0) break;
        if (FStuffed) {
            read_bytes(FState, FRaw.data(), n);
            FLength += unstuff(FRaw.data(), size_t(n), FBlock.data() + FLength);
        } else {
            read_bytes(FState, FBlock.data() + FLength, n);
            FLength += size_t(n);
        }
        FDataEnd = int64_t(FLength);
    }
    if (FLength < want) {
        // The stream has ended: zeros, counted as padding by exhausted().
        std::memset(FBlock.data() + FLength, 0, want - FLength);
        FLength = want;
    }
}

TRawBitCursor TRawBitStream::take(size_t Bytes) {
    fill(std::min(Bytes, MaxSpan));
    return {FAcc, FCount, FBlock.data() + FAt};
}

void TRawBitStream::give(TRawBitCursor Cursor) {
    FAcc = Cursor.acc;
    FCount = Cursor.count;
    FAt = size_t(Cursor.next - FBlock.data());
}

} // namespace tess
