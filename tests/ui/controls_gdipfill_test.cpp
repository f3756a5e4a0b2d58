// The GDI+ fill: where its body areas go (mirror split, hatch and texture
// whole, the shadow's share), the 1-pixel line, picture placement, change
// notification and Assign.

#include "ui/controls/gdipfill.h"

#include "platform/sys/exception.h"
#include "platform/window/clipboard.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

void ExpectRect(const TGPRectF& R, REAL X, REAL Y, REAL W, REAL H) {
    EXPECT_FLOAT_EQ(R.X, X);
    EXPECT_FLOAT_EQ(R.Y, Y);
    EXPECT_FLOAT_EQ(R.Width, W);
    EXPECT_FLOAT_EQ(R.Height, H);
}

TEST(GDIPFill, TheMirrorSplitsIntoHalvesOverlappingByTwoPixels) {
    TGDIPFill f;
    EXPECT_FALSE(f.Areas(MakeRect(0, 0, 100, 50)).Split) << "no ColorMirror: one area";
    f.SetColorMirror(clWhite);
    TFillAreas a = f.Areas(MakeRect(0, 0, 100, 50));
    ASSERT_TRUE(a.Split);
    ExpectRect(a.Upper, 0, 0, 100, 26);
    ExpectRect(a.Lower, 0, 24, 100, 26);
}

TEST(GDIPFill, HatchAndTextureNeverSplit) {
    for (TKitGradientType t : {TKitGradientType::gtHatch, TKitGradientType::gtTexture}) {
        SCOPED_TRACE(int(t));
        TGDIPFill f;
        f.SetColorMirror(clWhite);
        f.SetGradientType(t);
        TFillAreas a = f.Areas(MakeRect(0, 0, 100, 50));
        EXPECT_FALSE(a.Split);
        ExpectRect(a.Upper, 0, 0, 100, 50);
    }
}

TEST(GDIPFill, AShadowShrinksTheBodyAndTheReturnedRectangle) {
    TGDIPFill f;
    f.SetShadowOffset(10);
    TBitmap bmp;
    bmp.SetSize(120, 80);
    TGPGraphics g(bmp.GetCanvas()->GetHandle());
    TGPRectF r = f.Fill(&g, MakeRect(0, 0, 120, 80));
    ExpectRect(r, 0, 0, 110, 70);
    f.SetShadowColor(clNone);
    SCOPED_TRACE("no shadow colour: no shadow");
    ExpectRect(f.Fill(&g, MakeRect(0, 0, 120, 80)), 0, 0, 120, 80);
}

TEST(GDIPFill, AOnePixelRectangleDrawsOnlyTheBorderLineAndANullSurfaceNothing) {
    TGDIPFill f;
    f.SetBorderColor(clRed);
    f.SetShadowOffset(10);
    ExpectRect(f.Fill(nullptr, MakeRect(0, 5, 50, 1)), 0, 5, 50, 1);

    TBitmap bmp;
    bmp.SetSize(60, 20);
    bmp.GetCanvas()->GetBrush()->SetColor(clWhite);
    bmp.GetCanvas()->FillRect(TRect{0, 0, 60, 20});
    {
        TGPGraphics g(bmp.GetCanvas()->GetHandle());
        ExpectRect(f.Fill(&g, MakeRect(0, 5, 50, 1)), 0, 5, 50, 1);
    }
    TColor onLine = ColorToRGB(bmp.GetCanvas()->GetPixels(20, 5));
    EXPECT_GT(int(onLine & 0xFF), 200);
    EXPECT_LT(int((onLine >> 8) & 0xFF), 200) << "the line is red";
    EXPECT_EQ(ColorToRGB(bmp.GetCanvas()->GetPixels(20, 12)), clWhite) << "no body, no shadow";
}

TEST(GDIPFill, PicturePositions) {
    const TRect ir{0, 0, 101, 60};
    struct Case {
        TFillPicturePosition P;
        TPoint Want;
    };
    const Case cases[] = {
        {TFillPicturePosition::ppCenterCenter, {25, 5}}, {TFillPicturePosition::ppTopLeft, {0, 0}},
        {TFillPicturePosition::ppBottomRight, {51, 10}}, {TFillPicturePosition::ppTopCenter, {25, 0}},
        {TFillPicturePosition::ppCustom, {7, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.P));
        TPoint p = FillPicturePoint(c.P, 50, 50, ir, 7, 9);
        EXPECT_EQ(p.x, c.Want.x);
        EXPECT_EQ(p.y, c.Want.y);
    }
}

TEST(GDIPFill, ChangesNotifyOnceAndAssignCopiesOrRefuses) {
    TGDIPFill a, b;
    int changes = 0;
    a.OnChange = [&](TObject*) { ++changes; };
    a.SetRounding(10);
    a.SetRounding(10);
    EXPECT_EQ(changes, 1);
    b.SetColor(clRed);
    b.SetShadowOffset(10);
    a.Assign(&b);
    EXPECT_EQ(a.GetColor(), clRed);
    EXPECT_EQ(a.GetShadowOffset(), 10);
    EXPECT_EQ(a.GetRounding(), 0);
    TKitGDIPPicture other;
    EXPECT_THROW(a.Assign(&other), EInvalidCast);
}

TEST(GDIPFillClipboard, TheFormatIsRegisteredOnce) {
    unsigned f = GDIPFillClipboardFormat();
    EXPECT_NE(f, 0u);
    EXPECT_EQ(GDIPFillClipboardFormat(), f);
    EXPECT_EQ(RegisterClipboardFormat("GDI+ Fill"), f);
}

} // namespace
} // namespace tess
