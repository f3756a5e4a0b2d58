// The group box headless: the children's area for each caption position and
// border style, the caption's place, and a transparent box showing its parent.

#include "ui/controls/kitgroupbox.h"

#include "platform/classlib/extctrls.h"
#include "platform/window/window.h"
#include "tests/platform/classlib_fixture.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

using kitgroupbox::TBorderStyle;
using kitgroupbox::TCaptionPosition;

class KitGroupBox : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        F = ShownForm(400, 300);
        G = new TKitGroupBox(F);
        G->SetBounds(10, 10, 200, 100);
        G->SetParent(F);
    }
    TForm* F = nullptr;
    TKitGroupBox* G = nullptr;
};

TEST_F(KitGroupBox, ClientAreaPerCaptionPosition) {
    G->SetCaption("Gamma");
    TRect cr = G->GetCaptionRect();
    int hc = cr.bottom - cr.top;
    ASSERT_GT(hc, 2);
    struct Case {
        TCaptionPosition Position;
        TBorderStyle Border;
        TRect Area;
        int CaptionLeft;
    } cases[] = {
        {TCaptionPosition::cpTopLeft, TBorderStyle::bsSingle, {2, hc + 1, 198, 98}, 8},
        {TCaptionPosition::cpTopCenter, TBorderStyle::bsDouble, {3, hc + 1, 197, 97}, (200 - (cr.right - cr.left)) / 2},
        {TCaptionPosition::cpBottomRight, TBorderStyle::bsSingle, {2, 2, 198, 99 - hc}, 192 - (cr.right - cr.left)},
        {TCaptionPosition::cpBottomCenter,
         TBorderStyle::bsNone,
         {2, 2, 198, 99 - hc},
         (200 - (cr.right - cr.left)) / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Position));
        G->SetCaptionPosition(c.Position);
        G->SetBorderStyle(c.Border);
        TRect r = G->GetClientRect();
        G->AdjustClientRect(r);
        EXPECT_EQ(r, c.Area);
        EXPECT_EQ(G->GetCaptionRect().left, c.CaptionLeft);
    }
}

TEST_F(KitGroupBox, TransparentShowsTheParentAndTheFrameStopsAtTheCaption) {
    F->SetColor(clAqua);
    G->SetBorderColor(clGray);
    G->SetCaption("Brightness");
    G->SetColor(clSilver);
    F->Repaint();
    G->Repaint();
    HDC dc = GetDC(G->GetHandle());
    TRect cr = G->GetCaptionRect();
    int frameY = (cr.bottom - cr.top) / 2;
    EXPECT_EQ(GetPixel(dc, 100, 50), 0xFFFF00u) << "the parent's colour inside the box";
    EXPECT_EQ(GetPixel(dc, 2, frameY), 0x808080u) << "the frame left of the caption";
    EXPECT_NE(GetPixel(dc, cr.left + 1, frameY), 0x808080u) << "interrupted behind the caption";
    EXPECT_EQ(GetPixel(dc, 199, 99), 0x808080u);
    ReleaseDC(G->GetHandle(), dc);
    G->SetTransparent(false);
    G->Repaint();
    dc = GetDC(G->GetHandle());
    EXPECT_EQ(GetPixel(dc, 100, 50), 0xC0C0C0u) << "opaque: the box's own colour";
    ReleaseDC(G->GetHandle(), dc);
}

TEST_F(KitGroupBox, TheCaptionIsDrawnInTheBoxsFontWithinTheMeasuredPlace) {
    G->GetFont()->SetColor(clRed);
    G->GetFont()->SetSize(7);
    G->SetCaption("Brightness");
    G->SetColor(clSilver);
    G->SetTransparent(false);
    G->Repaint();
    TRect cr = G->GetCaptionRect();
    HDC dc = GetDC(G->GetHandle());
    int inside = 0, beyond = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
            COLORREF c = GetPixel(dc, x, y);
            // Text ink: more red than anything else.
            if ((c & 0xFF) > 150 && ((c >> 8) & 0xFF) < 120 && ((c >> 16) & 0xFF) < 120)
                ++(x < cr.right + 1 && y < cr.bottom + 1 ? inside : beyond);
        }
    ReleaseDC(G->GetHandle(), dc);
    EXPECT_GT(inside, 10) << "the caption takes the box's font colour";
    EXPECT_EQ(beyond, 0) << "and stays where its own font measured it";
}

// The caption's size is kept between alignments; every change of the text or
// of the font's shape measures it again, and a colour alone does not move it.
TEST_F(KitGroupBox, TheCaptionPlaceFollowsEachChangeOfTextAndFont) {
    G->SetCaption("Gamma");
    auto size = [&] {
        TRect r = G->GetCaptionRect();
        return TSize{r.right - r.left, r.bottom - r.top};
    };
    TSize last = size();
    EXPECT_EQ(size(), last);
    G->SetCaption("Highlights Recovery");
    EXPECT_GT(size().cx, last.cx) << "longer text";
    last = size();
    G->GetFont()->SetColor(clRed);
    EXPECT_EQ(size(), last) << "a colour keeps the size";
    G->GetFont()->SetSize(G->GetFont()->GetSize() + 6);
    EXPECT_GT(size().cy, last.cy) << "a bigger font";
    last = size();
    G->GetFont()->SetStyle(fsBold);
    EXPECT_GT(size().cx, last.cx) << "bold";
    last = size();
    G->GetFont()->SetName("DejaVu Sans Mono");
    EXPECT_NE(size().cx, last.cx) << "another face";
    G->SetCaption("");
    EXPECT_EQ(size().cx, 0);
}

} // namespace
} // namespace tess
