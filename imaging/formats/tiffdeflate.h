#pragma once
// Deflate (zlib-wrapped) coding of whole TIFF strips and tiles: libdeflate
// inflates and deflates a block in one call; zlib takes over where a block
// must be inflated a piece at a time (a strip too large to hold decoded) or
// where libdeflate refuses damaged data, so that the bytes before the damage
// still come out. One TTIFFInflater serves every block of an image.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct libdeflate_decompressor;
struct libdeflate_compressor;
struct z_stream_s;

namespace tess {

class TTIFFInflater {
public:
    TTIFFInflater();
    ~TTIFFInflater();
    TTIFFInflater(const TTIFFInflater&) = delete;
    TTIFFInflater& operator=(const TTIFFInflater&) = delete;

    // The whole block into Out (OutSize bytes): bytes the data do not reach read
    // as zero; data that inflate to more are cut. False for damaged data, Out
    // then holding what came out before the damage.
    bool Whole(const uint8_t* Data, int64_t Size, uint8_t* Out, int64_t OutSize);

    // A block a piece at a time: Begin, then Next for each piece of Out bytes
    // (zero past the data's end). False once the data prove damaged.
    bool Begin(const uint8_t* Data, int64_t Size);
    bool Next(uint8_t* Out, int64_t OutSize);

private:
    bool Started = false, Ended = false;
    libdeflate_decompressor* Fast = nullptr;
    std::unique_ptr<z_stream_s> Stream;
};

// Level as zlib numbers it (-1 default, 1 fastest .. 9 smallest). One coder
// and one output buffer serve every block of an image.
class TTIFFDeflater {
public:
    explicit TTIFFDeflater(int Level);
    ~TTIFFDeflater();
    TTIFFDeflater(const TTIFFDeflater&) = delete;
    TTIFFDeflater& operator=(const TTIFFDeflater&) = delete;
    // The zlib-wrapped deflate data of Size bytes at Data, valid until the next
    // block, with one spare byte of the buffer after it (for a pad to an even
    // length); empty when the data could not be coded (no memory for the coder).
    std::span<uint8_t> Block(const uint8_t* Data, int64_t Size);

private:
    libdeflate_compressor* Coder = nullptr;
    // Never cleared: the coder writes every byte it hands back.
    std::unique_ptr<uint8_t[]> Out;
    size_t OutSize = 0;
};

} // namespace tess
