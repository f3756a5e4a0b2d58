#pragma once
// Truevision TGA files with the version 2.0 footer and extension area:
// colour-mapped, true-colour and grey images, plain or run-length encoded, of 1,
// 4, 8, 16, 24 and 32 bits per pixel. The reader gives rd1g for 1-bit images and
// rd24RGB for the rest, a 32-bit alpha as the bitmap's alpha channel (an empty or
// full one is dropped); bit 5 of the descriptor alone puts the first row on top,
// bit 4 mirrors the rows. The writer makes 1-, 4- and 8-bit colour-mapped or grey
// images, 24-bit images and 32-bit images with alpha, run-length encodes 8- and
// 24-bit images on request, and always appends the extension area and footer.
//
// Failures (an unknown image type or depth, an image larger than the stream can
// hold, a bitmap that cannot be allocated) raise the aborting flag with a reason;
// a short stream reads as zero bytes. Nothing is raised but the load meter's
// refusal (ERDLoadRefused, imaging/core/loadmeter.h). The image ID is kept up
// to its first NUL and written at most 254 characters long. The reader reads
// ahead through a buffered stream and leaves the stream after the last byte of
// the picture it read. Run-length data pay for the picture by the values their
// packets cover, not by their bytes.

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;
struct TRDProgressRecord;

// The 18-byte header makes sense; the position is kept.
bool RDTryTGAStream(TStream* Stream);

void RDReadTGAStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                     bool ParamsOnly, bool IgnoreAlpha);

// Mask: the image's alpha (rd8g, the bitmap's size) or null; it is only read.
// Bitmaps other than rd24RGB and rd1g are not written.
void RDWriteTGAStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                      TRDBitmap* Mask);

// Registers the reader, the writer and the detector.
void RDTGAIOInitialize();

} // namespace tess
