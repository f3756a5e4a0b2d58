#pragma once
// The bit reader and Huffman trees the coded loaders share. The reader works on
// the decoder state's stream (at least 25 bits buffered after every call); the
// trees live in the state's node storage. A tree that needs more than its
// storage raises ": decoder table overflow"; a source is never read past its
// given length (missing bytes count as 0).

#include "imaging/raw/rawbitstream.h"
#include "imaging/raw/rawstate.h"

#include <cstdint>

namespace tess {

// N = 0 gives 0 and reads nothing; N = -1 empties the buffer and refills; else
// the oldest N bits (N is at most 25). Past the end of the stream the reader
// shifts in zero bytes, counted in pad_bytes: the buffer runs ahead of what is
// used, so only bits_exhausted tells whether data were missing.
uint32_t read_bits_slow(TRawDecoderState& S, int N);
void refill_bits(TRawDecoderState& S);
inline uint32_t read_bits(TRawDecoderState& S, int N) {
    if (N <= 0 || N > 25) return read_bits_slow(S, N);
    // At least 25 bits are buffered between calls.
    uint32_t result = (S.bit_buffer << (32 - S.bit_count)) >> (32 - N);
    S.bit_count -= N;
    if (S.bit_count < 25) refill_bits(S);
    return result;
}

// True when bits past the end of the stream have been used.
inline bool bits_exhausted(const TRawDecoderState& S) { return S.pad_bytes * 8 > S.bit_count; }
// Sets short_read when the bits ran out; false then.
inline bool bits_ok(TRawDecoderState& S) {
    if (bits_exhausted(S)) S.short_read = true;
    return !S.short_read;
}

// d, an N-bit difference, as a signed value: when its top bit is clear it is
// d - (2^N - 1).
inline int32_t sign_extend(int32_t d, int N) {
    if (N <= 0) return 0;
    if (N >= 31) return d;
    return (d & (1 << (N - 1))) ? d : d - ((1 << N) - 1);
}

// Zeroes the node storage; node 0 is the next free one.
void reset_decode_nodes(TRawDecoderState& S);

// Builds a tree from Source (16 counts of code lengths 1 to 16, then the
// symbols in code order) starting at the next free node; Level 0 starts a new
// tree. Returns the offset after the symbols used.
int build_huffman_tree(TRawDecoderState& S, const uint8_t* Source, int Length, int Level = 0);

// Walks from Root one bit at a time to a leaf.
int32_t decode_symbol(TRawDecoderState& S, int Root);

// A tree's first FastBits levels as one table, so that a symbol costs one
// look-up instead of a walk; the symbols are those decode_symbol gives.
struct TRawFastTable {
    static constexpr int FastBits = 10;
    struct TEntry {
        int32_t leaf = 0;
        int16_t bits = 0;  // bits the entry consumes
        int16_t node = -1; // where the walk goes on, -1 when the entry is a leaf
    };
    TEntry entries[1 << FastBits];
};
void build_fast_table(const TRawDecoderState& S, int Root, TRawFastTable& Table);
int32_t decode_slow(TRawDecoderState& S, int Node);
inline int32_t decode_fast(TRawDecoderState& S, const TRawFastTable& Table) {
    constexpr int Bits = TRawFastTable::FastBits;
    uint32_t peek = (S.bit_buffer << (32 - S.bit_count)) >> (32 - Bits);
    const TRawFastTable::TEntry& e = Table.entries[peek];
    if (e.bits) read_bits(S, e.bits);
    return e.node < 0 ? e.leaf : decode_slow(S, e.node);
}

// A lossless coder's tree read through a TRawBitStream: the code of a
// difference's length and the difference bits it announces come out of one
// look-up when together they take at most LookupBits bits; a longer code walks
// on from the node the table reached. The differences are those that
// decode_symbol and sign_extend give (lengths above 16 read 16 bits).
struct TRawDiffTable {
    static constexpr int LookupBits = 12;
    static constexpr uint8_t Walk = 0xFF;
    struct TEntry {
        int16_t value = 0;  // the difference, or the node a Walk entry goes on from
        uint8_t bits = 0;   // bits the entry uses
        uint8_t length = 0; // difference bits still to read, or Walk
    };
    TEntry entries[1 << LookupBits];
};
void build_diff_table(const TRawDecoderState& S, int Root, TRawDiffTable& Table);
// The difference length a leaf announces, as the loaders clamp it.
constexpr int difference_length(int32_t Leaf) { return Leaf < 0 ? 0 : Leaf > 16 ? 16 : Leaf; }
// At most 32 bits: a code of up to 16 bits, then up to 16 difference bits.
// Inlined into the loader's loop, so that the cursor stays in registers.
[[gnu::always_inline]] inline int32_t decode_difference(TRawBitCursor& Bits, const TRawDecoderState& S,
                                                        const TRawDiffTable& Table) {
    Bits.ensure();
    const TRawDiffTable::TEntry& e = Table.entries[Bits.peek(TRawDiffTable::LookupBits)];
    Bits.skip(e.bits);
    if (e.length == 0) return e.value;
    int n = e.length;
    if (n == TRawDiffTable::Walk) {
        // Trees are at most 16 levels deep: the walk never takes more.
        const TRawHuffNode* node = &S.decode_nodes[size_t(e.value)];
        for (int level = e.bits; node->child[0] && level < 16; ++level) {
            node = &S.decode_nodes[size_t(node->child[Bits.peek(1)])];
            Bits.skip(1);
        }
        n = node->child[0] ? 0 : difference_length(node->leaf);
    }
    return sign_extend(int32_t(Bits.read(n)), n);
}

// The first tree of table T (T above 2 is 2) at node 0, the second at
// second_tree.
void canon_select_tables(TRawDecoderState& S, int T);

// The symbol the Nikon source leaves out: its counts ask for one code more than
// it lists symbols. A zero-length difference, so a stray code reads no bits.
inline constexpr uint8_t RawNikonMissingSymbol = 0;

} // namespace tess
