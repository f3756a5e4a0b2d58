#pragma once
// Rotation by walking the destination and mapping each pixel back into the
// source: nearest-neighbour for any pixel format, bilinear and bicubic for
// 24-bit and 8-bit images. Positive angles (degrees) turn counter-clockwise on
// screen, about the image centre; the destination is the turned image's
// bounding box and pixels mapping outside the source take the background.

#include "imaging/core/colorreduction.h"
#include "imaging/core/defs.h"

#include <cstdint>

namespace tess {

class TObject;
class TRDBitmap;

enum TRDRotateQuality : uint8_t { rqShear = 0, rqBilinear = 1, rqBicubic = 2 };

// Bitmap takes Result's size, format, palette and pixels; its own alpha channel
// is not turned, only brought to the new size (new areas transparent).
void RDTakeRotatedImage(TRDBitmap* Bitmap, TRDBitmap* Result);

// Dest is (re)allocated in Source's format. Background is a TRDBitmap::Fill
// value (a TColor for colour formats, the value for grey and palette ones);
// 1-bit images always get 0. Whole quarter and half turns are exact copies.
void RDRotateToBitmap(TRDBitmap* Source, TRDBitmap* Dest, double Background, TObject* Sender,
                      const TRDProgressEvent& OnProgress, double Angle);
// In place through RDRotateToBitmap; Bitmap keeps its own alpha channel.
void RDRotateNearest(TRDBitmap* Bitmap, double Background, TObject* Sender, const TRDProgressEvent& OnProgress,
                     double Angle);
// In place for rd24RGB bitmaps, sampling bilinear or bicubic (clamped to 0..255).
void RDRotateQuality24(TRDBitmap* Bitmap, TColor Background, TRDRotateQuality Quality, TObject* Sender,
                       const TRDProgressEvent& OnProgress, double Angle);
// The same for 8-bit images (alpha channels); no progress.
void RDRotateQuality8(TRDBitmap* Bitmap, uint8_t Background, TRDRotateQuality Quality, double Angle);

} // namespace tess
