// The sensor loaders against test-only encoders (seeded round trips at each
// loader's depth), hand-computed vectors, and data that end early or lie.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/raw/rawcodebits.h"
#include "imaging/raw/rawhuffman.h"
#include "imaging/raw/rawloaders.h"
#include "imaging/raw/rawstate.h"
#include "imaging/raw/rawtables.inc"
#include "platform/sys/exception.h"
#include "tests/support/rawdecodeharness.h"
#include "tests/support/rawencoders.h"
#include "tests/support/testimages.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace tess;
using namespace tess::test::rawenc;

namespace {

// A state over File as identification would leave it: no filter pattern, so
// every sample lands in channel 0 of its pixel.
struct Sensor : test::TRawStateOverBytes {
    Sensor(Bytes Data, int Width, int Height, int StoredWidth) : TRawStateOverBytes(std::move(Data)) {
        S->image_width = S->buffer_width = Width;
        S->image_height = S->buffer_height = Height;
        S->stored_width = StoredWidth;
        S->stored_height = Height;
        S->cfa_pattern = 0;
        S->pixels.assign(size_t(Width) * size_t(Height), TRawPixel{});
    }
    void Load(TRawLoader L, int64_t Offset = 0) {
        S->raw_loader = L;
        S->sensor_data_offset = int32_t(Offset);
        stream_seek(*S, Offset);
        ASSERT_TRUE(load_raw(*S));
    }
    int At(int Row, int Col) const { return S->pixels[size_t(Row) * size_t(S->image_width) + size_t(Col)][0]; }
};

Bytes RandomBytes(size_t Count, unsigned Seed) {
    std::mt19937 rng(Seed);
    Bytes b(Count);
    for (uint8_t& v : b) v = uint8_t(rng());
    return b;
}

std::vector<uint16_t> RandomSamples(size_t Count, int Bits, unsigned Seed) {
    std::mt19937 rng(Seed);
    std::vector<uint16_t> v(Count);
    for (uint16_t& s : v) s = uint16_t(rng() & ((1u << Bits) - 1));
    return v;
}

} // namespace

TEST(RawBitReader, HandComputedBits) {
    // A5, then a stuffed FF 00 that yields FF once, then 3C.
    Bytes data = {0xA5, 0xFF, 0x00, 0x3C, 0, 0, 0, 0};
    Sensor r(data, 1, 1, 1);
    TRawDecoderState& S = *r.S;
    S.stuffed_ff = 1;
    read_bits(S, -1);
    EXPECT_EQ(read_bits(S, 0), 0u);
    EXPECT_EQ(read_bits(S, 4), 0xAu);
    EXPECT_EQ(read_bits(S, 4), 0x5u);
    EXPECT_EQ(read_bits(S, 8), 0xFFu);
    EXPECT_EQ(read_bits(S, 8), 0x3Cu);
    EXPECT_FALSE(bits_exhausted(S));
}

TEST(RawHuffman, HandComputedTreeWalk) {
    // One code of length 1 (symbol 7) and two of length 2 (3, 9): codes 0, 10, 11.
    // 0101 1000 reads 7, 3, 9, 7.
    uint8_t source[19] = {1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 3, 9};
    Sensor r({0x58, 0, 0, 0, 0}, 1, 1, 1);
    TRawDecoderState& S = *r.S;
    reset_decode_nodes(S);
    EXPECT_EQ(build_huffman_tree(S, source, int(sizeof source)), 19);
    read_bits(S, -1);
    for (int expected : {7, 3, 9, 7}) EXPECT_EQ(decode_symbol(S, 0), expected);
}

TEST(RawHuffman, SourceIsNeverReadPastItsLength) {
    // Counts ask for five symbols; only two follow. The rest decode as 0 and the
    // heap copy lets the address checker see any read beyond it.
    auto source = std::make_unique<uint8_t[]>(18);
    const uint8_t bytes[18] = {0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 6};
    std::copy(std::begin(bytes), std::end(bytes), source.get());
    Sensor r({0x05, 0x00, 0, 0, 0, 0, 0, 0}, 1, 1, 1);
    TRawDecoderState& S = *r.S;
    reset_decode_nodes(S);
    build_huffman_tree(S, source.get(), 18);
    read_bits(S, -1);
    // 000 001 010 ... : symbols 4, 6, then the missing ones read 0.
    EXPECT_EQ(decode_symbol(S, 0), 4);
    EXPECT_EQ(decode_symbol(S, 0), 6);
    EXPECT_EQ(decode_symbol(S, 0), 0);
}

// The data rule's walks over the table sources, done at compile time, meet
// the same leaves at the same depths as the trees the loaders build.
TEST(RawHuffman, CompileTimeWalksMeetTheBuiltTrees) {
    using Leaves = std::vector<std::pair<int, int>>;
    Sensor r(Bytes(64, 0), 1, 1, 1);
    TRawDecoderState& S = *r.S;
    auto built = [&S](int Root) {
        Leaves leaves;
        std::function<void(int, int)> walk = [&](int Node, int Depth) {
            const TRawHuffNode& n = S.decode_nodes[size_t(Node)];
            if (!n.child[0]) {
                leaves.emplace_back(Depth, n.leaf);
                return;
            }
            walk(n.child[0], Depth + 1);
            walk(n.child[1], Depth + 1);
        };
        walk(Root, 0);
        return leaves;
    };
    auto walked = [](const uint8_t* Source, int Length) {
        Leaves leaves;
        huffman_leaves(Source, Length, [&](int Depth, int Symbol) { leaves.emplace_back(Depth, Symbol); });
        return leaves;
    };
    const uint8_t* first[] = {RawCanonFirst0, RawCanonFirst1, RawCanonFirst2};
    const uint8_t* second[] = {RawCanonSecond0, RawCanonSecond1, RawCanonSecond2};
    for (int t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        canon_select_tables(S, t);
        EXPECT_EQ(built(0), walked(first[t], int(sizeof RawCanonFirst0)));
        EXPECT_EQ(built(S.second_tree), walked(second[t], int(sizeof RawCanonSecond0)));
    }
    reset_decode_nodes(S);
    build_huffman_tree(S, RawNikonSource.data(), int(RawNikonSource.size()));
    EXPECT_EQ(built(0), walked(RawNikonSource.data(), int(RawNikonSource.size())));

    reset_decode_nodes(S);
    S.token_trees_built = false;
    read_bits(S, -1);
    read_token(S, 0);
    for (int t = 0; t < 18; ++t) {
        SCOPED_TRACE(t);
        Leaves leaves;
        token_leaves(t, [&](int Depth, int Symbol) { leaves.emplace_back(Depth, Symbol); });
        EXPECT_EQ(built(S.token_roots[t]), leaves);
    }
}

TEST(RawHuffman, TablesAreConsistent) {
    // Kraft sums: a complete code is exactly 1 (in units of 2^-16).
    auto kraft = [](const uint8_t* Source) {
        long sum = 0;
        for (int l = 1; l <= 16; ++l) sum += long(Source[l - 1]) << (16 - l);
        return sum;
    };
    auto count = [](const uint8_t* Source) {
        int n = 0;
        for (int l = 0; l < 16; ++l) n += Source[l];
        return n;
    };
    struct Case {
        const char* name;
        const uint8_t* source;
        int size;
        bool complete;
    };
    const Case cases[] = {
        {"first 0", RawCanonFirst0, int(sizeof RawCanonFirst0), true},
        {"first 1", RawCanonFirst1, int(sizeof RawCanonFirst1), true},
        {"first 2", RawCanonFirst2, int(sizeof RawCanonFirst2), true},
        {"second 0", RawCanonSecond0, int(sizeof RawCanonSecond0), false},
        {"second 1", RawCanonSecond1, int(sizeof RawCanonSecond1), false},
        {"second 2", RawCanonSecond2, int(sizeof RawCanonSecond2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.complete) {
            EXPECT_EQ(kraft(c.source), 1L << 16);
            EXPECT_EQ(16 + count(c.source), c.size);
        } else {
            EXPECT_LE(kraft(c.source), 1L << 16);
            // Two spare FF bytes follow the symbols.
            EXPECT_EQ(16 + count(c.source) + 2, c.size);
            EXPECT_EQ(c.source[c.size - 1], 0xFF);
            EXPECT_EQ(c.source[c.size - 2], 0xFF);
        }
    }
    // The Nikon source: a complete code of 14 lengths with 13 symbols listed.
    EXPECT_EQ(kraft(RawNikonTree), 1L << 16);
    EXPECT_EQ(count(RawNikonTree), 14);
    EXPECT_EQ(int(sizeof RawNikonTree), 16 + 13);
    // The 18 token trees: each a complete code.
    for (int t = 0; t < 18; ++t) {
        SCOPED_TRACE(t);
        long sum = 0;
        for (int i = RawTokenTreeStart[t]; i < RawTokenTreeStart[t + 1]; ++i)
            sum += 1L << (16 - RawTokenPairs[i].length);
        EXPECT_EQ(sum, 1L << 16);
    }
    // Every Canon table builds inside the node storage, trees of both kinds.
    Sensor r({0}, 1, 1, 1);
    for (int t = 0; t < 4; ++t) EXPECT_NO_THROW(canon_select_tables(*r.S, t));
}

TEST(RawHuffman, NikonMissingSymbolIsDefined) {
    // The last code of length 10 (all ones) is the symbol the source leaves out.
    uint8_t source[sizeof RawNikonTree + 1];
    std::copy(std::begin(RawNikonTree), std::end(RawNikonTree), source);
    source[sizeof RawNikonTree] = RawNikonMissingSymbol;
    Sensor r({0xFF, 0xC0, 0, 0, 0, 0}, 1, 1, 1);
    reset_decode_nodes(*r.S);
    build_huffman_tree(*r.S, source, int(sizeof source));
    read_bits(*r.S, -1);
    EXPECT_EQ(decode_symbol(*r.S, 0), RawNikonMissingSymbol);
}

TEST(RawLoaders, HandComputedCanonPacked10) {
    // Bytes 1..10 give, by the byte-pair order, 8 16 256 774 20 128 450 521.
    Sensor r({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 8, 1, 8);
    r.Load(TRawLoader::canon_packed10);
    const int expected[8] = {8, 16, 256, 774, 20, 128, 450, 521};
    for (int c = 0; c < 8; ++c) EXPECT_EQ(r.At(0, c), expected[c] << 4) << c;
}

TEST(RawLoaders, HandComputedUnpackedLow12) {
    Sensor r({0x0F, 0xFF, 0x00, 0x01}, 2, 1, 2);
    r.Load(TRawLoader::unpacked_be_low12);
    EXPECT_EQ(r.At(0, 0), 0x3FFC);
    EXPECT_EQ(r.At(0, 1), 4);
}

namespace {

struct RoundTrip {
    const char* name;
    TRawLoader loader;
    int bits;  // sample depth written
    int shift; // stored = sample << shift (negative: >>)
    int width, height, stored_width;
    // Writes the samples; returns the file and the sensor data offset.
    std::function<Bytes(const std::vector<uint16_t>& Samples, int W, int H, TRawDecoderState& S)> encode;
};

} // namespace

TEST(RawLoaders, SeededRoundTrips) {
    const RoundTrip cases[] = {
        {"packed12", TRawLoader::packed12, 12, 2, 16, 6, 16 * 3 / 2 + 3,
         [](auto& v, int W, int H, auto&) { return Packed12(v, W, H, 3); }},
        {"nikon packed12", TRawLoader::nikon_packed12, 12, 2, 20, 4, 20,
         [](auto& v, int W, int H, auto&) { return Packed12(v, W, H); }},
        {"be low12", TRawLoader::unpacked_be_low12, 12, 2, 9, 5, 9,
         [](auto& v, int, int, auto&) { return Words(v, true); }},
        {"be low10", TRawLoader::unpacked_be_low10, 10, 4, 9, 5, 9,
         [](auto& v, int, int, auto&) { return Words(v, true); }},
        {"be high12", TRawLoader::unpacked_be_high12, 16, -2, 9, 5, 9,
         [](auto& v, int, int, auto&) { return Words(v, true); }},
        {"le high12", TRawLoader::unpacked_le_high12, 16, -2, 9, 5, 9,
         [](auto& v, int, int, auto&) { return Words(v, false); }},
        {"be16", TRawLoader::unpacked_be16, 16, 0, 9, 5, 9, [](auto& v, int, int, auto&) { return Words(v, true); }},
        {"eight bit", TRawLoader::eight_bit, 8, 6, 7, 3, 7,
         [](auto& v, int, int, auto&) { return Bytes(v.begin(), v.end()); }},
        {"canon packed10", TRawLoader::canon_packed10, 10, 4, 16, 3, 16,
         [](auto& v, int, int, auto&) { return CanonPacked10(v); }},
        {"lossless jpeg", TRawLoader::ljpeg, 12, 2, 12, 5, 12,
         [](auto& v, int W, int H, auto&) { return LosslessJpeg(v, H, W); }},
        {"nikon compressed", TRawLoader::nikon_compressed, 12, 2, 10, 4, 10,
         [](auto& v, int W, int H, TRawDecoderState& S) {
             Bytes curve;
             Bytes data = NikonCompressed(v, W, H, 4096, curve);
             S.tone_curve_offset = int32_t(data.size());
             S.byte_order = 0x4D4D;
             data.insert(data.end(), curve.begin(), curve.end());
             return data;
         }},
    };
    for (const RoundTrip& c : cases) {
        for (unsigned seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
            auto samples = RandomSamples(size_t(c.width) * size_t(c.height), c.bits, seed);
            TRawDecoderState scratch;
            Bytes file = c.encode(samples, c.width, c.height, scratch);
            Sensor r(file, c.width, c.height, c.stored_width);
            r.S->tone_curve_offset = scratch.tone_curve_offset;
            r.S->byte_order = scratch.byte_order;
            r.Load(c.loader);
            EXPECT_FALSE(r.S->short_read);
            int wrong = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    int s = samples[size_t(y) * size_t(c.width) + size_t(x)];
                    int expected = c.shift >= 0 ? (s << c.shift) & 0xFFFF : s >> -c.shift;
                    wrong += r.At(y, x) != expected;
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(RawLoaders, CanonInterlaced10RowOrderAndBlack) {
    // Rows 0, 2 then 1, 3; the columns past the image make up the black level.
    const int W = 890, H = 4;
    Bytes file;
    std::vector<std::vector<uint16_t>> rows;
    for (int i = 0; i < H; ++i) {
        auto s = RandomSamples(896, 10, unsigned(10 + i));
        for (int c = W; c < 896; ++c) s[size_t(c)] = 64;
        Bytes row = CanonInterlaced10Row(s);
        file.insert(file.end(), row.begin(), row.end());
        rows.push_back(s);
    }
    Sensor r(file, W, H, 896);
    r.Load(TRawLoader::canon_interlaced10);
    const int order[H] = {0, 2, 1, 3};
    for (int i = 0; i < H; ++i)
        for (int c = 0; c < W; ++c) ASSERT_EQ(r.At(order[i], c), rows[size_t(i)][size_t(c)] << 4) << i << "," << c;
    EXPECT_EQ(r.S->black_level, 64 << 4);
}

TEST(RawLoaders, StreamEndingEarlySetsTheFlag) {
    struct Case {
        const char* name;
        TRawLoader loader;
        std::function<Bytes()> make;
    };
    const int W = 16, H = 8;
    auto samples = RandomSamples(W * H, 10, 5);
    const Case cases[] = {
        {"packed12", TRawLoader::packed12, [&] { return Packed12(samples, W, H); }},
        {"be low12", TRawLoader::unpacked_be_low12, [&] { return Words(samples, true); }},
        {"lossless jpeg", TRawLoader::ljpeg, [&] { return LosslessJpeg(samples, H, W); }},
        {"canon packed10", TRawLoader::canon_packed10, [&] { return CanonPacked10(samples); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes whole = c.make();
        Bytes half(whole.begin(), whole.begin() + long(whole.size() / 2));
        Sensor ok(whole, W, H, c.loader == TRawLoader::packed12 ? W * 3 / 2 : W);
        ok.Load(c.loader);
        EXPECT_FALSE(ok.S->short_read);
        Sensor cut(half, W, H, c.loader == TRawLoader::packed12 ? W * 3 / 2 : W);
        cut.Load(c.loader);
        EXPECT_TRUE(cut.S->short_read);
    }
}

TEST(RawLoaders, CountsThatDescribeNothingAreRefused) {
    // A lossless JPEG whose table has no codes would decode without reading.
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0};
    jpeg.insert(jpeg.end(), 16, 0);
    Bytes frame = {0xFF, 0xC3, 0x00, 0x08, 12, 0x7F, 0xFF, 0x7F, 0xFF, 2, 0xFF, 0xDA, 0x00, 0x02};
    jpeg.insert(jpeg.end(), frame.begin(), frame.end());
    Sensor j(jpeg, 4, 4, 4);
    j.S->raw_loader = TRawLoader::ljpeg;
    EXPECT_THROW(load_raw(*j.S), Exception);

    // A Nikon curve of no entries.
    Bytes nikon(16, 0);
    Sensor n(nikon, 4, 4, 4);
    n.S->raw_loader = TRawLoader::nikon_compressed;
    EXPECT_THROW(load_raw(*n.S), Exception);

    // A Kodak curve of no entries.
    Sensor k(Bytes(64, 0), 4, 4, 4);
    str_set(k.S->maker, "KODAK");
    k.S->tone_curve_offset = 20;
    k.S->tone_curve_length = 0;
    k.S->raw_loader = TRawLoader::kodak_easy;
    EXPECT_THROW(load_raw(*k.S), Exception);
}

TEST(RawLoaders, LosslessJpegFiveThousandWideStrips) {
    // Two 1680-column strips and a 1748-column one side by side: value index k
    // of a 2-row frame lands at (k / 1680 mod 2, k mod 1680 + 1680 q).
    const int rows = 2, cols = 5108;
    std::vector<uint16_t> values(size_t(rows) * cols);
    for (size_t k = 0; k < values.size(); ++k) values[k] = uint16_t(k % 4096);
    Sensor r(LosslessJpeg(values, rows, cols), cols, rows, cols);
    r.Load(TRawLoader::ljpeg);
    auto at = [&](int64_t k) -> std::pair<int, int> {
        int64_t q = k / (1680 * rows);
        if (q < 2) return {int((k / 1680) % rows), int(k % 1680 + 1680 * q)};
        int64_t k2 = k - 3360 * rows;
        return {int(k2 / 1748), int(k2 % 1748 + 3360)};
    };
    for (int64_t k :
         {int64_t(0), int64_t(1679), int64_t(1680), int64_t(3360), int64_t(6719), int64_t(6720), int64_t(10215)}) {
        auto [y, x] = at(k);
        EXPECT_EQ(r.At(y, x), values[size_t(k)] << 2) << k;
    }
}

TEST(RawLoaders, LosslessJpegPlacementAndBlack) {
    // Value k of the frame lands at sensor (k / stored width, k mod stored
    // width), frame rows crossing sensor rows; margins cut the image out of it,
    // columns past the image make the black level (Kodak: the minimum inside).
    struct Case {
        int top, left, right, jcols;
        bool half, kodak;
    };
    const Case cases[] = {{0, 0, 0, 10, false, false},
                          {1, 3, 2, 6, false, false},
                          {2, 1, 3, 14, false, true},
                          {1, 2, 2, 8, true, false},
                          {0, 3, 1, 4, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.top) + "," + std::to_string(c.left) + "," + std::to_string(c.right) + " jcols " +
                     std::to_string(c.jcols) + (c.half ? " half" : "") + (c.kodak ? " kodak" : ""));
        const int IW = 7, IH = 5, SW = IW + c.left + c.right, SH = IH + c.top;
        const int jrows = (SW * SH + c.jcols - 1) / c.jcols;
        auto values = RandomSamples(size_t(jrows) * size_t(c.jcols), 12, unsigned(SW * 31 + c.jcols));
        for (uint16_t& v : values) v = uint16_t(std::max<int>(v, 40));
        // A Kodak file's curve search reads a zero entry count at 12.
        Bytes file(16, 0);
        Bytes jpeg = LosslessJpeg(values, jrows, c.jcols);
        file.insert(file.end(), jpeg.begin(), jpeg.end());
        Sensor r(file, IW, IH, SW);
        TRawDecoderState& S = *r.S;
        S.margin_top = c.top;
        S.margin_left = c.left;
        S.cfa_pattern = 0x94949494;
        S.half_shift = c.half;
        S.buffer_width = (IW + c.half) >> c.half;
        S.buffer_height = (IH + c.half) >> c.half;
        S.pixels.assign(size_t(S.buffer_width) * size_t(S.buffer_height), TRawPixel{});
        if (c.kodak) str_set(S.maker, "Kodak");
        std::vector<TRawPixel> expected = S.pixels;
        int64_t sum = 0;
        int minimum = 1 << 30;
        for (size_t k = 0; k < values.size(); ++k) {
            const int row = int(k) / SW - c.top, col = int(k) % SW - c.left;
            if (row >= IH) continue;
            if (col >= IW) {
                sum += values[k];
                continue;
            }
            minimum = std::min<int>(minimum, values[k]);
            if (row < 0 || col < 0) continue;
            expected[size_t(row >> c.half) * size_t(S.buffer_width) + size_t(col >> c.half)]
                    [size_t(cfa_colour(S, row, col))] = uint16_t(values[k] << 2);
        }
        r.Load(TRawLoader::ljpeg, 16);
        EXPECT_FALSE(S.short_read);
        EXPECT_TRUE(S.pixels == expected);
        if (c.kodak) {
            EXPECT_EQ(S.black_level, minimum << 2);
        } else if (c.right) {
            EXPECT_EQ(S.black_level, (sum << 2) / (int64_t(SW - IW) * IH)); // the left margin counts too
        }
    }
}

TEST(RawLoaders, MutationsNeverCrashOrHang) {
    // Every built loader over encoder output and its seeded mutations:
    // truncations, byte flips and 32-bit splats over sizes and offsets.
    const auto loaders = test::RawHarnessLoaders();
    const int W = 24, H = 10;
    auto samples = RandomSamples(W * H, 10, 77);
    const Bytes bodies[] = {Packed12(samples, W, H, 2), LosslessJpeg(samples, H, W), CanonPacked10(samples),
                            Words(samples, true)};
    std::mt19937 rng(2024);
    int runs = 0;
    for (size_t l = 0; l < loaders.size(); ++l) {
        for (const Bytes& body : bodies) {
            Bytes seed = {uint8_t(l), W - 1, H - 1, 0x12, 3, uint8_t(rng() & 0xFB), 2, 'E'};
            seed.insert(seed.end(), body.begin(), body.end());
            for (int i = 0; i < 24; ++i, ++runs) {
                Bytes m = seed;
                switch (i % 3) {
                case 0: m.resize(test::RawHarnessHeader + rng() % (m.size() - test::RawHarnessHeader)); break;
                case 1:
                    for (int k = 0; k < 4; ++k) m[rng() % m.size()] ^= uint8_t(1 << (rng() % 8));
                    break;
                case 2: {
                    size_t at = rng() % (m.size() - 4);
                    uint32_t v = (rng() & 1) ? 0xFFFFFFFFu : 0x7FFFFFFFu;
                    std::memcpy(&m[at], &v, 4);
                    break;
                }
                }
                SCOPED_TRACE(runs);
                EXPECT_NO_THROW(test::RunRawDecodeHarness(m.data(), m.size(), i < 2));
            }
        }
    }
    EXPECT_GT(runs, 1000);
}

TEST(RawLoaders, KodakBlockCodedRoundTripAndRawBlock) {
    // Coded blocks of widths whose length count leaves a half chunk or none.
    for (int width : {16, 12, 8}) {
        SCOPED_TRACE(width);
        auto samples = RandomSamples(size_t(width) * 3, 12, unsigned(width));
        Sensor r(KodakBlockCoded(samples, width, 3), width, 3, width);
        r.Load(TRawLoader::kodak_blockcoded);
        EXPECT_FALSE(r.S->short_read);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x) EXPECT_EQ(r.At(y, x), samples[size_t(y) * width + size_t(x)] << 2);
    }
    // A length nibble above 12 makes the block raw: the length bytes are the
    // first of six big-endian words 0D12 1234 A456 5678 B9AB CDEF.
    Sensor raw({0x0D, 0x12, 0x12, 0x34, 0xA4, 0x56, 0x56, 0x78, 0xB9, 0xAB, 0xCD, 0xEF}, 8, 1, 8);
    raw.Load(TRawLoader::kodak_blockcoded);
    const int expected[8] = {0x0AB, 0x15C, 0xD12, 0x234, 0x456, 0x678, 0x9AB, 0xDEF};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(raw.At(0, x), expected[x] << 2) << x;
}

TEST(RawLoaders, KodakYccCell) {
    // One 2 x 2 cell, differences 5 0 0 0 2 -3 (lengths 3 0 0 0 2 2): the bits
    // 101, 10, 00 make the chunk 0x15, sent as 00 15 00 00.
    Sensor r({0x03, 0x00, 0x22, 0x00, 0x00, 0x15, 0x00, 0x00}, 2, 2, 2);
    r.S->pixels.assign(4, TRawPixel{});
    r.Load(TRawLoader::kodak_ycc_coded);
    const TRawPixel top = {2 << 2, 5 << 2, 7 << 2, 0}, bottom = {0, 0, 2 << 2, 0};
    EXPECT_EQ(r.S->pixels[0], top);
    EXPECT_EQ(r.S->pixels[1], top);
    EXPECT_EQ(r.S->pixels[2], bottom);
    EXPECT_EQ(r.S->pixels[3], bottom);
}

TEST(RawLoaders, SonyPadAndRoundTrip) {
    // The pad of key 1, by an independent transcription of the generator:
    // XOR of zero words gives the pad itself.
    auto S = std::make_unique<TRawDecoderState>();
    uint8_t zero[16] = {};
    sony_descramble(*S, zero, 4, true, 1);
    const uint32_t pad[4] = {0x623E005C, 0x81ADA6FB, 0x763952BF, 0x5344322C};
    for (int i = 0; i < 4; ++i) {
        uint32_t w = uint32_t(zero[4 * i]) | uint32_t(zero[4 * i + 1]) << 8 | uint32_t(zero[4 * i + 2]) << 16 |
                     uint32_t(zero[4 * i + 3]) << 24;
        EXPECT_EQ(w, pad[i]) << i;
    }

    // A file: the key's place, the key, the key block and 3 scrambled rows.
    const int W = 3360, H = 3, left = 4;
    Bytes file(862144 + size_t(W) * 2 * H, 0);
    file[200896] = 10;
    const uint32_t key = 0x01020304;
    for (int i = 0; i < 4; ++i) file[200896 + 40 - 1 + size_t(i)] = uint8_t(key >> (24 - 8 * i));
    std::mt19937 rng(9);
    for (int i = 0; i < 40; ++i) file[164600 + size_t(i)] = uint8_t(rng());
    uint8_t block[40];
    std::copy(file.begin() + 164600, file.begin() + 164640, block);
    auto scratch = std::make_unique<TRawDecoderState>();
    sony_descramble(*scratch, block, 10, true, key);
    const uint32_t rowkey =
        uint32_t(block[25]) << 24 | uint32_t(block[24]) << 16 | uint32_t(block[23]) << 8 | block[22];
    auto samples = RandomSamples(size_t(W) * H, 14, 3);
    for (int y = 0; y < H; ++y) {
        uint8_t* row = &file[862144 + size_t(y) * W * 2];
        for (int x = 0; x < W; ++x) {
            row[2 * x] = uint8_t(samples[size_t(y) * W + size_t(x)] >> 8);
            row[2 * x + 1] = uint8_t(samples[size_t(y) * W + size_t(x)]);
        }
        sony_descramble(*scratch, row, W / 2, y == 0, rowkey);
    }
    Sensor r(file, 3200, H, W);
    r.S->margin_left = left;
    r.Load(TRawLoader::sony_scrambled);
    EXPECT_FALSE(r.S->short_read);
    int wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < 3200; ++x) wrong += r.At(y, x) != samples[size_t(y) * W + size_t(x + left)];
    EXPECT_EQ(wrong, 0);
}

TEST(RawLoaders, SuperCcdMapsAreInjectiveAndInside) {
    // Every sample of every row lands on its own cell of the buffer, none outside.
    struct Case {
        const char* name;
        TRawLoader loader;
        int rows, row_words, skip, used;
        bool big;
    };
    const Case cases[] = {
        {"1472", TRawLoader::fuji_diagonal1472, 2152, 1472, 11824, 1424, false},
        {"dual diode", TRawLoader::fuji_dual_diode, 2168, 2944, 0, 1440, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file(size_t(c.skip) + size_t(c.rows) * c.row_words * 2, 0);
        for (size_t i = size_t(c.skip); i < file.size(); i += 2) file[i] = 1; // every sample 1
        const int side = c.used + c.rows / 2 + 2;
        Sensor r(file, side, side, side);
        r.Load(c.loader);
        EXPECT_TRUE(r.S->fuji_rotated);
        size_t stored = 0;
        for (const TRawPixel& p : r.S->pixels) stored += p[0] != 0;
        EXPECT_EQ(stored, size_t(c.rows) * size_t(c.used));
    }
}

TEST(RawLoaders, KodakYccJpegAgainstDjpeg) {
    if (!test::HaveProgram("cjpeg") || !test::HaveProgram("djpeg")) GTEST_SKIP() << "libjpeg tools missing";
    const int W = 16, H = 6; // the JPEG is W x H, the sensor W x 2H
    Bytes jpeg = test::MakeJpegWithCjpeg(W, H, 90, 3);
    test::TempDir dir;
    test::WriteFile(dir / "in.jpg", jpeg);
    auto ppm = test::RunCommand("djpeg -pnm " + test::ShellQuote(dir / "in.jpg"));
    ASSERT_EQ(ppm.ExitCode, 0);
    const std::string rgb = ppm.Output.substr(ppm.Output.size() - size_t(W) * H * 3);
    Bytes swapped = jpeg;
    for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);

    Sensor r(swapped, W, 2 * H, W);
    r.Load(TRawLoader::kodak_ycc_jpeg);
    auto px = [&](int y, int x, int c) { return int(uint8_t(rgb[(size_t(y) * W + size_t(x)) * 3 + size_t(c)])); };
    int wrong = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; x += 2) {
            // Components come blue, green, red: p1 is green, p0 blue, p2 red.
            wrong += r.At(2 * y, x) != px(y, x, 1) << 6;
            wrong += r.At(2 * y + 1, x + 1) != px(y, x + 1, 1) << 6;
            wrong += r.At(2 * y, x + 1) != (px(y, x, 2) + px(y, x + 1, 2)) << 5;
            wrong += r.At(2 * y + 1, x) != (px(y, x, 0) + px(y, x + 1, 0)) << 5;
        }
    EXPECT_EQ(wrong, 0);

    // A JPEG that does not fit the sensor.
    Sensor bad(swapped, W, H, W);
    bad.S->raw_loader = TRawLoader::kodak_ycc_jpeg;
    EXPECT_THROW(load_raw(*bad.S), Exception);
}

TEST(RawLoaders, KodakTokenTreesAndLimits) {
    // Tree 10 holds (1, 0) (2, 2) (2, -2): codes 0, 10, 11. 0101 1000 reads 0, 2, -2, 0.
    Sensor t({0x58, 0, 0, 0, 0, 0}, 4, 4, 4);
    reset_decode_nodes(*t.S);
    read_bits(*t.S, -1);
    for (int expected : {0, 2, -2, 0}) EXPECT_EQ(read_token(*t.S, 10), expected);
    // Every tree gives back its symbols in order along its canonical codes.
    for (int tree = 0; tree < 18; ++tree) {
        SCOPED_TRACE(tree);
        test::rawenc::BitWriter w;
        uint32_t code = 0;
        int length = 0;
        for (int i = RawTokenTreeStart[tree]; i < RawTokenTreeStart[tree + 1]; ++i) {
            // The next code along the depth-first walk, at the pair's depth.
            int next = RawTokenPairs[i].length;
            code = next >= length ? code << (next - length) : code >> (length - next);
            length = next;
            w.Put(code++, length);
        }
        Sensor r(w.Finish(8), 4, 4, 4);
        reset_decode_nodes(*r.S);
        read_bits(*r.S, -1);
        for (int i = RawTokenTreeStart[tree]; i < RawTokenTreeStart[tree + 1]; ++i)
            EXPECT_EQ(read_token(*r.S, tree), RawTokenPairs[i].symbol) << i;
    }
    // Rows wider than the history are refused; random data stay inside the image.
    Sensor wide(RandomBytes(4096, 1), 800, 4, 800);
    wide.S->raw_loader = TRawLoader::kodak_token;
    EXPECT_THROW(load_raw(*wide.S), Exception);
    for (unsigned seed : {2u, 3u, 4u}) {
        Sensor r(RandomBytes(20000, seed), 64, 12, 64);
        r.S->cfa_pattern = 0x94949494;
        EXPECT_NO_THROW(r.Load(TRawLoader::kodak_token));
    }
}

namespace {

// Samples the token coder expresses exactly: each sample before the loader's
// last step is 16 x an absolute token (4k + 2, or 8k + 4 for model "4"), flat
// where Flat says so (runs of predictions); the last step then mixes each
// sample of odd parity with its neighbours: (S - 2048) x 2 + (left + right) / 2.
// Smooth: a gentle wave instead, which the coder only comes close to.
enum class TokenContent { Random, Flat, Smooth };
std::vector<uint16_t> TokenImage(int W, int H, unsigned Seed, bool Model4, TokenContent Content) {
    std::mt19937 rng(Seed);
    std::vector<int> pre(size_t(W) * size_t(H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const bool odd = (x + y) & 1;
            int& p = pre[size_t(y) * size_t(W) + size_t(x)];
            if (Content == TokenContent::Smooth) {
                p = int((odd ? 2600 : 1500) + 300 * std::sin(x / 5.0 + y / 7.0));
                continue;
            }
            // Odd samples stay above 2048 - (left + right) / 4, so the mix is never negative.
            const int k = Content == TokenContent::Flat && x < W / 2
                              ? (Model4 ? 17 : 34)
                              : int(odd ? (Model4 ? 17 : 33) + rng() % 8 : rng() % 32);
            p = 16 * (Model4 ? 8 * k + 4 : 4 * k + 2);
        }
    std::vector<uint16_t> out(pre.begin(), pre.end());
    for (int y = 0; y < H; ++y)
        for (int x = (y + 1) & 1; x < W; x += 2) {
            const int left = pre[size_t(y) * size_t(W) + size_t(x > 0 ? x - 1 : x + 1)];
            const int right = pre[size_t(y) * size_t(W) + size_t(x + 1 < W ? x + 1 : x - 1)];
            out[size_t(y) * size_t(W) + size_t(x)] =
                uint16_t((pre[size_t(y) * size_t(W) + size_t(x)] - 2048) * 2 + (left + right) / 2);
        }
    return out;
}

} // namespace

TEST(RawLoaders, KodakTokenRoundTrips) {
    using enum TokenContent;
    struct Case {
        int width, height;
        std::vector<int> multipliers;
        bool model4;
        TokenContent content;
    };
    // Half widths odd and even (the last step of an odd one reaches column
    // -1 of the history), heights that end inside a band, changing
    // multipliers (the history is rescaled), the widest row the history holds;
    // random and flat samples decode exactly (absolute tokens, runs with
    // their counts and steps), a smooth wave within what absolute tokens
    // guarantee (differences of the trees 11 to 17 come closer).
    const Case cases[] = {
        {2, 4, {16}, false, Random},        {6, 5, {16}, false, Flat},
        {16, 8, {12, 20, 33}, false, Flat}, {64, 12, {16, 9, 40, 63}, false, Random},
        {30, 7, {16}, true, Flat},          {768, 4, {16, 17}, false, Flat},
        {40, 9, {16}, false, Smooth},       {22, 8, {16, 20}, true, Smooth},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.model4 ? " model 4" : "") +
                     " content " + std::to_string(int(c.content)));
        const auto samples = TokenImage(c.width, c.height, unsigned(c.width + c.height), c.model4, c.content);
        Bytes file = KodakToken(samples, c.width, c.height, c.multipliers, c.model4);
        Sensor r(file, c.width, c.height, c.width);
        str_set(r.S->model_name, c.model4 ? "DC40" : "DC50");
        r.Load(TRawLoader::kodak_token);
        EXPECT_FALSE(r.S->short_read);
        // Absolute tokens are 16 x 4 (model 4: 16 x 8) apart: half that on
        // samples of even parity; the mix doubles it on odd ones and adds
        // their neighbours' mean.
        const int step = c.model4 ? 128 : 64, even = c.content == Smooth ? step / 2 : 0;
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const int error = std::abs(r.At(y, x) - samples[size_t(y) * size_t(c.width) + size_t(x)]);
                wrong += error > ((x + y) & 1 ? 3 * even + 1 : even);
            }
        EXPECT_EQ(wrong, 0);

        // Half the data (the coder ends with 8 zero bytes): the flag, never a
        // read outside the data.
        Bytes half(file.begin(), file.begin() + long((file.size() - 8) / 2));
        Sensor cut(half, c.width, c.height, c.width);
        str_set(cut.S->model_name, r.S->model_name);
        cut.Load(TRawLoader::kodak_token);
        EXPECT_TRUE(cut.S->short_read);
    }
}

TEST(RawLoaders, CanonCompressedRoundTrips) {
    struct Case {
        int table;
        bool lowbits;
        int margin;
    };
    const Case cases[] = {{0, false, 0}, {1, false, 8}, {2, false, 0}, {0, true, 0}, {2, true, 8}};
    const int W = 64, H = 48;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.table) + (c.lowbits ? " low bits" : "") + " margin " + std::to_string(c.margin));
        const int bits = c.lowbits ? 12 : 10, shift = c.lowbits ? 2 : 4;
        auto samples = RandomSamples(size_t(W) * H, bits, unsigned(40 + c.table));
        // Smooth neighbours too, so that runs of zero differences occur.
        for (size_t i = 0; i < samples.size(); i += 7) samples[i] = samples[i > 1 ? i - 2 : 0];
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < c.margin; ++x) samples[size_t(y) * W + size_t(x)] = uint16_t(100 << (bits - 10));
        Bytes file = CanonCompressed(samples, W, H, c.table, c.lowbits);
        if (c.lowbits) {
            // A marker pair inside the low bits tells the reader they are there.
            file[600] = 0xFF;
            file[601] = 0x01;
            for (int q = 0; q < 4; ++q) {
                samples[(600 - 26) * 4 + size_t(q)] =
                    uint16_t((samples[(600 - 26) * 4 + size_t(q)] & ~3) | (3 & 0xFF >> (2 * q)));
                samples[(601 - 26) * 4 + size_t(q)] = uint16_t((samples[(601 - 26) * 4 + size_t(q)] & ~3) | (q == 0));
            }
        }
        Sensor r(file, W - c.margin, H, W);
        r.S->canon_table = c.table;
        r.S->margin_left = c.margin;
        r.Load(TRawLoader::canon_compressed);
        EXPECT_FALSE(r.S->short_read);
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W - c.margin; ++x)
                wrong += r.At(y, x) != (samples[size_t(y) * W + size_t(x + c.margin)] << shift);
        EXPECT_EQ(wrong, 0);
        if (c.margin) {
            EXPECT_EQ(r.S->black_level, (100 << (bits - 10)) << shift);
        }
    }
}

TEST(RawLoaders, CanonLowBitsTest) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, uint8_t>> bytes;
        bool present;
    };
    const Case cases[] = {
        {"no FF at all", {}, true},
        {"FF 00 only", {{700, 0xFF}, {701, 0x00}}, false},
        {"FF 00 then FF 01", {{700, 0xFF}, {701, 0x00}, {900, 0xFF}, {901, 0x01}}, true},
        {"FF 01 before 540", {{500, 0xFF}, {501, 0x01}, {700, 0xFF}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file(16384, 0);
        for (auto [at, v] : c.bytes) file[size_t(at)] = v;
        Sensor r(file, 1, 1, 1);
        EXPECT_EQ(canon_lowbits_present(*r.S), c.present);
    }
}

TEST(RawLoaders, NikonRowOrders) {
    // Models "E" below 5000: rows 0 and 2 from the start, 1 and 3 from the middle.
    {
        const int W = 8, H = 4;
        auto samples = RandomSamples(W * H, 12, 21);
        auto rows = [&](std::initializer_list<int> Which) {
            std::vector<uint16_t> v;
            for (int r : Which) v.insert(v.end(), samples.begin() + r * W, samples.begin() + (r + 1) * W);
            return Packed12(v, W, int(Which.size()));
        };
        Bytes file = rows({0, 2});
        file.resize(64, 0);
        Bytes second = rows({1, 3});
        file.insert(file.end(), second.begin(), second.end());
        file.resize(128, 0);
        Sensor r(file, W, H, W);
        str_set(r.S->model_name, "E950");
        r.Load(TRawLoader::nikon_packed12);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) EXPECT_EQ(r.At(y, x), samples[size_t(y) * W + size_t(x)] << 2) << y << "," << x;
    }
    // The shuffled 12-byte groups: even rows, a skip of 8792 bytes at width 1616,
    // then odd rows. Bytes 1..12 give the values of the group formula.
    {
        const int W = 1616;
        const size_t row = W * 3 / 2;
        Bytes file(row, 0);
        file.insert(file.end(), 8792, 0xEE); // skipped
        Bytes odd(row, 0);
        for (int i = 0; i < 12; ++i) odd[size_t(i)] = uint8_t(i + 1);
        file.insert(file.end(), odd.begin(), odd.end());
        Sensor r(file, W, 2, W);
        r.Load(TRawLoader::nikon_shuffled12);
        // b0..b11 = 1..12: (b2 >> 4 | b3 << 4), (b2 << 8 | b1), (b7 >> 4 | b0 << 4), (b7 << 8 | b6), ...
        const int expected[8] = {0x040, 0x302, 0x010, 0x807, 0x060, 0x50C, 0x0B0, 0xA09};
        for (int x = 0; x < 8; ++x) EXPECT_EQ(r.At(1, x), expected[x] << 2) << x;
        EXPECT_EQ(r.At(0, 0), 0);
        EXPECT_EQ(r.At(1, 8), 0);
    }
}

namespace {

// A flat picture as the token loader gives it: every cell one absolute value
// (multiplier 16), odd samples mixed with their neighbours; after the first
// band the coder predicts it in runs.
std::vector<uint16_t> FlatTokenImage(int W, int H) {
    constexpr int Value = 16 * (4 * 34 + 2), Odd = (Value - 2048) * 2 + Value;
    std::vector<uint16_t> out(size_t(W) * size_t(H));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) out[size_t(y) * size_t(W) + size_t(x)] = uint16_t((x + y) & 1 ? Odd : Value);
    return out;
}

// A layered-sensor file: zero differences, two one-bit codes, and zero data
// for Height rows of Width pixels (a 32-bit word after each row that ends on one).
Bytes FoveonZeros(int Width, int Height, size_t& DataStart) {
    Bytes file(260 + 1024 * 2, 0);
    for (uint32_t code : {1u << 27, 1u << 27 | 1})
        for (int k = 0; k < 4; ++k) file.push_back(uint8_t(code >> (8 * k)));
    file.resize(260 + 1024 * 6, 0);
    DataStart = file.size();
    file.resize(file.size() + size_t(Height) * ((size_t(Width) * 3 + 31) / 32 + 1) * 4, 0);
    return file;
}

} // namespace

// The data rule of each coded loader asks for the fewest bytes its codes can
// fill the image with: the cheapest file it decodes passes (and cut a byte
// short of the rule it reads short), while the same data declaring eight times
// the rows are refused (the Canon rule took 256 samples a byte, the Nikon 8).
TEST(RawLoaders, DataRuleHoldsEachCodersFewestBits) {
    struct Case {
        const char* name;
        TRawLoader loader;
        int width, height;
        // Makes the file; DataStart (0 unless set) and DataEnd (the file's end
        // unless set) bound the coded data.
        std::function<Bytes(TRawDecoderState& S, size_t& DataStart, size_t& DataEnd)> make;
    };
    auto canon = [](int Table) {
        return [Table](TRawDecoderState& S, size_t& DataStart, size_t& DataEnd) {
            S.canon_table = Table;
            DataStart = 540;
            Bytes file = CanonCompressed(std::vector<uint16_t>(1024 * 512, 512), 1024, 512, Table, false);
            // The data end with the FF 00 pair that says the low bits are absent;
            // zero bytes pad the file to the 16 KB the reader tests for them.
            const Bytes pair = {0xFF, 0x00};
            DataEnd = size_t(std::find_end(file.begin(), file.end(), pair.begin(), pair.end()) - file.begin()) + 2;
            return file;
        };
    };
    const Case cases[] = {
        {"canon table 0", TRawLoader::canon_compressed, 1024, 512, canon(0)},
        {"canon table 1", TRawLoader::canon_compressed, 1024, 512, canon(1)},
        {"canon table 2", TRawLoader::canon_compressed, 1024, 512, canon(2)},
        {"nikon compressed", TRawLoader::nikon_compressed, 1024, 64,
         [](TRawDecoderState& S, size_t& DataStart, size_t&) {
             Bytes curve;
             Bytes data = NikonCompressed(std::vector<uint16_t>(1024 * 64, 300), 1024, 64, 4096, curve);
             S.byte_order = 0x4D4D;
             DataStart = curve.size();
             curve.insert(curve.end(), data.begin(), data.end());
             return curve;
         }},
        {"lossless jpeg", TRawLoader::ljpeg, 1024, 64,
         [](TRawDecoderState&, size_t&, size_t&) {
             return LosslessJpeg(std::vector<uint16_t>(1024 * 64, 2048), 64, 1024);
         }},
        {"kodak block coded", TRawLoader::kodak_blockcoded, 256, 64,
         [](TRawDecoderState&, size_t&, size_t&) {
             return KodakBlockCoded(std::vector<uint16_t>(256 * 64, 700), 256, 64);
         }},
        {"kodak ycc coded", TRawLoader::kodak_ycc_coded, 256, 64,
         [](TRawDecoderState&, size_t&, size_t&) { return Bytes(32 * 2 * 192, 0); }},
        {"kodak token", TRawLoader::kodak_token, 768, 256,
         [](TRawDecoderState& S, size_t&, size_t&) {
             str_set(S.model_name, "DC50");
             return KodakToken(FlatTokenImage(768, 256), 768, 256, {16});
         }},
        {"foveon", TRawLoader::foveon_huffman, 64, 64,
         [](TRawDecoderState& S, size_t& DataStart, size_t&) {
             S.byte_order = 0x4949;
             return FoveonZeros(64, 64, DataStart);
         }},
    };
    const int64_t aboveFloor = RDGetDataFloorBytes() + 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRawDecoderState setup;
        size_t start = 0, end = 0;
        const Bytes file = c.make(setup, start, end);
        if (!end) end = file.size();
        auto load = [&](const Bytes& File) {
            Sensor r(File, c.width, c.height, c.width);
            r.S->canon_table = setup.canon_table;
            r.S->byte_order = setup.byte_order;
            str_set(r.S->model_name, setup.model_name);
            r.Load(c.loader, int64_t(c.loader == TRawLoader::nikon_compressed ? start : 0));
            return r;
        };
        Sensor whole = load(file);
        EXPECT_FALSE(whole.S->short_read);
        const int64_t need = raw_data_needed(*whole.S), present = int64_t(end - start);
        EXPECT_TRUE(RDImageDataAllowed(need, present, 1, aboveFloor));

        // A byte short of the rule: too few bits for any content.
        Bytes cut(file.begin(), file.begin() + long(start) + long(need) - 1);
        if (c.loader == TRawLoader::canon_compressed) {
            // The pair that says the low bits are absent, a byte of data itself.
            cut.pop_back();
            cut.insert(cut.end(), {0xFF, 0x00});
        }
        EXPECT_TRUE(load(cut).S->short_read);

        whole.S->image_height *= 8;
        EXPECT_FALSE(RDImageDataAllowed(raw_data_needed(*whole.S), present, 1, aboveFloor));
    }
}
