// The layered sensor: its tables, curve look-ups, the Huffman loader against a
// test-only writer, and the processing stages on small images.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "imaging/raw/rawfoveon.h"
#include "imaging/raw/rawhuffman.h"
#include "imaging/raw/rawloaders.h"
#include "imaging/raw/rawreader.h"
#include "imaging/raw/rawtables.inc"
#include "platform/sys/exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace tess;

TEST(RawFoveon, TablesAreConsistent) {
    EXPECT_EQ(RawFoveonCurveA[0], 72);
    EXPECT_EQ(RawFoveonCurveB[0], 20);
    EXPECT_EQ(RawFoveonChannelCurve0[0], 72);
    EXPECT_EQ(RawFoveonChannelCurve1[0], 36);
    EXPECT_EQ(RawFoveonChannelCurve2[0], 110);
    // Each output row of the conversion keeps grey at about its level (x 8192 / 5922).
    const int sums[3] = {5922, 5923, 5922};
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(RawFoveonConversion[r][0] + RawFoveonConversion[r][1] + RawFoveonConversion[r][2], sums[r]);
    // Curves never fall.
    for (const int16_t* c :
         {RawFoveonCurveA, RawFoveonCurveB, RawFoveonChannelCurve0, RawFoveonChannelCurve1, RawFoveonChannelCurve2})
        for (int i = 2; i <= c[0]; ++i) EXPECT_GE(c[i], c[i - 1]);
}

TEST(RawFoveon, CurveEndsAndSymmetry) {
    // Curve B: 20 entries, the first 0 and the last 7.
    struct Case {
        int in, out;
    };
    const Case cases[] = {{0, 0}, {1, 1}, {19, 7}, {20, 8}, {1000, 8}, {-1, -1}, {-19, -7}, {-20, -8}, {-1000, -8}};
    for (const Case& c : cases) EXPECT_EQ(foveon_apply_curve(c.in, RawFoveonCurveB), c.out) << c.in;
    EXPECT_EQ(shift_toward_zero(-7, 1), -3);
    EXPECT_EQ(shift_toward_zero(7, 1), 3);
}

namespace {

// Eight 3-bit codes; symbol i moves the predictor by Step[i].
constexpr int Step[8] = {0, 1, -1, 16, -16, 300, -300, 2000};

std::vector<uint8_t> FoveonFile(const std::vector<int>& Symbols, int Width, int Height) {
    std::vector<uint8_t> f(260, 0);
    auto put16 = [&](int v) { f.insert(f.end(), {uint8_t(v), uint8_t(v >> 8)}); };
    auto put32 = [&](uint32_t v) {
        f.insert(f.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    };
    for (int i = 0; i < 1024; ++i) put16(i < 8 ? Step[i] : 0);
    for (int i = 0; i < 1024; ++i) put32(i < 8 ? (3u << 27 | uint32_t(i)) : 0);
    // Each row starts on a fresh 32-bit word, one more when the last row filled its words exactly.
    size_t k = 0;
    for (int row = 0; row < Height; ++row) {
        std::vector<int> bits;
        for (int i = 0; i < Width * 3; ++i, ++k)
            for (int b = 2; b >= 0; --b) bits.push_back(Symbols[k] >> b & 1);
        if (row > 0 && bits.empty()) put32(0);
        while (bits.size() % 32) bits.push_back(0);
        for (size_t w = 0; w < bits.size(); w += 32) {
            uint32_t v = 0;
            for (int b = 0; b < 32; ++b) v = v << 1 | uint32_t(bits[w + size_t(b)]);
            f.insert(f.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
        }
        if ((size_t(Width) * 9) % 32 == 0 && row + 1 < Height) put32(0);
    }
    return f;
}

} // namespace

TEST(RawFoveon, HuffmanLoaderRoundTrip) {
    for (int width : {7, 32}) { // 7 x 9 bits leaves a part word; 32 x 9 fills 9 words exactly
        SCOPED_TRACE(width);
        const int H = 3;
        std::mt19937 rng(static_cast<unsigned>(width));
        std::vector<int> symbols(size_t(width) * H * 3);
        for (int& s : symbols) s = int(rng() % 8);
        auto file = FoveonFile(symbols, width, H);
        TRDMemStream m(file.data(), int64_t(file.size()));
        auto S = std::make_unique<TRawDecoderState>();
        reset_decoder_state(*S);
        attach_stream(*S, &m);
        S->stored_width = S->image_width = S->buffer_width = width;
        S->stored_height = S->image_height = S->buffer_height = H;
        S->pixels.assign(size_t(width) * H, TRawPixel{});
        foveon_huffman_load_raw(*S);
        EXPECT_FALSE(S->short_read);
        int wrong = 0;
        size_t k = 0;
        for (int y = 0; y < H; ++y) {
            int16_t pred[3] = {0, 0, 0};
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) {
                    pred[c] = int16_t(pred[c] + Step[symbols[k++]]);
                    int expected = pred[c] > 0 ? pred[c] : 0;
                    wrong += S->pixels[size_t(y) * width + size_t(x)][size_t(c)] != expected;
                }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(RawFoveon, CodeWordsThatNeedTooManyNodesRaise) {
    // No code word matches: the walk would grow to 27 levels.
    std::vector<uint32_t> codes(1024, 0);
    auto S = std::make_unique<TRawDecoderState>();
    reset_decode_nodes(*S);
    EXPECT_THROW(build_foveon_tree(*S, codes.data()), Exception);
}

TEST(RawFoveon, ProcessingSmallImages) {
    // Below 5 pixels the smoothing stages are left out, below 4 the quarter
    // scale too; none reads outside the image (the sanitizers watch).
    for (int size : {1, 3, 4, 5, 9, 17}) {
        SCOPED_TRACE(size);
        auto S = std::make_unique<TRawDecoderState>();
        S->image_width = S->buffer_width = size;
        S->image_height = S->buffer_height = size + 2;
        S->pixels.assign(size_t(size) * size_t(size + 2), TRawPixel{});
        std::mt19937 rng(static_cast<unsigned>(size));
        for (auto& p : S->pixels)
            for (int c = 0; c < 3; ++c) p[size_t(c)] = uint16_t(rng() % 16000);
        EXPECT_NO_THROW(foveon_interpolate(*S));
    }
    // A flat grey field stays nearly flat inside: only the shadow filters, which
    // start from nothing at the edges, vary it.
    auto S = std::make_unique<TRawDecoderState>();
    S->image_width = S->buffer_width = S->image_height = S->buffer_height = 16;
    S->pixels.assign(256, TRawPixel{4000, 4000, 4000, 0});
    foveon_interpolate(*S);
    const TRawPixel centre = S->pixels[8 * 16 + 8];
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(S->pixels[size_t(y) * 16 + size_t(x)][size_t(c)], centre[size_t(c)], 8) << x << "," << y;
}

namespace {

// A whole camera file: "FOVb", the sensor size at 248, the coded data at 260,
// then the camera properties (a block whose third word counts 8-byte units
// before the text, and the text as 16-bit characters: name, value, ...), the
// directory that names them ("CAMF" and the block's offset), and the
// directory's offset in the last four bytes.
std::vector<uint8_t> FoveonCameraFile(const std::vector<int>& Symbols, int Width, int Height) {
    std::vector<uint8_t> f = FoveonFile(Symbols, Width, Height);
    auto set32 = [&](size_t At, uint32_t V) {
        for (int i = 0; i < 4; ++i) f[At + size_t(i)] = uint8_t(V >> (8 * i));
    };
    auto put32 = [&](uint32_t V) {
        f.insert(f.end(), {uint8_t(V), uint8_t(V >> 8), uint8_t(V >> 16), uint8_t(V >> 24)});
    };
    std::memcpy(f.data(), "FOVb", 4);
    set32(248, uint32_t(Width));
    set32(252, uint32_t(Height));
    const uint32_t properties = uint32_t(f.size());
    put32(0x504D4143); // "CAMP", not read
    put32(0);
    put32(1); // (1 + 3) x 8 bytes to the text
    f.resize(properties + 32, 0);
    for (const char* s : {"CAMMANUF", "SIGMA", "CAMMODEL", "SD9", "TIME", "0"})
        for (const char* c = s;; ++c) {
            f.insert(f.end(), {uint8_t(*c), 0});
            if (!*c) break;
        }
    const uint32_t directory = uint32_t(f.size());
    put32(7);          // an entry before the one wanted
    put32(0x464D4143); // "CAMF"
    put32(properties);
    put32(directory);
    return f;
}

struct FullRead {
    bool aborting = false;
    TIOParamsVals params{nullptr};
    TRDBitmap bitmap;
    void Run(const std::vector<uint8_t>& File) {
        TRDMemStream m(File.data(), int64_t(File.size()));
        TRDProgressRecord p;
        p.AbortFlag = &aborting;
        RDReadRAWStream(&m, bitmap, params, false, p);
    }
};

} // namespace

TEST(RawFoveon, WholeCameraFileDecodes) {
    const int W = 24, H = 16;
    std::mt19937 rng(5);
    // Mostly small steps around a mid level: a plausible picture.
    std::vector<int> symbols(size_t(W) * H * 3);
    for (size_t i = 0; i < symbols.size(); ++i) symbols[i] = i % (size_t(W) * 3) < 3 ? 5 : int(rng() % 5);
    const auto file = FoveonCameraFile(symbols, W, H);

    FullRead ok;
    ok.Run(file);
    ASSERT_FALSE(ok.aborting);
    EXPECT_EQ(ok.bitmap.GetWidth(), W);
    EXPECT_EQ(ok.bitmap.GetHeight(), H);
    // The levels the data build up come out as a picture, not as black.
    int lit = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W * 3; ++x) lit += ok.bitmap.GetScanline(y)[x] > 0;
    EXPECT_GT(lit, W * H);
    EXPECT_TRUE(RDTryRAWStream(std::make_unique<TRDMemStream>(file.data(), int64_t(file.size())).get()));

    // Cut anywhere: the failure flag (the directory's offset is gone or the
    // data end early), never a crash; flipped bits: either answer or the
    // decoder's exception, no crash.
    int runs = 0;
    for (size_t cut = 0; cut < file.size(); cut += 1 + cut / 8, ++runs) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        FullRead r;
        r.Run(std::vector<uint8_t>(file.begin(), file.begin() + long(cut)));
        EXPECT_TRUE(r.aborting);
    }
    for (int i = 0; i < 200; ++i, ++runs) {
        auto m = file;
        for (int k = 0; k < 3; ++k) m[rng() % m.size()] ^= uint8_t(1 << (rng() % 8));
        // Offsets past the end and sizes too large, now and then.
        if (i % 4 == 0) {
            const size_t at = i % 8 ? 248 + 4 * (rng() % 2) : m.size() - 4;
            const uint32_t v = (rng() & 1) ? 0xFFFFFFFFu : 0x7FFFFFFFu;
            std::memcpy(&m[at], &v, 4);
        }
        SCOPED_TRACE("flip " + std::to_string(i));
        FullRead r;
        try {
            r.Run(m);
        } catch (const Exception&) {
            // The decoder's own refusal ("decoder table overflow"): its caller's to handle.
        }
    }
    EXPECT_GT(runs, 250);
}
