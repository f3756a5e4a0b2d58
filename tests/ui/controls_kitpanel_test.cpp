// The panel headless: the default look, gradient bands, the border line and
// frame rules with the shadow outside the bevel, writers that repaint only on
// a change, the caption bar and its shades in whole and partial paints, and
// the background picture (positions, tiling, the picture's own bytes).

#include "ui/controls/kitpanel.h"

#include "imaging/core/canvas.h"
#include "imaging/library/startup.h"
#include "platform/classlib/parentbackground.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/exception.h"
#include "platform/sys/stream.h"
#include "platform/window/window.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/support/metafilebuilder.h"
#include "tests/support/testsupport.h"
#include "tests/ui/fake_theme.h"

#include <gtest/gtest.h>

#include <set>

namespace tess {
namespace {

class KitPanel : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        F = ShownForm(400, 300);
        P = new TKitPanel(F);
        P->SetBounds(10, 10, 200, 120);
        P->SetParent(F);
        P->OnPaint = [this](TObject*, TCanvas*, const TRect&) { ++Paints; };
        Application->ProcessMessages();
    }
    TColor At(int X, int Y) {
        P->Repaint();
        HDC dc = GetDC(P->GetHandle());
        TColor c = GetPixel(dc, X, Y);
        ReleaseDC(P->GetHandle(), dc);
        return c;
    }
    TForm* F = nullptr;
    TKitPanel* P = nullptr;
    int Paints = 0;
};

TEST_F(KitPanel, DefaultsAreColourAndARaisedBevel) {
    P->SetColor(0xFFE4CA);
    EXPECT_EQ(At(0, 0), ColorToRGB(clBtnHighlight));
    EXPECT_EQ(At(199, 119), ColorToRGB(clBtnShadow));
    EXPECT_EQ(At(1, 1), 0xFFE4CAu) << "BorderColor black with BorderWidth 0: no line, no frame";
    EXPECT_EQ(At(100, 60), 0xFFE4CAu);
    EXPECT_EQ(P->GetVersion(), "1.8.1.0");
    EXPECT_EQ(P->CollapsColor, clGray);
    EXPECT_EQ(P->CollapsDelay, 20);
    EXPECT_EQ(P->CollapsSteps, 0) << "no animation unless asked for";
    EXPECT_TRUE(P->Buffered);
}

// Buffered or not, into the window (whose back buffer the buffered paint
// draws in) or into a bitmap's DC (through the panel's own bitmap), the
// picture is the same.
TEST_F(KitPanel, BufferedPaintsThePictureAnUnbufferedOneDoes) {
    P->SetColor(0xFFE4CA);
    P->SetColorTo(0x3050A0);
    P->SetBorderColor(clRed);
    P->SetBorderWidth(1);
    P->SetBorderShadow(true);
    P->SetText("Panel <b>text</b> with <font color=\"clBlue\">colour</font> and a <a href=\"x\">link</a>");
    P->GetCaptionBar()->SetVisible(true);
    P->GetCaptionBar()->SetText("<i>Caption</i>");
    P->GetCaptionBar()->SetColorTo(clWhite);
    P->GetCaptionBar()->SetCloseButton(true);
    P->GetStatusBar()->SetVisible(true);
    P->GetStatusBar()->SetText("Status");
    P->OnPaint = [](TObject*, TCanvas* C, const TRect&) { C->TextOut(30, 70, "OnPaint"); };
    const int w = P->GetWidth(), h = P->GetHeight();
    auto inWindow = [&](bool Buffered) {
        P->Buffered = Buffered;
        P->Repaint();
        std::vector<int64_t> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px.push_back(GetWindowPixel(P->GetHandle(), x, y));
        return px;
    };
    auto inBitmap = [&](bool Buffered) {
        P->Buffered = Buffered;
        TBitmap b;
        b.SetSize(w, h);
        HDC dc = b.GetCanvas()->GetHandle();
        EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(dc)), DWORD(OBJ_MEMDC));
        P->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        std::vector<int64_t> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) px.push_back(GetPixel(dc, x, y));
        return px;
    };
    const std::vector<int64_t> plain = inWindow(false);
    EXPECT_EQ(std::set<int64_t>(plain.begin(), plain.end()).size() > 20, true) << "a picture with some detail";
    EXPECT_TRUE(inWindow(true) == plain) << "through the window's back buffer";
    EXPECT_TRUE(inBitmap(true) == plain) << "through the panel's own bitmap";
    EXPECT_TRUE(inBitmap(false) == plain);
}

TEST_F(KitPanel, ColorToGivesThirtyTwoBands) {
    P->SetColor(0xFFE4CA);
    P->SetColorTo(0xFFF4EA);
    P->SetBevelOuter(TPanelBevel::bvNone);
    P->Repaint();
    HDC dc = GetDC(P->GetHandle());
    std::set<TColor> colours;
    TColor first = GetPixel(dc, 100, 0), last = GetPixel(dc, 100, 119);
    for (int y = 0; y < 120; ++y) colours.insert(GetPixel(dc, 100, y));
    EXPECT_EQ(GetPixel(dc, 0, 60), GetPixel(dc, 199, 60)) << "vertical: rows share a colour";
    ReleaseDC(P->GetHandle(), dc);
    EXPECT_EQ(first, 0xFFE4CAu);
    EXPECT_NE(last, 0xFFF4EAu) << "the last band is one step short";
    EXPECT_LE(colours.size(), 32u);
    EXPECT_GE(colours.size(), 16u) << "a 16-level ramp over 32 bands repeats some colours";
}

TEST_F(KitPanel, WritersRepaintOnlyOnAChange) {
    P->SetColor(0xFFE4CA);
    P->SetColorTo(0xFFF4EA);
    Application->ProcessMessages();
    struct Case {
        const char* What;
        std::function<void()> Set;
        int Paints;
    } cases[] = {
        {"same ColorTo", [&] { P->SetColorTo(0xFFF4EA); }, 0},
        {"same Color", [&] { P->SetColor(0xFFE4CA); }, 0},
        {"ColorTo", [&] { P->SetColorTo(clSilver); }, 1},
        {"Color", [&] { P->SetColor(clSilver); }, 1},
        {"same caption height", [&] { P->GetCaptionBar()->SetHeight(20); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Paints = 0;
        c.Set();
        Application->ProcessMessages();
        EXPECT_EQ(Paints, c.Paints);
    }
}

TEST_F(KitPanel, BorderLineAndFrame) {
    P->SetColor(0x00FF00);
    P->SetBevelOuter(TPanelBevel::bvNone);
    P->SetBorderColor(clRed);
    EXPECT_EQ(At(0, 0), 0x00FF00u) << "BorderWidth 0: no line";
    P->SetBorderWidth(2);
    EXPECT_EQ(At(0, 0), 0x0000FFu);
    P->SetBorderShadow(true);
    EXPECT_EQ(At(197, 117), 0x0000FFu) << "the outline shrinks by 2 for the shadow";
    EXPECT_NE(At(198, 60), 0x00FF00u) << "the shadow line";
    P->SetBorderShadow(false);
    P->SetBorderColor(clNone);
    P->SetBevelOuter(TPanelBevel::bvRaised);
    EXPECT_EQ(At(1, 1), 0x00FF00u) << "a frame in the body colour between the bevels";
}

// With a border line the shadow's two lines stand right of and below the
// bevel, which frames the rectangle the shadow shrank.
TEST_F(KitPanel, BorderShadowStandsOutsideTheBevel) {
    P->SetColor(0x00FF00);
    P->SetBorderColor(clRed);
    P->SetBorderWidth(1);
    P->SetBorderShadow(true);
    const TColor near = ColorToRGB(MixColors(clRed, clBtnFace, 50)), far = ColorToRGB(MixColors(clRed, clBtnFace, 20));
    const TColor highlight = ColorToRGB(clBtnHighlight), shadow = ColorToRGB(clBtnShadow);
    for (int bw : {1, 2}) {
        SCOPED_TRACE(bw);
        P->SetBevelWidth(bw);
        // The rectangle is (0, 0, 198, 118): the bevel's last bw columns and
        // rows end at 197 and 117, the shadow lines take 198 and 199.
        EXPECT_EQ(At(198, 60), near);
        EXPECT_EQ(At(100, 118), near);
        EXPECT_EQ(At(199, 60), far);
        EXPECT_EQ(At(100, 119), far);
        EXPECT_EQ(At(197, 60), shadow);
        EXPECT_EQ(At(198 - bw, 60), shadow);
        EXPECT_EQ(At(100, 117), shadow);
        EXPECT_EQ(At(0, 60), highlight);
        EXPECT_EQ(At(197 - bw, 60), 0x00FF00u) << "the body inside the bevel";
    }
}

TEST_F(KitPanel, CaptionBarAtTheTop) {
    P->SetColor(clWhite);
    P->GetCaptionBar()->SetVisible(true);
    P->GetCaptionBar()->SetColor(clNavy);
    P->GetCaptionBar()->SetCloseButton(true);
    EXPECT_EQ(At(50, 10), 0x800000u);
    EXPECT_EQ(At(50, 40), 0xFFFFFFu);
    EXPECT_EQ(At(191, 8), 0xFFFFFFu) << "the close cross";
}

// The status bar at the bottom (top caption) or at the right edge (left
// caption): image, text, the single border and the inner bevel on both.
TEST_F(KitPanel, StatusBarFollowsTheCaptionPosition) {
    P->SetColor(clWhite);
    P->SetBevelOuter(TPanelBevel::bvNone);
    TCustomImageList images(8, 8);
    TBitmap red;
    red.SetSize(8, 8);
    red.GetCanvas()->GetBrush()->SetColor(clRed);
    red.GetCanvas()->FillRect({0, 0, 8, 8});
    images.Add(&red, nullptr);
    P->SetImages(&images);
    TPanelStatusBar* sb = P->GetStatusBar();
    sb->SetVisible(true);
    sb->SetColor(clYellow);
    sb->SetImageIndex(0);
    sb->SetText("Status");
    sb->GetFont()->SetColor(clBlack);
    // Bar rows 101..118 at the bottom; columns 181..198 at the right.
    auto inkIn = [this](TRect R) {
        P->Repaint();
        HDC dc = GetDC(P->GetHandle());
        int n = 0;
        for (int y = R.top; y < R.bottom; ++y)
            for (int x = R.left; x < R.right; ++x) n += GetPixel(dc, x, y) != 0x00FFFFu;
        ReleaseDC(P->GetHandle(), dc);
        return n;
    };
    EXPECT_EQ(At(4, 105), 0x0000FFu) << "the image at the bar's left end";
    EXPECT_GT(inkIn({12, 102, 80, 118}), 5) << "the text after the image";
    EXPECT_EQ(At(0, 101), 0xFFFFFFu) << "no border by default";
    sb->SetBorderStyle(TBorderStyle::bsSingle);
    sb->SetBorderColor(clBlue);
    EXPECT_EQ(At(0, 101), 0xFF0000u) << "the single border";
    sb->SetBorderStyle(TBorderStyle::bsNone);
    sb->SetBevelInner(true);
    EXPECT_EQ(At(0, 110), ColorToRGB(clGray));
    EXPECT_EQ(At(100, 118), 0xFFFFFFu);
    sb->SetBevelInner(false);

    P->GetCaptionBar()->SetPosition(kitpanel::TCaptionPosition::cpLeft);
    EXPECT_EQ(At(100, 110), 0xFFFFFFu) << "the bar has left the bottom";
    EXPECT_EQ(At(190, 60), 0x00FFFFu) << "and stands at the right edge";
    EXPECT_EQ(At(184, 110), 0x0000FFu) << "the image at its bottom end";
    EXPECT_GT(inkIn({181, 20, 199, 108}), 5) << "the text above the image, read upwards";
    P->SetCanSize(true);
    EXPECT_EQ(At(184, 99), 0x0000FFu) << "the size grip's corner stays free";
    sb->SetBorderStyle(TBorderStyle::bsSingle);
    sb->SetBorderColor(clBlue);
    EXPECT_EQ(At(181, 60), 0xFF0000u);

    TPanelStatusBar copy;
    copy.Assign(sb);
    EXPECT_EQ(copy.GetBorderStyle(), TBorderStyle::bsSingle);
    EXPECT_FALSE(copy.GetVisible()) << "Assign copies the look only";
    P->SetImages(nullptr);
}

// Pictures replace the drawn buttons: the close pair only when both are
// there, the bottom-left pixel's colour see-through.
TEST_F(KitPanel, CaptionButtonPictures) {
    P->SetColor(clWhite);
    TPanelCaption* cap = P->GetCaptionBar();
    cap->SetVisible(true);
    cap->SetColor(clNavy);
    cap->SetCloseButton(true);
    cap->SetMinMaxButton(true);
    auto glyph = [](TBitmap& b, TColor Colour) {
        b.SetSize(10, 10);
        b.GetCanvas()->GetBrush()->SetColor(clFuchsia);
        b.GetCanvas()->FillRect({0, 0, 10, 10});
        b.GetCanvas()->GetBrush()->SetColor(Colour);
        b.GetCanvas()->FillRect({0, 0, 10, 9});
    };
    TBitmap lime, red, aqua;
    glyph(lime, clLime), glyph(red, clRed), glyph(aqua, clAqua);
    cap->SetCloseMaxGlyph(&lime);
    EXPECT_EQ(At(191, 8), 0xFFFFFFu) << "one of the close pair alone: still the cross";
    cap->SetCloseMinGlyph(&red);
    // The working edge is 199 (inside the bevel): the close picture fills
    // 189..198, rows 3..12, and the min/max button stands left of it.
    EXPECT_EQ(At(193, 7), 0x00FF00u) << "expanded: the close-max picture";
    EXPECT_EQ(At(193, 12), 0x800000u) << "its bottom row is see-through";
    EXPECT_EQ(At(182, 8), 0xFFFFFFu) << "no min picture yet: the triangle";
    cap->SetMinGlyph(&aqua);
    P->Invalidate();
    EXPECT_EQ(At(183, 7), 0xFFFF00u) << "the min picture beside the close picture";

    TPanelCaption copy;
    copy.Assign(cap);
    EXPECT_EQ(copy.GetCloseMaxGlyph()->GetCanvas()->GetPixels(5, 5), clLime);
    EXPECT_EQ(copy.GetMinGlyph()->GetWidth(), 10);
}

// A resize paints the panel there and then, before any paint message.
TEST_F(KitPanel, ResizePaintsAtOnce) {
    P->SetColor(clLime);
    Application->ProcessMessages();
    Paints = 0;
    P->SetBounds(10, 10, 260, 160);
    EXPECT_EQ(Paints, 1);
    HDC dc = GetDC(P->GetHandle());
    EXPECT_EQ(GetPixel(dc, 240, 140), 0x00FF00u) << "the new strip shows the body";
    ReleaseDC(P->GetHandle(), dc);
    Paints = 0;
    P->SetBounds(20, 20, 260, 160);
    EXPECT_EQ(Paints, 0) << "a move alone does not paint";
    // A window that is not shown is painted when it shows, not while it is sized.
    F->Hide();
    Application->ProcessMessages();
    P->SetBounds(20, 20, 300, 200);
    EXPECT_EQ(Paints, 0) << "hidden";
    F->Show();
    Application->ProcessMessages();
    EXPECT_GE(Paints, 1) << "shown again";
}

// Shaded captions: the texture inside the bevel line or the flat bar,
// rebuilt on a shade change and when the panel grows; the caption picture
// for the bitmap types; rounded ends keep the texture off the corners.
TEST_F(KitPanel, ShadedCaptionBar) {
    using kitpanel::TCaptionShape;
    using kitpanel::TShadeType;
    P->SetColor(clWhite);
    TPanelCaption* cap = P->GetCaptionBar();
    cap->SetVisible(true);
    cap->SetColor(clWhite);
    cap->SetShadeType(TShadeType::stVShade);
    // The bar is (1, 1, 199, 19) inside the raised bevel; the texture's top
    // row has the intensity 200 - 8 div 4.
    EXPECT_EQ(P->GetCaptionTexture()->GetWidth(), 200);
    EXPECT_EQ(At(100, 18), ColorToRGB(clGray)) << "the shadow line";
    EXPECT_EQ(At(100, 1), 0xFFFFFFu) << "the highlight line";
    EXPECT_EQ(At(100, 2), 0xC6C6C6u) << "the texture inside the lines";
    cap->SetFlat(true);
    EXPECT_EQ(At(100, 1), 0xC6C6C6u) << "flat: no lines, the texture fills the bar";
    cap->SetShadeLight(300);
    EXPECT_EQ(At(100, 1), 0x2A2A2Au) << "rebuilt with the light's low byte";
    P->SetBounds(10, 10, 260, 120);
    Application->ProcessMessages();
    EXPECT_EQ(P->GetCaptionTexture()->GetWidth(), 260) << "the texture follows the width";
    EXPECT_EQ(At(250, 1), 0x2A2A2Au);

    cap->SetShadeLight(200);
    cap->SetShape(TCaptionShape::csRounded);
    EXPECT_EQ(At(130, 5), 0xBEBEBEu) << "texture row 3, drawn one lower: 200 - (3 * 239 div 20 + 8) div 4";
    EXPECT_EQ(At(2, 2), 0xFFFFFFu) << "the rounded corner keeps the body";
    cap->SetShape(TCaptionShape::csSemiRounded);
    EXPECT_EQ(At(3, 5), 0xBEBEBEu) << "semi-rounded: the left end is square";
    EXPECT_EQ(At(257, 2), 0xFFFFFFu) << "and the right end rounded";

    cap->SetShadeType(TShadeType::stBitmap);
    EXPECT_EQ(At(130, 8), 0xFFFFFFu) << "no picture: the body shows";
    TBitmap red;
    red.SetSize(4, 4);
    red.GetCanvas()->GetBrush()->SetColor(clRed);
    red.GetCanvas()->FillRect({0, 0, 4, 4});
    cap->SetBackground(&red);
    EXPECT_EQ(At(130, 8), 0x0000FFu) << "the picture stretched over the bar";
    cap->SetShadeType(TShadeType::stXPCaption);
    cap->SetColor(clNavy);
    EXPECT_EQ(At(130, 8), 0x800000u) << "no visual style: the plain fill";
    EXPECT_EQ(P->GetCaptionTexture()->GetWidth(), 0) << "nothing built for a type without a texture";
}

// An stXPCaption caption on a themed panel takes its background and buttons
// from the visual style's window parts; without a style, with a style that
// has no window parts, or with another shade type, the plain bar and the
// drawn buttons stay.
TEST_F(KitPanel, ThemedCaptionComesFromTheVisualStyle) {
    using kitpanel::TShadeType;
    using test::TFakeTheme;
    using test::TThemeDraw;
    P->SetColor(clWhite);
    TPanelCaption* cap = P->GetCaptionBar();
    cap->SetVisible(true);
    cap->SetColor(clNavy);
    cap->SetCloseButton(true);
    cap->SetMinMaxButton(true);
    cap->SetShadeType(TShadeType::stXPCaption);
    auto same = [](const TThemeDraw& D, int Part, RECT R) {
        return D.Class == L"window" && D.Part == Part && D.State == 1 && D.Rect.left == R.left && D.Rect.top == R.top &&
               D.Rect.right == R.right && D.Rect.bottom == R.bottom;
    };
    {
        TFakeTheme theme(true, {L"window"});
        EXPECT_TRUE(P->IsThemed());
        theme.Draws.clear();
        EXPECT_EQ(At(130, 8), TFakeTheme::PartColour) << "the style's caption instead of the plain bar";
        // Inside the bevel the bar is (1, 1, 199, 19), drawn one pixel larger; the
        // close button 14 square at the right end, the minimise button 14 further in.
        ASSERT_EQ(theme.Draws.size(), 3u);
        EXPECT_TRUE(same(theme.Draws[0], 1, {0, 0, 200, 20}));
        EXPECT_TRUE(same(theme.Draws[1], 18, {183, 5, 197, 19}));
        EXPECT_TRUE(same(theme.Draws[2], 15, {169, 5, 183, 19}));
        EXPECT_EQ(theme.Closed, 3) << "each theme handle is closed again";
        P->SetCollaps(true);
        Application->ProcessMessages();
        theme.Draws.clear();
        At(130, 8);
        ASSERT_EQ(theme.Draws.size(), 3u);
        EXPECT_EQ(theme.Draws[2].Part, 17) << "collapsed: the maximise button";
        P->SetCollaps(false);
        Application->ProcessMessages();

        cap->SetShadeType(TShadeType::stNormal);
        theme.Draws.clear();
        EXPECT_EQ(At(130, 8), 0x800000u) << "another shade type: the plain bar";
        EXPECT_EQ(At(191, 8), 0xFFFFFFu) << "and the drawn cross";
        EXPECT_TRUE(theme.Draws.empty());
        cap->SetShadeType(TShadeType::stXPCaption);
    }
    {
        TFakeTheme inactive(false, {L"window"});
        EXPECT_FALSE(P->IsThemed());
        EXPECT_EQ(At(130, 8), 0x800000u);
        EXPECT_TRUE(inactive.Draws.empty());
    }
    {
        TFakeTheme noWindowParts(true, {L"button"});
        EXPECT_TRUE(P->IsThemed());
        EXPECT_EQ(At(130, 8), 0x800000u) << "a style without window parts: the plain bar";
        EXPECT_EQ(At(191, 8), 0xFFFFFFu) << "and the drawn cross";
        EXPECT_TRUE(noWindowParts.Draws.empty());
    }
    EXPECT_FALSE(P->IsThemed()) << "no binding";
    EXPECT_EQ(At(130, 8), 0x800000u);
    EXPECT_EQ(At(191, 8), 0xFFFFFFu);
}

// A paint of part of the panel (a buffer of the clip box only, a viewport
// offset, the panel drawn for a transparent child on it) gives the pixels of
// a whole paint, whatever region the caption's shape clips the texture to.
TEST_F(KitPanel, ShadedCaptionsInAPartialPaintMatchAWholeOne) {
    using kitpanel::TCaptionPosition;
    using kitpanel::TCaptionShape;
    using kitpanel::TShadeType;
    P->SetColor(clWhite);
    P->SetBorderColor(clRed);
    P->SetBorderWidth(1);
    P->SetBorderShadow(true);
    TPanelCaption* cap = P->GetCaptionBar();
    cap->SetVisible(true);
    cap->SetColor(0x3080C0);
    cap->SetShadeType(TShadeType::stDiagShade); // changes along both axes: a shift shows
    const TRect under{3, 2, 193, 42};           // the child, over most of either bar
    const int cw = under.right - under.left, ch = under.bottom - under.top;
    const TPoint back{-under.left, -under.top};
    auto* child = new TPanel(F);
    child->SetBounds(under.left, under.top, cw, ch);
    child->SetParent(P);
    Application->ProcessMessages();
    const int w = P->GetWidth(), h = P->GetHeight();
    constexpr TColor kUnset = 0x123456;

    // Client pixel (x, y) of the paint stands at (x, y) + Shift in Px.
    struct Shot {
        std::vector<int64_t> Px;
        int Width = 0;
        TRect Area;
        TPoint Shift;
    };
    auto read = [](HDC DC, int W, int H) {
        std::vector<int64_t> px;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) px.push_back(GetPixel(DC, x, y));
        return px;
    };
    // A bitmap of W x H in kUnset; Paint sets its DC up and paints into it.
    auto intoBitmap = [&](int W, int H, const std::function<void(HDC)>& Paint) {
        TBitmap b;
        b.SetSize(W, H);
        b.GetCanvas()->GetBrush()->SetColor(kUnset);
        b.GetCanvas()->FillRect({0, 0, W, H});
        HDC dc = b.GetCanvas()->GetHandle();
        Paint(dc);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        SelectClipRgn(dc, nullptr);
        return read(dc, W, H);
    };
    auto send = [this](HDC DC) { P->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0); };
    const TRect clip{37, 5, 170, 90};
    enum class Via { Clipped, Offset, ChildBitmap, ChildWindow };
    struct Way {
        const char* What;
        Via How;
        bool Buffered;
    } ways[] = {
        {"buffered, clipped", Via::Clipped, true},
        {"unbuffered, clipped", Via::Clipped, false},
        {"buffered, viewport offset", Via::Offset, true},
        {"unbuffered, viewport offset", Via::Offset, false},
        {"a child's background in a bitmap, buffered", Via::ChildBitmap, true},
        {"a child's background in a bitmap, unbuffered", Via::ChildBitmap, false},
        {"a child's background in its window", Via::ChildWindow, true},
    };
    auto paint = [&](const Way& W) {
        P->Buffered = W.Buffered;
        switch (W.How) {
        case Via::Clipped: {
            auto clipped = [&](HDC DC) {
                IntersectClipRect(DC, clip.left, clip.top, clip.right, clip.bottom);
                send(DC);
            };
            return Shot{intoBitmap(w, h, clipped), w, clip, {0, 0}};
        }
        case Via::Offset: {
            auto moved = [&](HDC DC) {
                SetViewportOrgEx(DC, 23, 17, nullptr);
                send(DC);
            };
            return Shot{intoBitmap(w + 23, h + 17, moved), w + 23, {0, 0, w, h}, {23, 17}};
        }
        case Via::ChildBitmap: {
            auto forChild = [&](HDC DC) { PaintParentBackground(child, DC); };
            return Shot{intoBitmap(cw, ch, forChild), cw, under, back};
        }
        case Via::ChildWindow: break;
        }
        HDC dc = GetDC(child->GetHandle());
        HBRUSH unset = CreateSolidBrush(kUnset);
        RECT all{0, 0, cw, ch};
        FillRect(dc, &all, unset);
        DeleteObject(unset);
        PaintParentBackground(child, dc);
        Shot s{read(dc, cw, ch), cw, under, back};
        ReleaseDC(child->GetHandle(), dc);
        return s;
    };
    struct Look {
        const char* What;
        TCaptionPosition Position;
        TCaptionShape Shape;
        bool Flat;
    } looks[] = {
        {"square with its bevel line", TCaptionPosition::cpTop, TCaptionShape::csRectangle, false},
        {"square, flat", TCaptionPosition::cpTop, TCaptionShape::csRectangle, true},
        {"rounded", TCaptionPosition::cpTop, TCaptionShape::csRounded, false},
        {"semi-rounded", TCaptionPosition::cpTop, TCaptionShape::csSemiRounded, false},
        {"rounded, at the left", TCaptionPosition::cpLeft, TCaptionShape::csRounded, false},
    };
    for (const Look& l : looks) {
        SCOPED_TRACE(l.What);
        cap->SetPosition(l.Position);
        cap->SetShape(l.Shape);
        cap->SetFlat(l.Flat);
        Application->ProcessMessages();
        P->Buffered = true;
        const std::vector<int64_t> whole = intoBitmap(w, h, send);
        std::set<int64_t> shades;
        for (int i = 0; i < 15; ++i) {
            TPoint p = l.Position == TCaptionPosition::cpTop ? TPoint{30 + i * 10, 10} : TPoint{10, 30 + i * 5};
            shades.insert(whole[size_t(p.y * w + p.x)]);
        }
        EXPECT_GE(shades.size(), 5u) << "the texture shows in the whole paint";
        for (const Way& way : ways) {
            SCOPED_TRACE(way.What);
            Shot s = paint(way);
            int differ = 0;
            for (int y = s.Area.top; y < s.Area.bottom; ++y)
                for (int x = s.Area.left; x < s.Area.right; ++x)
                    differ += s.Px[size_t((y + s.Shift.y) * s.Width + x + s.Shift.x)] != whole[size_t(y * w + x)];
            EXPECT_EQ(differ, 0);
        }
    }
    P->Buffered = true;
}

std::string BitmapBytes(int W, int H, TColor Color) {
    TBitmap b;
    b.SetSize(W, H);
    b.GetCanvas()->GetBrush()->SetColor(Color);
    b.GetCanvas()->FillRect({0, 0, W, H});
    TMemoryStream s;
    b.SaveToStream(&s);
    return std::string(static_cast<const char*>(s.GetMemory()), size_t(s.GetSize()));
}

TEST_F(KitPanel, BackgroundPictureTilesAndKeepsItsBytes) {
    std::string bytes = BitmapBytes(30, 20, clRed);
    TMemoryStream in;
    in.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    in.SetPosition(0);
    int changes = 0;
    TKitImage* img = P->GetBackground();
    P->SetColor(clWhite);
    P->SetBevelOuter(TPanelBevel::bvNone);
    P->SetBorderColor(clNone);
    img->LoadFromStream(&in);
    EXPECT_FALSE(img->GetEmpty());
    EXPECT_EQ(img->GetWidth(), 30);
    EXPECT_EQ(img->GetHeight(), 20);
    EXPECT_EQ(At(10, 10), 0x0000FFu) << "top left";
    EXPECT_EQ(At(100, 60), 0xFFFFFFu);
    P->SetBackgroundPosition(kitpanel::TBackGroundPosition::bpTiled);
    EXPECT_EQ(At(100, 60), 0x0000FFu) << "tiled over the body";
    TMemoryStream out;
    img->SaveToStream(&out);
    EXPECT_EQ(std::string(static_cast<const char*>(out.GetMemory()), size_t(out.GetSize())), bytes);

    img->OnChange = [&](TObject*) { ++changes; };
    img->Assign(nullptr);
    EXPECT_TRUE(img->GetEmpty());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(At(100, 60), 0xFFFFFFu);
}

// The background decodes metafiles as the system picture loader does: both
// forms gave 0 x 0 and left the panel plain.
TEST_F(KitPanel, MetafileBackgroundsHaveTheirSizeAndPaint) {
    RDConnectUnits();
    RDGDIPInitialize();
    const struct {
        const char* Name;
        std::vector<uint8_t> Bytes;
    } files[] = {{"EMF", test::SampleEmf()}, {"WMF", test::SampleWmf()}};
    P->SetColor(clBlack);
    P->SetBevelOuter(TPanelBevel::bvNone);
    P->SetBorderColor(clNone);
    for (const auto& f : files) {
        SCOPED_TRACE(f.Name);
        TMemoryStream in;
        in.Write(f.Bytes.data(), int64_t(f.Bytes.size()));
        in.SetPosition(0);
        TKitImage* img = P->GetBackground();
        img->LoadFromStream(&in);
        EXPECT_FALSE(img->GetEmpty());
        EXPECT_EQ(img->GetWidth(), 200);
        EXPECT_EQ(img->GetHeight(), 100);
        EXPECT_EQ(At(50, 50), clYellow) << "the box";
        EXPECT_EQ(At(120, 30), clRed) << "the ellipse";
        EXPECT_EQ(At(5, 95), clWhite) << "the ground";
        img->Assign(nullptr);
    }
}

TEST_F(KitPanel, BadPicturesLeaveTheImageEmpty) {
    TKitImage img;
    std::string text = "not a picture at all";
    TMemoryStream in;
    in.WriteBuffer(text.data(), int64_t(text.size()));
    in.SetPosition(0);
    try {
        img.LoadFromStream(&in);
        ADD_FAILURE() << "a text stream must raise";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message, "Could not load image. Invalid format");
    }
    EXPECT_TRUE(img.GetEmpty());
    TMemoryStream empty;
    EXPECT_THROW(img.LoadFromStream(&empty), Exception);
    img.LoadFromFile("/nonexistent/picture.jpg");
    EXPECT_TRUE(img.GetEmpty());
    EXPECT_EQ(img.GetWidth(), 0);
}

// Aligned children start below a top caption (right of a left one) and stop
// short of the status bar, at the bottom or at the right edge.
TEST_F(KitPanel, AlignedChildrenLeaveTheBarsFree) {
    struct Case {
        const char* What;
        kitpanel::TCaptionPosition Caption;
        TAlign Start, End;
        int WantStart, WantEnd; // the first child's top or left, the second's bottom or right
    } cases[] = {
        {"top caption", kitpanel::TCaptionPosition::cpTop, TAlign::alTop, TAlign::alBottom, 18, 120 - 18},
        {"left caption", kitpanel::TCaptionPosition::cpLeft, TAlign::alLeft, TAlign::alRight, 18, 200 - 18},
    };
    auto* first = new TPanel(F);
    auto* second = new TPanel(F);
    for (TPanel* p : {first, second}) {
        p->SetBounds(0, 0, 10, 10);
        p->SetParent(P);
    }
    P->GetCaptionBar()->SetVisible(true);
    P->GetStatusBar()->SetVisible(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        P->GetCaptionBar()->SetPosition(c.Caption);
        first->SetAlign(TAlign::alNone);
        second->SetAlign(TAlign::alNone);
        first->SetAlign(c.Start);
        second->SetAlign(c.End);
        bool top = c.Caption == kitpanel::TCaptionPosition::cpTop;
        EXPECT_EQ(top ? first->GetTop() : first->GetLeft(), c.WantStart);
        EXPECT_EQ(top ? second->GetTop() + second->GetHeight() : second->GetLeft() + second->GetWidth(), c.WantEnd);
    }
    P->GetCaptionBar()->SetPosition(kitpanel::TCaptionPosition::cpTop);
    first->SetAlign(TAlign::alTop);
    second->SetAlign(TAlign::alBottom);
    P->GetCaptionBar()->SetHeight(30);
    EXPECT_EQ(first->GetTop(), 28) << "a new caption height moves the children";
    P->GetStatusBar()->SetVisible(false);
    EXPECT_EQ(second->GetTop() + second->GetHeight(), 119) << "inside the bevel again";
}

TEST_F(KitPanel, ScalingScalesTheCaptionBar) {
    P->GetCaptionBar()->SetVisible(true);
    P->GetCaptionBar()->GetFont()->SetSize(8);
    P->ScaleBy(2, 1);
    EXPECT_EQ(P->GetHeight(), 240);
    EXPECT_EQ(P->GetCaptionBar()->GetHeight(), 40);
    EXPECT_EQ(P->GetCaptionBar()->GetFont()->GetSize(), 16);
}

TEST_F(KitPanel, ACollapsedGradientCaptionRunsFromTheCaptionColour) {
    TPanelCaption* cap = P->GetCaptionBar();
    cap->SetVisible(true);
    cap->SetColor(clRed);
    cap->SetColorTo(clBlue);
    cap->SetCloseColor(clLime);
    P->SetBevelOuter(TPanelBevel::bvNone);
    P->SetCollaps(true);
    Application->ProcessMessages();
    EXPECT_EQ(At(0, 5), 0x0000FFu) << "the gradient starts at the caption colour, collapsed or not";
}

} // namespace
} // namespace tess
