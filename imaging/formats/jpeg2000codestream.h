#pragma once
// What a JPEG 2000 codestream will cost OpenJPEG, read from its markers before
// the decoder sees it: the size marker, the coding styles of the main header
// and of the tile-part headers, and each tile's own data, found by walking the
// tile-parts by their lengths. Nothing is decoded and nothing is kept: the
// stream's position is restored.
//
// Costs are bytes of the decoder's memory, with its work per packet and per
// resolution counted as memory too. Each tile's cost may be covered only by
// that tile's own data, and only by bytes that can carry picture data: a zero
// byte in a tile-part is an empty packet (a packet header whose first bit is
// 0 carries nothing), and junk in one tile pays for none of the others.

#include <cstdint>

namespace tess {

class TStream;

// The decoder's memory one byte of coded data may cover: 512 samples of four
// bytes. Photographs stay far below 512 samples a byte even at ratios of 200:1
// in 16 bits; a flat picture from a real coder is a few hundred bytes whatever
// its size and so is refused past the data floor.
inline constexpr int64_t RDJ2KCostPerDataByte = 512 * 4;

// What the decoder's time costs, in nanoseconds: a sample passes through its
// transforms and every bit-plane its sub-band may code, a byte of coded data
// through the arithmetic decoder. Measured on lossless noise and photographs
// of 8 and 16 bits (about 4.7 a sample for each bit-plane and 105 a byte),
// and held three to four times over, for slower and busier machines.
inline constexpr int64_t RDJ2KNsPerSample = 30;
inline constexpr int64_t RDJ2KNsPerBitplane = 15;
inline constexpr int64_t RDJ2KNsPerByte = 400;
// What a sample costs where its code-blocks are empty: the transforms, and
// its planes cleared, first touched and copied to the picture. Measured on a
// blank picture of 24 megapixels, its system time included, at 26 to 30 in a
// fresh process and 45 to 60 in one forked from a large one on a busy machine
// (the pages it shares are copied as it writes them), and held about three
// times over the latter.
inline constexpr int64_t RDJ2KNsPerBlankSample = 150;

// Isot counts tiles in 16 bits: a size marker declaring more cannot be coded.
inline constexpr int64_t RDJ2KMaxTiles = 65535;

struct TJ2KCodestreamCost {
    bool Read = false; // every marker understood as the decoder understands it
    int64_t Width = 0, Height = 0, Left = 0, Top = 0, Components = 0, Tiles = 0;
    // What OpenJPEG builds for every tile while it reads the main header, and
    // the part of it the tiles' own data covers.
    int64_t HeaderCost = 0, HeaderCovered = 0;
    // Everything decoding holds (samples, palette planes, the records of tiles,
    // resolutions, precincts, code-blocks and packets, buffers of the lengths
    // the tile-parts declare), and the part covered.
    int64_t DecodeCost = 0, DecodeCovered = 0;
    // The processor time decoding may take, by the samples' bit-planes and the
    // coded bytes; and what it takes where every code-block is empty.
    int64_t DecodeNs = 0, BlankNs = 0;
    // Where the data handed to the decoder ends, in Stream's positions: the
    // codestream's end, or the start-of-data marker of a last tile-part cut
    // right after it.
    int64_t DataEnd = 0;
};

// Measures the codestream of Bytes bytes at At in Stream (to the end of the
// stream: the decoder reads past a JP2 codestream box). PaletteColumns is the
// number of components a JP2 palette makes (0 when there is none): each is a
// plane of samples decoding adds. Read is false when the codestream does not
// start with SOC and a size marker the decoder would accept, holds a header
// marker the decoder does not pass over by its length (it searches the bytes
// after one, and may find there what this measure never saw), or has
// something other than a tile-part between its tile-parts before an EOC.
// Tiles may exceed RDJ2KMaxTiles, and then no cost is counted. Each marker
// segment and tile-part counts as a record of the load (imaging/core/loadmeter.h),
// whose meter may refuse it with ERDLoadRefused.
TJ2KCodestreamCost RDJ2KMeasureCodestream(TStream* Stream, int64_t At, int64_t Bytes, int PaletteColumns);

} // namespace tess
