#include "imaging/core/bitmap.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/proc/inverserotation.h"

#include "tests/imaging/proc_imagemagick.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace tess {
namespace {

constexpr TColor Red = 0x0000FF;

TEST(ProcInverseRotationTest, WholeTurnsAreExactCopies) {
    TRDBitmap src(3, 2, rd8g);
    for (int i = 0; i < 6; ++i) src.SetPixel8(i % 3, i / 3, uint8_t(i + 1));
    struct Case {
        double Angle;
        int W, H, TopLeft;
    };
    // 90: the top-right pixel comes to the top left; -90: the bottom-left one.
    const Case cases[] = {{90, 2, 3, 3},  {-270, 2, 3, 3}, {-90, 2, 3, 4}, {270, 2, 3, 4},
                          {180, 3, 2, 6}, {0, 3, 2, 1},    {720, 3, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Angle);
        TRDBitmap dst;
        RDRotateToBitmap(&src, &dst, 0, nullptr, nullptr, c.Angle);
        ASSERT_EQ(dst.GetWidth(), c.W);
        ASSERT_EQ(dst.GetHeight(), c.H);
        EXPECT_EQ(dst.GetPixel8(0, 0), c.TopLeft);
    }
}

TEST(ProcInverseRotationTest, SizesAreTheTurnedBoundingBox) {
    struct Case {
        int W, H;
        double Angle;
        int NearestW, NearestH, QualityW, QualityH;
    };
    const Case cases[] = {{10, 10, 30, 14, 14, 14, 14}, {100, 50, 10, 107, 67, 107, 66}, {10, 10, 90.5, 10, 10, 9, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.W << "x" << c.H << " by " << c.Angle);
        TRDBitmap src;
        test::SmoothPicture(src, c.W, c.H);
        TRDBitmap nearest;
        RDRotateToBitmap(&src, &nearest, 0, nullptr, nullptr, c.Angle);
        EXPECT_EQ(nearest.GetWidth(), c.NearestW);
        EXPECT_EQ(nearest.GetHeight(), c.NearestH);
        for (TRDRotateQuality q : {rqBilinear, rqBicubic}) {
            TRDBitmap b;
            b.Assign(&src);
            RDRotateQuality24(&b, 0, q, nullptr, nullptr, c.Angle);
            EXPECT_EQ(b.GetWidth(), c.QualityW);
            EXPECT_EQ(b.GetHeight(), c.QualityH);
        }
    }
}

TEST(ProcInverseRotationTest, CornersTakeTheBackground) {
    TRDBitmap src(20, 20, rd24RGB);
    src.Fill(0xFFFFFF);
    TRDBitmap nearest;
    RDRotateToBitmap(&src, &nearest, Red, nullptr, nullptr, 30);
    EXPECT_EQ(nearest.GetPixel24(0, 0), (TRGB{0, 0, 255}));
    EXPECT_EQ(nearest.GetPixel24(13, 13), (TRGB{255, 255, 255}));
    for (TRDRotateQuality q : {rqBilinear, rqBicubic}) {
        TRDBitmap b;
        b.Assign(&src);
        RDRotateQuality24(&b, Red, q, nullptr, nullptr, 30);
        EXPECT_EQ(b.GetPixel24(0, 0), (TRGB{0, 0, 255}));
        EXPECT_EQ(b.GetPixel24(b.GetWidth() / 2, b.GetHeight() / 2), (TRGB{255, 255, 255}));
    }
    TRDBitmap alpha(20, 20, rd8g);
    alpha.Fill(255);
    RDRotateQuality8(&alpha, 0, rqBicubic, 30);
    EXPECT_EQ(alpha.GetPixel8(0, 0), 0);
    // A 1-bit image always gets black corners.
    TRDBitmap bits(20, 20, rd1g), turned;
    bits.Fill(1);
    RDRotateToBitmap(&bits, &turned, 0xFFFFFF, nullptr, nullptr, 30);
    EXPECT_EQ(RDGetBit(turned.GetScanline(0), 0), 0);
    EXPECT_NE(RDGetBit(turned.GetScanline(14), 14), 0);
}

// Next to a white edge the cubic's negative lobe gives -31.875; it must come
// out black, not folded up to 31 as a bright halo.
TEST(ProcInverseRotationTest, BicubicOvershootIsClampedNotFolded) {
    TRDBitmap g(40, 40, rd8g);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) g.SetPixel8(x, y, x < 20 ? 0 : 255);
    // A tiny angle keeps the 45-pixel framed box, so every sample sits half
    // a pixel right of a source column.
    RDRotateQuality8(&g, 0, rqBicubic, 0.01);
    ASSERT_EQ(g.GetWidth(), 39);
    for (int y = 5; y < 34; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(g.GetPixel8(18, y), 0);
        EXPECT_NEAR(g.GetPixel8(19, y), 127, 2); // halfway across the edge
    }
}

TEST(ProcInverseRotationTest, NearestKeepsEveryPixelFormat) {
    for (TRDPixelFormat f : {rd8p, rd16g, rd32f, rdCMYK, rdRGB48, rd32RGB}) {
        SCOPED_TRACE(int(f));
        TRDBitmap b(12, 8, f);
        b.Fill(0);
        RDRotateNearest(&b, 0, nullptr, nullptr, 30);
        EXPECT_EQ(b.GetPixelFormat(), f);
        EXPECT_EQ(b.GetWidth(), 14);
    }
}

// ImageMagick's SRT angle turns clockwise.
TEST(ProcInverseRotationTest, MatchesImageMagickDistort) {
    if (!test::HaveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    TRDBitmap src;
    test::SmoothPicture(src, 160, 100);
    struct Case {
        TRDRotateQuality Quality;
        const char* Interpolate;
    };
    for (const Case& c : {Case{rqBilinear, "Bilinear"}, Case{rqBicubic, "Catrom"}})
        for (double angle : {7.5, -33.0}) {
            SCOPED_TRACE(::testing::Message() << c.Interpolate << " " << angle);
            TRDBitmap ours, theirs;
            ours.Assign(&src);
            RDRotateQuality24(&ours, 0, c.Quality, nullptr, nullptr, angle);
            ASSERT_TRUE(test::ConvertWithImageMagick(src,
                                                     std::string("-virtual-pixel background -background black ") +
                                                         "-interpolate " + c.Interpolate + " +distort SRT " +
                                                         std::to_string(-angle),
                                                     theirs));
            EXPECT_GE(test::CentrePSNR(ours, theirs, 20, 2), 35.0);
        }
}

TEST(ProcInverseRotationTest, ProgressRunsUpToTheLastRow) {
    TRDBitmap src;
    test::SmoothPicture(src, 30, 20);
    std::vector<int> seen;
    RDRotateQuality24(
        &src, 0, rqBilinear, nullptr, [&](TObject*, int P) { seen.push_back(P); }, 15);
    ASSERT_EQ(int(seen.size()), src.GetHeight());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LT(seen.back(), 100);
}

} // namespace
} // namespace tess
