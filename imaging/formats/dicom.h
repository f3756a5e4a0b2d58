#pragma once
// DICOM medical images (file type 28), read only. Every data element goes into
// the parameters' DICOM tag list; the image attributes and one frame's pixels
// go into the parameters and the bitmap. Native pixel data of either byte
// order, JPEG baseline, lossless JPEG and RLE are decoded: one sample of up to
// 8 bits gives rd8g, of 9 to 16 bits rd16g, three samples of up to 8 bits
// rd24RGB. Grey samples are rescaled by the stored slope and intercept,
// windowed by the stored centre and width and stretched over the full range
// (8-bit native samples only shifted up); MONOCHROME1 images come out inverted.
// Encapsulated data give the frame "IMAGEINDEX" names (clamped to the last).
//
// Failures (no pixel data, a value that runs past the end of the stream, an
// image beyond the pixel limit, data shorter than the image, offsets or
// lengths outside the data, a frame that cannot be decoded) raise the aborting
// flag with a reason; the tag list keeps the elements read before. Layouts the
// reader does not know are passed over without an image. Nothing is raised.

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;
struct TRDProgressRecord;

// "DICM" 128 bytes past the position, which is kept.
bool RDTryDICOMStream(TStream* Stream);

void RDReadDICOMStream(TStream* Stream, TIOParamsVals& Params, TRDBitmap* Bitmap, TRDProgressRecord& Progress,
                       bool ParamsOnly);

// Registers the reader and the detector.
void RDDICOMIOInitialize();

} // namespace tess
