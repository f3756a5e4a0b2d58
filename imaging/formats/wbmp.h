#pragma once
// Wireless bitmaps of type 0: a header of four variable-length integers (type,
// fixed header, width, height), then rows of (width + 7) div 8 bytes with bit 1
// white, the byte layout of an rd1g row. The reader gives rd1g bitmaps; the
// writer writes any bitmap, converted to 1 bit on a copy, cut to its top-left
// part when a side is above 255 (the longer side becomes 255, the other keeps the
// proportion but at least 1 pixel). There is no detector.
//
// Failures (a type or fixed header other than 0, a side of 0, a header cut
// short, an image larger than the stream can hold, an empty bitmap, a short
// write) raise the aborting flag with a reason and leave the bitmap and the
// parameters as they were; a stream that ends inside the raster leaves the rest
// of the image as allocated. Nothing is raised but the load meter's refusal
// (ERDLoadRefused, imaging/core/loadmeter.h). The reader reads ahead through a
// buffered stream and leaves the stream after the last row it read.

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;
struct TRDProgressRecord;

void RDReadWBMPStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                      bool ParamsOnly);

// Params is not used.
void RDWriteWBMPStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress);

// Registers the reader and the writer.
void RDWBMPIOInitialize();

} // namespace tess
