#pragma once
// The camera RAW reader entry and its detector.

#include <cstdint>

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;
struct TRDProgressRecord;
struct TRawDecoderState;

// Reads a camera RAW file from Stream into Bitmap and Params. With ParamsOnly only
// the parameters are read; otherwise the sensor data are decoded through the
// colour pipeline (24-bit, or 48-bit with ISNATIVEPIXELFORMAT) and, with
// RAW_AUTOADJUSTCOLORS, matched to the embedded thumbnail's histogram. Reads
// through a buffered view that is relative to Stream's position when
// RDBufferedReadRelative is set. A file that is not a supported camera file, or
// one whose sensor data end early, sets the progress record's aborting flag and
// leaves Bitmap as it was. The decoder's own failures raise: Exception with
// ": Out of memory in " and the routine's name, ": decoder table overflow",
// ": incorrect JPEG dimensions" (std::bad_alloc for a failed allocation of the
// working image), for the caller to handle.
void RDReadRAWStream(TStream* Stream, TRDBitmap& Bitmap, TIOParamsVals& Params, bool ParamsOnly,
                     TRDProgressRecord& Progress);

// True when Stream is a camera file identification recognises; the position is
// restored; never raises. Cheap for other files: it runs on every file whose
// type is sought.
bool RDTryRAWStream(TStream* Stream);

// The EXIF reader of TIFF-structured files, installed by the component's start-up;
// the reader calls it at the file's TIFF header.
using TRawExifLoader = bool (*)(TStream* Stream, TIOParamsVals& Params);
void RDSetRawExifLoader(TRawExifLoader Loader);

// The output size the decoder produces for an identified camera: without the
// border the interpolation leaves, at half size when asked, rows repeated.
void RDRawOutputSize(const TRawDecoderState& S, bool HalfSize, int32_t& Width, int32_t& Height);

} // namespace tess
