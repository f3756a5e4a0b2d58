#pragma once
// Exact quarter turns of a whole bitmap: no resampling, every pixel moves.

namespace tess {

class TRDBitmap;

// A quarter turn in place, clockwise or counter-clockwise; the alpha channel
// turns with it and the palette stays. Width and height swap.
void RDRotateBitmap90(TRDBitmap* Bitmap, bool Clockwise);
// Any of the exact turns and mirrors into a second bitmap, done in place the
// same way: the alpha channel follows, the palette stays.
void RDReorientBitmap(TRDBitmap* Bitmap, void (*Turn)(TRDBitmap* Source, TRDBitmap* Dest));

} // namespace tess
