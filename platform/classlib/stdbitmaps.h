#pragma once
// The program's own named bitmaps, drawn by code (see TBitmap::LoadFromResourceName).

#include "platform/classlib/graphics.h"

#include <string>

namespace tess {

// Paints the named bitmap into Bitmap; false when the name is not one of ours.
bool PaintStandardBitmap(const std::string& Name, TBitmap* Bitmap);

} // namespace tess
