#include "imaging/raw/rawoutput.h"

#include "imaging/core/bitmap.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/tiffhandler.h"
#include "imaging/core/utils.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/raw/rawstate.h"
#include "platform/sys/exception.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace tess {

double raw_white_point(const TRawDecoderState& S) {
    double p = str_is(S.maker, "FUJIFILM") ? 0.005 : 0.01;
    int64_t limit = int64_t(double(S.image_width) * S.image_height * p);
    int64_t sum = 0;
    int index = 0;
    for (int i = 8191; i >= 1; --i) {
        sum += S.histogram[i];
        if (sum > limit) {
            index = i;
            break;
        }
    }
    double white = index * 16.0;
    return white == 0 ? 1.0 : white;
}

std::vector<double> raw_tone_table(const TRawDecoderState& S, double White, bool Sixteen) {
    std::vector<double> table(0x10000);
    double scale = S.brightness * 442.0 / White;
    double factor = Sixteen ? 65535.0 / 255.0 : 1.0;
    table[0] = 0;
    for (int i = 1; i < 0x10000; ++i)
        table[size_t(i)] = double(scale * RDPower((long double)(2.0 * i / White), (long double)S.gamma - 1)) * factor;
    return table;
}

namespace {

// The bitmap's size, or false when the working image cannot give one.
bool output_size(const TRawDecoderState& S, int& Width, int& Height, int64_t& Rows) {
    Width = S.image_width - 2 * S.border;
    Rows = int64_t(S.image_height) - 2 * S.border;
    Height = int(Rows * S.row_repeat);
    return Width > 0 && Rows > 0 && S.row_repeat >= 1 &&
           S.pixels.size() >= size_t(S.image_width) * size_t(S.image_height);
}

template <bool Sixteen>
void write_output(TRawDecoderState& S, TRDBitmap& Bitmap, TIOParamsVals& Params) {
    Params.BITSPERSAMPLE = Sixteen ? 16 : 8;
    Params.SAMPLESPERPIXEL = 3;
    int width, height;
    int64_t rows;
    if (!output_size(S, width, height, rows)) throw Exception(": incorrect image dimensions");
    if (!Bitmap.Allocate(width, height, Sixteen ? rdRGB48 : rd24RGB))
        check_allocation(nullptr, Sixteen ? "write_ppm16()" : "write_ppm()");

    std::vector<double> tone = raw_tone_table(S, raw_white_point(S), Sixteen);
    const char* name = Sixteen ? "write_ppm16()" : "write_ppm()";
    size_t row_bytes = size_t(width) * (Sixteen ? 6 : 3) + (Sixteen ? 0 : 10);
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[row_bytes]);
    check_allocation(row.get(), name);
    const double top = Sixteen ? 65535.0 : 255.0;

    int out_row = 0;
    for (int r = S.border; r < S.image_height - S.border; ++r) {
        const TRawPixel* px = &S.pixels[size_t(r) * size_t(S.image_width)];
        uint8_t* out = row.get();
        for (int c = S.border; c < S.image_width - S.border; ++c) {
            const TRawPixel& p = px[c];
            double t = tone[p[3]];
            for (int k = 0; k < 3; ++k) {
                // Clamped before truncation: a product may be out of any integer's range.
                double v = std::trunc(std::clamp(p[size_t(k)] * t, 0.0, top));
                if constexpr (Sixteen) {
                    uint16_t w = uint16_t(v);
                    std::memcpy(out, &w, 2);
                    out += 2;
                } else {
                    *out++ = uint8_t(v);
                }
            }
        }
        for (int k = 0; k < S.row_repeat; ++k, ++out_row) {
            uint8_t* dest = Bitmap.GetScanline(out_row);
            if constexpr (Sixteen) std::memcpy(dest, row.get(), size_t(width) * 6);
            else RDCopySwapRB(dest, row.get(), width);
        }
    }
    S.pixels.clear();
    S.pixels.shrink_to_fit();
}

} // namespace

void write_ppm16(TRawDecoderState& S, TRDBitmap& Bitmap, TIOParamsVals& Params) {
    write_output<true>(S, Bitmap, Params);
}
void write_ppm(TRawDecoderState& S, TRDBitmap& Bitmap, TIOParamsVals& Params) {
    write_output<false>(S, Bitmap, Params);
}

} // namespace tess
