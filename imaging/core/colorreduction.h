#pragma once
// Colour reduction of whole bitmaps: to black and white by ordered dither or a
// grey threshold, and to a palette's worth of colours through the quantizer.

#include "imaging/core/defs.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tess {

class TObject;
class TRDBitmap;
class TRDQuantizer;
class TBitmap;

// Sender and percentage.
using TRDProgressEvent = std::function<void(TObject*, int)>;

// Threshold codes: >= 0 a grey level, -1 the grey of the mean colour, -2 the maximum-entropy level.
constexpr int RDThresholdMean = -1;
constexpr int RDThresholdEntropy = -2;

// The 8 x 8 ordered-dither matrix, indexed [x mod 8][y mod 8].
extern const uint8_t RDBayerMatrix8[8][8];

// Dest: an allocated rd1g bitmap of Source's size; white where the grey reaches the threshold.
void RDThresholdToBW(TRDBitmap* Source, TRDBitmap* Dest, int Threshold, TObject* Sender = nullptr,
                     const TRDProgressEvent& OnProgress = nullptr);
// rd24RGB only: the bitmap becomes rd1g (its alpha channel stays).
void RDConvertToBWOrdered(TRDBitmap* Bitmap, TObject* Sender = nullptr, const TRDProgressEvent& OnProgress = nullptr);
void RDConvertToBWThreshold(TRDBitmap* Bitmap, int Threshold, TObject* Sender = nullptr,
                            const TRDProgressEvent& OnProgress = nullptr);
// rd24RGB only: every pixel replaced by its palette colour; Palette (NumColors entries) may be null.
void RDQuantizeBitmap(TRDBitmap* Bitmap, int NumColors, TRGB* Palette, TObject* Sender = nullptr,
                      const TRDProgressEvent& OnProgress = nullptr);
// A 1-bit copy of an image of exactly two colours, the darker (Color1) clear;
// null for one colour or more than two.
std::unique_ptr<TRDBitmap> RDBitmapToBWIfTwoColors(TRDBitmap* Bitmap, TRGB& Color1, TRGB& Color2);
// One row of Width pixels from SourceBits to DestBits (1, 4, 8, 24, 32 as the
// pairs allow); Dest for 1 and 4 bits comes zeroed. The destination row length.
int RDConvertRowToBitDepth(const uint8_t* Source, uint8_t* Dest, int SourceBits, int DestBits, int Width,
                           const TRGB* Palette, TRDQuantizer* Quantizer);
// Dest becomes 24-bit at Source's size, each 1-bit pixel black or white; a
// Source of another format changes nothing.
void RDExpand1BitTo24Bit(TBitmap* Source, TBitmap* Dest, TObject* Sender = nullptr,
                         const TRDProgressEvent& OnProgress = nullptr);
void RDMeanColor(TRDBitmap* Bitmap, int& R, int& G, int& B);
void RDGrayHistogram(TRDBitmap* Bitmap, int32_t (&Counts)[256]);

} // namespace tess
