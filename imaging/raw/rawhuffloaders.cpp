// The Huffman-coded loaders: Canon CRW blocks, lossless JPEG, Nikon differences.

#include "imaging/raw/rawhuffman.h"
#include "imaging/raw/rawloaders.h"
#include "imaging/raw/rawtables.inc"
#include "platform/sys/exception.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

namespace tess {

namespace {

// A tree without codes would decode forever without reading a bit.
void require_codes(const TRawDecoderState& S, int Root, const char* What) {
    if (Root < 0 || Root >= RawHuffNodeCount || !S.decode_nodes[size_t(Root)].child[0])
        throw Exception(std::string(": empty Huffman table in ") + What);
}

// The longest difference a lossless coder writes.
constexpr int MaxDifferenceBits = 16;

int read_difference(TRawDecoderState& S, int Length) {
    Length = std::clamp(Length, 0, MaxDifferenceBits);
    return sign_extend(int32_t(read_bits(S, Length)), Length);
}

void black_from_margin(TRawDecoderState& S, int64_t Sum, int Shift, int StoredWidth) {
    if (StoredWidth <= S.image_width || S.image_height <= 0) return;
    S.black_level = int32_t((Sum << Shift) / (int64_t(StoredWidth - S.image_width) * S.image_height));
}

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

    auto tables = std::make_unique<TRawFastTable[]>(2);
    build_fast_table(S, roots[0], tables[0]);
    build_fast_table(S, roots[1], tables[1]);
    S.stuffed_ff = 1;
    read_bits(S, -1);
    int64_t vpred[2] = {2048, 2048}, hpred[2] = {0, 0};
    int64_t sum = 0;
    int minimum = INT_MAX;
    // Value k lands at (k / stored_width, k mod stored_width), counted as it goes.
    int64_t next_row = 0, next_col = 0;
    for (int jrow = 0; jrow < jrows; ++jrow) {
        for (int jcol = 0; jcol < jcols; ++jcol) {
            int diff = read_difference(S, decode_fast(S, tables[jcol & 1]));
            if (jcol < 2) hpred[jcol] = vpred[jcol] += diff;
            else hpred[jcol & 1] += diff;
            int value = int(std::clamp<int64_t>(hpred[jcol & 1], 0, 4095));

            int64_t row = next_row, col = next_col;
            if (++next_col == S.stored_width) {
                next_col = 0;
                ++next_row;
            }
            if (S.stored_width == 5108) {
                int64_t k = int64_t(jrow) * jcols + jcol;
                int64_t q = k / (1680 * int64_t(jrows));
                if (q < 2) {
                    row = (k / 1680) % jrows;
                    col = k % 1680 + 1680 * q;
                } else {
                    int64_t k2 = k - 3360 * int64_t(jrows);
                    row = k2 / 1748;
                    col = k2 % 1748 + 3360;
                }
            }
            int64_t r = row - S.margin_top, c = col - S.margin_left;
            if (r >= S.image_height) continue;
            int cv = curve[value];
            if (c < S.image_width) {
                if (r >= 0 && c >= 0) store_sample(S, int(r), int(c), cv << 2);
                minimum = std::min(minimum, cv);
            } else {
                sum += cv;
            }
        }
        report_row(S, jrow, jrows);
        if (!bits_ok(S)) return;
    }
    black_from_margin(S, sum, 2, S.stored_width);
    if (str_is_nocase(S.maker, "KODAK") && minimum != INT_MAX) S.black_level = minimum << 2;
}

void nikon_compressed_load_raw(TRawDecoderState& S) {
    uint8_t source[sizeof RawNikonTree + 1];
    std::memcpy(source, RawNikonTree, sizeof RawNikonTree);
    source[sizeof RawNikonTree] = RawNikonMissingSymbol;
    reset_decode_nodes(S);
    build_huffman_tree(S, source, int(sizeof source));

    stream_seek(S, S.tone_curve_offset);
    int64_t vpred[4];
    for (int64_t& v : vpred) v = int16_t(read_u16(S));
    int n = read_u16(S);
    if (n < 1) throw Exception(": incorrect tone curve");
    std::vector<uint16_t> curve(static_cast<size_t>(n));
    for (uint16_t& v : curve) v = read_u16(S);
    if (S.short_read) return;

    auto table = std::make_unique<TRawFastTable>();
    build_fast_table(S, 0, *table);
    stream_seek(S, S.sensor_data_offset);
    read_bits(S, -1);
    int64_t hpred[2] = {0, 0};
    for (int row = 0; row < S.image_height; ++row) {
        for (int col = 0; col < S.stored_width; ++col) {
            int diff = read_difference(S, decode_fast(S, *table));
            if (col < 2) hpred[col] = vpred[2 * (row & 1) + (col & 1)] += diff;
            else hpred[col & 1] += diff;
            int64_t value = std::clamp<int64_t>(hpred[col & 1], 0, n - 1);
            store_sample(S, row, col - S.margin_left, curve[size_t(value)] << 2);
        }
        report_row(S, row, S.image_height);
        if (!bits_ok(S)) return;
    }
}

} // namespace tess
