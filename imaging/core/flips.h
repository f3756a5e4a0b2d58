#pragma once
// Mirroring a bitmap in place and comparing two bitmaps.

#include <cstdint>
#include <memory>

namespace tess {

class TRDBitmap;
class TBitmap;

constexpr uint8_t RDFlipLeftRight = 0;
constexpr uint8_t RDFlipTopBottom = 1;

// Mirrors the pixels and the alpha channel; the alpha channel object stays.
void RDFlipBitmap(TRDBitmap* Bitmap, uint8_t Direction);
// Same size, format, palette, pixels and alpha; row padding is not compared.
bool RDBitmapsEqual(TRDBitmap* A, TRDBitmap* B);

// Dest takes Source's size, format, colour table and pixels; an empty Source
// leaves Dest 1 x 1 in Source's format.
void RDCopyTBitmap(TBitmap* Source, TBitmap* Dest);
std::unique_ptr<TBitmap> RDCloneTBitmap(TBitmap* Source);

} // namespace tess
