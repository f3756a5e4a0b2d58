// The Kodak tone curve and the Kodak byte loaders.

#include "imaging/raw/rawhuffman.h"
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

namespace {

// The bit buffer of the Kodak coded loaders: 32 bits at a time, bytes placed
// low half-word first.
struct TKodakBits {
    uint64_t buffer = 0;
    int count = 0;

    void start(TRawDecoderState& S, int N) {
        buffer = 0;
        count = 0;
        if (N % 8 == 4) {
            buffer = uint64_t(read_byte(S)) << 8;
            buffer += read_byte(S);
            count = 16;
        }
    }
    int difference(TRawDecoderState& S, int Length) {
        if (count < Length) {
            for (int j = 0; j < 32; j += 8) buffer += uint64_t(read_byte(S)) << (count + (j ^ 8));
            count += 32;
        }
        int diff = int(buffer & (0xFFFFu >> (16 - Length)));
        buffer >>= Length;
        count -= Length;
        return sign_extend(diff, Length);
    }
};

// Lengths of a block, low nibble first; true when the block is raw.
bool read_lengths(TRawDecoderState& S, int N, uint8_t* Lengths) {
    bool raw = false;
    for (int i = 0; i < N / 2; ++i) {
        int c = read_byte(S);
        Lengths[2 * i] = uint8_t(c & 15);
        if (Lengths[2 * i] > 12) {
            raw = true;
            continue;
        }
        Lengths[2 * i + 1] = uint8_t(c >> 4);
        if (Lengths[2 * i + 1] > 12) raw = true;
    }
    return raw;
}

// Curve indexes come from sums of differences and may leave the curve.
inline int curve_at(const uint16_t (&Curve)[RawCurveSize], int Value) {
    return Curve[std::clamp(Value, 0, RawCurveSize - 1)];
}

} // namespace

void kodak_blockcoded_load_raw(TRawDecoderState& S) {
    uint16_t curve[RawCurveSize];
    kodak_load_curve(S, curve);
    uint8_t lengths[256] = {};
    uint16_t words[6] = {};
    TKodakBits bits;
    int pred[2] = {0, 0};
    bool raw = false;
    for (int row = 0; row < S.image_height; ++row) {
        for (int col = 0; col < S.image_width; ++col) {
            if (col % 256 == 0) {
                int n = std::min(256, S.image_width - col);
                int64_t start = stream_pos(S);
                std::fill(std::begin(lengths), std::end(lengths), 0);
                raw = read_lengths(S, n, lengths);
                pred[0] = pred[1] = 0;
                if (raw) {
                    stream_seek(S, start);
                    bits = TKodakBits{};
                } else {
                    bits.start(S, n);
                }
            }
            int value;
            if (raw) {
                if (col % 8 == 0) {
                    uint8_t b[12];
                    read_bytes(S, b, 12);
                    for (int i = 0; i < 6; ++i) words[i] = uint16_t(b[2 * i] << 8 | b[2 * i + 1]);
                }
                int k = col % 8;
                if (k == 0) value = (words[0] >> 12) << 8 | (words[2] >> 12) << 4 | words[4] >> 12;
                else if (k == 1) value = (words[1] >> 12) << 8 | (words[3] >> 12) << 4 | words[5] >> 12;
                else value = words[k - 2] & 0xFFF;
            } else {
                pred[col & 1] += bits.difference(S, lengths[col % 256]);
                value = pred[col & 1];
            }
            store_sample(S, row, col, curve_at(curve, value) << 2);
        }
        report_row(S, row, S.image_height);
        if (S.short_read) return;
    }
}

void kodak_ycc_coded_load_raw(TRawDecoderState& S) {
    uint16_t curve[RawCurveSize];
    kodak_load_curve(S, curve);
    uint8_t lengths[384] = {};
    TKodakBits bits;
    int n = 0, li = 0, y1 = 0, y3 = 0, cb = 0, cr = 0;
    for (int row = 0; row < S.image_height; row += 2) {
        for (int col = 0; col < S.image_width; col += 2) {
            if (col % 128 == 0) {
                n = std::min(((S.image_width - col + 1) * 3) & ~3, 384);
                std::fill(std::begin(lengths), std::end(lengths), 0);
                for (int i = 0; i < n / 2; ++i) {
                    int c = read_byte(S);
                    lengths[2 * i] = uint8_t(c & 15);
                    lengths[2 * i + 1] = uint8_t(c >> 4);
                }
                bits.start(S, n);
                li = y1 = y3 = cb = cr = 0;
            }
            int d[6];
            for (int& v : d) v = bits.difference(S, li < n ? std::min<int>(lengths[li++], 16) : 0);
            int y[4];
            y[0] = d[0] + y1;
            y[1] = y1 = d[1] + y[0];
            y[2] = d[2] + y3;
            y[3] = y3 = d[3] + y[2];
            cb += d[4];
            cr += d[5];
            for (int i = 0; i < 4; ++i) {
                int r = row + i / 2, c = col + i % 2;
                if (r >= S.image_height || c >= S.image_width) continue;
                TRawPixel& p = S.pixels[size_t(r >> S.half_shift) * size_t(S.buffer_width) + size_t(c >> S.half_shift)];
                const int rgb[3] = {y[i] + cr, y[i], y[i] + cb};
                for (int k = 0; k < 3; ++k)
                    if (rgb[k] > 0) p[size_t(k)] = uint16_t(curve_at(curve, rgb[k]) << 2);
            }
        }
        report_row(S, row, S.image_height);
        if (S.short_read) return;
    }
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
