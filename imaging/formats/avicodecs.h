#pragma once
// The two block codecs of AVI frames that a desktop decodes without codec
// packs: Microsoft Video 1 (4 x 4 blocks of one, two or eight colours, skips
// over the frame before) and Cinepak (strips of 4 x 4 blocks drawn from two
// codebooks of 2 x 2 vectors, kept from strip to strip and frame to frame).
//
// Both draw a frame over the pixels of the frame before it: the caller keeps
// the canvas and, for Cinepak, the decoder. A frame draws what its bytes
// describe and stops where they end or stop making sense; the rest of the
// canvas keeps its pixels. Nothing fails and nothing is raised: the work is at
// most a few steps per byte, and the caller bounds the canvas by the bytes
// (RDImageDataAllowed with the expansions below) before allocating it.

#include "imaging/core/defs.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tess {

// 24-bit pixels, Width x Height, rows top first, owned by the caller.
struct TRDFrameCanvas {
    TRGB* Pixels = nullptr;
    int Width = 0, Height = 0;
};

// The most pixels one byte can draw: a one-colour block of Video 1 is two
// bytes for sixteen pixels, a V1 block of Cinepak one byte for sixteen.
// Skips draw nothing.
inline constexpr int64_t RDVideo1PixelsPerByte = 8;
inline constexpr int64_t RDCinepakPixelsPerByte = 16;

// One Video 1 frame over Canvas, blocks from the bottom row up. Sixteen
// selects RGB555 colours, else 8-bit colours through Palette (256 entries).
void RDDecodeVideo1(const TRDFrameCanvas& Canvas, const uint8_t* Data, size_t Size, bool Sixteen, const TRGB* Palette);

class TRDCinepakDecoder {
public:
    // Without a palette the vectors are colours (luminances and U, V). An
    // 8-bit stream's vector values index Palette (256 entries, copied), as an
    // 8-bit frame's pixels index its colour table; a grey stream's is a ramp.
    explicit TRDCinepakDecoder(const TRGB* Palette = nullptr);
    // Forgets every codebook, as before a key frame decoded from scratch.
    void Reset();
    // One frame over Canvas, strips from the top down.
    void Decode(const TRDFrameCanvas& Canvas, const uint8_t* Data, size_t Size);

private:
    // A codebook entry as the 2 x 2 pixels it stands for, top row first.
    using TVector = TRGB[4];
    struct TCodebooks {
        TVector V1[256];
        TVector V4[256];
    };
    void ReadCodebook(uint8_t Id, const uint8_t* Data, size_t Size, TCodebooks& Books);
    void DrawStrip(uint8_t Id, const uint8_t* Data, size_t Size, const TCodebooks& Books, const TRDFrameCanvas& Canvas,
                   int Left, int Top, int Right, int Bottom);

    std::optional<std::array<TRGB, 256>> FPalette;
    std::vector<TCodebooks> FStrips; // by strip index, grown as strips appear
};

} // namespace tess
