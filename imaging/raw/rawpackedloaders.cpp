// The loaders of sensor data stored without Huffman coding: packed 10- and
// 12-bit data, 16-bit words, bytes, and the maker-specific row orders.

#include "imaging/raw/rawhuffman.h"
#include "imaging/raw/rawloaders.h"
#include "platform/sys/exception.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tess {

namespace {

void require_size(int Value, int Minimum = 1) {
    if (Value < Minimum) throw Exception(": incorrect image dimensions");
}

// Rows end early once the stream has run out: the reader then fails the file.
bool row_done(TRawDecoderState& S, int Row, int Rows) {
    report_row(S, Row, Rows);
    return !S.short_read;
}

void drop_bytes(TRawDecoderState& S, int64_t Count) {
    for (int64_t i = 0; i < Count; ++i) read_bits(S, 8);
}

// Model number after the leading letter ("E5700" gives 5700).
int model_number(const TRawDecoderState& S) { return std::atoi(S.model_name + 1); }

} // namespace

void canon_interlaced10_load_raw(TRawDecoderState& S) {
    require_size(S.image_height);
    uint8_t data[1120];
    int samples[896];
    int64_t sum = 0;
    int row = 0;
    for (int i = 0; i < S.image_height; ++i) {
        read_bytes(S, data, sizeof data);
        for (int g = 0; g < 112; ++g) {
            const uint8_t* b = data + g * 10;
            int* s = samples + g * 8;
            s[0] = b[0] << 2 | b[1] >> 6;
            s[1] = b[2] << 2 | (b[1] >> 4 & 3);
            s[2] = b[3] << 2 | (b[1] >> 2 & 3);
            s[3] = b[4] << 2 | (b[1] & 3);
            s[4] = b[5] << 2 | (b[9] & 3);
            s[5] = b[6] << 2 | (b[9] >> 2 & 3);
            s[6] = b[7] << 2 | (b[9] >> 4 & 3);
            s[7] = b[8] << 2 | b[9] >> 6;
        }
        for (int c = 0; c < 896; ++c) {
            if (c < S.image_width) store_sample(S, row, c, samples[c] << 4);
            else sum += samples[c];
        }
        row += 2;
        if (row >= S.image_height) row = 1;
        if (!row_done(S, i, S.image_height)) return;
    }
    if (S.image_width < 896) S.black_level = int32_t((sum << 4) / (int64_t(896 - S.image_width) * S.image_height));
}

void canon_packed10_load_raw(TRawDecoderState& S) {
    require_size(S.stored_width);
    const size_t groups = (size_t(S.stored_width) + 7) / 8;
    std::vector<uint8_t> data(groups * 10);
    std::vector<int> samples(groups * 8);
    const int64_t row_bytes = int64_t(S.stored_width) * 10 / 8;
    int64_t sum = 0;
    for (int row = 0; row < S.image_height; ++row) {
        std::fill(data.begin(), data.end(), 0);
        read_bytes(S, data.data(), row_bytes);
        for (size_t g = 0; g < groups; ++g) {
            const uint8_t* b = &data[g * 10];
            int* s = &samples[g * 8];
            s[0] = b[1] << 2 | b[0] >> 6;
            s[1] = b[0] << 4 | b[3] >> 4;
            s[2] = b[3] << 6 | b[2] >> 2;
            s[3] = b[2] << 8 | b[5];
            s[4] = b[4] << 2 | b[7] >> 6;
            s[5] = b[7] << 4 | b[6] >> 4;
            s[6] = b[6] << 6 | b[9] >> 2;
            s[7] = b[9] << 8 | b[8];
        }
        for (int c = 0; c < S.stored_width; ++c) {
            int v = samples[size_t(c)] & 0x3FF;
            if (c < S.image_width) store_sample(S, row, c, v << 4);
            else sum += v;
        }
        if (!row_done(S, row, S.image_height)) return;
    }
    if (S.stored_width > S.image_width && S.image_height > 0)
        S.black_level = int32_t(sum * 16 / (int64_t(S.stored_width - S.image_width) * S.image_height));
}

void nikon_packed12_load_raw(TRawDecoderState& S) {
    const bool interlaced = S.model_name[0] == 'E';
    if (interlaced) require_size(S.image_height, 2);
    read_bits(S, -1);
    for (int i = 0; i < S.image_height; ++i) {
        int row = i;
        if (interlaced) {
            row = (2 * i) % S.image_height + i / (S.image_height / 2);
            if (row == 1 && model_number(S) < 5000) {
                stream_seek(S, S.stream_size / 2);
                read_bits(S, -1);
            }
        }
        for (int col = 0; col < S.stored_width; ++col) {
            store_sample(S, row, col - S.margin_left, int(read_bits(S, 12)) << 2);
            if (S.tiff_compression == 34713 && col % 10 == 9) read_bits(S, 8);
        }
        report_row(S, i, S.image_height);
        if (!bits_ok(S)) return;
    }
}

void nikon_shuffled12_load_raw(TRawDecoderState& S) {
    require_size(S.image_width);
    const size_t row_bytes = size_t(S.image_width) * 3 / 2;
    std::vector<uint8_t> data((row_bytes + 11) / 12 * 12);
    int row = 0;
    for (int i = 0; i < S.image_height; ++i) {
        std::fill(data.begin(), data.end(), 0);
        read_bytes(S, data.data(), int64_t(row_bytes));
        int col = 0;
        for (size_t g = 0; g + 12 <= data.size(); g += 12) {
            const uint8_t* b = &data[g];
            const int v[8] = {b[2] >> 4 | b[3] << 4, b[2] << 8 | b[1],  b[7] >> 4 | b[0] << 4,  b[7] << 8 | b[6],
                              b[4] >> 4 | b[5] << 4, b[4] << 8 | b[11], b[9] >> 4 | b[10] << 4, b[9] << 8 | b[8]};
            for (int k = 0; k < 8 && col < S.image_width; ++k) store_sample(S, row, col++, (v[k] & 0xFFF) << 2);
        }
        if (!row_done(S, i, S.image_height)) return;
        row += 2;
        if (row >= S.image_height && !(row & 1)) {
            stream_skip(S, S.image_width == 1616 ? 8792 : 424);
            row = 1;
        }
    }
}

void nikon_interlaced10_load_raw(TRawDecoderState& S) {
    require_size(S.image_height);
    read_bits(S, -1);
    for (int i = 0; i < S.image_height; ++i) {
        int row = int((2 * int64_t(i)) % S.image_height);
        for (int col = 0; col < S.image_width; ++col) store_sample(S, row, col, int(read_bits(S, 10)) << 4);
        drop_bytes(S, 28);
        report_row(S, i, S.image_height);
        if (!bits_ok(S)) return;
    }
}

void packed12_load_raw(TRawDecoderState& S) {
    read_bits(S, -1);
    const int64_t pad = std::max<int64_t>(0, int64_t(S.stored_width) - int64_t(S.image_width) * 3 / 2);
    for (int row = 0; row < S.image_height; ++row) {
        for (int col = 0; col < S.image_width; ++col) store_sample(S, row, col, int(read_bits(S, 12)) << 2);
        drop_bytes(S, pad);
        report_row(S, row, S.image_height);
        if (!bits_ok(S)) return;
    }
}

void unpacked_load_raw(TRawDecoderState& S, int Order, int Shift) {
    require_size(S.stored_width);
    std::vector<uint8_t> data(size_t(S.stored_width) * 2);
    const bool big = Order != 0xAA55;
    for (int row = 0; row < S.image_height; ++row) {
        read_bytes(S, data.data(), int64_t(data.size()));
        for (int col = 0; col < S.image_width && col < S.stored_width; ++col) {
            const uint8_t* b = &data[size_t(col) * 2];
            uint32_t word = big ? uint32_t(b[0] << 8 | b[1]) : uint32_t(b[1] << 8 | b[0]);
            store_sample(S, row, col, int(uint16_t(((word << 8) >> (8 + Shift)))));
        }
        if (!row_done(S, row, S.image_height)) return;
    }
}

void olympus_interlaced12_load_raw(TRawDecoderState& S) {
    require_size(S.image_height, 2);
    const int64_t half = (int64_t(S.image_width) * S.image_height * 3 / 4 + 2047) / 2048 * 2048;
    for (int i = 0; i < S.image_height; ++i) {
        int row = (2 * i) % S.image_height + i / (S.image_height / 2);
        if (row < 2) {
            stream_seek(S, S.sensor_data_offset + (row ? half : 0));
            read_bits(S, -1);
        }
        for (int col = 0; col < S.image_width; ++col) store_sample(S, row, col, int(read_bits(S, 12)) << 2);
        report_row(S, i, S.image_height);
        if (!bits_ok(S)) return;
    }
    bits_ok(S);
}

void eight_bit_load_raw(TRawDecoderState& S) {
    require_size(S.stored_width);
    std::vector<uint8_t> data(size_t(S.stored_width));
    for (int row = 0; row < S.image_height; ++row) {
        read_bytes(S, data.data(), int64_t(data.size()));
        for (int col = 0; col < S.image_width && col < S.stored_width; ++col)
            store_sample(S, row, col, data[size_t(col)] << 6);
        if (!row_done(S, row, S.image_height)) return;
    }
}

void casio_packed10_load_raw(TRawDecoderState& S) {
    uint8_t data[3232];
    for (int row = 0; row < S.image_height; ++row) {
        read_bytes(S, data, sizeof data);
        int col = 0;
        for (int g = 0; g + 5 <= 3220 && col < S.image_width; g += 5) {
            const uint8_t* b = data + g;
            const uint16_t v[4] = {uint16_t(b[0] << 2 | b[1] >> 6), uint16_t(b[1] << 4 | b[2] >> 4),
                                   uint16_t(b[2] << 6 | b[3] >> 2), uint16_t(b[3] << 8 | b[4])};
            for (int k = 0; k < 4 && col < S.image_width; ++k) store_sample(S, row, col++, (v[k] & 0x3FF) << 4);
        }
        if (!row_done(S, row, S.image_height)) return;
    }
}

void nucore_load_raw(TRawDecoderState& S) {
    require_size(S.image_width);
    std::vector<uint8_t> data(size_t(S.image_width) * 2);
    const bool reordered = S.model_name[0] == 'B' && S.image_width == 2598;
    for (int i = 0; i < S.image_height; ++i) {
        read_bytes(S, data.data(), int64_t(data.size()));
        int row = i;
        if (reordered) {
            row = S.image_height - 1 - i / 2;
            if (i & 1) row -= S.image_height / 2;
        }
        for (int col = 0; col < S.image_width; ++col)
            store_sample(S, row, col, uint16_t(data[size_t(col) * 2] << 2 | data[size_t(col) * 2 + 1] << 10));
        if (!row_done(S, i, S.image_height)) return;
    }
}

void rollei_split10_load_raw(TRawDecoderState& S) {
    require_size(S.stored_width);
    int64_t second = int64_t(S.stored_width) * S.stored_height * 5 / 8, first = 0;
    uint32_t acc = 0;
    uint8_t b[10];
    while (in_stream(S, stream_pos(S), 10)) {
        read_bytes(S, b, 10);
        int64_t index[8];
        uint32_t value[8];
        for (int i = 0; i < 5; ++i) {
            index[i] = first++;
            value[i] = uint32_t(b[2 * i] << 8 | b[2 * i + 1]);
            acc = acc << 6 | b[2 * i] >> 2;
        }
        for (int i = 0; i < 3; ++i) {
            index[5 + i] = second++;
            value[5 + i] = acc >> (20 - 10 * i);
        }
        for (int i = 0; i < 8; ++i) {
            int64_t row = index[i] / S.stored_width - S.margin_top, col = index[i] % S.stored_width - S.margin_left;
            if (row >= 0 && row < S.image_height && col >= 0 && col < S.image_width)
                store_sample(S, int(row), int(col), int(value[i] & 0x3FF) << 4);
        }
    }
}

void phase_one_masked_load_raw(TRawDecoderState& S) {
    require_size(S.stored_width);
    stream_skip(S, 8);
    stream_skip(S, int64_t(read_u32(S)) + 296);
    const uint16_t a = read_u16(S), b = read_u16(S);
    stream_seek(S, S.sensor_data_offset + 12 + int64_t(S.margin_top) * S.stored_width * 2);
    std::vector<uint8_t> data(size_t(S.stored_width) * 2);
    std::vector<uint16_t> words(size_t(S.stored_width));
    for (int row = 0; row < S.image_height; ++row) {
        read_bytes(S, data.data(), int64_t(data.size()));
        for (size_t i = 0; i < words.size(); ++i) words[i] = uint16_t(data[2 * i] << 8 | data[2 * i + 1]);
        for (size_t i = 0; i + 1 < words.size(); i += 2) {
            uint16_t x = words[i] ^ a, y = words[i + 1] ^ b;
            words[i] = uint16_t((y & 0xAAAA) | (x & 0x5555));
            words[i + 1] = uint16_t((x & 0xAAAA) | (y & 0x5555));
        }
        for (int col = 0; col < S.image_width; ++col) {
            int64_t w = int64_t(col) + S.margin_left;
            if (w >= 0 && w < S.stored_width) store_sample(S, row, col, words[size_t(w)]);
        }
        if (!row_done(S, row, S.image_height)) return;
    }
}

void ixpress_mirrored_load_raw(TRawDecoderState& S) {
    constexpr int Words = 4090;
    stream_seek(S, 49384);
    std::vector<uint8_t> data(Words * 2);
    for (int row = S.image_height - 1, done = 0; row >= 0; --row, ++done) {
        read_bytes(S, data.data(), int64_t(data.size()));
        for (int col = 0; col < S.image_width; ++col) {
            int w = S.image_width - 1 - col;
            if (w < Words) store_sample(S, row, col, data[size_t(w) * 2] | data[size_t(w) * 2 + 1] << 8);
        }
        if (!row_done(S, done, S.image_height)) return;
    }
}

} // namespace tess
