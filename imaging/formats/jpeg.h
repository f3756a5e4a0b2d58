#pragma once
// JPEG files: reader, writer, the start-of-image search that serves as the
// format's detector, the datastream length and the embedded ICC profile.

#include <cstdint>

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;
struct TRDProgressRecord;

// Returns the rows decoded. Failures (an output size beyond the pixel limit
// and a failed allocation among them) raise the progress record's aborting
// flag; nothing is raised, except a library error in TablesStream.
int RDReadJPEGStream(TStream* Stream, TStream* TablesStream, TRDBitmap* Bitmap, TIOParamsVals& Params,
                     TRDProgressRecord& Progress, bool ParamsOnly, bool RawColor, bool ReadMetadata, bool InvertCMYK,
                     bool DropAppliedProfile, bool ReadICC, int MaxRows, bool NativePixelFormat);

// Library errors leave as ERDJpegException; a short write raises the aborting flag.
void RDWriteJPEGStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress);

// Absolute position of the first FF D8 FF at one of the 150 positions from the
// current one, or -1. The position is restored.
int64_t RDJpegFindSOI(TStream* Stream);

// Bytes from the current position to the end of the first EOI marker (or of the
// stream). The position is restored.
int32_t RDJpegStreamLength(TStream* Stream);

// Joins the APP2 "ICC_PROFILE" chunks into Params' embedded profile. The
// position is restored.
void RDJpegReadICCProfile(TStream* Stream, TIOParamsVals& Params);

} // namespace tess
