#pragma once
// Vector pieces of the quarter and half turns. A transpose block is Rows
// source rows of Columns pixels; destination row k receives pixel k of every
// source row, in the order the row pointers are given (so a reversed pointer
// list turns the other way). Only 1, 2, 3, 4 and 6-byte pixels have a block. A
// reversal takes whole 48-byte chunks. What has no vector piece, and the
// left-over edges, take the caller's scalar copy. Pure copies into memory the
// caller owns; nothing here fails.

#include <cstddef>
#include <cstdint>

namespace tess {

// Copies Dst[k][DstOffset + i * N] = Src[i][SrcOffset + k * N] for every
// i < Rows, k < Columns; may read ReadSlack bytes past the last source pixel.
using TRDTurnBlockFn = void (*)(const uint8_t* const* Src, size_t SrcOffset, uint8_t* const* Dst, size_t DstOffset);

struct TRDTurnBlock {
    int Rows = 0;
    int Columns = 0;
    int ReadSlack = 0;
    TRDTurnBlockFn Run = nullptr;
};

// The block for PixelBytes-byte pixels on this processor; Run is null when
// there is none.
TRDTurnBlock RDTurnBlockFor(int PixelBytes);

// Dst[0, 48 * Chunks) = the pixels of Src[0, 48 * Chunks) in reverse order.
using TRDReverseFn = void (*)(const uint8_t* Src, uint8_t* Dst, size_t Chunks);
// Null when this processor has none for PixelBytes-byte pixels.
TRDReverseFn RDReverseChunksFor(int PixelBytes);

} // namespace tess
