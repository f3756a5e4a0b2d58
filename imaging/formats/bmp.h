#pragma once
// Windows and OS/2 bitmap files: uncompressed 1, 4, 8, 16, 24 and 32 bits per
// pixel, RLE4 and RLE8, 16-bit bit fields (masks from a header of 52 bytes or
// more, else after it). The reader gives rd1g for black-and-white 1-bit files,
// rd8p for palette files when ISNATIVEPIXELFORMAT asks for it, rd24RGB for the
// rest, and a 32-bit file's fourth byte as the alpha channel.
//
// Failures (no "BM", an unknown header, a size beyond the pixel limit or pixel
// data shorter than the image needs, a bitmap that cannot be allocated) raise
// the caller's aborting flag with a reason before anything of that size is
// allocated; nothing is raised but the load meter's refusal (ERDLoadRefused,
// imaging/core/loadmeter.h). Indexes beyond the palette read as black. The
// reader reads ahead through a buffered stream and leaves the stream after the
// last byte of the picture it read.

#include <cstdint>

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;
struct TRDProgressRecord;
struct TRGB;

// DataSize: the bytes that belong to the image, 0 or less when unknown (the file
// header's size is used then). NoFileHeader: the stream starts with the
// information header. IgnoreAlpha: a 32-bit file's fourth byte is dropped.
void RDReadBMPStream(TStream* Stream, TRDBitmap* Bitmap, int64_t DataSize, TIOParamsVals& Params,
                     TRDProgressRecord& Progress, bool ParamsOnly, bool NoFileHeader, bool IgnoreAlpha);

// 1, 4, 8, 24 or 32 bits by BITSPERSAMPLE and SAMPLESPERPIXEL; run length for 4
// and 8 bits when BMP_COMPRESSION is 1; the headers are written again at the end
// with the sizes, so the stream must allow seeking back. SaveAlpha writes the
// alpha channel into a 32-bit file (else 255).
void RDWriteBMPStream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                      bool SaveAlpha);

// One row of Count indexes, run-length coded into Output (room for 2 x Count +
// 8 bytes), ending with the end-of-row escape. The number of bytes written.
int RDBMPEncodeRLE8(const uint8_t* Row, int Count, uint8_t* Output);
int RDBMPEncodeRLE4(const uint8_t* Row, int Count, uint8_t* Output);

// The most pixels a byte of run-length data gives: a run of 255 for two bytes.
inline constexpr int64_t RDBMPRunPixelsPerByte = 128;

// Run-length data into the stored rows of Bitmap (rd24RGB through Palette, or
// rd8p as indexes), the first stored row at the bottom unless TopDown; Palette has 256 entries. Pixels past the row's
// end and rows outside the image are dropped.
void RDBMPDecodeRLE(TRDBitmap* Bitmap, const uint8_t* Data, int64_t DataLength, bool FourBits, bool TopDown,
                    const TRGB* Palette, TRDProgressRecord& Progress);
// How many pixels of a Width x Height picture the decoding of Data writes
// (runs and literal pixels in their rows, not what escapes skip), counted up to
// Enough: the part of the picture its data really codes.
int64_t RDBMPRunLengthCoverage(const uint8_t* Data, int64_t DataLength, int32_t Width, int32_t Height, bool FourBits,
                               int64_t Enough);

// Registers the reader and the writer with the input/output component.
void RDBMPIOInitialize();

} // namespace tess
