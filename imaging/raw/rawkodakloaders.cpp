// The Kodak tone curve and the Kodak byte loaders.

#include "imaging/raw/rawloaders.h"
#include "platform/sys/exception.h"

#include <algorithm>
#include <vector>

namespace tess {

void kodak_load_curve(TRawDecoderState& S, uint16_t (&Curve)[RawCurveSize]) {
    for (int i = 0; i < RawCurveSize; ++i) Curve[i] = uint16_t(i);
    if (str_is_nocase(S.maker, "KODAK")) {
        if (S.tone_curve_offset == 0) {
            stream_seek(S, 12);
            int entries = read_u16(S);
            for (int i = 0; i < entries && !S.short_read; ++i) {
                int tag = read_u16(S);
                read_u16(S);
                uint32_t count = read_u32(S), value = read_u32(S);
                if (tag == 0x90D) {
                    S.tone_curve_offset = int32_t(value);
                    S.tone_curve_length = int32_t(std::min<uint32_t>(count, INT32_MAX));
                }
            }
        }
        if (S.tone_curve_offset != 0) {
            // A stored curve of no entries has no last value to extend.
            if (S.tone_curve_length < 1) throw Exception(": incorrect tone curve");
            stream_seek(S, S.tone_curve_offset);
            int n = std::min(S.tone_curve_length, RawCurveSize);
            for (int i = 0; i < n; ++i) Curve[i] = read_u16(S);
            std::fill(Curve + n, Curve + RawCurveSize, Curve[n - 1]);
            S.white_level = Curve[n - 1] * 4;
        }
    }
    stream_seek(S, S.sensor_data_offset);
}

void kodak_easy_load_raw(TRawDecoderState& S) {
    uint16_t curve[RawCurveSize];
    kodak_load_curve(S, curve);
    if (S.stored_width < 1) throw Exception(": incorrect image dimensions");
    const bool margin = S.stored_width > S.image_width;
    int64_t black = margin ? 0 : S.black_level;
    std::vector<uint8_t> data(size_t(S.stored_width));
    for (int row = 0; row < S.image_height; ++row) {
        read_bytes(S, data.data(), int64_t(data.size()));
        for (int col = 0; col < S.stored_width; ++col) {
            int c = col - S.margin_left;
            if (c >= 0 && c < S.image_width) store_sample(S, row, c, curve[data[size_t(col)]] << 2);
            else black += curve[data[size_t(col)]];
        }
        report_row(S, row, S.image_height);
        if (S.short_read) return;
    }
    if (margin && S.image_height > 0) black = black * 4 / (int64_t(S.stored_width - S.image_width) * S.image_height);
    S.black_level = int32_t(black);
    if (str_begins(S.model_name, "DC2")) S.black_level = 0;
}

void kodak_rotated8_load_raw(TRawDecoderState& S) {
    static constexpr int Multiplier[4] = {162, 192, 187, 92};
    static constexpr int Addition[4] = {0, 636, 424, 212};
    uint8_t data[848];
    for (int row = 0; row < S.image_height; ++row) {
        read_bytes(S, data, sizeof data);
        int64_t shift = int64_t(row) * Multiplier[row & 3] + Addition[row & 3];
        for (int col = 0; col < S.image_width; ++col) store_sample(S, row, col, data[(col + shift) % 848] << 6);
        report_row(S, row, S.image_height);
        if (S.short_read) return;
    }
}

} // namespace tess
