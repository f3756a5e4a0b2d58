#include "imaging/core/bitmap.h"
#include "imaging/core/mask.h"
#include "imaging/proc/magicwand.h"

#include "tests/imaging/proc_imagemagick.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tess {
namespace {

constexpr TRGB White{255, 255, 255}, Black{0, 0, 0};

std::unique_ptr<TRDMask> NewMask(int W, int H) {
    auto m = std::make_unique<TRDMask>();
    m->AllocateBits(W, H, 8);
    return m;
}

int CountSet(const TRDMask& M) {
    int n = 0;
    for (int y = 0; y < M.Height; ++y)
        for (int x = 0; x < M.Width; ++x) n += M.GetPixel(x, y) != 0;
    return n;
}

void Box(std::vector<TRDPoint>& P, int& X1, int& Y1, int& X2, int& Y2) {
    X1 = Y1 = INT_MAX, X2 = Y2 = INT_MIN;
    for (const TRDPoint& p : P)
        X1 = std::min(X1, p.X), Y1 = std::min(Y1, p.Y), X2 = std::max(X2, p.X), Y2 = std::max(Y2, p.Y);
}

TEST(ProcMagicWandTest, SeedOutsideTheImageSelectsNothing) {
    TRDBitmap b(8, 6, rd24RGB);
    b.Fill(0);
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {8, 0}, {0, 6}}) {
        SCOPED_TRACE(::testing::Message() << x << "," << y);
        EXPECT_TRUE(RDMagicWandOutline(&b, x, y, false, 0).empty());
        auto m = NewMask(8, 6);
        RDMagicWandFill(&b, x, y, 255, m.get(), 0, true);
        EXPECT_EQ(CountSet(*m), 0);
    }
}

TEST(ProcMagicWandTest, OutlinesFollowPixelEdges) {
    TRDBitmap uniform(9, 5, rd24RGB);
    uniform.Fill(0x336699);
    auto whole = RDMagicWandOutline(&uniform, 4, 2, false, 0);
    int x1, y1, x2, y2;
    Box(whole, x1, y1, x2, y2);
    EXPECT_EQ(x1, 0);
    EXPECT_EQ(y1, 0);
    EXPECT_EQ(x2, 9);
    EXPECT_EQ(y2, 5);

    TRDBitmap dot(12, 12, rd24RGB);
    dot.Fill(0);
    dot.SetPixel24(5, 7, White);
    auto one = RDMagicWandOutline(&dot, 5, 7, false, 0);
    Box(one, x1, y1, x2, y2);
    EXPECT_EQ(x1, 5);
    EXPECT_EQ(y1, 7);
    EXPECT_EQ(x2, 6);
    EXPECT_EQ(y2, 8);
    EXPECT_EQ(one.front().X, 5);
    EXPECT_EQ(one.front().Y, 7);
}

// Two squares touching at one corner: separate regions for the fill, both for the global wand.
TEST(ProcMagicWandTest, FillIsFourConnectedGlobalIsNot) {
    TRDBitmap b(10, 10, rd24RGB);
    b.Fill(0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) b.SetPixel24(1 + i, 1 + j, White), b.SetPixel24(4 + i, 4 + j, TRGB{250, 255, 252});
    auto fill = NewMask(10, 10), global = NewMask(10, 10);
    RDMagicWandFill(&b, 2, 2, 200, fill.get(), 5, false);
    RDMagicWandGlobal(&b, 2, 2, 200, global.get(), 5);
    EXPECT_EQ(CountSet(*fill), 9);
    EXPECT_EQ(CountSet(*global), 18);
    EXPECT_EQ(fill->GetPixel(2, 2), 200);
    // One short of the difference: the other square no longer matches.
    auto strict = NewMask(10, 10);
    RDMagicWandGlobal(&b, 2, 2, 200, strict.get(), 4);
    EXPECT_EQ(CountSet(*strict), 9);
}

TEST(ProcMagicWandTest, MaxFilterGrowsByOnePixelWithinTheImage) {
    TRDBitmap b(10, 8, rd24RGB);
    b.Fill(0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) b.SetPixel24(x, y, White); // touches the top-left corner
    auto m = NewMask(10, 8);
    m->SetPixel(9, 7, 17);
    RDMagicWandFill(&b, 1, 1, 255, m.get(), 0, true);
    EXPECT_EQ(CountSet(*m), 5 * 4 + 1);
    EXPECT_EQ(m->GetPixel(4, 3), 255);
    EXPECT_EQ(m->GetPixel(5, 3), 0);
    EXPECT_EQ(m->GetPixel(9, 7), 17); // earlier values stay
}

// Blobs of near-equal colours on a far background; ImageMagick's flood fill
// is four-connected too, and any fuzz between the two distances agrees.
TEST(ProcMagicWandTest, FillMatchesImageMagickFloodFill) {
    if (!test::HaveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    const int W = 120, H = 90;
    TRDBitmap b(W, H, rd24RGB);
    auto noise = test::PatternBytes(size_t(W) * H * 4, 7);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint8_t* n = &noise[(size_t(y) * W + x) * 4];
            bool ink = (std::sin(x * 0.21) + std::cos(y * 0.17 + x * 0.05)) > (n[3] & 1 ? 0.1 : -0.1);
            int base = ink ? 200 : 40;
            b.SetPixel24(x, y, TRGB{uint8_t(base + n[0] % 6), uint8_t(base + n[1] % 6), uint8_t(base + n[2] % 6)});
        }
    for (auto [sx, sy] : {std::pair{0, 0}, {60, 45}, {119, 89}}) {
        SCOPED_TRACE(::testing::Message() << sx << "," << sy);
        auto m = NewMask(W, H);
        RDMagicWandFill(&b, sx, sy, 255, m.get(), 5, false);
        TRDBitmap theirs;
        ASSERT_TRUE(test::ConvertWithImageMagick(b,
                                                 "-fuzz 15% -fill '#FF00FE' -draw 'color " + std::to_string(sx) + "," +
                                                     std::to_string(sy) + " floodfill'",
                                                 theirs));
        int differ = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                differ += (theirs.GetPixel24(x, y) == TRGB{254, 0, 255}) != (m->GetPixel(x, y) != 0);
        EXPECT_EQ(differ, 0);
        EXPECT_GT(CountSet(*m), 1);
    }
}

TEST(ProcMagicWandTest, AnyPixelFormatMatchesByColour) {
    TRDBitmap g(6, 4, rd8g);
    g.Fill(10);
    g.SetPixel8(5, 3, 200);
    auto m = NewMask(6, 4);
    RDMagicWandFill(&g, 0, 0, 1, m.get(), 0, false);
    EXPECT_EQ(CountSet(*m), 23);
    TRDBitmap bits(16, 2, rd1g);
    bits.Fill(0);
    auto mb = NewMask(16, 2);
    RDMagicWandGlobal(&bits, 3, 1, 9, mb.get(), 0);
    EXPECT_EQ(CountSet(*mb), 32);
}

} // namespace
} // namespace tess
