#pragma once
// Thin decompression services for the camera RAW decoder, which drives the JPEG
// library row by row from its own byte-swapping reader. Every fatal library
// error leaves the service as ERDJpegException (jpegglue.h); an exception
// raised by the caller's refill routine leaves as itself.

#include <cstddef>
#include <cstdint>

struct jpeg_decompress_struct;

namespace tess {

class TStream;
struct TRDJpegErrorManager;

using TRDJpegDecompressor = jpeg_decompress_struct*;
// Called by the library with the decompressor; supplies the next bytes with
// RDJpegSetSourceBuffer and returns nonzero. Its own state may live in the
// decompressor's client_data field, which these services leave alone.
using TRDJpegFillRoutine = int (*)(jpeg_decompress_struct*);

// A zeroed record of the library's size.
TRDJpegDecompressor RDJpegNewDecompress();
TRDJpegErrorManager* RDJpegNewErrorManager(TRDJpegDecompressor Decompressor);
// Needs the error manager first.
void RDJpegCreateDecompress(TRDJpegDecompressor Decompressor);
void RDJpegSetStreamSource(TRDJpegDecompressor Decompressor, TStream* Stream);
void RDJpegSetFillInputBuffer(TRDJpegDecompressor Decompressor, TRDJpegFillRoutine Routine);
void RDJpegSetSourceBuffer(TRDJpegDecompressor Decompressor, const void* Data, size_t Count);
int RDJpegReadHeader(TRDJpegDecompressor Decompressor, bool RequireImage);
// Three-component output comes out blue, green, red.
bool RDJpegStartDecompress(TRDJpegDecompressor Decompressor);
int32_t RDJpegOutputWidth(TRDJpegDecompressor Decompressor);
int32_t RDJpegOutputHeight(TRDJpegDecompressor Decompressor);
int32_t RDJpegOutputComponents(TRDJpegDecompressor Decompressor);
int32_t RDJpegOutputScanline(TRDJpegDecompressor Decompressor);
// NumRows row pointers of SamplesPerRow bytes, valid until the decompression ends.
uint8_t** RDJpegAllocSampleArray(TRDJpegDecompressor Decompressor, int PoolId, int SamplesPerRow, int NumRows);
int RDJpegReadScanlines(TRDJpegDecompressor Decompressor, uint8_t** Rows, int MaxLines);
bool RDJpegFinishDecompress(TRDJpegDecompressor Decompressor);
// Does not release the stream source: RDJpegFreeStreamSource does.
void RDJpegDestroyDecompress(TRDJpegDecompressor Decompressor);
void RDJpegFreeStreamSource(TRDJpegDecompressor Decompressor); // also in jpegglue.h
void RDJpegDisposeDecompress(TRDJpegDecompressor Decompressor);
void RDJpegDisposeErrorManager(TRDJpegErrorManager* ErrorManager);

} // namespace tess
