#pragma once
// Pixel kernels of the processing component's operations. Rectangles are
// [X1, X2) x [Y1, Y2), clamped to the bitmap.

#include "imaging/core/colorreduction.h"
#include "imaging/core/defs.h"
#include "platform/sys/wintypes.h"

#include <cstdint>

namespace tess {

class TObject;
class TRDBitmap;

// rd24RGB only: every pixel becomes its grey value (library grey weights).
void RDConvertToGray24(TRDBitmap* Bitmap, int X1, int Y1, int X2, int Y2, TObject* Sender = nullptr,
                       const TRDProgressEvent& OnProgress = nullptr);
// rd24RGB: the packed RGB colour; rd1g: white when its red is above 0, else
// black; other formats unchanged.
void RDFillRect24(TRDBitmap* Bitmap, int X1, int Y1, int X2, int Y2, uint32_t Color, TObject* Sender = nullptr,
                  const TRDProgressEvent& OnProgress = nullptr);
// Inclusive bounds of the pixels with alpha above 0; the whole image without
// an alpha channel; Left = width, Right = -1 (and so for rows) when none.
void RDAlphaBounds(TRDBitmap* Bitmap, TRect& Rect);
// rd24RGB: pixels with alpha 0 take the packed RGB colour, so that they do
// not bleed into their neighbours when scaled.
void RDColorTransparentPixels(TRDBitmap* Bitmap, uint32_t Color);

} // namespace tess
