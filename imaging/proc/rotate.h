#pragma once
// Exact quarter turns of a whole bitmap: no resampling, every pixel moves.

namespace tess {

class TRDBitmap;

// A quarter turn in place, clockwise or counter-clockwise; the alpha channel
// turns with it and the palette stays. Width and height swap.
void RDRotateBitmap90(TRDBitmap* Bitmap, bool Clockwise);

} // namespace tess
