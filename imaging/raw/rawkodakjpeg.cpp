// The Kodak loader whose sensor data are a byte-swapped JPEG of half height:
// each decoded pixel pair gives a 2 x 2 filter cell.

#include "imaging/formats/jpegraw.h"
#include "imaging/raw/rawloaders.h"
#include "platform/sys/exception.h"

#include <algorithm>
#include <cstdio>
#include <jpeglib.h>
#include <utility>

namespace tess {

namespace {

struct TRefill {
    TRawDecoderState* S;
    uint8_t buffer[4096];
};

// Whatever the file still holds, bytes of each pair exchanged; past its end an
// end-of-image marker, so that the library stops instead of asking forever.
int kodak_jpeg_refill(jpeg_decompress_struct* Decompressor) {
    auto* r = static_cast<TRefill*>(Decompressor->client_data);
    TRawDecoderState& S = *r->S;
    int64_t n = std::clamp<int64_t>(S.stream_size - stream_pos(S), 0, sizeof r->buffer);
    read_bytes(S, r->buffer, n);
    for (int64_t i = 0; i + 1 < n; i += 2) std::swap(r->buffer[i], r->buffer[i + 1]);
    if (n == 0) {
        S.short_read = true;
        r->buffer[0] = 0xFF;
        r->buffer[1] = JPEG_EOI;
        n = 2;
    }
    RDJpegSetSourceBuffer(Decompressor, r->buffer, size_t(n));
    return 1;
}

// Releases the decompressor on every way out.
struct TDecompressor {
    TRDJpegDecompressor D = RDJpegNewDecompress();
    TRDJpegErrorManager* Errors = RDJpegNewErrorManager(D);
    bool Created = false;
    ~TDecompressor() {
        if (Created) {
            RDJpegDestroyDecompress(D);
            RDJpegFreeStreamSource(D);
        }
        RDJpegDisposeDecompress(D);
        RDJpegDisposeErrorManager(Errors);
    }
};

} // namespace

void kodak_ycc_jpeg_load_raw(TRawDecoderState& S) {
    TRefill refill{&S, {}};
    TDecompressor jpeg;
    RDJpegCreateDecompress(jpeg.D);
    jpeg.Created = true;
    jpeg.D->client_data = &refill;
    RDJpegSetStreamSource(jpeg.D, S.stream);
    RDJpegSetFillInputBuffer(jpeg.D, kodak_jpeg_refill);
    RDJpegReadHeader(jpeg.D, true);
    RDJpegStartDecompress(jpeg.D);
    const int W = RDJpegOutputWidth(jpeg.D), H = RDJpegOutputHeight(jpeg.D);
    if (W != S.image_width || 2 * int64_t(H) != S.image_height || RDJpegOutputComponents(jpeg.D) != 3)
        throw Exception(": incorrect JPEG dimensions");
    uint8_t** rows = RDJpegAllocSampleArray(jpeg.D, JPOOL_IMAGE, W * 3, 1);
    while (RDJpegOutputScanline(jpeg.D) < H) {
        const int r = 2 * RDJpegOutputScanline(jpeg.D);
        if (RDJpegReadScanlines(jpeg.D, rows, 1) != 1) break;
        const uint8_t* line = rows[0];
        for (int col = 0; col + 1 < W; col += 2) {
            const uint8_t* p = line + size_t(col) * 3;
            const uint8_t* q = p + 3;
            store_sample(S, r, col, p[1] << 6);
            store_sample(S, r + 1, col + 1, q[1] << 6);
            store_sample(S, r, col + 1, (p[0] + q[0]) << 5);
            store_sample(S, r + 1, col, (p[2] + q[2]) << 5);
        }
        report_row(S, r, S.image_height);
    }
    RDJpegFinishDecompress(jpeg.D);
}

} // namespace tess
