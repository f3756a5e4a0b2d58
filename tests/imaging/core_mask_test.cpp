#include "imaging/core/bitmap.h"
#include "imaging/core/mask.h"
#include "imaging/core/pixelcolor.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace tess {
namespace {

void ExpectBox(const TRDMask& M, int X1, int Y1, int X2, int Y2) {
    EXPECT_EQ(M.X1, X1);
    EXPECT_EQ(M.Y1, Y1);
    EXPECT_EQ(M.X2, X2);
    EXPECT_EQ(M.Y2, Y2);
}

TEST(PixelsMaskTest, PixelsBoxAndFull) {
    TRDMask m;
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(m.GetPixel(0, 0), 0);
    m.SyncFull();
    EXPECT_TRUE(m.Full);

    m.AllocateBits(10, 10, 8);
    m.Fill(255);
    EXPECT_TRUE(m.Full);
    m.SetPixel(3, 4, 254);
    EXPECT_FALSE(m.Full);
    ExpectBox(m, 3, 4, 3, 4);
    m.Empty();
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_FALSE(m.Full);

    m.SetPixel(2, 2, 9);
    m.SetPixel(7, 5, 9);
    m.SetPixel(7, 5, 0); // clearing never shrinks the box
    ExpectBox(m, 2, 2, 7, 5);
    m.SyncRect();
    ExpectBox(m, 2, 2, 2, 2);
    m.SetPixel(2, 2, 0);
    m.SyncRect();
    EXPECT_TRUE(m.IsEmpty());

    // Width 13: full when bits 0..12 are set, whatever the padding holds.
    TRDMask b;
    b.AllocateBits(13, 2, 1);
    for (int y = 0; y < 2; ++y) {
        b.GetScanline(y)[0] = 0xFF;
        b.GetScanline(y)[1] = 0xF8;
    }
    b.SyncFull();
    EXPECT_TRUE(b.Full);
    b.GetScanline(1)[1] = 0xF0;
    b.SyncFull();
    EXPECT_FALSE(b.Full);
}

TEST(PixelsMaskTest, SpansClampColumnsAndDropRowsOutside) {
    TRDMask m;
    m.AllocateBits(10, 4, 1);
    EXPECT_EQ(m.FillSpan(1, 5, 2, 0), 0);
    EXPECT_EQ(m.FillSpan(1, -3, 20, 1), 10);
    EXPECT_EQ(m.GetPixel(9, 1), 1);
    // A span above the mask paints nothing (the edge row stays as it was).
    EXPECT_EQ(m.FillSpan(1, 0, 9, -5), 0);
    EXPECT_EQ(m.GetPixel(0, 0), 0);
}

TEST(PixelsMaskTest, PolygonsFillAndBox) {
    TRDMask m;
    m.AllocateBits(20, 20, 1);
    std::vector<TRDPoint> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    m.AddPolygons(1, square.data(), int(square.size()));
    ExpectBox(m, 0, 0, 9, 9);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) ASSERT_EQ(m.GetPixel(x, y), x < 10 && y < 10 ? 1 : 0) << x << "," << y;

    // Collinear points fill nothing; the box is that of the pixels already set.
    std::vector<TRDPoint> line = {{0, 15}, {5, 15}, {10, 15}};
    m.AddPolygons(1, line.data(), int(line.size()));
    ExpectBox(m, 0, 0, 9, 9);
    TRDMask e;
    e.AllocateBits(20, 20, 1);
    e.AddPolygons(1, line.data(), int(line.size()));
    EXPECT_TRUE(e.IsEmpty());

    // Two polygons in one list, separated, and a trailing separator: both filled.
    TRDMask two;
    two.AllocateBits(20, 20, 8);
    std::vector<TRDPoint> pts = {{0, 0},   {4, 0},   {4, 4},   {0, 4},   {RDPolygonSeparator, 0},
                                 {10, 10}, {14, 10}, {14, 14}, {10, 14}, {RDPolygonSeparator, 0}};
    two.AddPolygons(255, pts.data(), int(pts.size()));
    EXPECT_EQ(two.GetPixel(3, 3), 255);
    EXPECT_EQ(two.GetPixel(13, 13), 255);
    EXPECT_EQ(two.GetPixel(7, 7), 0);
    ExpectBox(two, 0, 0, 13, 13);

    // A triangle: the right end of each span is left out.
    TRDMask t;
    t.AllocateBits(10, 10, 1);
    std::vector<TRDPoint> tri = {{0, 0}, {8, 0}, {0, 8}};
    t.AddPolygons(1, tri.data(), int(tri.size()));
    EXPECT_EQ(t.GetPixel(7, 0), 1);
    EXPECT_EQ(t.GetPixel(8, 0), 0);
    EXPECT_EQ(t.GetPixel(0, 7), 1);
    EXPECT_EQ(t.GetPixel(0, 8), 0);
}

TEST(PixelsMaskTest, TranslateClipCases) {
    auto make = [](TRDMask& m) {
        m.AllocateBits(30, 10, 1);
        for (int x = 5; x <= 24; ++x) m.SetPixel(x, 2, 1);
    };
    TRDMask m;
    make(m);
    int dx = -20, dy = 0;
    m.Translate(dx, dy, false);
    EXPECT_EQ(dx, -5);
    ExpectBox(m, 0, 2, 19, 2);
    EXPECT_EQ(m.GetPixel(0, 2), 1);
    EXPECT_EQ(m.GetPixel(20, 2), 0);

    TRDMask c;
    make(c);
    dx = -20;
    dy = 0;
    c.Translate(dx, dy, true);
    EXPECT_EQ(dx, -20);
    ExpectBox(c, 0, 2, 4, 2); // columns 5..19 fell off the left
    EXPECT_EQ(c.GetPixel(4, 2), 1);
    EXPECT_EQ(c.GetPixel(5, 2), 0);

    TRDMask gone;
    make(gone);
    dx = 40;
    dy = 0;
    gone.Translate(dx, dy, true);
    EXPECT_TRUE(gone.IsEmpty());
    EXPECT_EQ(gone.GetPixel(24, 2), 0);
}

TEST(PixelsMaskTest, CopyWithMaskWeighsAndClips) {
    TRDMask m;
    m.AllocateBits(4, 4, 8);
    m.Fill(128);
    m.SetPixel(0, 0, 128);
    m.SetPixel(3, 3, 128);
    TRDBitmap src(4, 4, rd8g), dst(4, 4, rd8g);
    src.Fill(200);
    dst.Fill(100);
    RDCopyWithMask(&m, &dst, &src, false, false, false);
    EXPECT_EQ(dst.GetPixel8(2, 2), 150);
    // A fully selected pixel gets the source exactly.
    m.Fill(255);
    src.Fill(255);
    dst.Fill(0);
    RDCopyWithMask(&m, &dst, &src, false, false, true);
    EXPECT_EQ(dst.GetPixel8(1, 1), 255);
    EXPECT_EQ(dst.GetAlpha(1, 1), 255);
    EXPECT_FALSE(dst.GetAlphaChannel()->FullFlag);

    // Different formats copy nothing.
    TRDBitmap rgb(4, 4, rd24RGB);
    rgb.Fill(0xFFFFFF);
    dst.Fill(9);
    RDCopyWithMask(&m, &dst, &rgb, false, false, false);
    EXPECT_EQ(dst.GetPixel8(0, 0), 9);

    // A box reaching past a small destination is clipped, not overrun.
    TRDBitmap small(2, 2, rd8g);
    small.Fill(0);
    RDCopyWithMask(&m, &small, &src, false, false, true);
    EXPECT_EQ(small.GetPixel8(1, 1), 255);

    // A 1-bit mask: unselected pixels of the region become transparent.
    TRDMask bits;
    bits.AllocateBits(4, 4, 1);
    bits.SetPixel(1, 1, 1);
    bits.SetPixel(2, 2, 1);
    TRDBitmap d2(4, 4, rd8g);
    d2.Fill(0);
    RDCopyWithMask(&bits, &d2, &src, false, false, true);
    EXPECT_EQ(d2.GetPixel8(1, 1), 255);
    EXPECT_EQ(d2.GetPixel8(2, 1), 0);
    EXPECT_EQ(d2.GetAlpha(2, 1), 0);
    EXPECT_EQ(d2.GetAlpha(2, 2), 255);
}

TEST(PixelsMaskTest, ExchangeWithBitmaps) {
    TRDBitmap b(3, 2, rd8g);
    b.CopyFromTRDMask(nullptr);
    EXPECT_TRUE(b.FullFlag);
    EXPECT_EQ(b.GetPixel8(2, 1), 255);

    TRDBitmap rgb(2, 1, rd24RGB);
    rgb.SetPixel24(0, 0, TRGB{255, 255, 255});
    rgb.SetPixel24(1, 0, TRGB{0, 0, 255});
    TRDMask m;
    rgb.CopyToTRDMask(&m);
    EXPECT_EQ(m.BitsPerPixel, 8);
    EXPECT_EQ(m.GetPixel(0, 0), 255);
    EXPECT_EQ(m.GetPixel(1, 0), 53);

    TRDMask bits;
    bits.AllocateBits(9, 2, 1);
    bits.SetPixel(8, 1, 1);
    TRDBitmap back;
    back.CopyFromTRDMask(&bits);
    EXPECT_EQ(back.GetPixelFormat(), rd1g);
    EXPECT_EQ(back.GetPixelRGB(8, 1).R, 255);
    EXPECT_EQ(back.GetPixelRGB(7, 1).R, 0);
}

TEST(PixelsAccessTest, TypedAccessorsAndFullFlag) {
    // The container's own arithmetic: a start of the library earlier in this
    // process may have wired the press profile into its CMYK conversions.
    test::ScopedValue<pixcolor::TRDCMYKConversion> arithmetic(
        pixcolor::RDCMYKConversion, {pixcolor::CMYKRowToRGBArithmetic, pixcolor::RGBRowToCMYKArithmetic});

    TRDBitmap a(2, 2, rd8g);
    a.Fill(255);
    EXPECT_TRUE(a.FullFlag);
    a.SetPixel8(0, 0, 255);
    EXPECT_TRUE(a.FullFlag);
    a.SetPixel8(0, 0, 254);
    EXPECT_FALSE(a.FullFlag);

    TRDBitmap n(2, 2, rd24RGB);
    EXPECT_FALSE(n.HasAlphaChannel());
    EXPECT_EQ(n.GetAlpha(1, 1), 255);
    n.SetAlpha(1, 1, 3);
    EXPECT_EQ(n.GetAlpha(1, 1), 3);
    EXPECT_EQ(n.GetAlpha(0, 0), 255);

    TRDBitmap g16(1, 1, rd16g);
    g16.SetPixel16(0, 0, 0x1234);
    EXPECT_EQ(g16.GetPixelRGB(0, 0), (TRGB{0x12, 0x12, 0x12}));
    TRDBitmap f(1, 1, rd32f);
    f.SetPixelFloat(0, 0, 0.5f);
    EXPECT_EQ(f.GetPixelRGB(0, 0), (TRGB{127, 127, 127}));
    TRDBitmap w(1, 1, rdRGB48);
    w.SetPixel48(0, 0, 0x1100, 0x2200, 0x3300);
    EXPECT_EQ(w.GetPixelRGB(0, 0), (TRGB{0x33, 0x22, 0x11}));
    TRDBitmap c(1, 1, rdCMYK);
    c.SetPixel32(0, 0, 0xFFFFFFFF);
    EXPECT_EQ(c.GetPixelRGB(0, 0), (TRGB{255, 255, 255}));
    c.SetPixel32(0, 0, 0x00FFFFFF);
    EXPECT_EQ(c.GetPixelRGB(0, 0), (TRGB{0, 0, 0}));
}

} // namespace
} // namespace tess
