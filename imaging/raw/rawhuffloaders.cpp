// The Huffman-coded loaders: Canon CRW blocks, lossless JPEG, Nikon differences.

#include "imaging/raw/rawbitstream.h"
#include "imaging/raw/rawcodebits.h"
#include "imaging/raw/rawhuffman.h"
#include "imaging/raw/rawloaders.h"
#include "imaging/raw/rawtables.inc"
#include "platform/sys/exception.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace tess {

namespace {

// A tree without codes would decode forever without reading a bit.
void require_codes(const TRawDecoderState& S, int Root, const char* What) {
    if (Root < 0 || Root >= RawHuffNodeCount || !S.decode_nodes[size_t(Root)].child[0])
        throw Exception(std::string(": empty Huffman table in ") + What);
}

void black_from_margin(TRawDecoderState& S, int64_t Sum, int Shift, int StoredWidth) {
    if (StoredWidth <= S.image_width || S.image_height <= 0) return;
    S.black_level = int32_t((Sum << Shift) / (int64_t(StoredWidth - S.image_width) * S.image_height));
}

// Where ljpeg_load_raw puts its values: value k of the frame goes to row
// k / stored_width, column k mod stored_width, except in the 5108-wide layout
// of two 1680-column strips and one 1748-column strip side by side. A frame
// row is placed as runs of consecutive sensor columns, each checked once.
struct TLjpegPlacement {
    TRawDecoderState& S;
    const int64_t frame_rows;
    const bool want_minimum;
    int64_t next = 0; // index of the next value
    int64_t sum = 0;
    int minimum = INT_MAX;

    TLjpegPlacement(TRawDecoderState& State, int Rows, bool WantMinimum)
        : S(State), frame_rows(Rows), want_minimum(WantMinimum) {}

    // Sensor position of value K and how many values from K on follow it along the row.
    void Locate(int64_t K, int64_t& Row, int64_t& Col, int64_t& Run) const {
        if (S.stored_width == 5108) {
            const int64_t q = K / (1680 * frame_rows);
            if (q < 2) {
                Row = (K / 1680) % frame_rows;
                Col = K % 1680 + 1680 * q;
                Run = 1680 - K % 1680;
            } else {
                const int64_t k2 = K - 3360 * frame_rows;
                Row = k2 / 1748;
                Col = k2 % 1748 + 3360;
                Run = 1748 - k2 % 1748;
            }
        } else {
            Row = K / S.stored_width;
            Col = K % S.stored_width;
            Run = S.stored_width - Col;
        }
    }

    void Row(const uint16_t* Values, int Count) {
        for (int done = 0; done < Count;) {
            int64_t row, col, run;
            Locate(next, row, col, run);
            const int n = int(std::min<int64_t>(run, Count - done));
            Run(row - S.margin_top, col - S.margin_left, Values + done, n);
            done += n;
            next += n;
        }
    }

    // N values from image position (R, C) on; rows past the image are dropped,
    // columns past it make up the black level.
    void Run(int64_t R, int64_t C, const uint16_t* V, int N) {
        if (R >= S.image_height) return;
        const int64_t width = S.image_width;
        const int inside = int(std::clamp<int64_t>(width - C, 0, N)); // values left of the image's right edge
        for (int i = inside; i < N; ++i) sum += V[i];
        if (want_minimum)
            for (int i = 0; i < inside; ++i) minimum = std::min<int>(minimum, V[i]);
        if (R < 0) return;
        const int first = int(std::clamp<int64_t>(-C, 0, inside));
        if (first >= inside) return;
        const int row = int(R);
        const uint16_t* v = V + first;
        const int c0 = int(C + first), count = inside - first;
        if (S.half_shift == 0) {
            // Colours alternate with the column along a row.
            const size_t colour[2] = {size_t(cfa_colour(S, row, c0)), size_t(cfa_colour(S, row, c0 + 1))};
            TRawPixel* p = &S.pixels[size_t(row) * size_t(S.buffer_width) + size_t(c0)];
            int i = 0;
            for (; i + 1 < count; i += 2) {
                p[i][colour[0]] = uint16_t(v[i] << 2);
                p[i + 1][colour[1]] = uint16_t(v[i + 1] << 2);
            }
            if (i < count) p[i][colour[0]] = uint16_t(v[i] << 2);
        } else {
            for (int i = 0; i < count; ++i) store_sample(S, row, c0 + i, v[i] << 2);
        }
    }
};

} // namespace

bool canon_lowbits_present(TRawDecoderState& S) {
    std::vector<uint8_t> head(16384);
    bool short_before = S.short_read;
    stream_seek(S, 0);
    read_bytes(S, head.data(), int64_t(head.size()));
    // A small file is not short of anything here.
    S.short_read = short_before;
    bool result = true;
    for (size_t i = 540; i < head.size() - 2; ++i) {
        if (head[i] != 0xFF) continue;
        if (head[i + 1]) return true;
        result = false;
    }
    return result;
}

void canon_compressed_load_raw(TRawDecoderState& S) {
    const int W = S.stored_width, H = S.stored_height;
    if (W < 8 || H < 1) throw Exception(": incorrect image dimensions");
    std::vector<uint16_t> band(size_t(W) * 8);
    canon_select_tables(S, S.canon_table);
    const bool lowbits = canon_lowbits_present(S);
    const int shift = 4 - 2 * lowbits;
    stream_seek(S, 540 + (lowbits ? int64_t(H) * W / 4 : 0));
    S.stuffed_ff = 1;
    read_bits(S, -1);

    auto tables = std::make_unique<TRawFastTable[]>(2);
    build_fast_table(S, 0, tables[0]);
    build_fast_table(S, S.second_tree, tables[1]);
    int carry = 0;
    int base[2] = {512, 512};
    int64_t count = 0, sum = 0;
    for (int row = 0; row < H; row += 8) {
        uint16_t* p = band.data();
        for (int block = 0; block < W / 8; ++block, p += 64) {
            int diff[64] = {};
            const TRawFastTable* tree = &tables[0];
            for (int i = 0; i < 64; ++i) {
                int leaf = decode_fast(S, *tree);
                tree = &tables[1];
                if (leaf == 0 && i) break;
                if (leaf == 0xFF) continue;
                i += leaf >> 4;
                int len = leaf & 15;
                if (len == 0) continue;
                int d = sign_extend(int32_t(read_bits(S, len)), len);
                if (i < 64) diff[i] = d;
            }
            // Sums wrap as the 16-bit samples do: a damaged file cannot overflow them.
            diff[0] = int(uint32_t(diff[0]) + uint32_t(carry));
            carry = diff[0];
            for (int i = 0; i < 64; ++i) {
                if (count++ % W == 0) base[0] = base[1] = 512;
                base[i & 1] = int(uint32_t(base[i & 1]) + uint32_t(diff[i]));
                p[i] = uint16_t(base[i & 1]);
            }
        }
        if (lowbits) {
            int64_t saved = stream_pos(S);
            stream_seek(S, 26 + int64_t(row) * W / 4);
            for (size_t j = 0; j + 4 <= band.size(); j += 4) {
                int c = read_byte(S);
                for (int k = 0; k < 4; ++k) {
                    int v = (band[j + size_t(k)] << 2) + ((c >> (2 * k)) & 3);
                    if (W == 2672 && v < 512) v += 2;
                    band[j + size_t(k)] = uint16_t(v);
                }
            }
            stream_seek(S, saved);
        }
        for (int r = 0; r < 8; ++r) {
            int irow = row + r - S.margin_top;
            if (irow < 0 || irow >= S.image_height) continue;
            const uint16_t* src = &band[size_t(r) * size_t(W)];
            for (int col = 0; col < W; ++col) {
                int icol = col - S.margin_left;
                if (icol >= 0 && icol < S.image_width) store_sample(S, irow, icol, src[col] << shift);
                else sum += src[col];
            }
        }
        report_row(S, row, H);
        if (!bits_ok(S)) return;
    }
    black_from_margin(S, sum, shift, W);
}

void ljpeg_load_raw(TRawDecoderState& S) {
    uint16_t curve[RawCurveSize];
    kodak_load_curve(S, curve);
    S.byte_order = 0x4D4D;
    if (read_u16(S) != 0xFFD8) return;

    int jrows = 0, jcols = 0;
    int roots[2] = {0, 0};
    bool have_tables = false;
    uint8_t data[256];
    unsigned tag;
    do {
        tag = read_u16(S);
        int len = int(read_u16(S)) - 2;
        if (tag < 0xFF01 || len < 0 || len >= 256) return;
        read_bytes(S, data, len);
        if (tag == 0xFFC3 && len >= 5) {
            jrows = data[1] << 8 | data[2];
            jcols = (data[3] << 8 | data[4]) * 2;
        }
        if (tag == 0xFFC4) {
            reset_decode_nodes(S);
            roots[0] = roots[1] = S.next_free_node;
            int p = 0;
            while (p < len && data[p] < 2) {
                roots[data[p]] = S.next_free_node;
                p += 1 + build_huffman_tree(S, data + p + 1, len - p - 1);
            }
            have_tables = true;
        }
    } while (tag != 0xFFDA);
    if (!have_tables || jrows < 1 || jcols < 1) return;
    require_codes(S, roots[0], "ljpeg_load_raw()");
    require_codes(S, roots[1], "ljpeg_load_raw()");
    if (S.stored_width < 1) throw Exception(": incorrect image dimensions");

    // Files usually code both column parities with one table: then one copy
    // stays in the cache.
    auto tables = std::make_unique<TRawDiffTable[]>(roots[0] == roots[1] ? 1 : 2);
    build_diff_table(S, roots[0], tables[0]);
    if (roots[0] != roots[1]) build_diff_table(S, roots[1], tables[1]);
    const TRawDiffTable& even = tables[0];
    const TRawDiffTable& odd = roots[0] == roots[1] ? tables[0] : tables[1];
    S.stuffed_ff = 1;
    TRawBitStream bits(S, true);
    const bool kodak = str_is_nocase(S.maker, "KODAK");
    TLjpegPlacement place(S, jrows, kodak);
    std::vector<uint16_t> line(static_cast<size_t>(jcols));
    int64_t vpred[2] = {2048, 2048};
    // A value takes at most 4 bytes: spans of whole column pairs.
    constexpr int SpanPairs = int(TRawBitStream::MaxSpan / 8);
    for (int jrow = 0; jrow < jrows; ++jrow) {
        // Columns 0 and 1 start from the row above; the rest from their left
        // neighbour of the same parity (jcols is even).
        int64_t h[2] = {vpred[0], vpred[1]};
        for (int pair = 0; pair < jcols / 2;) {
            const int end = std::min(jcols / 2, pair + SpanPairs);
            TRawBitCursor c = bits.take(size_t(end - pair) * 8);
            for (; pair < end; ++pair) {
                int64_t h0 = h[0] + decode_difference(c, S, even);
                int64_t h1 = h[1] + decode_difference(c, S, odd);
                h[0] = h0;
                h[1] = h1;
                line[size_t(pair) * 2] = curve[std::clamp<int64_t>(h0, 0, 4095)];
                line[size_t(pair) * 2 + 1] = curve[std::clamp<int64_t>(h1, 0, 4095)];
                if (pair == 0) vpred[0] = h0, vpred[1] = h1;
            }
            bits.give(c);
        }
        place.Row(line.data(), jcols);
        report_row(S, jrow, jrows);
        if (bits.exhausted()) S.short_read = true;
        if (S.short_read) return;
    }
    black_from_margin(S, place.sum, 2, S.stored_width);
    if (kodak && place.minimum != INT_MAX) S.black_level = place.minimum << 2;
}

void nikon_compressed_load_raw(TRawDecoderState& S) {
    reset_decode_nodes(S);
    build_huffman_tree(S, RawNikonSource.data(), int(RawNikonSource.size()));

    stream_seek(S, S.tone_curve_offset);
    int64_t vpred[4];
    for (int64_t& v : vpred) v = int16_t(read_u16(S));
    int n = read_u16(S);
    if (n < 1) throw Exception(": incorrect tone curve");
    std::vector<uint16_t> curve(static_cast<size_t>(n));
    for (uint16_t& v : curve) v = read_u16(S);
    if (S.short_read) return;

    auto table = std::make_unique<TRawDiffTable>();
    build_diff_table(S, 0, *table);
    stream_seek(S, S.sensor_data_offset);
    TRawBitStream bits(S, S.stuffed_ff != 0);
    int64_t hpred[2] = {0, 0};
    // A value takes at most 4 bytes.
    constexpr int Span = int(TRawBitStream::MaxSpan / 4);
    TRawBitCursor c;
    for (int row = 0; row < S.image_height; ++row) {
        for (int col = 0; col < S.stored_width; ++col) {
            if (col % Span == 0) {
                if (col) bits.give(c);
                c = bits.take(size_t(std::min(Span, S.stored_width - col)) * 4);
            }
            int diff = decode_difference(c, S, *table);
            if (col < 2) hpred[col] = vpred[2 * (row & 1) + (col & 1)] += diff;
            else hpred[col & 1] += diff;
            int64_t value = std::clamp<int64_t>(hpred[col & 1], 0, n - 1);
            store_sample(S, row, col - S.margin_left, curve[size_t(value)] << 2);
        }
        if (S.stored_width > 0) bits.give(c);
        report_row(S, row, S.image_height);
        if (bits.exhausted()) S.short_read = true;
        if (S.short_read) return;
    }
}

} // namespace tess
