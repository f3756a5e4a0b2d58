#include "imaging/formats/jpegraw.h"

#include "imaging/formats/jpegglue.h"

namespace tess {

namespace {
j_common_ptr Common(TRDJpegDecompressor D) { return reinterpret_cast<j_common_ptr>(D); }
} // namespace

TRDJpegDecompressor RDJpegNewDecompress() { return new jpeg_decompress_struct{}; }

TRDJpegErrorManager* RDJpegNewErrorManager(TRDJpegDecompressor Decompressor) {
    auto* errors = new TRDJpegErrorManager(RDJpegErrorManagerTemplate);
    errors->Aborting = nullptr;
    Decompressor->err = &errors->Pub;
    return errors;
}

void RDJpegCreateDecompress(TRDJpegDecompressor Decompressor) {
    if (!Decompressor->err) throw ERDJpegException("No error manager installed");
    RDJpegCall(Common(Decompressor), [&] { jpeg_create_decompress(Decompressor); });
}

void RDJpegSetStreamSource(TRDJpegDecompressor Decompressor, TStream* Stream) {
    RDJpegInstallStreamSource(Decompressor, Stream, nullptr);
}

void RDJpegSetFillInputBuffer(TRDJpegDecompressor Decompressor, TRDJpegFillRoutine Routine) {
    RDJpegInstallUserFill(Decompressor, Routine);
}

void RDJpegSetSourceBuffer(TRDJpegDecompressor Decompressor, const void* Data, size_t Count) {
    Decompressor->src->next_input_byte = static_cast<const JOCTET*>(Data);
    Decompressor->src->bytes_in_buffer = Count;
}

int RDJpegReadHeader(TRDJpegDecompressor Decompressor, bool RequireImage) {
    int result = 0;
    boolean require = RequireImage ? TRUE : FALSE;
    RDJpegCall(Common(Decompressor), [&] { result = jpeg_read_header(Decompressor, require); });
    return result;
}

bool RDJpegStartDecompress(TRDJpegDecompressor Decompressor) {
    // Three-component rows come out in our order: blue, green, red.
    if (Decompressor->out_color_space == JCS_RGB) Decompressor->out_color_space = JCS_EXT_BGR;
    boolean result = FALSE;
    RDJpegCall(Common(Decompressor), [&] { result = jpeg_start_decompress(Decompressor); });
    return result != FALSE;
}

int32_t RDJpegOutputWidth(TRDJpegDecompressor Decompressor) { return int32_t(Decompressor->output_width); }
int32_t RDJpegOutputHeight(TRDJpegDecompressor Decompressor) { return int32_t(Decompressor->output_height); }
int32_t RDJpegOutputComponents(TRDJpegDecompressor Decompressor) { return Decompressor->output_components; }
int32_t RDJpegOutputScanline(TRDJpegDecompressor Decompressor) { return int32_t(Decompressor->output_scanline); }

uint8_t** RDJpegAllocSampleArray(TRDJpegDecompressor Decompressor, int PoolId, int SamplesPerRow, int NumRows) {
    JSAMPARRAY rows = nullptr;
    RDJpegCall(Common(Decompressor), [&] {
        rows = Decompressor->mem->alloc_sarray(Common(Decompressor), PoolId, JDIMENSION(SamplesPerRow),
                                               JDIMENSION(NumRows));
    });
    return rows;
}

int RDJpegReadScanlines(TRDJpegDecompressor Decompressor, uint8_t** Rows, int MaxLines) {
    JDIMENSION result = 0;
    RDJpegCall(Common(Decompressor), [&] { result = jpeg_read_scanlines(Decompressor, Rows, JDIMENSION(MaxLines)); });
    return int(result);
}

bool RDJpegFinishDecompress(TRDJpegDecompressor Decompressor) {
    boolean result = FALSE;
    RDJpegCall(Common(Decompressor), [&] { result = jpeg_finish_decompress(Decompressor); });
    return result != FALSE;
}

void RDJpegDestroyDecompress(TRDJpegDecompressor Decompressor) { jpeg_destroy_decompress(Decompressor); }

void RDJpegDisposeDecompress(TRDJpegDecompressor Decompressor) { delete Decompressor; }

void RDJpegDisposeErrorManager(TRDJpegErrorManager* ErrorManager) { delete ErrorManager; }

} // namespace tess
