#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/pixelcolor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tess {
namespace {

// Grey value x + 10 y at (x, y).
void Ramp(TRDBitmap& B, int W, int H) {
    ASSERT_TRUE(B.Allocate(W, H, rd8g));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) B.SetPixel8(x, y, uint8_t(x + 10 * y));
}

TEST(PixelsGeometryTest, CopyRectClipsBothSidesAlike) {
    TRDBitmap s, d(20, 20, rd8g);
    Ramp(s, 20, 20);
    d.Fill(0);
    s.CopyRectTo(&d, 2, 3, -5, 0, 10, 4);
    EXPECT_EQ(d.GetPixel8(0, 0), 7 + 30); // source column 2 + 5
    EXPECT_EQ(d.GetPixel8(4, 0), 11 + 30);
    EXPECT_EQ(d.GetPixel8(5, 0), 0); // five columns fewer

    // A negative source corner moves the destination instead of shifting the block.
    d.Fill(0);
    s.CopyRectTo(&d, -2, 0, 5, 5, 4, 1);
    EXPECT_EQ(d.GetPixel8(5, 5), 0);
    EXPECT_EQ(d.GetPixel8(7, 5), 0 + 0);
    EXPECT_EQ(d.GetPixel8(8, 5), 1);
    EXPECT_EQ(d.GetPixel8(9, 5), 0);

    // Grey into colour copies nothing; bits into colour expand.
    TRDBitmap rgb(4, 1, rd24RGB);
    rgb.Fill(0x0000FF);
    s.CopyRectTo(&rgb, 0, 0, 0, 0, 4, 1);
    EXPECT_EQ(rgb.GetPixel24(0, 0), (TRGB{0, 0, 255}));
    TRDBitmap bits(4, 1, rd1g);
    bits.Fill(0);
    pixcolor::SetBit(bits.GetScanline(0), 1, true);
    bits.CopyRectTo(&rgb, 0, 0, 0, 0, 4, 1);
    EXPECT_EQ(rgb.GetPixel24(0, 0), (TRGB{0, 0, 0}));
    EXPECT_EQ(rgb.GetPixel24(1, 0), (TRGB{255, 255, 255}));
}

TEST(PixelsGeometryTest, BitRunsKeepTheOtherBits) {
    TRDBitmap s(16, 1, rd1g), d(16, 1, rd1g);
    s.Fill(1);
    d.Fill(0);
    s.CopyRectTo(&d, 3, 0, 6, 0, 5, 1);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(pixcolor::GetBit(d.GetScanline(0), x), x >= 6 && x < 11) << x;
}

TEST(PixelsGeometryTest, ResizeKeepsTheImageAligned) {
    TRDBitmap b;
    Ramp(b, 10, 10);
    b.Resize(20, 10, 200, 255, 1, 0);
    ASSERT_EQ(b.GetWidth(), 20);
    for (int x = 0; x < 20; ++x) {
        int want = x < 5 || x >= 15 ? 200 : x - 5 + 10 * 3;
        EXPECT_EQ(b.GetPixel8(x, 3), want) << x;
    }
    TRDBitmap c;
    Ramp(c, 10, 10);
    c.SetAlpha(9, 0, 9);
    c.Resize(4, 10, 0, 0, 2, 0);
    ASSERT_EQ(c.GetWidth(), 4);
    EXPECT_EQ(c.GetPixel8(0, 1), 16);
    EXPECT_EQ(c.GetPixel8(3, 1), 19);
    EXPECT_EQ(c.GetAlphaChannel()->GetWidth(), 4);
    EXPECT_EQ(c.GetAlpha(3, 0), 9);

    TRDBitmap v;
    Ramp(v, 4, 4);
    v.Resize(4, 8, 99, 255, 0, 2);
    EXPECT_EQ(v.GetPixel8(0, 3), 99);
    EXPECT_EQ(v.GetPixel8(1, 4), 1);
    EXPECT_EQ(v.GetPixel8(1, 7), 31);
}

TEST(PixelsGeometryTest, FillsAndFlags) {
    TRDBitmap g(3, 3, rd8g);
    g.Fill(255);
    EXPECT_TRUE(g.FullFlag);
    g.Fill(254);
    EXPECT_FALSE(g.FullFlag);
    TRDBitmap f(3, 3, rd32f);
    f.Fill(1.0);
    EXPECT_TRUE(f.FullFlag);
    f.FillRect(0, 0, 0, 0, 0.5);
    EXPECT_EQ(f.GetPixelFloat(0, 0), 0.5f);

    TRDBitmap q(2, 1, rd32RGB);
    std::memset(q.GetScanline(0), 7, 8);
    q.Fill(0x0000FF);
    EXPECT_EQ(q.GetScanline(0)[2], 255);
    EXPECT_EQ(q.GetScanline(0)[3], 7);
    EXPECT_EQ(q.GetScanline(0)[7], 7);

    TRDBitmap r(10, 10, rd8g);
    r.Fill(0);
    r.FillRect(5, 5, 2, 9, 1);
    r.FillRect(-3, -3, 2, 2, 1);
    int set = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) set += r.GetPixel8(x, y);
    EXPECT_EQ(set, 9);

    TRDBitmap w(2, 2, rdRGB48);
    w.Fill(0xFFFFFF);
    EXPECT_TRUE(w.FullFlag);
    uint16_t R, G, B;
    w.GetPixel48(1, 1, R, G, B);
    EXPECT_EQ(R, 65535);
}

// Within a load the meter has refused, an alpha channel asked for is not
// made: a plain stretch still draws the colours and writes no coverage it has
// no room for; a filtered one, whose work the meter stops, draws nothing.
TEST(PixelsGeometryTest, AStretchWhoseAlphaCannotBeMadeDrawsTheColours) {
    for (const TResampleFilter filter : {rfNone, rfTriangle}) {
        TRDBitmap source(100, 100, rd24RGB), dest(400, 300, rd24RGB);
        source.Fill(double(0x336699));
        source.GetAlphaChannel()->Fill(200);
        dest.Fill(0);
        TRDLoadScope load;
        RDLoadWorkAllowed(TRDLoadWork::ChildProcess, int64_t(1) << 40);
        ASSERT_TRUE(RDLoadRefused());
        source.StretchRectTo(&dest, 0, 0, 400, 300, 0, 0, 100, 100, filter, 255);
        EXPECT_EQ(dest.GetPixelRGB(399, 299), filter == rfNone ? source.GetPixelRGB(0, 0) : TRGB{}) << int(filter);
    }
}

TEST(PixelsGeometryTest, MergeAndStretchAlpha) {
    TRDBitmap a(4, 4, rd24RGB), b(4, 4, rd24RGB);
    a.MergeAlphaRectTo(&b, 0, 0, 0, 0, 4, 4);
    ASSERT_TRUE(b.HasAlphaChannel());
    EXPECT_EQ(b.GetAlpha(2, 2), 255);

    TRDBitmap s(4, 4, rd24RGB), d(8, 8, rd24RGB);
    s.Fill(0x00FF00);
    d.Fill(0);
    s.StretchRectTo(&d, 2, 2, 4, 4, 0, 0, 4, 4, rfNone, 128);
    EXPECT_EQ(d.GetAlpha(3, 3), 128);
    EXPECT_EQ(d.GetAlpha(0, 0), 255);
    EXPECT_EQ(d.GetPixel24(3, 3), (TRGB{0, 255, 0}));
    // Enlarged 2x; a source rectangle past the source edge reads its last pixels.
    d.Fill(0);
    s.StretchRectTo(&d, 0, 0, 8, 8, 2, 2, 4, 4, rfNone, 255);
    EXPECT_EQ(d.GetPixel24(7, 7), (TRGB{0, 255, 0}));
    // Filtered: a flat colour stays flat.
    d.Fill(0);
    s.StretchRectTo(&d, 0, 0, 8, 8, 0, 0, 4, 4, rfTriangle, 255);
    EXPECT_EQ(d.GetPixel24(5, 5), (TRGB{0, 255, 0}));
}

// A filtered stretch that changes the size goes through a colour image whatever
// the source's format: the pixels arrive, not only the alpha.
TEST(PixelsGeometryTest, FilteredStretchOfEveryFormatWritesPixels) {
    struct Case {
        const char* Name;
        TRDPixelFormat Format;
        double Fill;
        TRGB Expected;
    };
    const Case cases[] = {{"grey", rd8g, 100, {100, 100, 100}},
                          {"grey 16", rd16g, 65535, {255, 255, 255}},
                          {"RGB 48", rdRGB48, 0x0000FF, {0, 0, 255}},
                          {"CMYK", rdCMYK, 0xFFFFFF, {255, 255, 255}},
                          {"colour", rd24RGB, 0x00FF00, {0, 255, 0}}};
    for (const Case& c : cases)
        for (TResampleFilter filter : {rfTriangle, rfBicubic}) {
            SCOPED_TRACE(std::string(c.Name) + (filter == rfTriangle ? ", triangle" : ", bicubic"));
            TRDBitmap s(4, 4, c.Format), d(8, 8, rd24RGB);
            s.Fill(c.Fill);
            d.Fill(0);
            s.StretchRectTo(&d, 0, 0, 8, 8, 0, 0, 4, 4, filter, 200);
            EXPECT_EQ(d.GetAlpha(5, 5), 200);
            const TRGB p = d.GetPixel24(5, 5);
            EXPECT_NEAR(p.R, c.Expected.R, 1);
            EXPECT_NEAR(p.G, c.Expected.G, 1);
            EXPECT_NEAR(p.B, c.Expected.B, 1);
        }
}

} // namespace
} // namespace tess

#include "imaging/core/flips.h"

namespace tess {
namespace {

TEST(PixelsFlipTest, MirrorsAndCompares) {
    TRDBitmap b(10, 1, rd1g);
    b.Fill(0);
    pixcolor::SetBit(b.GetScanline(0), 0, true);
    RDFlipBitmap(&b, RDFlipLeftRight);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(pixcolor::GetBit(b.GetScanline(0), x), x == 9) << x;

    TRDBitmap g;
    Ramp(g, 3, 2);
    g.SetAlpha(0, 0, 5);
    TRDBitmap copy;
    copy.Assign(&g);
    EXPECT_TRUE(RDBitmapsEqual(&g, &copy));
    copy.SetAlpha(1, 1, 6);
    EXPECT_FALSE(RDBitmapsEqual(&g, &copy));
    RDFlipBitmap(&g, RDFlipTopBottom);
    EXPECT_EQ(g.GetPixel8(2, 0), 12);
    EXPECT_EQ(g.GetAlpha(0, 1), 5);
    RDFlipBitmap(&g, RDFlipLeftRight);
    EXPECT_EQ(g.GetPixel8(0, 0), 12);

    // Same bytes, other format or palette: not equal.
    TRDBitmap p(2, 2, rd8p), q(2, 2, rd8g);
    p.Fill(1);
    q.Fill(1);
    EXPECT_FALSE(RDBitmapsEqual(&p, &q));
}

} // namespace
} // namespace tess
