#pragma once
// Headerless pixel data read into a bitmap whose size and pixel format the
// caller has set: a header of BMPRAW_HEADERSIZE bytes skipped, rows padded to
// BMPRAW_ROWALIGN bits (an alignment below 8 means 8), 24-bit, 48-bit and CMYK
// data interleaved or planar (BMPRAW_PLANES), red or blue first
// (BMPRAW_CHANNELORDER; red and blue are exchanged where the data's order is
// not the bitmap's: rd24RGB holds blue first, rdRGB48 red first). Neither the
// bitmap's size nor any parameter changes.
//
// Short data leave the rest of the bitmap as it was and raise nothing but the
// load meter's refusal (ERDLoadRefused, imaging/core/loadmeter.h); a bitmap with
// no rows, a pixel format without a raw layout or an unknown plane layout reads
// nothing. The data are read ahead through a buffered stream, which is left
// after the last byte read.

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;
struct TRDProgressRecord;

void RDReadRawBitmapStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress);

// Registers the raw bitmap's reader (loads only, by file type).
void RDRawBitmapIOInitialize();

} // namespace tess
