// The smooth panel: where its caption text goes, the fill's extent with a
// border, the looks it applies, and a caption change repainting it.

#include "ui/controls/kitsmoothpanel.h"

#include "tests/platform/classlib_fixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace tess {
namespace {

TEST(KitSmoothPanelText, TextPositionsByLocation) {
    const TGPRectF r = MakeRect(0, 0, 415, 247);
    using enum TKitSmoothPanelLocation;
    struct Case {
        TKitSmoothPanelLocation L;
        TPoint Want;
    };
    const Case cases[] = {
        {plTopLeft, {0, 0}},      {plTopCenter, {157, 0}},      {plTopRight, {315, 0}},
        {plCenterLeft, {0, 113}}, {plCenterCenter, {157, 113}}, {plCenterRight, {315, 113}},
        {plBottomLeft, {0, 227}}, {plBottomCenter, {157, 227}}, {plBottomRight, {315, 227}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.L));
        TPoint p = GetTextPosition(r, 100, 20, c.L);
        EXPECT_EQ(p.x, c.Want.x);
        EXPECT_EQ(p.y, c.Want.y);
    }
    SCOPED_TRACE("a text wider than the area keeps to the area's left");
    EXPECT_EQ(GetTextPosition(MakeRect(30, 0, 50, 20), 100, 10, plTopRight).x, 30);
}

class KitSmoothPanel : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        F = ShownForm(500, 320);
        P = new TKitSmoothPanel(F);
        P->SetParent(F);
        Application->ProcessMessages();
    }
    // Paints the panel's GDI+ layers over white into a bitmap of its size.
    std::unique_ptr<TBitmap> Paint() {
        auto bmp = std::make_unique<TBitmap>();
        TBitmap& b = *bmp;
        b.SetSize(P->GetWidth(), P->GetHeight());
        b.GetCanvas()->GetBrush()->SetColor(clWhite);
        b.GetCanvas()->FillRect(TRect{0, 0, P->GetWidth(), P->GetHeight()});
        TGPGraphics g(b.GetCanvas()->GetHandle());
        P->GDIPPaint(g);
        return bmp;
    }
    TForm* F = nullptr;
    TKitSmoothPanel* P = nullptr;
};

TEST_F(KitSmoothPanel, ABorderMakesTheFillOnePixelSmaller) {
    P->SetBounds(0, 0, 60, 40);
    P->GetFill()->SetColor(clRed);
    P->GetFill()->SetColorTo(clNone);
    auto plain = Paint();
    EXPECT_EQ(ColorToRGB(plain->GetCanvas()->GetPixels(59, 20)), clRed) << "no border: the last column is filled";
    P->GetFill()->SetBorderColor(clBlue);
    auto bordered = Paint();
    EXPECT_EQ(ColorToRGB(bordered->GetCanvas()->GetPixels(59, 20)) & 0xFF, 0u) << "the border ends one pixel in";
    EXPECT_NE(ColorToRGB(bordered->GetCanvas()->GetPixels(59, 20)), clRed);
}

TEST_F(KitSmoothPanel, TheAboutPanelPlacesItsCaptionTopLeftAndItsShadowRight) {
    P->SetBounds(8, 8, 425, 257);
    P->ApplyStyle(4);
    P->GetFill()->SetBorderColor(clBlack);
    P->GetFill()->SetBorderWidth(2);
    P->GetFill()->SetRounding(10);
    P->GetFill()->SetShadowOffset(10);
    P->GetCaptionData()->SetText("Tessarine");
    P->GetCaptionData()->GetFont()->SetHeight(-16);
    EXPECT_EQ(P->GetFill()->GetColorMirrorTo(), TColor(0xFFF2E7)) << "style 4";
    EXPECT_EQ(P->GetFill()->GetGradientMirrorType(), TKitGradientType::gtVertical);
    auto bmp = Paint();
    TRect t = P->GetCaptionTextRect();
    EXPECT_EQ(t.left, 0);
    EXPECT_EQ(t.top, 0);
    EXPECT_GT(t.right, 40);
    EXPECT_GT(t.bottom, 10);
    TColor body = ColorToRGB(bmp->GetCanvas()->GetPixels(200, 60));
    TColor shade = ColorToRGB(bmp->GetCanvas()->GetPixels(420, 120));
    EXPECT_NE(shade, body) << "the body ends 10 pixels before the right edge";
    EXPECT_NE(shade, clWhite) << "where the shadow shows";
}

TEST_F(KitSmoothPanel, StylesAboveNineOnlySetTheGradient) {
    P->GetFill()->SetGradientType(TKitGradientType::gtHatch);
    P->GetFill()->SetColor(clRed);
    P->ApplyStyle(12);
    EXPECT_EQ(P->GetFill()->GetGradientType(), TKitGradientType::gtVertical);
    EXPECT_EQ(P->GetFill()->GetColor(), clRed);
    P->ApplyStyle(6);
    EXPECT_EQ(P->GetFill()->GetColor(), clBtnFace);
}

TEST_F(KitSmoothPanel, CaptionAssignCopiesAllButTheLineColour) {
    TKitSmoothPanelCaption a, b;
    int changes = 0;
    a.OnChange = [&](TObject*) { ++changes; };
    b.SetText("Histogram");
    b.SetLineColor(clRed);
    b.SetHTMLShadowOffset(3);
    a.Assign(&b);
    EXPECT_EQ(a.GetText(), "Histogram");
    EXPECT_EQ(a.GetHTMLShadowOffset(), 3);
    EXPECT_EQ(a.GetLineColor(), TColor(0xB0721C));
    EXPECT_EQ(changes, 1) << "one repaint for the copy";
}

} // namespace
} // namespace tess
