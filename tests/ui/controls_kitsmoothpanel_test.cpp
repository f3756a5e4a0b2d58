// The smooth panel: where its caption text goes, the fill's extent with a
// border, the looks it applies, a caption change repainting it, and the HTML
// caption's place, anchors, hand cursor and click.

#include "ui/controls/kitsmoothpanel.h"

#include "platform/classlib/stdctrls.h"
#include "ui/controls/gdippicture.h"
#include "ui/html/htmlgdip.h"

#include "tests/platform/classlib_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

// The number of pixels of Bmp inside R whose red channel is high and blue low.
int RedPixels(TBitmap& Bmp, const TRect& R) {
    int n = 0;
    for (int y = R.top; y < R.bottom; ++y)
        for (int x = R.left; x < R.right; ++x) {
            TColor c = ColorToRGB(Bmp.GetCanvas()->GetPixels(x, y));
            n += (c & 0xFF) > 0xC0 && ((c >> 16) & 0xFF) < 0x40;
        }
    return n;
}

TEST_F(KitSmoothPanel, ATextureCaptionDrawsItsTextInThePicture) {
    P->SetBounds(0, 0, 300, 100);
    P->GetFill()->SetColor(clWhite);
    P->GetFill()->SetColorTo(clNone);
    P->GetFill()->SetBorderColor(clNone);
    P->GetFill()->SetShadowColor(clNone);
    TKitSmoothPanelCaption* cap = P->GetCaptionData();
    cap->SetText("WWWW");
    cap->GetFont()->SetSize(24);
    cap->SetLine(false);
    cap->SetGradientType(TKitGradientType::gtTexture);
    auto empty = Paint();
    TRect t = P->GetCaptionTextRect();
    EXPECT_EQ(RedPixels(*empty, t), 0) << "an empty picture draws no text";
    TBitmap red;
    red.SetPixelFormat(pf24bit);
    red.SetSize(8, 8);
    red.GetCanvas()->GetBrush()->SetColor(clRed);
    red.GetCanvas()->FillRect(TRect{0, 0, 8, 8});
    TMemoryStream bytes;
    red.SaveToStream(&bytes);
    bytes.SetPosition(0);
    cap->GetPicture()->LoadFromStream(&bytes);
    auto drawn = Paint();
    EXPECT_GT(RedPixels(*drawn, t), 20) << "the text is drawn in the tiled picture";
}

TEST_F(KitSmoothPanel, OnePanelCopiesOntoAnother) {
    P->GetCaptionData()->SetText("Histogram");
    P->GetCaptionData()->SetLineColor(clRed);
    P->GetFill()->SetColor(0xFAF1E9);
    P->GetFill()->SetRounding(7);
    TKitSmoothPanel* other = new TKitSmoothPanel(F);
    other->Assign(P);
    EXPECT_EQ(other->GetCaptionData()->GetText(), "Histogram");
    EXPECT_EQ(other->GetCaptionData()->GetLineColor(), TColor(0xB0721C)) << "the caption's copy keeps its line colour";
    EXPECT_EQ(other->GetFill()->GetColor(), TColor(0xFAF1E9));
    EXPECT_EQ(other->GetFill()->GetRounding(), 7);
    TButton foreign(F);
    other->GetCaptionData()->SetText("kept");
    other->Assign(&foreign);
    EXPECT_EQ(other->GetCaptionData()->GetText(), "kept") << "other sources are ignored";

    TGDIPFill fill;
    fill.SetColor(clLime);
    TKitSmoothPanelCaption caption;
    caption.SetText("Copied");
    other->SetFill(&fill);
    other->SetCaptionData(&caption);
    EXPECT_EQ(other->GetFill()->GetColor(), clLime);
    EXPECT_NE(other->GetFill(), &fill) << "the writer copies into the panel's own fill";
    EXPECT_EQ(other->GetCaptionData()->GetText(), "Copied");
    fill.SetColor(clRed);
    EXPECT_EQ(other->GetFill()->GetColor(), clLime);
}

TEST_F(KitSmoothPanel, TheHTMLCaptionIsCentredInTheFillBelowTheCaptionText) {
    P->SetBounds(0, 0, 300, 200);
    P->GetFill()->SetShadowColor(clNone);
    P->GetFill()->SetBorderColor(clNone);
    TKitSmoothPanelCaption* cap = P->GetCaptionData();
    cap->SetText("Title");
    cap->SetHTMLText("some <B>html</B>");
    Paint();
    int ch = P->GetCaptionTextRect().bottom - P->GetCaptionTextRect().top;
    ASSERT_GT(ch, 5);
    TBitmap bmp;
    bmp.SetSize(1, 1);
    TGPGraphics g(bmp.GetCanvas()->GetHandle());
    THTMLRenderOptions o;
    o.MeasureOnly = true;
    o.LineSpacing = 2;
    THTMLRenderOutput size;
    HTMLRenderText(&g, cap->GetHTMLFont(), cap->GetHTMLText(), TRect{0, ch, 300, 10000}, o, size);
    TRect r = P->GetAnchorRect();
    EXPECT_EQ(r.left, (300 - size.ExtentX) / 2);
    EXPECT_EQ(r.top, (200 - ch - size.ExtentY) / 2 + ch) << "centred in the height less the caption, then moved down";
    EXPECT_EQ(r.right - r.left, size.ExtentX);
    EXPECT_EQ(r.bottom - r.top, size.ExtentY);

    cap->SetHTMLLocation(TKitSmoothPanelLocation::plCustom);
    cap->SetHTMLLeft(20);
    cap->SetHTMLTop(30);
    Paint();
    EXPECT_EQ(P->GetAnchorRect().left, 20);
    EXPECT_EQ(P->GetAnchorRect().top, 30);
    EXPECT_EQ(P->GetAnchorRect().right, 300 - 2 * P->GetFill()->GetBorderWidth())
        << "a custom place runs to the right limit";
    cap->SetHTMLText("");
    Paint();
    TRect none = P->GetAnchorRect();
    EXPECT_TRUE(IsRectEmpty(&none));
}

TEST_F(KitSmoothPanel, AnAnchorShowsTheHandAndReportsItsClick) {
    P->SetBounds(0, 0, 300, 120);
    P->SetCursor(crCross);
    TKitSmoothPanelCaption* cap = P->GetCaptionData();
    cap->SetHTMLText("see <A HREF=\"about\">about</A>");
    cap->SetHTMLLocation(TKitSmoothPanelLocation::plTopLeft);
    std::vector<std::string> clicks;
    P->OnAnchorClick = [&](TObject* Sender, const std::string& Anchor) {
        EXPECT_EQ(Sender, P);
        clicks.push_back(Anchor);
    };
    Paint();
    TRect r = P->GetAnchorRect();
    ASSERT_GT(r.right - r.left, 20);
    TPoint over{r.right - 8, r.top + (r.bottom - r.top) / 2};
    EXPECT_EQ(P->AnchorAt(over.x, over.y), "about");
    EXPECT_EQ(P->AnchorAt(r.left + 2, over.y), "") << "over the plain text";
    EXPECT_EQ(P->AnchorAt(over.x, r.bottom + 5), "") << "outside the caption";

    HWND h = F->GetHandle();
    InjectMouseMove(h, over.x, over.y);
    Application->ProcessMessages();
    EXPECT_TRUE(P->GetOverAnchor());
    EXPECT_EQ(P->GetCursor(), crHandPoint);
    InjectMouseButton(h, over.x, over.y, 0, true);
    InjectMouseButton(h, over.x, over.y, 0, false);
    Application->ProcessMessages();
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0], "about");
    InjectMouseMove(h, r.left + 2, over.y);
    Application->ProcessMessages();
    EXPECT_FALSE(P->GetOverAnchor());
    EXPECT_EQ(P->GetCursor(), crCross) << "the panel's own cursor comes back";
    InjectMouseButton(h, r.left + 2, over.y, 0, true);
    InjectMouseButton(h, r.left + 2, over.y, 0, false);
    Application->ProcessMessages();
    EXPECT_EQ(clicks.size(), 1u) << "a click beside the anchor reports nothing";
}

TEST_F(KitSmoothPanel, AFreedPictureContainerIsForgotten) {
    auto* pictures = new TGDIPPictureContainer(F);
    P->SetPictureContainer(pictures);
    EXPECT_EQ(P->GetPictureContainer(), pictures);
    delete pictures;
    EXPECT_EQ(P->GetPictureContainer(), nullptr);
    P->GetCaptionData()->SetHTMLText("<IMG SRC=\"gone\">text");
    Paint(); // must not reach the freed container
}

} // namespace
} // namespace tess
