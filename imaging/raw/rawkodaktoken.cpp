// The Kodak token loader of the early cameras: bands of four rows, three
// colours predicted from a history of the rows above, coded as tokens of 18
// small trees.

#include "imaging/raw/rawhuffman.h"
#include "imaging/raw/rawloaders.h"
#include "imaging/raw/rawtables.inc"
#include "platform/sys/exception.h"

#include <algorithm>
#include <vector>

namespace tess {

namespace {

// History of each colour: the row above the band and two band rows.
constexpr int HistoryLength = 386;

void build_token_tree(TRawDecoderState& S, int& Cursor, int End, int Level) {
    if (S.next_free_node >= RawHuffNodeCount) throw Exception(": decoder table overflow");
    TRawHuffNode& node = S.decode_nodes[size_t(S.next_free_node++)];
    if (Cursor >= End) return; // a source that ran out: an empty leaf
    if (Level < RawTokenPairs[Cursor].length) {
        for (int child = 0; child < 2; ++child) {
            node.child[child] = int16_t(S.next_free_node);
            build_token_tree(S, Cursor, End, Level + 1);
        }
    } else {
        node.leaf = RawTokenPairs[Cursor++].symbol;
    }
}

} // namespace

int read_token(TRawDecoderState& S, int Tree) {
    if (!S.token_trees_built) {
        for (int t = 0; t < 18; ++t) {
            S.token_roots[t] = S.next_free_node;
            int cursor = RawTokenTreeStart[t];
            build_token_tree(S, cursor, RawTokenTreeStart[t + 1], 0);
        }
        S.token_trees_built = true;
    }
    if (Tree == 18)
        return S.model_name[0] && S.model_name[1] && S.model_name[2] == '4' ? int(read_bits(S, 5)) * 8 + 4
                                                                            : int(read_bits(S, 6)) * 4 + 2;
    if (Tree < 0 || Tree > 17) return 0;
    return decode_symbol(S, S.token_roots[Tree]);
}

void kodak_token_load_raw(TRawDecoderState& S) {
    const int W = S.image_width, H = S.image_height;
    // The history holds image_width / 2 + 2 columns.
    if (W < 2 || W / 2 + 2 > HistoryLength) throw Exception(": incorrect image dimensions");
    reset_decode_nodes(S);
    S.token_trees_built = false;
    read_bits(S, -1);
    int64_t last[3] = {16, 16, 16};
    // Each history row has one more cell on the left: the last step of a row
    // whose half width is odd fills and predicts column -1 (never output).
    constexpr size_t RowLength = HistoryLength + 1;
    std::vector<int64_t> history(3 * 3 * RowLength, 2048);
    auto h = [&](int c, int y, int x) -> int64_t& {
        return history[(size_t(c) * 3 + size_t(y)) * RowLength + size_t(x + 1)];
    };
    auto predict = [&](int c, int y, int x) {
        return c == 0 ? (h(c, y - 1, x + 1) + 2 * h(c, y - 1, x) + h(c, y, x + 1)) / 4
                      : (h(c, y - 1, x) + h(c, y, x + 1)) / 2;
    };
    // Cells of a step: rows 1 and 2, columns col + 1 then col.
    auto cells = [&](int col, auto Set) {
        for (int y = 1; y <= 2; ++y)
            for (int x : {col + 1, col}) Set(y, x);
    };
    auto sample = [&](int Row, int Col) -> int {
        if (Row < 0 || Col < 0 || Row >= H || Col >= W) return 0;
        size_t at = size_t(Row >> S.half_shift) * size_t(S.buffer_width) + size_t(Col >> S.half_shift);
        return S.pixels[at][size_t(cfa_colour(S, Row, Col))];
    };

    for (int row = 0; row < H; row += 4) {
        int64_t m[3];
        for (int64_t& v : m) v = read_bits(S, 6);
        for (int c = 0; c < 3; ++c) {
            uint64_t v = ((0x1000000 / uint64_t(std::max<int64_t>(last[c], 1)) + 0x7FF) >> 12) * uint64_t(m[c]);
            const int s = v > 65564 ? 10 : 12;
            v <<= 12 - s;
            for (int y = 0; y < 3; ++y)
                for (int x = -1; x < HistoryLength; ++x)
                    h(c, y, x) = (h(c, y, x) * int64_t(v) + ((int64_t(1) << (s - 1)) - 1)) >> s;
            last[c] = m[c];
            for (int pass = 0; pass < (c == 0 ? 2 : 1); ++pass) {
                h(c, 1, W / 2) = h(c, 2, W / 2) = m[c] << 7;
                int tree = 1, col = W / 2;
                while (col > 0) {
                    tree = read_token(S, tree);
                    if (tree) {
                        col -= 2;
                        if (tree == 8) cells(col, [&](int y, int x) { h(c, y, x) = read_token(S, 18) * m[c]; });
                        else
                            cells(col,
                                  [&](int y, int x) { h(c, y, x) = read_token(S, tree + 10) * 16 + predict(c, y, x); });
                    } else {
                        int count;
                        do {
                            count = col > 2 ? read_token(S, 9) + 1 : 1;
                            for (int i = 0; i < 8 && i < count && col > 0; ++i) {
                                col -= 2;
                                cells(col, [&](int y, int x) { h(c, y, x) = predict(c, y, x); });
                                if (i & 1) {
                                    int step = read_token(S, 10) << 4;
                                    cells(col, [&](int y, int x) { h(c, y, x) += step; });
                                }
                            }
                        } while (count == 9 && col > 0);
                    }
                    // Out of data the tokens still come (as zeros): stop here.
                    if (bits_exhausted(S)) {
                        S.short_read = true;
                        return;
                    }
                }
                for (int y = 0; y < 2; ++y)
                    for (int x = 0; x < W / 2; ++x) {
                        int64_t value = m[c] ? (h(c, y + 1, x) << 4) / m[c] : 0;
                        int v = int(std::clamp<int64_t>(value, 0, 65535));
                        if (c == 0) store_sample(S, row + 2 * pass + y, 2 * x + y, v);
                        else store_sample(S, row + 2 * y + c - 1, 2 * x + 2 - c, v);
                    }
                for (int x = c == 0 ? 1 : 0; x < HistoryLength; ++x) h(c, 0, x) = h(c, 2, x);
            }
        }
        for (int y = row; y < std::min(row + 4, H); ++y)
            for (int x = (y + 1) & 1; x < W; x += 2) {
                // The edge columns take their one neighbour twice.
                int left = sample(y, x > 0 ? x - 1 : x + 1), right = sample(y, x + 1 < W ? x + 1 : x - 1);
                int v = (sample(y, x) - 2048) * 2 + (left + right) / 2;
                store_sample(S, y, x, std::clamp(v, 0, 65535));
            }
        report_row(S, row, H);
    }
}

} // namespace tess
