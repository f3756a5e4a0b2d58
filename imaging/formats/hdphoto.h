#pragma once
// HD Photo files (file type 29) through the platform's HD Photo codec. The
// reader gives the frame "IMAGEINDEX" names: black-and-white as rd1g, 24-bit
// colour as rd24RGB, and with "ISNATIVEPIXELFORMAT" grey as rd8g or rd16g,
// 48-bit colour as rdRGB48 and CMYK as rdCMYK (other formats, and these
// without it, as rd24RGB); then the tags of the file's directory, keeping the
// frame's size and resolution. With "GETTHUMBNAIL" the codec's native
// reduction to a quarter or a sixteenth of each side is read instead, when
// one still has a side of 128 pixels or more. The writer takes rd1g, rd8g, rd16g, rd24RGB,
// rdRGB48 and rdCMYK as they are and any other format converted to rd24RGB on
// a copy, at "DPIX" x "DPIY", lossless with "HDP_LOSSLESS" or an
// "HDP_IMAGEQUALITY" of 1 (or more), else with the quantiser
// RDHDPQuantiser gives; then the parameters' EXIF tags go into the file.
//
// Failures (no codec, data the codec refuses, a frame that is not there, a
// failing codec call) raise the aborting flag with a reason; a failed write
// gets no EXIF copy. Nothing is raised but the stream's own errors and the load
// meter's refusal (ERDLoadRefused, imaging/core/loadmeter.h): each child process
// a read starts is work of the load, and the codec's reads, ahead through a
// buffered stream, are counted too (a refused read reads nothing inside the
// codec; the load fails with the meter's reason).

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;
struct TRDProgressRecord;

void RDReadHDPStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                     bool ParamsOnly);
void RDWriteHDPStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress);

// The codec's quantiser for an image quality of 0 (worst) to 1 (lossless):
// 1 + round((1 - Quality) x 100), so every step of 0.01 changes it by one and
// higher qualities never quantise more coarsely. A negative quality means the
// default, 0.9.
int RDHDPQuantiser(double Quality, bool Lossless);

// Start-up probe of the codec: sets RDWICAvailable when the codec's library
// is installed, told without opening it (the library opens at the first read
// or write; one that will not open then fails that read or write with the
// loader's reason). The end hook has nothing to undo.
void RDWICInitialize();
void RDWICFinalize();

// Registers the reader and the writer (the detector is the TIFF family's).
void RDHDPIOInitialize();

} // namespace tess
