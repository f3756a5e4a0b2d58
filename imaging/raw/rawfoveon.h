#pragma once
// The layered (three samples per pixel) sensor: its Huffman loader and the
// processing that replaces white balance and interpolation for it. The loader
// raises ": decoder table overflow" for code words that need more nodes than
// the state holds; the processing never raises but for allocation.

#include "imaging/raw/rawstate.h"

#include <cstdint>

namespace tess {

// -((-Value) >> Bits) for negative values, Value >> Bits otherwise.
inline int64_t shift_toward_zero(int64_t Value, int Bits) { return Value < 0 ? -((-Value) >> Bits) : Value >> Bits; }

// Curve: the entry count n, then n entries; odd around 0 and extended by one
// step past either end.
int foveon_apply_curve(int64_t Value, const int16_t* Curve);

// A tree of 1024 code words (length in the top 5 bits, the bits in the low 27).
void build_foveon_tree(TRawDecoderState& S, const uint32_t* Codes, uint32_t Code = 0);

void foveon_huffman_load_raw(TRawDecoderState& S);
void foveon_interpolate(TRawDecoderState& S);

} // namespace tess
