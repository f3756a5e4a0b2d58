#pragma once
// Selecting the pixels whose colour is close to a seed pixel's: the connected
// region as a mask or as an outline polygon, or every matching pixel of the
// image. A pixel matches when each of red, green and blue differs from the
// seed's by at most Tolerance; regions are four-connected.

#include "imaging/core/mask.h"

#include <vector>

namespace tess {

class TRDBitmap;

// The outline of the region around (X, Y), vertices on pixel edges (a region
// column c has its left border at x = c, its right one at c + 1). One border
// only, from the top-left-most border cell; holes are not traced. Empty when
// the seed lies outside the image. MaxFilter first grows the region by one
// pixel, within its box.
std::vector<TRDPoint> RDMagicWandOutline(TRDBitmap* Bitmap, int X, int Y, bool MaxFilter, int Tolerance);
// Sets the region's pixels of Mask to Intensity (grown by one pixel with
// MaxFilter, never past the image); other mask values stay.
void RDMagicWandFill(TRDBitmap* Bitmap, int X, int Y, int Intensity, TRDMask* Mask, int Tolerance, bool MaxFilter);
// Sets every matching pixel of the image, connected or not.
void RDMagicWandGlobal(TRDBitmap* Bitmap, int X, int Y, int Intensity, TRDMask* Mask, int Tolerance);

} // namespace tess
