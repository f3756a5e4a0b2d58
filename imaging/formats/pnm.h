#pragma once
// Portable bitmap, graymap and pixmap files (P1 to P6, ASCII and binary) with
// maximum values up to 65535 and their header comments (PNM_CommentList). The
// reader gives rd1g for P1 and P4, rd24RGB for the rest, and rdRGB48 for 16-bit
// P6 when native pixel formats are asked for; 16-bit grey samples are scaled to
// 8 bits. The writer makes P4 for 1-bit images (a colour image asked for 1 bit
// is converted on a copy), P5 for grey, and P6 with maximum value 255 or 65535.
//
// Failures (a bad magic, a side below 1, a maximum value of 0 or above 65535, an
// image larger than the stream can hold, a short write) raise the aborting flag
// with a reason; a stream that ends inside the raster leaves the rest of the
// image as allocated. Nothing is raised but the load meter's refusal
// (ERDLoadRefused, imaging/core/loadmeter.h). The reader reads ahead through a
// buffered stream and leaves the stream after the last byte it read; comments
// count as records of the load and ask it for their memory.

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;
struct TRDProgressRecord;

// A P1..P6 magic followed by a positive width and height; the position is kept.
bool RDTryPXMStream(TStream* Stream);

void RDReadPXMStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                     bool ParamsOnly);

void RDWritePXMStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress);

// Registers the reader, the writer and the detector.
void RDPXMIOInitialize();

} // namespace tess
