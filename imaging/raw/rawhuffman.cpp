#include "imaging/raw/rawhuffman.h"

#include "imaging/raw/rawtables.inc"
#include "platform/sys/exception.h"

#include <algorithm>

namespace tess {

namespace {

// read_byte without the call when the byte is in the state's window.
inline uint8_t next_byte(TRawDecoderState& S) {
    int64_t off = S.position - S.window_start;
    if (off >= 0 && off < S.window_length) {
        ++S.position;
        return S.window[off];
    }
    if (S.position >= S.stream_size) {
        ++S.pad_bytes;
        return 0;
    }
    return read_byte(S);
}

inline uint8_t source_byte(const uint8_t* Source, int Length, int Index) {
    return Index >= 0 && Index < Length ? Source[Index] : 0;
}

} // namespace

void refill_bits(TRawDecoderState& S) {
    while (S.bit_count < 25) {
        uint8_t c = next_byte(S);
        if (c == 0xFF && S.stuffed_ff) next_byte(S);
        S.bit_buffer = (S.bit_buffer << 8) | c;
        S.bit_count += 8;
    }
}

uint32_t read_bits_slow(TRawDecoderState& S, int N) {
    if (N == 0) return 0;
    uint32_t result = 0;
    if (N < 0) {
        bits_ok(S);
        S.pad_bytes = 0;
        S.bit_buffer = 0;
        S.bit_count = 0;
    } else {
        N = std::min(N, 25);
        result = (S.bit_buffer << (32 - S.bit_count)) >> (32 - N);
        S.bit_count -= N;
    }
    refill_bits(S);
    return result;
}

void reset_decode_nodes(TRawDecoderState& S) {
    S.decode_nodes.fill(TRawHuffNode{});
    S.next_free_node = 0;
}

int build_huffman_tree(TRawDecoderState& S, const uint8_t* Source, int Length, int Level) {
    if (Level == 0) S.leaf_index = 0;
    if (S.next_free_node >= RawHuffNodeCount) throw Exception(": decoder table overflow");
    TRawHuffNode& node = S.decode_nodes[size_t(S.next_free_node++)];
    int length = 0, sum = 0;
    for (int l = 1; l <= 16; ++l) {
        sum += source_byte(Source, Length, l - 1);
        if (sum > S.leaf_index) {
            length = l;
            break;
        }
    }
    if (length != 0) {
        if (Level < length) {
            for (int child = 0; child < 2; ++child) {
                node.child[child] = int16_t(S.next_free_node);
                build_huffman_tree(S, Source, Length, Level + 1);
            }
        } else {
            node.leaf = source_byte(Source, Length, 16 + S.leaf_index++);
        }
    }
    return 16 + S.leaf_index;
}

int32_t decode_symbol(TRawDecoderState& S, int Root) {
    const TRawHuffNode* node = &S.decode_nodes[size_t(std::clamp(Root, 0, RawHuffNodeCount - 1))];
    while (node->child[0]) node = &S.decode_nodes[size_t(node->child[read_bits(S, 1)])];
    return node->leaf;
}

void build_fast_table(const TRawDecoderState& S, int Root, TRawFastTable& Table) {
    constexpr int Bits = TRawFastTable::FastBits;
    const int root = std::clamp(Root, 0, RawHuffNodeCount - 1);
    for (uint32_t prefix = 0; prefix < (1u << Bits); ++prefix) {
        TRawFastTable::TEntry& e = Table.entries[prefix];
        int node = root, used = 0;
        while (S.decode_nodes[size_t(node)].child[0] && used < Bits)
            node = S.decode_nodes[size_t(node)].child[(prefix >> (Bits - 1 - used++)) & 1];
        e.bits = int16_t(used);
        if (S.decode_nodes[size_t(node)].child[0]) {
            e.node = int16_t(node);
        } else {
            e.node = -1;
            e.leaf = S.decode_nodes[size_t(node)].leaf;
        }
    }
}

int32_t decode_slow(TRawDecoderState& S, int Node) {
    const TRawHuffNode* node = &S.decode_nodes[size_t(Node)];
    while (node->child[0]) node = &S.decode_nodes[size_t(node->child[read_bits(S, 1)])];
    return node->leaf;
}

void build_diff_table(const TRawDecoderState& S, int Root, TRawDiffTable& Table) {
    constexpr int Bits = TRawDiffTable::LookupBits;
    const int root = std::clamp(Root, 0, RawHuffNodeCount - 1);
    for (uint32_t prefix = 0; prefix < (1u << Bits); ++prefix) {
        TRawDiffTable::TEntry& e = Table.entries[prefix];
        int node = root, used = 0;
        while (S.decode_nodes[size_t(node)].child[0] && used < Bits)
            node = S.decode_nodes[size_t(node)].child[(prefix >> (Bits - 1 - used++)) & 1];
        if (S.decode_nodes[size_t(node)].child[0]) {
            e = {int16_t(node), uint8_t(used), TRawDiffTable::Walk};
            continue;
        }
        const int n = difference_length(S.decode_nodes[size_t(node)].leaf);
        if (used + n <= Bits) {
            const uint32_t d = (prefix >> (Bits - used - n)) & ((1u << n) - 1);
            e = {int16_t(sign_extend(int32_t(d), n)), uint8_t(used + n), 0};
        } else {
            e = {0, uint8_t(used), uint8_t(n)};
        }
    }
}

void canon_select_tables(TRawDecoderState& S, int T) {
    static constexpr const uint8_t* First[] = {RawCanonFirst0, RawCanonFirst1, RawCanonFirst2};
    static constexpr const uint8_t* Second[] = {RawCanonSecond0, RawCanonSecond1, RawCanonSecond2};
    T = std::clamp(T, 0, 2);
    reset_decode_nodes(S);
    build_huffman_tree(S, First[T], int(sizeof RawCanonFirst0));
    S.second_tree = S.next_free_node;
    build_huffman_tree(S, Second[T], int(sizeof RawCanonSecond0));
}

} // namespace tess
