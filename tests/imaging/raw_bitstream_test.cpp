// The block bit reader of the coded loaders against the shared bit reader
// (stuffing across block ends, padding past the end of the stream), and the
// one-look-up difference decoder against the tree walk.

#include "imaging/core/streams.h"
#include "imaging/raw/rawbitstream.h"
#include "imaging/raw/rawhuffman.h"
#include "imaging/raw/rawstate.h"
#include "tests/support/rawdecodeharness.h"
#include "tests/support/rawencoders.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

using namespace tess;
using namespace tess::test::rawenc;

namespace {

using Source = test::TRawStateOverBytes;

Bytes Payload(const std::string& Kind, size_t Size, unsigned Seed) {
    std::mt19937 rng(Seed);
    Bytes b(Size);
    for (uint8_t& v : b) {
        if (Kind == "all FF") v = &v == b.data() && Seed % 2 ? 0x12 : 0xFF;
        else if (Kind == "FF dense") v = rng() % 3 ? 0xFF : uint8_t(rng());
        else v = uint8_t(rng());
    }
    return b;
}

} // namespace

TEST(RawBitStream, AgreesWithTheSharedReader) {
    struct Case {
        const char* kind;
        size_t size;
        bool stuffed;
    };
    // Large payloads cross several block refills; "all FF" of odd size starts
    // with one other byte, so between the two a stuffed 0xFF falls on the last
    // byte of a read whatever the parity of the read's length.
    const Case cases[] = {
        {"random", 40, true},       {"random", 300000, true},  {"all FF", 300001, true}, {"all FF", 300000, true},
        {"FF dense", 200003, true}, {"random", 300000, false}, {"all FF", 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.size) + (c.stuffed ? " stuffed" : ""));
        const Bytes payload = Payload(c.kind, c.size, unsigned(c.size));
        BitWriter w(c.stuffed);
        for (uint8_t b : payload) w.Put(b, 8);
        const Bytes file = w.Finish();
        Source shared(file), block(file);
        shared.S->stuffed_ff = c.stuffed;
        read_bits(*shared.S, -1);
        TRawBitStream bits(*block.S, c.stuffed);

        std::mt19937 rng(7);
        const int64_t total = int64_t(payload.size()) * 8;
        int64_t used = 0;
        int wrong = 0;
        while (used < total) {
            // A span of up to 1000 reads of up to 25 bits.
            const int reads = 1 + int(rng() % 1000);
            TRawBitCursor cur = bits.take(size_t(reads) * 4);
            for (int i = 0; i < reads && used < total; ++i) {
                const int n = int(std::min<int64_t>(1 + rng() % 25, total - used));
                wrong += cur.read(n) != read_bits(*shared.S, n);
                used += n;
            }
            bits.give(cur);
        }
        EXPECT_EQ(wrong, 0);
        // Every bit came from the file; one more does not.
        EXPECT_FALSE(bits.exhausted());
        EXPECT_FALSE(bits_exhausted(*shared.S));
        TRawBitCursor cur = bits.take(4);
        EXPECT_EQ(cur.read(1), 0u);
        bits.give(cur);
        EXPECT_TRUE(bits.exhausted());
        EXPECT_FALSE(block.S->short_read); // reading ahead is no short read
    }
}

TEST(RawBitStream, DifferencesAgreeWithTheTreeWalk) {
    // One code of each length 1 to 15 and two of length 16: every path of the
    // table is taken (one look-up, code then bits, codes longer than the
    // look-up). Symbol 200 is read as 16 bits, as the walk clamps it.
    uint8_t source[16 + 17];
    for (int l = 0; l < 15; ++l) source[l] = 1;
    source[15] = 2;
    for (int s = 0; s < 16; ++s) source[16 + s] = uint8_t(s);
    source[32] = 200;
    const auto codes = HuffmanCodes(source, int(sizeof source));

    std::mt19937 rng(11);
    std::vector<int> lengths;
    BitWriter w;
    for (int i = 0; i < 5000; ++i) {
        const int symbol = int(rng() % 2 ? rng() % 4 : source[16 + rng() % 17]);
        const int n = difference_length(symbol);
        auto [code, len] = codes.at(symbol);
        w.Put(code, len);
        w.Put(rng() & ((1u << n) - 1), n);
        lengths.push_back(symbol);
    }
    const Bytes file = w.Finish();
    Source walk(file), table(file);
    for (Source* s : {&walk, &table}) {
        reset_decode_nodes(*s->S);
        build_huffman_tree(*s->S, source, int(sizeof source));
    }
    read_bits(*walk.S, -1);
    auto diff = std::make_unique<TRawDiffTable>();
    build_diff_table(*table.S, 0, *diff);
    TRawBitStream bits(*table.S, false);
    TRawBitCursor cur = bits.take(lengths.size() * 4);
    int wrong = 0;
    for (size_t i = 0; i < lengths.size(); ++i) {
        const int n = difference_length(decode_symbol(*walk.S, 0));
        const int32_t expected = sign_extend(int32_t(read_bits(*walk.S, n)), n);
        wrong += decode_difference(cur, *table.S, *diff) != expected;
    }
    bits.give(cur);
    EXPECT_EQ(wrong, 0);
    EXPECT_FALSE(bits.exhausted());
}
