#include "hash/hash.h"

#include "platform/sys/stream.h"

#include <vector>

namespace tess {

TDG_hash::~TDG_hash() {
    // Wipe is virtual, but by now only the derived destructor could run it; the
    // derived classes wipe in their own destructors.
    if (FInitialized) TDG_hash::Wipe();
}

void TDG_hash::UpdateStream(TStream* Stream, uint64_t Size) {
    // Large reads: a big file costs a few hundred calls into the stream, not a
    // hundred thousand. The buffer lives on the heap and is never larger than asked for.
    constexpr uint64_t kChunk = uint64_t{1} << 20;
    if (Size == 0) return;
    std::vector<uint8_t> buffer(static_cast<size_t>(Size < kChunk ? Size : kChunk));
    while (Size > 0) {
        uint64_t want = Size < kChunk ? Size : kChunk;
        int64_t got = Stream->Read(buffer.data(), static_cast<int64_t>(want));
        if (got <= 0) break; // the stream has no more bytes
        Update(buffer.data(), static_cast<uint64_t>(got));
        Size -= want;
    }
}

void TDG_hash::UpdateString(const std::string& Text) { Update(Text.data(), Text.size()); }

std::string DigestToHex(const uint8_t* Digest, size_t Length, bool UpperCase) {
    const char* digits = UpperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string s;
    s.reserve(Length * 2);
    for (size_t i = 0; i < Length; ++i) {
        s += digits[Digest[i] >> 4];
        s += digits[Digest[i] & 15];
    }
    return s;
}

} // namespace tess
