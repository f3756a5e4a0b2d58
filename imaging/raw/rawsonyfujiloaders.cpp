// The Sony scrambled loader and the Super CCD loaders, which store the sensor
// along 45-degree diagonals for the un-rotation to turn upright.

#include "imaging/raw/rawloaders.h"

#include <algorithm>
#include <vector>

namespace tess {

namespace {

uint32_t swap32(uint32_t V) { return (V >> 24) | (V >> 8 & 0xFF00) | (V << 8 & 0xFF0000) | (V << 24); }

uint16_t le16(const uint8_t* B) { return uint16_t(B[0] | B[1] << 8); }
uint16_t be16(const uint8_t* B) { return uint16_t(B[0] << 8 | B[1]); }

} // namespace

void sony_descramble(TRawDecoderState& S, uint8_t* Words, int Count, bool Start, uint32_t Key) {
    uint32_t* pad = S.keystream;
    uint32_t& p = S.keystream_index;
    if (Start) {
        for (p = 0; p < 4; ++p) pad[p] = Key = Key * 27687864u + 1;
        pad[3] = pad[3] << 1 | (pad[0] ^ pad[2]) >> 31;
        for (p = 4; p < 127; ++p) pad[p] = (pad[p - 4] ^ pad[p - 2]) << 1 | (pad[p - 3] ^ pad[p - 1]) >> 31;
        for (p = 0; p < 127; ++p) pad[p] = swap32(pad[p]);
        p = 127;
    }
    for (int i = 0; i < Count; ++i, ++p) {
        pad[p & 127] = pad[(p + 1) & 127] ^ pad[(p + 65) & 127];
        uint8_t* w = Words + size_t(i) * 4;
        uint32_t v = uint32_t(w[0]) | uint32_t(w[1]) << 8 | uint32_t(w[2]) << 16 | uint32_t(w[3]) << 24;
        v ^= pad[p & 127];
        w[0] = uint8_t(v), w[1] = uint8_t(v >> 8), w[2] = uint8_t(v >> 16), w[3] = uint8_t(v >> 24);
    }
}

void sony_scrambled_load_raw(TRawDecoderState& S) {
    stream_seek(S, 200896);
    int b = read_byte(S);
    stream_seek(S, 200896 + 4 * int64_t(b) - 1);
    S.byte_order = 0x4D4D;
    uint32_t key = read_u32(S);
    uint8_t head[40];
    stream_seek(S, 164600);
    read_bytes(S, head, sizeof head);
    sony_descramble(S, head, 10, true, key);
    for (int i = 25; i >= 22; --i) key = key << 8 | head[i];

    stream_seek(S, 862144);
    std::vector<uint8_t> row(size_t(std::max(S.stored_width, 0)) * 2 + 4);
    const int words = std::min(S.stored_width, 3343);
    int64_t sum = 0;
    for (int r = 0; r < S.image_height; ++r) {
        read_bytes(S, row.data(), int64_t(S.stored_width) * 2);
        sony_descramble(S, row.data(), S.stored_width / 2, r == 0, key);
        for (int pos = 0; pos < words; ++pos) {
            int v = be16(&row[size_t(pos) * 2]);
            int col = pos - S.margin_left;
            if (col >= 0 && col < S.image_width) store_sample(S, r, col, v);
            else sum += v;
        }
        report_row(S, r, S.image_height);
        if (S.short_read) return;
    }
    if (S.image_height > 0 && S.image_width < 3343)
        S.black_level = int32_t(sum / (int64_t(S.image_height) * (3343 - S.image_width)));
}

void fuji_diagonal2944_load_raw(TRawDecoderState& S) {
    S.fuji_rotated = true;
    stream_skip(S, 141376);
    std::vector<uint8_t> row(2944 * 2);
    for (int c = 0; c < 2144; ++c) {
        read_bytes(S, row.data(), int64_t(row.size()));
        for (int i = 0; i < 2880; ++i)
            store_sample(S, (i + 1) / 2 + c, i / 2 - c + 2143, be16(&row[size_t(i) * 2]) << 2);
        report_row(S, c, 2144);
        if (S.short_read) return;
    }
}

namespace {

void fuji_diagonal_rows(TRawDecoderState& S, int RowLength, int LastColumn, int Rows) {
    S.fuji_rotated = true;
    std::vector<uint8_t> data(size_t(RowLength) * 2);
    for (int row = 0; row < Rows; ++row) {
        read_bytes(S, data.data(), int64_t(data.size()));
        for (int col = 0; col <= LastColumn; ++col)
            store_sample(S, LastColumn - col + row / 2, col + (row + 1) / 2, le16(&data[size_t(col) * 2]) << 2);
        report_row(S, row, Rows);
        if (S.short_read) return;
    }
}

} // namespace

void fuji_diagonal1472_load_raw(TRawDecoderState& S) {
    stream_skip(S, 11824);
    fuji_diagonal_rows(S, 1472, 1423, 2152);
}

void fuji_diagonal2048_load_raw(TRawDecoderState& S) { fuji_diagonal_rows(S, 2048, 2047, 3080); }

void fuji_dual_diode_load_raw(TRawDecoderState& S) {
    S.fuji_rotated = true;
    std::vector<uint8_t> data(2944 * 2);
    for (int row = 0; row < 2168; ++row) {
        read_bytes(S, data.data(), int64_t(data.size()));
        for (int col = 0; col < 1440; ++col)
            store_sample(S, row / 2 - col + 1439, col + (row + 1) / 2, le16(&data[size_t(col + 16) * 2]));
        report_row(S, row, 2168);
        if (S.short_read) return;
    }
}

} // namespace tess
