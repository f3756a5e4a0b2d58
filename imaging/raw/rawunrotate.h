#pragma once
// Turns the diamond a 45-degree sensor layout leaves in the bitmap upright, in
// place. A bitmap whose first row holds no diamond tip is left as it is (false).
// The result has one row fewer than the grid it is built from: the last grid
// row has no neighbours below to fill it.

namespace tess {

class TRDBitmap;

bool fuji_unrotate48(TRDBitmap& Bitmap);
bool fuji_unrotate24(TRDBitmap& Bitmap);

} // namespace tess
