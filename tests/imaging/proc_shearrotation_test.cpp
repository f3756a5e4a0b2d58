#include "imaging/core/bitmap.h"
#include "imaging/core/pixelroutines.h"
#include "imaging/core/quarterturns.h"
#include "imaging/proc/shearrotation.h"

#include "tests/imaging/proc_imagemagick.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace tess {
namespace {

constexpr TRGB Black{0, 0, 0};

TEST(ProcShearRotationTest, SizesFollowTheShearGeometry) {
    struct Case {
        int W, H;
        double Angle;
        int ExpectW, ExpectH;
    };
    const Case cases[] = {{10, 10, 30, 15, 14}, {100, 50, 10, 108, 67}, {10, 10, -30, 15, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.W << "x" << c.H << " by " << c.Angle);
        for (bool antiAlias : {true, false}) {
            TRDBitmap b;
            test::SmoothPicture(b, c.W, c.H);
            std::vector<int> progress;
            RDRotateShear(&b, c.Angle, antiAlias, Black, nullptr, [&](TObject*, int P) { progress.push_back(P); });
            EXPECT_EQ(b.GetWidth(), c.ExpectW);
            EXPECT_EQ(b.GetHeight(), c.ExpectH);
            ASSERT_FALSE(progress.empty());
            EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
            EXPECT_GE(progress.front(), 0);
            EXPECT_LE(progress.back(), 100);
        }
    }
}

// Angles count in thousandths of a degree and multiples of 90 are pure copies.
TEST(ProcShearRotationTest, AnglesReduceToQuarterTurnsAndASmallShear) {
    TRDBitmap src;
    test::SmoothPicture(src, 37, 23);
    auto rotated = [&](double Angle) {
        auto b = std::make_unique<TRDBitmap>();
        b->Assign(&src);
        RDRotateShear(b.get(), Angle, true, Black);
        return b;
    };
    TRDBitmap ccw, cw;
    RDRotate90CCWToBitmap(&src, &ccw);
    RDRotate90CWToBitmap(&src, &cw);
    EXPECT_TRUE(test::SamePixels24(*rotated(90), ccw));
    EXPECT_TRUE(test::SamePixels24(*rotated(-270), ccw));
    EXPECT_TRUE(test::SamePixels24(*rotated(-90), cw));
    EXPECT_TRUE(test::SamePixels24(*rotated(360), src));
    EXPECT_TRUE(test::SamePixels24(*rotated(720), src));
    EXPECT_TRUE(test::SamePixels24(*rotated(45.0004), *rotated(45)));
    EXPECT_TRUE(test::SamePixels24(*rotated(-370.5), *rotated(-10.5)));
    // 46 degrees: one counter-clockwise quarter turn, then -44.
    TRDBitmap turned;
    turned.Assign(&ccw);
    RDRotateShear(&turned, -44, true, Black);
    EXPECT_TRUE(test::SamePixels24(*rotated(46), turned));
}

// ImageMagick also rotates by three shears; its positive angle is clockwise.
TEST(ProcShearRotationTest, MatchesImageMagickRotate) {
    if (!test::HaveProgram("convert")) GTEST_SKIP() << "ImageMagick is not installed";
    TRDBitmap src;
    test::SmoothPicture(src, 160, 100);
    for (double angle : {7.5, -20.0, 33.0, 100.0}) {
        SCOPED_TRACE(angle);
        TRDBitmap ours, theirs;
        ours.Assign(&src);
        RDRotateShear(&ours, angle, true, Black);
        ASSERT_TRUE(test::ConvertWithImageMagick(src, "-background black -rotate " + std::to_string(-angle), theirs));
        EXPECT_NEAR(ours.GetWidth(), theirs.GetWidth(), 2);
        EXPECT_NEAR(ours.GetHeight(), theirs.GetHeight(), 3);
        EXPECT_GE(test::CentrePSNR(ours, theirs, 20, 2), 30.0); // the other direction gives 20 or less
    }
}

// Grey, 16-bit and 32-bit images keep their format and depth when turned.
TEST(ProcShearRotationTest, OtherFormatsKeepTheirDepth) {
    for (TRDPixelFormat f : {rd8g, rd16g, rd32RGB, rdRGB48}) {
        SCOPED_TRACE(int(f));
        TRDBitmap b(6, 4, f);
        b.Fill(0);
        if (f == rd16g) b.SetPixel16(0, 0, 0x1234);
        RDRotateShear(&b, 90, true, Black);
        EXPECT_EQ(b.GetPixelFormat(), f);
        EXPECT_EQ(b.GetWidth(), 4);
        EXPECT_EQ(b.GetHeight(), 6);
        if (f == rd16g) {
            EXPECT_EQ(b.GetPixel16(0, 5), 0x1234); // top-left goes to bottom-left
        }
        RDRotateShear(&b, 30, true, Black);
        EXPECT_EQ(b.GetPixelFormat(), f);
    }
}

TEST(ProcShearRotationTest, EightBitShearLeavesOtherFormatsAlone) {
    TRDBitmap b;
    test::SmoothPicture(b, 8, 5);
    RDRotateShear8(&b, 30, true, 0);
    EXPECT_EQ(b.GetWidth(), 8);
    TRDBitmap g(8, 5, rd8g);
    g.Fill(200);
    RDRotateShear8(&g, 30, true, 0);
    EXPECT_GT(g.GetWidth(), 8);
    EXPECT_EQ(g.GetPixel8(0, 0), 0);
    EXPECT_EQ(g.GetPixel8(g.GetWidth() / 2, g.GetHeight() / 2), 200);
}

TEST(ProcShearRotationTest, OneBitCornersTakeTheBackgroundBit) {
    struct Case {
        TRGB Background;
        int Corner;
    };
    const Case cases[] = {{TRGB{255, 255, 255}, 1}, {TRGB{0, 0, 255}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Corner);
        TRDBitmap b(20, 20, rd1g);
        b.Fill(0);
        RDRotateShear(&b, 30, true, c.Background);
        ASSERT_EQ(b.GetPixelFormat(), rd1g);
        EXPECT_EQ(RDGetBit(b.GetScanline(0), 0) ? 1 : 0, c.Corner);
        EXPECT_EQ(RDGetBit(b.GetScanline(b.GetHeight() / 2), b.GetWidth() / 2), 0);
    }
}

// A whole turn is the identity; the truncated offsets would otherwise
// duplicate and drop columns of an even-width image.
TEST(ProcShearRotationTest, NearestRotationByWholeTurnsIsACopy) {
    for (double angle : {360.0, -720.0, 0.0}) {
        SCOPED_TRACE(angle);
        TRDBitmap g(4, 2, rd8g);
        for (int x = 0; x < 4; ++x) g.SetPixel8(x, 0, uint8_t(10 + x)), g.SetPixel8(x, 1, uint8_t(20 + x));
        RDRotate8Bit(&g, 0, angle);
        ASSERT_EQ(g.GetWidth(), 4);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(g.GetPixel8(x, 0), 10 + x);
        TRDBitmap bits(4, 2, rd1g);
        bits.Fill(0);
        bits.GetScanline(0)[0] = 0x50; // pixels 1 and 3
        RDRotate1Bit(&bits, 0, nullptr, nullptr, angle);
        EXPECT_EQ(bits.GetScanline(0)[0] & 0xF0, 0x50);
    }
}

TEST(ProcShearRotationTest, NearestSmallRotationsTurnQuarterTurnsExactly) {
    TRDBitmap g(3, 2, rd8g);
    for (int i = 0; i < 6; ++i) g.SetPixel8(i % 3, i / 3, uint8_t(i + 1));
    RDRotate8Bit(&g, 0, 90); // counter-clockwise: the top-right pixel comes to the top left
    ASSERT_EQ(g.GetWidth(), 2);
    EXPECT_EQ(g.GetPixel8(0, 0), 3);
    RDRotate8Bit(&g, 0, 180);
    EXPECT_EQ(g.GetPixel8(1, 2), 3);
    TRDBitmap bits(8, 8, rd1g);
    bits.Fill(0);
    RDRotate1Bit(&bits, 1, nullptr, nullptr, 30);
    EXPECT_GT(bits.GetWidth(), 8);
    EXPECT_NE(RDGetBit(bits.GetScanline(0), 0), 0);
}

TEST(ProcShearRotationTest, AlphaChannelFollowsTheNewSize) {
    TRDBitmap b;
    test::SmoothPicture(b, 10, 10);
    b.GetAlphaChannel();
    RDRotateShear(&b, 30, true, Black);
    ASSERT_TRUE(b.HasAlphaChannel());
    EXPECT_EQ(b.GetAlphaChannel()->GetWidth(), 15);
    EXPECT_EQ(b.GetAlphaChannel()->GetHeight(), 14);
}

} // namespace
} // namespace tess
