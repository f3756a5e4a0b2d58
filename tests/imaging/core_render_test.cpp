#include "imaging/core/bitmap.h"
#include "imaging/core/render.h"
#include "imaging/core/resample.h"
#include "imaging/library/startup.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

// Colour (x, y, x xor y) at (x, y).
void Pattern(TRDBitmap& B, int W, int H) {
    ASSERT_TRUE(B.Allocate(W, H, rd24RGB));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) B.SetPixel24(x, y, TRGB{uint8_t(x ^ y), uint8_t(y), uint8_t(x)});
}

TEST(PixelsRenderTest, ClippedOneToOne) {
    TRDBitmap s, d(50, 50, rd24RGB);
    Pattern(s, 100, 100);
    d.Fill(0);
    s.RenderToTRDBitmap(&d, -10, -10, 100, 100, 0, 0, 100, 100, 255, rfNone, 0);
    EXPECT_EQ(d.GetPixel24(0, 0), s.GetPixel24(10, 10));
    EXPECT_EQ(d.GetPixel24(49, 49), s.GetPixel24(59, 59));

    // A clip rectangle limits the drawing.
    d.Fill(0);
    int clip[4] = {5, 5, 9, 9};
    uint8_t** rows = nullptr;
    int32_t *cols = nullptr, *rowMap = nullptr;
    s.RenderToTRDBitmapEx(&d, rows, cols, rowMap, clip, 0, 0, 50, 50, 0, 0, 50, 50, true, false, 255, rfNone, true, 0);
    EXPECT_EQ(d.GetPixel24(5, 5), s.GetPixel24(5, 5));
    EXPECT_EQ(d.GetPixel24(9, 9), s.GetPixel24(9, 9));
    EXPECT_EQ(d.GetPixel24(10, 9), (TRGB{}));
    EXPECT_EQ(d.GetPixel24(4, 5), (TRGB{}));

    // Entirely off the destination: nothing.
    d.Fill(0);
    s.RenderToTRDBitmap(&d, 60, 0, 10, 10, 0, 0, 10, 10, 255, rfNone, 0);
    EXPECT_EQ(d.GetPixel24(49, 0), (TRGB{}));
}

TEST(PixelsRenderTest, ScalesOneTwiceAndHalf) {
    TRDBitmap s;
    Pattern(s, 10, 10);
    for (int scale : {1, 2}) {
        TRDBitmap d(20, 20, rd24RGB);
        d.Fill(0);
        uint8_t** rows = nullptr;
        int32_t *cols = nullptr, *rowMap = nullptr;
        // The maps come back for the next call and give the same picture again.
        for (int pass = 0; pass < 2; ++pass) {
            s.RenderToTRDBitmapEx(&d, rows, cols, rowMap, nullptr, 0, 0, 10 * scale, 10 * scale, 0, 0, 10, 10, true,
                                  pass == 1, 200, rfNone, false, 0);
        }
        TRDBitmap::FreeRenderMaps(rows, cols, rowMap);
        TRDBitmap e(20, 20, rd24RGB);
        e.Fill(0);
        s.RenderToTRDBitmap(&e, 0, 0, 10 * scale, 10 * scale, 0, 0, 10, 10, 255, rfNone, 0);
        for (int x = 0; x < 10 * scale; ++x) EXPECT_EQ(e.GetPixel24(x, 3), s.GetPixel24(x / scale, 3 / scale)) << x;
    }
    TRDBitmap h(5, 5, rd24RGB);
    s.RenderToTRDBitmap(&h, 0, 0, 5, 5, 0, 0, 10, 10, 255, rfNone, 0);
    EXPECT_EQ(h.GetPixel24(3, 4), s.GetPixel24(6, 8));
    // Halved through a filter: the flat areas of a constant image stay flat.
    TRDBitmap flat(10, 10, rd24RGB), hf(5, 5, rd24RGB);
    flat.Fill(0x336699);
    flat.RenderToTRDBitmap(&hf, 0, 0, 5, 5, 0, 0, 10, 10, 255, rfLanczos3, 0);
    EXPECT_EQ(hf.GetPixel24(2, 2), (TRGB{0x33, 0x66, 0x99}));
    // Equal sizes never resample.
    TRDBitmap same(10, 10, rd24RGB);
    s.RenderToTRDBitmap(&same, 0, 0, 10, 10, 0, 0, 10, 10, 255, rfLanczos3, 0);
    EXPECT_EQ(same.GetPixel24(7, 3), s.GetPixel24(7, 3));
}

TEST(PixelsRenderTest, CallerMapsAreReadFromTheRectangleCorner) {
    TRDBitmap s;
    Pattern(s, 10, 10);
    TRDBitmap d(10, 10, rd24RGB);
    d.Fill(0);
    // A mirror: destination column x of the rectangle reads source column 9 - x;
    // entries past the source end the drawing early.
    int32_t cols[10], rowMap[10];
    for (int i = 0; i < 10; ++i) {
        cols[i] = 9 - i;
        rowMap[i] = i < 8 ? i : 50;
    }
    uint8_t** rows = nullptr;
    int32_t* c = cols;
    int32_t* r = rowMap;
    s.RenderToTRDBitmapEx(&d, rows, c, r, nullptr, 0, 0, 10, 10, 0, 0, 10, 10, true, false, 200, rfNone, true, 0);
    TRDBitmap e(10, 10, rd24RGB);
    e.Fill(0);
    s.RenderToTRDBitmap(&e, 0, 0, 10, 10, 0, 0, 10, 10, 200, rfNone, 0);
    EXPECT_EQ(d.GetPixel24(0, 3), e.GetPixel24(9, 3));
    EXPECT_EQ(d.GetPixel24(7, 7), e.GetPixel24(2, 7));
    EXPECT_EQ(d.GetPixel24(4, 8), (TRGB{}));
}

TEST(PixelsRenderTest, ReuseRowsGivesTheSamePicture) {
    TRDBitmap s;
    Pattern(s, 10, 10);
    TRDBitmap a(10, 20, rd24RGB), b(10, 20, rd24RGB);
    uint8_t** rows = nullptr;
    int32_t *cols = nullptr, *rowMap = nullptr;
    // Plain, blended by an operation and by opacity, over rows that differ.
    for (int op : {0, 1}) {
        for (int opacity : {255, 100}) {
            for (TRDBitmap* d : {&a, &b})
                for (int y = 0; y < 20; ++y) d->FillRect(0, y, 9, y, y % 2 ? 0x404040 : 0xC0C0C0);
            s.RenderToTRDBitmapEx(&a, rows, cols, rowMap, nullptr, 0, 0, 10, 20, 0, 0, 10, 10, true, true, opacity,
                                  rfNone, true, op);
            s.RenderToTRDBitmapEx(&b, rows, cols, rowMap, nullptr, 0, 0, 10, 20, 0, 0, 10, 10, true, false, opacity,
                                  rfNone, true, op);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 10; ++x) ASSERT_EQ(a.GetPixel24(x, y), b.GetPixel24(x, y)) << op << " " << opacity;
        }
    }
}

// A table freed after the drawing maps only the rows the picture covers (many
// small layers merged onto a tall canvas each mapped all of its rows): every
// path lands on the same rows as through a table of all rows handed back.
TEST(PixelsRenderTest, ATableOfTheCoveredRowsDrawsWhereOneOfAllRowsDoes) {
    TRDBitmap s;
    Pattern(s, 10, 10);
    struct Case {
        int Y, Height, Opacity, Operation;
        bool Reuse;
    } cases[] = {
        {0, 10, 255, 0, false},    // the first rows, row segments
        {3995, 10, 255, 0, false}, // past the last row
        {-4, 10, 255, 0, false},   // above the first
        {2000, 20, 255, 0, true},  // scaled, rows copied from the one above
        {2000, 20, 100, 0, false}, // blended
        {3990, 10, 255, 1, false}, // an operation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Y);
        TRDBitmap own(10, 4000, rd24RGB), all(10, 4000, rd24RGB);
        own.Fill(0x404040);
        all.Fill(0x404040);
        int clip[4] = {1, 0, 8, 3999};
        uint8_t** rows = nullptr;
        int32_t *cols = nullptr, *rowMap = nullptr;
        s.RenderToTRDBitmapEx(&own, rows, cols, rowMap, clip, 0, c.Y, 10, c.Height, 0, 0, 10, 10, true, c.Reuse,
                              c.Opacity, rfNone, true, c.Operation);
        EXPECT_EQ(rows, nullptr);
        s.RenderToTRDBitmapEx(&all, rows, cols, rowMap, clip, 0, c.Y, 10, c.Height, 0, 0, 10, 10, true, c.Reuse,
                              c.Opacity, rfNone, false, c.Operation);
        TRDBitmap::FreeRenderMaps(rows, cols, rowMap);
        int drawn = 0;
        for (int y = 0; y < 4000; ++y)
            for (int x = 0; x < 10; ++x) {
                ASSERT_EQ(own.GetPixel24(x, y), all.GetPixel24(x, y)) << x << ", " << y;
                drawn += own.GetPixel24(x, y) != TRGB{0x40, 0x40, 0x40};
            }
        EXPECT_GT(drawn, 0);
    }
}

TEST(PixelsRenderTest, OpacityAndAlphaBlendToTheSourceExactly) {
    TRDBitmap s(4, 4, rd24RGB), d(4, 4, rd24RGB);
    s.Fill(0xFFFFFF);
    d.Fill(0);
    s.RenderToTRDBitmap(&d, 0, 0, 4, 4, 0, 0, 4, 4, 128, rfNone, 0);
    EXPECT_EQ(d.GetPixel24(1, 1), (TRGB{128, 128, 128}));

    // An alpha channel marked full is ignored; one of all 255 not marked full
    // blends with weight 255, which is the source itself.
    s.GetAlphaChannel();
    d.Fill(0);
    s.RenderToTRDBitmap(&d, 0, 0, 4, 4, 0, 0, 4, 4, 255, rfNone, 0);
    EXPECT_EQ(d.GetPixel24(1, 1), (TRGB{255, 255, 255}));
    s.GetAlphaChannel()->FullFlag = false;
    d.Fill(0);
    s.RenderToTRDBitmap(&d, 0, 0, 4, 4, 0, 0, 4, 4, 255, rfNone, 0);
    EXPECT_EQ(d.GetPixel24(1, 1), (TRGB{255, 255, 255}));
    s.SetAlpha(2, 2, 0);
    s.SetAlpha(3, 3, 64);
    d.Fill(0);
    s.RenderToTRDBitmap(&d, 0, 0, 4, 4, 0, 0, 4, 4, 255, rfNone, 0);
    EXPECT_EQ(d.GetPixel24(2, 2), (TRGB{0, 0, 0}));
    EXPECT_EQ(d.GetPixel24(3, 3), (TRGB{64, 64, 64}));
}

TEST(PixelsRenderTest, OtherFormatsRenderTheirColours) {
    TRDBitmap d(2, 1, rd24RGB);
    for (TRDPixelFormat f : {rd1g, rd8p, rd8g, rd16g, rd32f, rdCMYK, rdCIELab, rdRGB48, rd32RGB}) {
        TRDBitmap s(2, 1, rd24RGB);
        s.SetPixel24(0, 0, TRGB{255, 255, 255});
        s.SetPixel24(1, 0, TRGB{0, 0, 0});
        s.SetPixelFormat(f);
        d.Fill(0x808080);
        s.RenderToTRDBitmap(&d, 0, 0, 2, 1, 0, 0, 2, 1, 255, rfNone, 0);
        EXPECT_GE(d.GetPixel24(0, 0).G, 250) << int(f);
        EXPECT_LE(d.GetPixel24(1, 0).G, 3) << int(f);
    }
    // Levels on a 16-bit image.
    TRDBitmap g(1, 1, rd16g);
    g.SetPixel16(0, 0, 1500);
    g.BlackLevel = 1000;
    g.WhiteLevel = 2000;
    g.RenderToTRDBitmap(&d, 0, 0, 1, 1, 0, 0, 1, 1, 255, rfNone, 0);
    EXPECT_EQ(d.GetPixel24(0, 0).R, 127);
}

TEST(PixelsRenderTest, BlendTable) {
    RDInitialize();
    struct Case {
        int Op;
        int Want;
    };
    // Source 200 over destination 100 in every channel.
    const Case cases[] = {{0, 200},  {1, 255},  {2, 100},  {3, 0},    {4, 78},   {5, 236},  {6, 64},
                          {7, 172},  {8, 200},  {9, 100},  {10, 150}, {11, 222}, {12, 210}, {13, 144},
                          {14, 156}, {15, 189}, {18, 255}, {19, 57},  {20, 255}, {21, 115}, {22, 185},
                          {23, 156}, {28, 44},  {30, 244}, {38, 100}, {255, 100}};
    for (const Case& c : cases) {
        TRGB d{100, 100, 100};
        RDBlendPixel(TRGB{200, 200, 200}, d, uint8_t(c.Op));
        EXPECT_EQ(d.R, c.Want) << "op " << c.Op;
        EXPECT_EQ(d.B, c.Want) << "op " << c.Op;
    }
    TRGB d{10, 20, 30};
    RDBlendPixel(TRGB{1, 2, 3}, d, 31);
    EXPECT_EQ(d, (TRGB{10, 20, 3}));
    // Hue of a pure red source onto a grey keeps the grey (no saturation).
    d = TRGB{90, 90, 90};
    RDBlendPixel(TRGB{0, 0, 255}, d, 34);
    EXPECT_EQ(d, (TRGB{90, 90, 90}));
    // Hue and saturation of red with the lightness of mid grey.
    d = TRGB{128, 128, 128};
    RDBlendPixel(TRGB{0, 0, 255}, d, 36);
    EXPECT_EQ(d.R, 255);
    EXPECT_LE(d.G, 1);
    RDFinalize();
}

} // namespace
} // namespace tess

#include "imaging/core/flips.h"
#include "imaging/core/streams.h"
#include "tests/support/testsupport.h"

namespace tess {
namespace {

// Rows kept in temporary files are handed out one at a time: every routine
// must work with that, the same as with rows in memory.
TEST(PixelsFileStorageTest, SameResultsAsInMemory) {
    test::TempDir dir;
    RDTempFolderSetting = dir.Path();
    auto make = [](TRDBitmap& B, bool File) {
        B.FileThreshold = File ? 0 : int64_t(1) << 40;
        Pattern(B, 40, 30);
        B.SetAlpha(5, 5, 100);
        B.SetAlpha(6, 6, 0);
    };
    TRDBitmap mem, file;
    make(mem, false);
    make(file, true);
    ASSERT_EQ(file.GetLocation(), rdFile);
    ASSERT_EQ(mem.GetLocation(), rdMemory);

    TRDBitmap v1(25, 25, rd24RGB), v2(25, 25, rd24RGB);
    v1.Fill(0x102030);
    v2.Fill(0x102030);
    mem.RenderToTRDBitmap(&v1, 0, 0, 20, 15, 0, 0, 40, 30, 200, rfNone, 0);
    file.RenderToTRDBitmap(&v2, 0, 0, 20, 15, 0, 0, 40, 30, 200, rfNone, 0);
    mem.RenderToTRDBitmap(&v1, 2, 2, 20, 20, 0, 0, 40, 30, 255, rfTriangle, 0);
    file.RenderToTRDBitmap(&v2, 2, 2, 20, 20, 0, 0, 40, 30, 255, rfTriangle, 0);
    EXPECT_TRUE(RDBitmapsEqual(&v1, &v2));

    TRDBitmap r1(13, 11, rd24RGB), r2(13, 11, rd24RGB);
    r2.FileThreshold = 0;
    r2.Allocate(13, 11, rd24RGB);
    for (TResampleFilter f : {rfNone, rfLanczos3, rfFastLinear, rfBilinear}) {
        RDResample(&mem, &r1, f);
        RDResample(&file, &r2, f);
        EXPECT_TRUE(RDBitmapsEqual(&r1, &r2)) << int(f);
    }
    for (TRDPixelFormat f : {rd8g, rdRGB48, rd8p, rd1g}) {
        TRDBitmap a, b;
        a.Assign(&mem);
        b.FileThreshold = 0;
        b.Assign(&file);
        a.SetPixelFormat(f);
        b.SetPixelFormat(f);
        EXPECT_EQ(b.GetLocation(), rdFile);
        a.RemoveAlphaChannel(false, 0);
        b.RemoveAlphaChannel(false, 0);
        EXPECT_TRUE(RDBitmapsEqual(&a, &b)) << int(f);
    }
    RDFlipBitmap(&mem, RDFlipLeftRight);
    RDFlipBitmap(&file, RDFlipLeftRight);
    EXPECT_TRUE(RDBitmapsEqual(&mem, &file));
    RDTempFolderSetting.clear();
}

} // namespace
} // namespace tess
