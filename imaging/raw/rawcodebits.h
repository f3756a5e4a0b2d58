#pragma once
// The fewest bits the coded loaders' own code tables let their samples take,
// worked out at compile time from the sources the loaders build their trees
// from: the data rule's bound on how many samples a byte of sensor data can
// fill (rawloaders.cpp). Each walk mirrors its tree builder leaf for leaf;
// the loaders' tests hold the two together.

#include "imaging/raw/rawhuffman.h"
#include "imaging/raw/rawtables.inc"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>

namespace tess {

// Visit(depth, symbol) for each leaf of the tree build_huffman_tree makes from
// Source, in code order. Counts that ask for more symbols than the source
// lists give leaves of symbol 0, as the builder's empty nodes decode.
template <typename F>
constexpr void huffman_leaves(const uint8_t* Source, int Length, int Level, int& Index, F& Visit) {
    const auto at = [&](int I) { return I >= 0 && I < Length ? int(Source[I]) : 0; };
    int length = 0;
    for (int l = 1, sum = 0; l <= 16 && !length; ++l)
        if ((sum += at(l - 1)) > Index) length = l;
    if (length && Level < length) {
        huffman_leaves(Source, Length, Level + 1, Index, Visit);
        huffman_leaves(Source, Length, Level + 1, Index, Visit);
    } else {
        Visit(Level, length ? at(16 + Index++) : 0);
    }
}
template <typename F>
constexpr void huffman_leaves(const uint8_t* Source, int Length, F&& Visit) {
    int index = 0;
    huffman_leaves(Source, Length, 0, index, Visit);
}

// The same for token tree Tree (0 to 17) as read_token builds it.
template <typename F>
constexpr void token_leaves(int& Cursor, int End, int Level, F& Visit) {
    if (Cursor >= End) return Visit(Level, 0);
    if (Level < RawTokenPairs[Cursor].length) {
        token_leaves(Cursor, End, Level + 1, Visit);
        token_leaves(Cursor, End, Level + 1, Visit);
    } else {
        Visit(Level, int(RawTokenPairs[Cursor++].symbol));
    }
}
template <typename F>
constexpr void token_leaves(int Tree, F&& Visit) {
    int cursor = RawTokenTreeStart[Tree];
    token_leaves(cursor, RawTokenTreeStart[Tree + 1], 0, Visit);
}

// The Nikon source with the symbol its counts ask for and it leaves out.
inline constexpr std::array<uint8_t, sizeof RawNikonTree + 1> RawNikonSource = [] {
    std::array<uint8_t, sizeof RawNikonTree + 1> source{};
    std::copy(std::begin(RawNikonTree), std::end(RawNikonTree), source.begin());
    source.back() = RawNikonMissingSymbol;
    return source;
}();

// A Nikon sample: its code, then as many difference bits as the code's symbol says.
constexpr int raw_nikon_sample_bits() {
    int fewest = INT_MAX;
    huffman_leaves(RawNikonSource.data(), int(RawNikonSource.size()),
                   [&](int Depth, int Symbol) { fewest = std::min(fewest, Depth + difference_length(Symbol)); });
    return fewest;
}

// A Canon block of 64 samples with the table pair First, Second: one code of the
// first tree, then codes of the second until the block is full or symbol 0 ends
// it. A code moves on by one sample plus its high nibble and reads its low
// nibble of difference bits; 0xFF moves on by one and reads none.
constexpr int raw_canon_block_bits(const uint8_t* First, int FirstLength, const uint8_t* Second, int SecondLength) {
    const auto code = [](int Symbol, int At, int& Next) {
        Next = std::min(64, At + 1 + (Symbol == 0xFF ? 0 : Symbol >> 4));
        return Symbol == 0xFF ? 0 : Symbol & 15;
    };
    int rest[65] = {}; // the fewest bits from sample i to the block's end
    for (int i = 63; i >= 1; --i) {
        rest[i] = INT_MAX;
        huffman_leaves(Second, SecondLength, [&](int Depth, int Symbol) {
            int next = 64;
            const int bits = Symbol == 0 ? 0 : code(Symbol, i, next);
            rest[i] = std::min(rest[i], Depth + bits + rest[next]);
        });
    }
    int fewest = INT_MAX;
    huffman_leaves(First, FirstLength, [&](int Depth, int Symbol) {
        int next = 64;
        const int bits = code(Symbol, 0, next);
        fewest = std::min(fewest, Depth + bits + rest[next]);
    });
    return fewest;
}

inline constexpr int RawCanonBlockBits[3] = {
    raw_canon_block_bits(RawCanonFirst0, int(sizeof RawCanonFirst0), RawCanonSecond0, int(sizeof RawCanonSecond0)),
    raw_canon_block_bits(RawCanonFirst1, int(sizeof RawCanonFirst1), RawCanonSecond1, int(sizeof RawCanonSecond1)),
    raw_canon_block_bits(RawCanonFirst2, int(sizeof RawCanonFirst2), RawCanonSecond2, int(sizeof RawCanonSecond2)),
};
inline constexpr int RawNikonSampleBits = raw_nikon_sample_bits();

// The Kodak token loader's passes: a pass of n steps (two columns by two rows
// of one colour) from tree 1, as kodak_token_load_raw walks the trees. A token
// of tree t names the next tree s and fills the step's four cells with tokens of
// tree s + 10 (tree 18, a multiplier-sized value, takes 5 bits at the least);
// symbol 0 starts a run: blocks of up to 8 predicted steps, counted by a token
// of tree 9 (a count of 9 goes on), a token of tree 10 after every odd step;
// a pass's last step runs for no bits. The tree after a run is 0.
inline constexpr int RawTokenMostSteps = 192; // the widest image the history holds

constexpr std::array<int, RawTokenMostSteps + 1> raw_token_pass_bits() {
    const auto fewest_depth = [](int Tree) {
        int fewest = INT_MAX;
        token_leaves(Tree, [&](int Depth, int) { fewest = std::min(fewest, Depth); });
        return fewest;
    };
    const auto cell = [&](int Symbol) { return Symbol == 8 ? 5 : fewest_depth(Symbol + 10); };
    const int step_value = fewest_depth(10);
    int pass[9][RawTokenMostSteps + 1] = {}; // from tree t with n steps left
    int run[RawTokenMostSteps + 1] = {};     // a run's blocks with n steps left
    for (int n = 1; n <= RawTokenMostSteps; ++n) {
        run[n] = n == 1 ? pass[0][0] : INT_MAX;
        if (n > 1)
            token_leaves(9, [&](int Depth, int Count) {
                const int steps = std::min({8, Count + 1, n});
                const int after = Count == 8 && n > steps ? run[n - steps] : pass[0][n - steps];
                run[n] = std::min(run[n], Depth + steps / 2 * step_value + after);
            });
        for (int t = 0; t <= 8; ++t) {
            pass[t][n] = INT_MAX;
            token_leaves(t, [&](int Depth, int Next) {
                const int bits = Next ? Depth + 4 * cell(Next) + pass[Next][n - 1] : Depth + run[n];
                pass[t][n] = std::min(pass[t][n], bits);
            });
        }
    }
    std::array<int, RawTokenMostSteps + 1> bits{};
    for (int n = 0; n <= RawTokenMostSteps; ++n) bits[size_t(n)] = pass[1][n];
    return bits;
}
inline constexpr std::array<int, RawTokenMostSteps + 1> RawTokenPassBits = raw_token_pass_bits();

} // namespace tess
