#include "imaging/core/bitmap.h"
#include "imaging/core/colorreduction.h"
#include "imaging/core/quantizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <tuple>

namespace tess {
namespace {

// A colourful picture: every pixel a different mix.
void Colourful(TRDBitmap& B, int W, int H) {
    ASSERT_TRUE(B.Allocate(W, H, rd24RGB));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            B.SetPixel24(x, y, TRGB{uint8_t(x * 255 / W), uint8_t(y * 255 / H), uint8_t((x + y) * 255 / (W + H))});
}

// N distinct colours, each on a run of pixels.
void FewColours(TRDBitmap& B, int N) {
    ASSERT_TRUE(B.Allocate(N * 3, 2, rd24RGB));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < N * 3; ++x) {
            int i = x / 3;
            B.SetPixel24(x, y, TRGB{uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 5 + 1)});
        }
}

int MeanError(TRDBitmap& B, TRDQuantizer& Q, const TRGB* Palette) {
    int64_t err = 0;
    for (int y = 0; y < B.GetHeight(); ++y)
        for (int x = 0; x < B.GetWidth(); ++x) {
            TRGB c = B.GetPixel24(x, y), p = Palette[Q.RGBIndex(c)];
            err += std::abs(c.R - p.R) + std::abs(c.G - p.G) + std::abs(c.B - p.B);
        }
    return int(err / (int64_t(B.GetWidth()) * B.GetHeight()));
}

TEST(PixelsQuantizerTest, FewColoursAreKeptExactly) {
    TRDBitmap b;
    FewColours(b, 16);
    TRGB pal[16];
    TRDQuantizer q(&b, pal, 16);
    EXPECT_TRUE(q.HasExactPalette());
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pal[i], b.GetPixel24(i * 3, 0));
        EXPECT_EQ(q.RGBIndex(pal[i]), i);
    }
    EXPECT_EQ(q.RGBIndex(TRGB{1, 2, 3}), -1);

    TRDBitmap more;
    FewColours(more, 17);
    TRDQuantizer q2(&more, pal, 16);
    EXPECT_FALSE(q2.HasExactPalette());
    EXPECT_EQ(q2.Method(), 1); // automatic: box splitting below 128 colours

    // The same through the format conversion and a 32-bit source.
    more.SetPixelFormat(rd32RGB);
    TRDQuantizer q3(&more, pal, 16);
    EXPECT_EQ(q3.Method(), 1);
}

TEST(PixelsQuantizerTest, BoxSplittingGivesAtMostNColours) {
    TRDBitmap b;
    Colourful(b, 64, 64);
    TRGB pal[16];
    for (TRGB& p : pal) p = TRGB{1, 1, 1};
    TRDQuantizer q(&b, pal, 16);
    ASSERT_EQ(q.Method(), 1);
    for (const TRGB& p : pal) {
        EXPECT_EQ(p.R % 8, 0);
        EXPECT_EQ(p.G % 8, 0);
        EXPECT_EQ(p.B % 8, 0);
    }
    std::set<int> used;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            int i = q.RGBIndex(b.GetPixel24(x, y));
            ASSERT_GE(i, 0);
            ASSERT_LT(i, 16);
            used.insert(i);
        }
    EXPECT_GT(used.size(), 8u);
    EXPECT_LT(MeanError(b, q, pal), 60);

    // Pixels that all fall into two histogram cells make two boxes; the rest stays.
    TRDBitmap two(4, 1, rd24RGB);
    two.SetPixel24(0, 0, TRGB{0, 0, 0});
    two.SetPixel24(1, 0, TRGB{1, 1, 1});
    two.SetPixel24(2, 0, TRGB{200, 200, 9});
    two.SetPixel24(3, 0, TRGB{201, 200, 9});
    TRGB p2[3] = {{7, 7, 7}, {7, 7, 7}, {7, 7, 7}};
    TRDQuantizer q4(&two, p2, 3);
    EXPECT_EQ(q4.Method(), 1);
    EXPECT_EQ(p2[2], (TRGB{7, 7, 7}));
    EXPECT_NE(q4.RGBIndex(TRGB{0, 0, 0}), q4.RGBIndex(TRGB{201, 200, 9}));
}

TEST(PixelsQuantizerTest, NetworkForManyColours) {
    TRDBitmap b;
    Colourful(b, 128, 96);
    TRGB pal[256];
    TRDQuantizer q(&b, pal, 256);
    ASSERT_EQ(q.Method(), 0);
    EXPECT_LT(MeanError(b, q, pal), 24);
    for (int y = 0; y < 96; y += 7)
        for (int x = 0; x < 128; x += 5) {
            int i = q.RGBIndex(b.GetPixel24(x, y));
            ASSERT_GE(i, 0);
            ASSERT_LT(i, 256);
        }
    EXPECT_EQ(RDNeuQuantSamplingFactor(1999, -1), 1);
    EXPECT_EQ(RDNeuQuantSamplingFactor(2000, -1), 2);
    EXPECT_EQ(RDNeuQuantSamplingFactor(640 * 480, -1), 29);
    EXPECT_EQ(RDNeuQuantSamplingFactor(315077, -1), 30);
    EXPECT_EQ(RDNeuQuantSamplingFactor(int64_t(1) << 40, -1), 30);
    EXPECT_EQ(RDNeuQuantSamplingFactor(100, 100), 1);
    EXPECT_EQ(RDNeuQuantSamplingFactor(100, 0), 30);
}

TEST(PixelsQuantizerTest, GreyAndPaletteImages) {
    TRDBitmap g(4, 4, rd24RGB);
    g.Fill(0x7F7F7F);
    TRGB pal[16];
    TRDQuantizer q(&g, pal, 16);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pal[i].R, 16 * i);
    EXPECT_EQ(q.RGBIndex(TRGB{200, 200, 200}), 12);
    for (TRDPixelFormat f : {rd1g, rd8g, rdCMYK, rdCIELab}) {
        TRDBitmap o(2, 2, f);
        TRGB p[4];
        TRDQuantizer qo(&o, p, 4);
        EXPECT_EQ(p[3].G, 192) << int(f);
    }
    TRDBitmap p8(2, 2, rd8p);
    for (int i = 0; i < 256; ++i) p8.SetPaletteColor(i, TRGB{0, 0, uint8_t(i)});
    TRGB pp[256];
    TRDQuantizer qp(&p8, pp, 256);
    EXPECT_EQ(pp[40], (TRGB{0, 0, 40}));
    EXPECT_EQ(qp.RGBIndex(TRGB{0, 0, 40}), 40);
    // A colour missing from the palette maps to the nearest entry, never past it.
    EXPECT_EQ(qp.RGBIndex(TRGB{3, 0, 41}), 41);
}

TEST(PixelsQuantizerTest, QuantizeBitmapLeavesFewColours) {
    TRDBitmap b;
    Colourful(b, 50, 40);
    RDQuantizeBitmap(&b, 8, nullptr);
    std::set<std::tuple<int, int, int>> colours;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            TRGB c = b.GetPixel24(x, y);
            colours.insert({c.R, c.G, c.B});
        }
    EXPECT_LE(colours.size(), 8u);
    EXPECT_EQ(b.GetPixelFormat(), rd24RGB);
}

TEST(PixelsQuantizerTest, BlackAndWhiteReduction) {
    TRDBitmap w(8, 8, rd24RGB);
    w.Fill(0xFCFCFC);
    RDConvertToBWOrdered(&w);
    ASSERT_EQ(w.GetPixelFormat(), rd1g);
    EXPECT_TRUE(w.IsAllZero() == false);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(w.GetPixelRGB(x, y).R, 255);
    TRDBitmap g(8, 8, rd24RGB);
    g.Fill(0xFAFAFA);
    RDConvertToBWOrdered(&g);
    int white = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) white += g.GetPixelRGB(x, y).R == 255;
    EXPECT_EQ(white, 62);

    TRDBitmap t(2, 1, rd8g), bw(2, 1, rd1g);
    t.SetPixel8(0, 0, 128);
    t.SetPixel8(1, 0, 127);
    RDThresholdToBW(&t, &bw, 128);
    EXPECT_EQ(bw.GetPixelRGB(0, 0).R, 255);
    EXPECT_EQ(bw.GetPixelRGB(1, 0).R, 0);

    // The entropy level splits a two-level image whatever the rounding noise.
    for (int dark : {1, 3, 5}) {
        TRDBitmap two(10, 1, rd8g), out(10, 1, rd1g);
        for (int x = 0; x < 10; ++x) two.SetPixel8(x, 0, x < dark ? 20 : 220);
        RDThresholdToBW(&two, &out, RDThresholdEntropy);
        EXPECT_EQ(out.GetPixelRGB(0, 0).R, 0) << dark;
        EXPECT_EQ(out.GetPixelRGB(9, 0).R, 255) << dark;
    }
    TRDBitmap one(4, 1, rd8g), o1(4, 1, rd1g);
    one.Fill(90);
    RDThresholdToBW(&one, &o1, RDThresholdEntropy);
    EXPECT_EQ(o1.GetPixelRGB(0, 0).R, 255);
}

} // namespace
} // namespace tess

namespace tess {
namespace {

TEST(PixelsReductionTest, TwoColoursBecomeBits) {
    TRDBitmap b(4, 2, rd24RGB);
    b.Fill(0xFFFFFF);
    b.SetPixel24(2, 1, TRGB{0, 0, 0});
    TRGB c1{}, c2{};
    auto bw = RDBitmapToBWIfTwoColors(&b, c1, c2);
    ASSERT_TRUE(bw);
    EXPECT_EQ(c1, (TRGB{0, 0, 0}));
    EXPECT_EQ(c2, (TRGB{255, 255, 255}));
    EXPECT_EQ(bw->GetPixelRGB(2, 1).R, 0);
    EXPECT_EQ(bw->GetPixelRGB(0, 0).R, 255);
    TRDBitmap one(3, 3, rd24RGB);
    one.Fill(0x123456);
    EXPECT_FALSE(RDBitmapToBWIfTwoColors(&one, c1, c2));
    one.SetPixel24(0, 0, TRGB{1, 1, 1});
    one.SetPixel24(1, 0, TRGB{2, 2, 2});
    EXPECT_FALSE(RDBitmapToBWIfTwoColors(&one, c1, c2));
}

TEST(PixelsReductionTest, RowBitDepths) {
    const uint8_t nibbles[] = {0xA5};
    uint8_t out[8] = {};
    EXPECT_EQ(RDConvertRowToBitDepth(nibbles, out, 4, 8, 2, nullptr, nullptr), 2);
    EXPECT_EQ(out[0], 10);
    EXPECT_EQ(out[1], 5);
    const uint8_t bytes[] = {1, 0, 1};
    uint8_t bits[4] = {0xFF};
    EXPECT_EQ(RDConvertRowToBitDepth(bytes, bits, 8, 1, 3, nullptr, nullptr), 1);
    EXPECT_EQ(bits[0], 0xA0);
    TRGB pal[2] = {{1, 2, 3}, {4, 5, 6}};
    uint8_t rgb[9] = {};
    EXPECT_EQ(RDConvertRowToBitDepth(bits, rgb, 1, 24, 3, pal, nullptr), 9);
    EXPECT_EQ(rgb[0], 4);
    EXPECT_EQ(rgb[3], 1);
}

} // namespace
} // namespace tess
