#pragma once
// Rotation in place by arbitrary angles: exact quarter turns bring the angle
// into -45..45 degrees, then three one-dimensional shears with 12-bit blending
// (24-bit and 8-bit images); and the nearest-neighbour rotations of 1-bit and
// 8-bit images. Positive angles turn counter-clockwise on screen. The alpha
// channel is not rotated here: it only takes the new size.

#include "imaging/core/colorreduction.h"
#include "imaging/core/defs.h"

#include <cstdint>

namespace tess {

class TObject;
class TRDBitmap;

// rd24RGB by shears; rd1g through RDRotate1Bit (background bit 1 when all three
// channels are non-zero); every other format by nearest neighbour, so no
// pixel format loses its depth.
void RDRotateShear(TRDBitmap* Bitmap, double Angle, bool AntiAlias, TRGB Background, TObject* Sender = nullptr,
                   const TRDProgressEvent& OnProgress = nullptr);
// rd8g and rd8p only; other formats are left alone.
void RDRotateShear8(TRDBitmap* Bitmap, double Angle, bool AntiAlias, uint8_t Background, TObject* Sender = nullptr,
                    const TRDProgressEvent& OnProgress = nullptr);
// rd1g only. Sine and cosine are truncated to four decimals; a whole multiple
// of 360 degrees leaves the image unchanged.
void RDRotate1Bit(TRDBitmap* Bitmap, int BackgroundBit, TObject* Sender, const TRDProgressEvent& OnProgress,
                  double Angle);
// rd8g and rd8p only, as RDRotate1Bit; no progress.
void RDRotate8Bit(TRDBitmap* Bitmap, uint8_t Fill, double Angle);

} // namespace tess
