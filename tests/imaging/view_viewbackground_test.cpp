#include "imaging/view/viewbackground.h"

#include "imaging/view/canvasbackground.h"

#include "imaging/core/bitmap.h"
#include "platform/classlib/colors.h"
#include "platform/classlib/graphics.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

TColor At(TRDBitmap& B, int X, int Y) {
    TRGB c = B.GetPixel24(X, Y);
    return TColor(c.R | c.G << 8 | c.B << 16);
}

TEST(ViewBackgroundTest, StylesOverTheArea) {
    const int img[4] = {20, 20, 60, 50};
    struct Case {
        TRDBackgroundStyle Style;
        int X, Y;
        TColor Expected;
    } cases[] = {
        {rdbsSolid, 0, 0, 0x336699},
        {rdbsSolid, 79, 59, 0x336699},
        {rdbsHorizontal, 3, 7, 0x336699},  // a hatch line
        {rdbsHorizontal, 3, 6, 0xFFFFFF},  // between the lines
        {rdbsChessboard, 0, 0, 0x336699},  // the top-left square has the colour
        {rdbsChessboard, 16, 0, 0xCC9966}, // its neighbour the inverse
        {rdbsCropped, 0, 0, ColorToRGB(clBtnFace)},
        {rdbsCropped, 19, 19, ColorToRGB(cl3DDkShadow)}, // the inner edge line, outside the image
        {rdbsGradient, 10, 0, 0x336699},
        {rdbsGradient, 10, 59, 0xFF0000},
        {rdbsPhotoLike, 0, 0, 0xB0B0B0},
        {rdbsPhotoLike, 19, 30, 0x000000},
        {rdbsPhotoLike, 20, 20, 0x336699},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Style) << " at " << c.X << "," << c.Y);
        TRDBitmap b(80, 60, rd24RGB);
        TRDBackgroundParams p;
        p.Style = c.Style;
        p.Color = 0x336699;
        RDDrawBackground(&b, p, 0, 0, 80, 60, img);
        EXPECT_EQ(At(b, c.X, c.Y), c.Expected);
    }
}

TEST(ViewBackgroundTest, ShadowsDarkenBesideTheImageOnly) {
    const int img[4] = {10, 10, 40, 30};
    for (auto style : {rdbsCropShadow, rdbsSoftShadow}) {
        SCOPED_TRACE(int(style));
        TRDBitmap b(60, 50, rd24RGB);
        TRDBackgroundParams p;
        p.Style = style;
        p.Color = 0xC0C0C0;
        RDDrawBackground(&b, p, 0, 0, 60, 50, img);
        EXPECT_EQ(At(b, 2, 2), 0xC0C0C0);
        EXPECT_LT(At(b, 41, 25) & 0xFF, 0xC0) << "right of the image";
        EXPECT_LT(At(b, 25, 31) & 0xFF, 0xC0) << "below it";
    }
}

TEST(ViewBackgroundTest, AreasOffTheBufferAreClipped) {
    TRDBitmap b(10, 10, rd24RGB);
    const int img[4] = {-5, -5, 50, 50};
    for (int s = rdbsSolid; s <= rdbsPhotoLike; ++s) {
        TRDBackgroundParams p;
        p.Style = TRDBackgroundStyle(s);
        RDDrawBackground(&b, p, -20, -20, 100, 100, img);
    }
    TRDBitmap g(10, 10, rd8g);
    RDDrawBackground(&g, {}, 0, 0, 10, 10, img); // not a 24-bit target: left alone
}

// The canvas form, drawn on a class-library bitmap and read back by its pixels.
TEST(ViewBackgroundTest, CanvasFormStylesOverTheArea) {
    const int img[4] = {20, 20, 60, 50};
    const TColor prefill = 0x123456;
    struct Case {
        TRDBackgroundStyle Style;
        int X, Y;
        TColor Expected;
    } cases[] = {
        {rdbsSolid, 0, 0, 0x336699},
        {rdbsSolid, 79, 59, 0x336699},
        {rdbsChessboard, 0, 0, 0xCC9966}, // unlike the direct form, the inverse first
        {rdbsChessboard, 16, 0, 0x336699},
        {rdbsChessboard, 0, 16, 0x336699},
        {rdbsChessboard, 31, 31, 0xCC9966},
        {rdbsDiagonals, 40, 10, 0x336699},
        {rdbsDiagonals, 40, 30, 0xCC9966}, // where the diagonals cross
        {rdbsGradient, 10, 0, 0x336699},
        {rdbsCropped, 0, 0, ColorToRGB(clBtnFace)},
        {rdbsCropped, 18, 30, ColorToRGB(clBtnShadow)}, // the sunken edge's outer line
        {rdbsCropShadow, 70, 55, 0x336699},
        {rdbsSoftShadow, 0, 0, prefill}, // needs the pixels: nothing drawn
        {rdbsPhotoLike, 0, 0, 0xB0B0B0},
        {rdbsPhotoLike, 19, 30, 0x000000},
        {rdbsPhotoLike, 20, 20, 0xCC9966},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Style) << " at " << c.X << "," << c.Y);
        TBitmap b;
        b.SetPixelFormat(pf24bit);
        b.SetSize(80, 60);
        b.GetCanvas()->GetBrush()->SetColor(prefill);
        b.GetCanvas()->FillRect(Rect(0, 0, 80, 60));
        TRDBackgroundParams p;
        p.Style = c.Style;
        p.Color = 0x336699;
        RDDrawBackgroundCanvas(b.GetCanvas(), p, bsSolid, 0, 0, 80, 60, img);
        EXPECT_EQ(b.GetCanvas()->GetPixels(c.X, c.Y), c.Expected);
    }
}

TEST(ViewBackgroundTest, CanvasChessboardCellsAreCutToTheArea) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(40, 40);
    b.GetCanvas()->GetBrush()->SetColor(0x00FF00);
    b.GetCanvas()->FillRect(Rect(0, 0, 40, 40));
    RDDrawChessboardCanvas(b.GetCanvas(), 5, 5, 20, 13, 8, 0x000000, bsSolid);
    TCanvas* c = b.GetCanvas();
    EXPECT_EQ(c->GetPixels(5, 5), 0xFFFFFFu);
    EXPECT_EQ(c->GetPixels(13, 5), 0x000000u);
    EXPECT_EQ(c->GetPixels(16, 17), 0xFFFFFFu); // the second band starts with the colour
    EXPECT_EQ(c->GetPixels(24, 17), 0x000000u); // its third cell, cut at both edges
    EXPECT_EQ(c->GetPixels(25, 10), 0x00FF00u);
    EXPECT_EQ(c->GetPixels(10, 18), 0x00FF00u);
    EXPECT_EQ(c->GetPixels(4, 4), 0x00FF00u);
}

} // namespace
