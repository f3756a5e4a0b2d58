#pragma once
// JPEG 2000 images: the JP2 file format (file type 13) and the bare code stream
// (14), coded by OpenJPEG. The reader takes either form and gives rd24RGB, or
// rd1g for a 1-bit grey image: grey, RGB and YCbCr images are read (a code
// stream, which names no colour space, counts as grey with one or two
// components and RGB with more); samples are cut to their top 8 bits, signed
// ones first moved up by half their range; components beyond three (opacity)
// are not read. The writer takes rd24RGB or rd1g and writes grey or RGB samples
// of "BITSPERSAMPLE" bits, with the alpha channel as an opacity component when
// it is not full; "J2000_RATE" is the wanted size as a fraction of the raw
// samples (1 or more, or 0 and below: lossless), "J2000_SCALABLEBY" the
// progression (0 layers, 1 resolutions).
//
// A file cut short loads what it holds, the rest flat. Before the decoder
// reads the header, and again before it decodes, what it will hold (samples,
// and its records of tiles, precincts, code-blocks and packets) must be paid
// for by each tile's own bytes that can carry data (jpeg2000codestream.h).
//
// Failures (data neither form recognises, a decoding or encoding failure, a
// colour space other than grey, RGB or YCbCr, an image beyond the pixel limit
// or more than its data can pay for, "J2000_COLORSPACE" outside 0..2) raise
// the aborting flag with a reason. Nothing is raised but the stream's own
// errors and, within a load, the meter's refusal (ERDLoadRefused), which the
// load's runner turns into a failure with its reason.

#include <cstdint>

namespace tess {

class TStream;
class TRDBitmap;
class TIOParamsVals;
struct TRDProgressRecord;

// A JP2 signature box first; the position is kept.
bool RDTryJP2Stream(TStream* Stream);
// SOC then SIZ first; the position is kept.
bool RDTryJ2KStream(TStream* Stream);

void RDReadJ2000Stream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                       bool ParamsOnly);

// Format 0 writes a JP2 file, 1 a code stream. The stream must seek.
void RDWriteJ2000Stream(TStream* Stream, TRDBitmap* Bitmap, TIOParamsVals& Params, TRDProgressRecord& Progress,
                        int Format);

// The YCbCr to RGB terms, each indexed by the chroma byte.
struct TRDJ2000YCbCrTables {
    int32_t CrR[256];
    int32_t CbB[256];
    int32_t CrG[256];
    int32_t CbG[256];
};
// Made while compiling, so they are in place before any start-up;
// RDJ2000BuildYCbCrTables makes them again.
extern TRDJ2000YCbCrTables RDJ2000YCbCrTables;
void RDJ2000BuildYCbCrTables();

// Start-up and shut-down hooks of the unit. The library's start-up leaves them
// out: the tables the start hook would build are there already.
void RDJ2000Initialize();
void RDJ2000Finalize();

// Registers the readers, the writers and the detectors of both forms.
void RDJ2000IOInitialize();

} // namespace tess
