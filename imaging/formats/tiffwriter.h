#pragma once
// The TIFF writer: one bitmap as one page of a little-endian TIFF structure
// starting at the stream's position, with every offset counted from that
// header, so the structure is a valid TIFF wherever it stands in the stream.
// Compression from TIFF_COMPRESSION: none, LZW (with the horizontal predictor
// for 8-bit RGB), PackBits and deflate; the pixel format follows the bitmap
// (bilevel, grey 8 and 16, palette, RGB with or without alpha, RGB48, CMYK).
// With EXIF_HASEXIF the description tags and an EXIF and a GPS directory are
// written; only the fields the parameters hold are written.
//
// A short write raises the aborting flag: the directory and the header are then
// not written. Exceptions of the stream propagate.

#include <cstdint>

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;
struct TRDProgressRecord;

// Returns the number of pages written (1); 0 on failure. A null Bitmap writes a
// structure with the description and EXIF tags only (an EXIF block).
int32_t RDWriteTIFFStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress);
// InsertMode adds the bitmap as page TIFF_IMAGEINDEX (appended when the index is
// past the last page) to the little-endian TIFF structure at the stream's
// position: the page goes after the stream's end and one link of the chain is
// patched, every other byte stays. Returns the pages the structure then has; 0
// with the aborting flag when the stream holds no little-endian TIFF.
int32_t RDWriteTIFFStream(TStream* Stream, bool InsertMode, TRDBitmap* Bitmap, TIOParamsVals& Params,
                          TRDProgressRecord& Progress);

// A Double as the numerator and denominator of a rational: denominator
// 1,000,000, divided by 10 while the numerator would not fit.
void RDTIFFDoubleToRational(double Value, int32_t& Numerator, int32_t& Denominator);

} // namespace tess
