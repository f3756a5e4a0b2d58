#pragma once
// Mirroring a bitmap in place and comparing two bitmaps.

#include <cstdint>

namespace tess {

class TRDBitmap;

constexpr uint8_t RDFlipLeftRight = 0;
constexpr uint8_t RDFlipTopBottom = 1;

// Mirrors the pixels and the alpha channel; the alpha channel object stays.
void RDFlipBitmap(TRDBitmap* Bitmap, uint8_t Direction);
// Same size, format, palette, pixels and alpha; row padding is not compared.
bool RDBitmapsEqual(TRDBitmap* A, TRDBitmap* B);

} // namespace tess
