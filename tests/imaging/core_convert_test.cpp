#include "imaging/core/bitmap.h"
#include "imaging/core/pixelcolor.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace tess {
namespace {

const TRDPixelFormat kFormats[] = {rd1g, rd8p, rd8g, rd16g, rd24RGB, rd32f, rdCMYK, rdRGB48, rdCIELab, rd32RGB};
const TRGB kColours[6] = {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}, {50, 100, 200}, {130, 220, 10}, {0, 0, 255}};

std::string Name(TRDPixelFormat F) {
    static const char* names[] = {"rdNull", "rd1g",   "rd8p",    "rd8g",     "rd16g",  "rd24RGB",
                                  "rd32f",  "rdCMYK", "rdRGB48", "rdCIELab", "rd32RGB"};
    return names[F];
}

bool IsGreyFormat(TRDPixelFormat F) { return F == rd8g || F == rd16g || F == rd32f; }

// A 3 x 2 image of the six colours in the given format.
void MakeSource(TRDBitmap& B, TRDPixelFormat F) {
    ASSERT_TRUE(B.Allocate(3, 2, rd24RGB));
    for (int i = 0; i < 6; ++i) B.SetPixel24(i % 3, i / 3, kColours[i]);
    B.SetPixelFormat(F);
    ASSERT_EQ(B.GetPixelFormat(), F);
}

// Every pair of formats keeps the picture: a colour target shows the source's
// colours, a grey target their grey level (bilevel targets are checked apart).
TEST(PixelsConvertTest, EveryPairKeepsThePicture) {
    // The container's own arithmetic: a start of the library earlier in this
    // process may have wired the press profile into its CMYK conversions.
    test::ScopedValue<pixcolor::TRDCMYKConversion> arithmetic(
        pixcolor::RDCMYKConversion, {pixcolor::CMYKRowToRGBArithmetic, pixcolor::RGBRowToCMYKArithmetic});

    for (TRDPixelFormat from : kFormats) {
        for (TRDPixelFormat to : kFormats) {
            if (to == rd1g) continue;
            SCOPED_TRACE(Name(from) + " -> " + Name(to));
            TRDBitmap src;
            MakeSource(src, from);
            TRDBitmap conv;
            conv.Assign(&src);
            conv.SetPixelFormat(to);
            ASSERT_EQ(conv.GetPixelFormat(), to);
            ASSERT_EQ(conv.GetWidth(), 3);
            int tol = (from == rdCIELab || to == rdCIELab) ? 10 : 2; // 8-bit CIELab is coarse
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x) {
                    TRGB want = src.GetPixelRGB(x, y), got = conv.GetPixelRGB(x, y);
                    if (IsGreyFormat(to)) {
                        int g = pixcolor::Gray8(want.R, want.G, want.B);
                        EXPECT_NEAR(got.R, g, tol + 1) << x << "," << y;
                    } else {
                        EXPECT_NEAR(got.R, want.R, tol) << x << "," << y;
                        EXPECT_NEAR(got.G, want.G, tol) << x << "," << y;
                        EXPECT_NEAR(got.B, want.B, tol) << x << "," << y;
                    }
                }
        }
    }
}

TEST(PixelsConvertTest, ToBilevelByThresholdAtTheMean) {
    for (TRDPixelFormat from : kFormats) {
        SCOPED_TRACE(Name(from));
        TRDBitmap b;
        ASSERT_TRUE(b.Allocate(2, 1, rd24RGB));
        b.SetPixel24(0, 0, TRGB{255, 255, 255});
        b.SetPixel24(1, 0, TRGB{0, 0, 0});
        b.SetPixelFormat(from);
        b.SetPixelFormat(rd1g);
        ASSERT_EQ(b.GetPixelFormat(), rd1g);
        EXPECT_EQ(b.GetPixelRGB(0, 0).R, 255);
        EXPECT_EQ(b.GetPixelRGB(1, 0).R, 0);
    }
}

TEST(PixelsConvertTest, ValuesOfTheTable) {
    // The container's own arithmetic: a start of the library earlier in this
    // process may have wired the press profile into its CMYK conversions.
    test::ScopedValue<pixcolor::TRDCMYKConversion> arithmetic(
        pixcolor::RDCMYKConversion, {pixcolor::CMYKRowToRGBArithmetic, pixcolor::RGBRowToCMYKArithmetic});

    TRDBitmap g(1, 1, rd8g);
    g.SetPixel8(0, 0, 128);
    TRDBitmap g16(1, 1, rd16g), gf(1, 1, rd32f), g24(1, 1, rd24RGB);
    g16.CopyAndConvertFormat(&g);
    gf.CopyAndConvertFormat(&g);
    g24.CopyAndConvertFormat(&g);
    EXPECT_EQ(g16.GetPixel16(0, 0), 32896);
    EXPECT_NEAR(gf.GetPixelFloat(0, 0), 0.50196f, 1e-5);
    EXPECT_EQ(g24.GetPixel24(0, 0), (TRGB{128, 128, 128}));

    TRDBitmap red(1, 1, rd24RGB);
    red.SetPixel24(0, 0, TRGB{0, 0, 255});
    TRDBitmap r8(1, 1, rd8g), r16(1, 1, rd16g), r48(1, 1, rdRGB48), rc(1, 1, rdCMYK);
    r8.CopyAndConvertFormat(&red);
    r16.CopyAndConvertFormat(&red);
    r48.CopyAndConvertFormat(&red);
    rc.CopyAndConvertFormat(&red);
    EXPECT_EQ(r8.GetPixel8(0, 0), 53);
    EXPECT_EQ(r16.GetPixel16(0, 0), 13893);
    uint16_t R, G, B;
    r48.GetPixel48(0, 0, R, G, B);
    EXPECT_EQ(R, 65535);
    EXPECT_EQ(G, 0);
    EXPECT_EQ(rc.GetPixel32(0, 0), 0xFF0000FFu); // C 255, M 0, Y 0, K 255

    TRDBitmap bits(2, 1, rd1g);
    bits.Fill(0);
    pixcolor::SetBit(bits.GetScanline(0), 1, true);
    TRDBitmap pal(2, 1, rd8p);
    pal.CopyAndConvertFormat(&bits);
    EXPECT_EQ(pal.GetPalette()[0], (TRGB{0, 0, 0}));
    EXPECT_EQ(pal.GetPalette()[1], (TRGB{255, 255, 255}));
    EXPECT_EQ(pal.GetPixel8(1, 0), 1);
}

TEST(PixelsConvertTest, SixteenBitLevels) {
    TRDBitmap s(3, 1, rd16g);
    s.SetPixel16(0, 0, 500);
    s.SetPixel16(1, 0, 1500);
    s.SetPixel16(2, 0, 3000);
    TRDBitmap d(3, 1, rd24RGB);
    d.BlackLevel = 1000;
    d.WhiteLevel = 2000;
    d.CopyAndConvertFormat(&s);
    EXPECT_EQ(d.GetPixel24(0, 0).R, 0);
    EXPECT_EQ(d.GetPixel24(1, 0).R, 127);
    EXPECT_EQ(d.GetPixel24(2, 0).R, 255);
}

TEST(PixelsConvertTest, OrderedDitherOfMidGreyWhitensHalf) {
    TRDBitmap g(8, 8, rd8g);
    g.Fill(128);
    TRDBitmap bw(8, 8, rd1g);
    bw.MonoMethod = 0;
    bw.CopyAndConvertFormat(&g);
    int white = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) white += bw.GetPixelRGB(x, y).R == 255;
    EXPECT_EQ(white, 32);

    // A float image dithers on the same scale: mid grey whitens half as well.
    TRDBitmap f(8, 8, rd32f);
    f.Fill(0.5);
    bw.CopyAndConvertFormat(&f);
    white = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) white += bw.GetPixelRGB(x, y).R == 255;
    EXPECT_EQ(white, 31); // level 127 >> 2 = 31
}

TEST(PixelsConvertTest, FloatsOutOfRangeClampInsteadOfWrapping) {
    TRDBitmap f(2, 1, rd32f);
    f.SetPixelFloat(0, 0, 1.2f);
    f.SetPixelFloat(1, 0, -0.3f);
    TRDBitmap g(2, 1, rd8g);
    g.CopyAndConvertFormat(&f);
    EXPECT_EQ(g.GetPixel8(0, 0), 255);
    EXPECT_EQ(g.GetPixel8(1, 0), 0);
}

TEST(PixelsConvertTest, AlphaMovesAndIndirectSourcesKeepTheirFormat) {
    TRDBitmap src(2, 2, rd1g);
    src.Fill(1);
    src.SetAlpha(0, 0, 7);
    TRDBitmap same(2, 2, rd1g);
    same.Fill(1);
    same.CopyAndConvertFormat(&src); // equal formats: no pixel, but the alpha moves
    EXPECT_FALSE(src.HasAlphaChannel());
    ASSERT_TRUE(same.HasAlphaChannel());
    EXPECT_EQ(same.GetAlpha(0, 0), 7);

    TRDBitmap lab(2, 2, rdCIELab);
    lab.CopyAndConvertFormat(&same);
    EXPECT_EQ(same.GetPixelFormat(), rd1g); // converted through a private copy
    EXPECT_GT(lab.GetPixelRGB(1, 1).R, 250);
}

uint64_t gRefuse = 0;
bool RefuseFrom(uint64_t Size) { return Size >= gRefuse; }

TEST(PixelsConvertTest, FailedConversionKeepsTheImage) {
    TRDBitmap b(100, 100, rd8g);
    b.Fill(77);
    bool fallback = RDFileFallbackSetting, fragments = RDFragmentsSetting;
    RDFileFallbackSetting = false;
    RDFragmentsSetting = false;
    gRefuse = 100 * 100 * 3;
    RDStorageTestHooks.FailAllocation = RefuseFrom;
    b.SetPixelFormat(rd24RGB);
    RDStorageTestHooks.FailAllocation = nullptr;
    RDFileFallbackSetting = fallback;
    RDFragmentsSetting = fragments;
    EXPECT_EQ(b.GetPixelFormat(), rd8g);
    EXPECT_EQ(b.GetWidth(), 100);
    EXPECT_EQ(b.GetPixel8(99, 99), 77);
}

TEST(PixelsConvertTest, PaletteTargetFromColoursUsesTheirOwnPalette) {
    TRDBitmap b;
    MakeSource(b, rd24RGB);
    b.SetPixelFormat(rd8p);
    ASSERT_EQ(b.GetPixelFormat(), rd8p);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(b.GetPixelRGB(i % 3, i / 3), kColours[i]);
        EXPECT_EQ(b.GetPixel8(i % 3, i / 3), i);
    }
}

} // namespace
} // namespace tess
