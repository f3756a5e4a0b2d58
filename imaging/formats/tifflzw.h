#pragma once
// The LZW codec of TIFF compression 5: 9- to 12-bit codes, most significant bit
// first, with the early change of the code width one code before each power of
// two. The decoder hands out a strip's bytes one row at a time and never reads
// past the strip's length; the encoder writes its codes to a stream and reports
// a short write through the caller's aborting flag. Both keep their state in the
// caller's State between the rows of one strip (see TRDTIFFLZWDecoder and
// TRDTIFFLZWEncoder in imaging/io/ioparams.h). A decoder state restarted for
// the next strip keeps its tables and its output buffer; the decoder never
// reads again what it handed out in a strip's last call, so the caller may
// change those bytes in place (the predictor does).

#include "imaging/io/ioparams.h"

#include <cstdint>
#include <memory>

namespace tess {

class TStream;

// Null for bad data (a code beyond the table, a table that overflows); once a
// strip has failed every later call of it fails. Data that end early (End code
// or the end of the input) give zero bytes for the rest of the request.
const uint8_t* TIFFLZWDecompress(const uint8_t* Input, int64_t InputLength, int32_t RowBytes,
                                 std::unique_ptr<TRDLZWState>& State, int FillOrder);

void TIFFLZWCompress(const uint8_t* Data, int32_t Count, TStream* Stream, std::unique_ptr<TRDLZWState>& State,
                     bool& Aborting);

} // namespace tess
