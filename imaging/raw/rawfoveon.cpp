#include "imaging/raw/rawfoveon.h"

#include "imaging/raw/rawhuffman.h"
#include "imaging/raw/rawloaders.h"
#include "imaging/raw/rawtables.inc"
#include "platform/sys/exception.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tess {

int foveon_apply_curve(int64_t Value, const int16_t* Curve) {
    const int n = Curve[0];
    if (n < 1) return int(std::clamp<int64_t>(Value, -1, 1));
    if (Value <= -n) return -Curve[n] - 1;
    if (Value < 0) return -Curve[1 - Value];
    if (Value < n) return Curve[Value + 1];
    return Curve[n] + 1;
}

void build_foveon_tree(TRawDecoderState& S, const uint32_t* Codes, uint32_t Code) {
    if (S.next_free_node >= RawHuffNodeCount) throw Exception(": decoder table overflow");
    const int at = S.next_free_node++;
    if (Code)
        for (int i = 0; i < 1024; ++i)
            if (Codes[i] == Code) {
                S.decode_nodes[size_t(at)].leaf = i;
                return;
            }
    const uint32_t length = Code >> 27;
    if (length > 26) return;
    const uint32_t next = (length + 1) << 27 | ((Code & 0x7FFFFFF) << 1);
    S.decode_nodes[size_t(at)].child[0] = int16_t(S.next_free_node);
    build_foveon_tree(S, Codes, next);
    S.decode_nodes[size_t(at)].child[1] = int16_t(S.next_free_node);
    build_foveon_tree(S, Codes, next + 1);
}

void foveon_huffman_load_raw(TRawDecoderState& S) {
    stream_seek(S, 260);
    int16_t diff[1024];
    uint32_t codes[1024];
    for (int16_t& d : diff) d = int16_t(read_u16(S));
    for (uint32_t& c : codes) c = read_u32(S);
    if (S.short_read) return;
    reset_decode_nodes(S);
    build_foveon_tree(S, codes);
    // Without codes every symbol would be had for no bits.
    if (!S.decode_nodes[0].child[0]) throw Exception(": empty Huffman table in foveon_huffman_load_raw()");

    uint32_t buffer = 0;
    int position = -1;
    for (int row = 0; row < S.stored_height; ++row) {
        int16_t pred[3] = {0, 0, 0};
        if (position == 0) read_u32(S);
        position = 0;
        for (int col = 0; col < S.stored_width; ++col) {
            for (int c = 0; c < 3; ++c) {
                const TRawHuffNode* node = &S.decode_nodes[0];
                while (node->child[0]) {
                    if (position % 32 == 0)
                        for (int i = 0; i < 4; ++i) buffer = buffer << 8 | read_byte(S);
                    position = (position - 1) & 31;
                    node = &S.decode_nodes[size_t(node->child[(buffer >> position) & 1])];
                }
                pred[c] = int16_t(pred[c] + diff[node->leaf & 1023]);
            }
            const int r = row - S.margin_top, k = col - S.margin_left;
            if (r < 0 || k < 0 || r >= S.image_height || k >= S.image_width) continue;
            TRawPixel& p = S.pixels[size_t(r) * size_t(S.buffer_width) + size_t(k)];
            for (int c = 0; c < 3; ++c)
                if (pred[c] > 0) p[size_t(c)] = uint16_t(pred[c]);
        }
        report_row(S, row, S.stored_height);
        if (S.short_read) return;
    }
}

namespace {

using TRow3 = std::vector<std::array<int64_t, 3>>;

uint16_t clamp16(int64_t V, int64_t Top = 65535) { return uint16_t(std::clamp<int64_t>(V, 0, Top)); }

// 1. Each sample corrected for its own response, from its left neighbour's change.
void response_correction(TRawDecoderState& S, int W, int H) {
    for (int row = 0; row < H; ++row) {
        TRawPixel* line = &S.pixels[size_t(row) * size_t(W)];
        int64_t prev[3] = {line[0][0], line[0][1], line[0][2]};
        for (int col = 0; col < W; ++col) {
            TRawPixel& p = line[col];
            int64_t in[3];
            for (int c = 0; c < 3; ++c) {
                int64_t d = int64_t(p[size_t(c)]) - prev[c];
                prev[c] = p[size_t(c)];
                uint32_t dd = uint32_t(d * d) >> 14;
                in[c] = p[size_t(c)] + shift_toward_zero((d + int64_t(dd)) * 13107, 14);
            }
            auto term = [](int64_t A, int64_t B) { return int64_t(uint32_t(A * B) >> 14); };
            int64_t sq[3] = {term(in[0], in[0]), term(in[1], in[1]), term(in[2], in[2])};
            const int64_t terms[9] = {sq[0],
                                      sq[1],
                                      sq[2],
                                      term(in[0], in[1]),
                                      term(in[2], in[0]),
                                      term(in[1], in[2]),
                                      term(in[0], sq[0]),
                                      term(in[1], sq[1]),
                                      term(in[2], sq[2])};
            for (int c = 0; c < 3; ++c) {
                int64_t sum = 0;
                for (int k = 0; k < 9; ++k) sum += RawFoveonResponseWeight[c][k] * terms[k];
                double v = double(shift_toward_zero(sum, 14) + in[c]) * RawFoveonResponseMultiplier[c];
                p[size_t(c)] = uint16_t(std::clamp<int64_t>(int64_t(v), 0, 32000));
            }
        }
    }
}

// 2. Red sharpened against its 5 x 5 smoothing.
void sharpen_red(TRawDecoderState& S, int W, int H) {
    std::vector<std::vector<int64_t>> window(5, std::vector<int64_t>(size_t(W)));
    auto smooth = [&](int Row) {
        const TRawPixel* p = &S.pixels[size_t(Row) * size_t(W)];
        std::vector<int64_t>& out = window[size_t(Row % 5)];
        for (int x = 2; x < W - 2; ++x)
            out[size_t(x)] = ((p[x - 1][0] + p[x + 1][0]) * 4 + p[x][0] * 6 + p[x - 2][0] + p[x + 2][0] + 8) >> 4;
    };
    for (int r = 0; r < 4; ++r) smooth(r);
    for (int row = 2; row < H - 2; ++row) {
        smooth(row + 2);
        TRawPixel* line = &S.pixels[size_t(row) * size_t(W)];
        int64_t before = 0;
        for (int col = 2; col < W - 2; ++col) {
            auto w = [&](int k) { return window[size_t((row - 2 + k) % 5)][size_t(col)]; };
            int64_t s = shift_toward_zero((w(1) + w(3)) * 4 + w(2) * 6 + w(0) + w(4) + 8, 4);
            if (col == 2) before = s;
            int64_t u = shift_toward_zero(7 * s + before, 3);
            before = s;
            int64_t v = line[col][0];
            line[col][0] = clamp16(v + shift_toward_zero(v - u, 2), 10000);
        }
    }
}

// 3. Each sample kept inside the range of its eight neighbours.
void limit_to_neighbours(TRawDecoderState& S, int W, int H) {
    for (int row = 1; row < H - 1; ++row) {
        TRawPixel* line = &S.pixels[size_t(row) * size_t(W)];
        TRawPixel left = line[0];
        for (int col = 1; col < W - 1; ++col) {
            const TRawPixel original = line[col];
            for (int c = 0; c < 3; ++c) {
                int lo = 65535, hi = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (!dy && !dx) continue;
                        int v = (dy == 0 && dx == -1) ? left[size_t(c)] : line[dy * W + col + dx][size_t(c)];
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                line[col][size_t(c)] = uint16_t(std::clamp<int>(original[size_t(c)], lo, hi));
            }
            left = original;
        }
    }
}

// 4. Noise reduction against the 5 x 5 box of each channel.
void reduce_noise(TRawDecoderState& S, int W, int H) {
    std::vector<TRow3> window(5, TRow3(size_t(W)));
    auto sums = [&](int Row) {
        const TRawPixel* p = &S.pixels[size_t(Row) * size_t(W)];
        TRow3& out = window[size_t(Row % 5)];
        for (int x = 2; x < W - 2; ++x)
            for (int c = 0; c < 3; ++c) {
                int64_t s = 0;
                for (int k = -2; k <= 2; ++k) s += p[x + k][size_t(c)];
                out[size_t(x)][size_t(c)] = s;
            }
    };
    for (int r = 0; r < 4; ++r) sums(r);
    for (int row = 2; row < H - 2; ++row) {
        sums(row + 2);
        TRawPixel* line = &S.pixels[size_t(row) * size_t(W)];
        for (int col = 2; col < W - 2; ++col) {
            TRawPixel& p = line[col];
            int64_t box[3] = {0, 0, 0};
            for (int k = 0; k < 5; ++k)
                for (int c = 0; c < 3; ++c) box[c] += window[size_t(k)][size_t(col)][size_t(c)];
            int64_t total = 1500 + box[0] + box[1] + box[2];
            int64_t bright = 60 + p[0] + p[1] + p[2];
            int64_t f = (bright << 16) / total;
            int64_t j[3];
            for (int c = 0; c < 3; ++c) {
                int64_t a = foveon_apply_curve(shift_toward_zero(box[c] * f, 16) - p[size_t(c)], RawFoveonCurveA) +
                            p[size_t(c)] - 13 - (c == 1);
                j[c] = a - foveon_apply_curve(a, RawFoveonCurveB);
            }
            int64_t m = shift_toward_zero(j[0] + 2 * j[1] + j[2], 2);
            for (int c = 0; c < 3; ++c) p[size_t(c)] = clamp16(j[c] - foveon_apply_curve(j[c] - m, RawFoveonCurveB));
        }
    }
}

// 5. Layers to colour channels.
void convert_layers(TRawDecoderState& S, size_t Count) {
    for (size_t i = 0; i < Count; ++i) {
        TRawPixel& p = S.pixels[i];
        int64_t v[3] = {p[0], p[1], p[2]};
        for (int c = 0; c < 3; ++c) {
            int64_t sum = 4096;
            for (int k = 0; k < 3; ++k) sum += RawFoveonConversion[c][k] * v[k];
            p[size_t(c)] = clamp16(shift_toward_zero(sum, 13), 24000);
        }
    }
}

// 6. and 7. Shadows corrected against a smoothed quarter-scale image.
void correct_shadows(TRawDecoderState& S, int W, int H) {
    const int qw = W / 4, qh = H / 4;
    TRow3 quarter(size_t(qw) * size_t(qh));
    for (int qy = qh - 1; qy >= 0; --qy)
        for (int qx = 0; qx < qw; ++qx) {
            int64_t sum[3] = {0, 0, 0};
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    const TRawPixel& p = S.pixels[size_t(qy * 4 + y) * size_t(W) + size_t(qx * 4 + x)];
                    for (int c = 0; c < 3; ++c) sum[c] += p[size_t(c)];
                }
            auto& q = quarter[size_t(qy) * size_t(qw) + size_t(qx)];
            for (int c = 0; c < 3; ++c)
                q[size_t(c)] =
                    qy == qh - 1
                        ? sum[c] >> 4
                        : shift_toward_zero(
                              quarter[size_t(qy + 1) * size_t(qw) + size_t(qx)][size_t(c)] * 1840 + sum[c] * 141, 12);
        }
    const int w4 = qw * 4, h4 = qh * 4;
    TRow3 across(static_cast<size_t>(w4)), back(static_cast<size_t>(w4)), down(static_cast<size_t>(w4));
    const int16_t* curves[3] = {RawFoveonChannelCurve0, RawFoveonChannelCurve1, RawFoveonChannelCurve2};
    for (int row = 0; row < h4; ++row) {
        if (row % 4 == 0) {
            int64_t s[3] = {0, 0, 0};
            for (int col = w4 - 1; col >= 0; --col)
                for (int c = 0; c < 3; ++c)
                    across[size_t(col)][size_t(c)] = s[c] = shift_toward_zero(
                        quarter[size_t(row / 4) * size_t(qw) + size_t(col / 4)][size_t(c)] * 1485 + s[c] * 6707, 13);
        }
        int64_t s[3] = {0, 0, 0};
        for (int col = 0; col < w4; ++col)
            for (int c = 0; c < 3; ++c)
                back[size_t(col)][size_t(c)] = s[c] =
                    shift_toward_zero(across[size_t(col)][size_t(c)] * 1485 + s[c] * 6707, 13);
        for (int col = 0; col < w4; ++col)
            for (int c = 0; c < 3; ++c)
                down[size_t(col)][size_t(c)] =
                    row == 0 ? back[size_t(col)][size_t(c)]
                             : shift_toward_zero(
                                   down[size_t(col)][size_t(c)] * 6707 + back[size_t(col)][size_t(c)] * 1485, 13);
        TRawPixel* line = &S.pixels[size_t(row) * size_t(W)];
        for (int col = 0; col < w4; ++col) {
            TRawPixel& p = line[col];
            const auto& t = down[size_t(col)];
            int64_t f = ((60 + int64_t(p[0]) + p[1] + p[2]) << 16) / std::max<int64_t>(1, 60 + t[0] + t[1] + t[2]);
            int64_t d[3];
            for (int c = 0; c < 3; ++c)
                d[c] = foveon_apply_curve(shift_toward_zero(f * t[size_t(c)], 16) - p[size_t(c)], curves[c]);
            int64_t m = shift_toward_zero(d[0] + d[1] + d[2], 3);
            for (int c = 0; c < 3; ++c) p[size_t(c)] = clamp16(p[size_t(c)] + d[c] - m);
        }
    }
}

} // namespace

void foveon_interpolate(TRawDecoderState& S) {
    const int W = S.image_width, H = S.image_height;
    if (W < 1 || H < 1 || S.pixels.size() < size_t(W) * size_t(H)) return;
    response_correction(S, W, H);
    if (W >= 5 && H >= 5) sharpen_red(S, W, H);
    limit_to_neighbours(S, W, H);
    if (W >= 5 && H >= 5) reduce_noise(S, W, H);
    convert_layers(S, size_t(W) * size_t(H));
    if (W >= 4 && H >= 4) correct_shadows(S, W, H);
}

} // namespace tess
