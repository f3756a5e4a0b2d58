#include "platform/classlib/buttons.h"

#include "platform/classlib/graphics.h"
#include "tests/platform/classlib_fixture.h"

#include <vector>

using namespace tess;

namespace {

class SpeedButtonTest : public test::ControlsTest {
protected:
    TSpeedButton* NewButton(TForm* F, int X, int Group) {
        auto* b = new TSpeedButton(F);
        b->SetBounds(X, 10, 23, 22);
        b->SetGroupIndex(Group);
        b->SetParent(F);
        return b;
    }
    static void ClickAt(TForm* F, int X, int Y) {
        InjectMouseMove(F->GetHandle(), X, Y);
        InjectMouseButton(F->GetHandle(), X, Y, 0, true);
        InjectMouseButton(F->GetHandle(), X, Y, 0, false);
        Application->ProcessMessages();
    }
};

TEST_F(SpeedButtonTest, GroupDownIsExclusiveAndAllowAllUp) {
    TForm* f = ShownForm();
    std::vector<TSpeedButton*> b = {NewButton(f, 10, 1), NewButton(f, 40, 1), NewButton(f, 70, 1),
                                    NewButton(f, 100, 2)};
    int clicks = 0;
    for (auto* x : b) x->OnClick = [&](TObject*) { ++clicks; };
    auto downs = [&] {
        std::vector<bool> d;
        for (auto* x : b) d.push_back(x->GetDown());
        return d;
    };
    b[3]->SetDown(true);
    ClickAt(f, 15, 15);
    EXPECT_EQ(downs(), (std::vector<bool>{true, false, false, true}));
    ClickAt(f, 45, 15);
    EXPECT_EQ(downs(), (std::vector<bool>{false, true, false, true})) << "another group is left alone";
    // Without AllowAllUp the down button stays down, yet the click still counts.
    ClickAt(f, 45, 15);
    EXPECT_TRUE(b[1]->GetDown());
    EXPECT_EQ(clicks, 3);
    // AllowAllUp is shared by the whole group.
    b[0]->SetAllowAllUp(true);
    EXPECT_TRUE(b[2]->GetAllowAllUp());
    ClickAt(f, 45, 15);
    EXPECT_EQ(downs(), (std::vector<bool>{false, false, false, true}));
    // Programmatic Down runs no click.
    b[2]->SetDown(true);
    EXPECT_EQ(downs(), (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(clicks, 4);
}

TEST_F(SpeedButtonTest, ButtonWithoutGroupNeverStaysDownAndClicksOnlyOnReleaseOverIt) {
    TForm* f = ShownForm();
    TSpeedButton* b = NewButton(f, 10, 0);
    int clicks = 0;
    b->OnClick = [&](TObject*) { ++clicks; };
    b->SetDown(true);
    EXPECT_FALSE(b->GetDown());
    HWND h = f->GetHandle();
    InjectMouseMove(h, 15, 15);
    InjectMouseButton(h, 15, 15, 0, true);
    Application->ProcessMessages();
    EXPECT_EQ(b->GetState(), TButtonState::bsDown);
    // The press captured the mouse: the move away reaches the button.
    InjectMouseMove(h, 200, 150);
    Application->ProcessMessages();
    EXPECT_EQ(b->GetState(), TButtonState::bsUp);
    InjectMouseButton(h, 200, 150, 0, false);
    Application->ProcessMessages();
    EXPECT_EQ(clicks, 0);
    ClickAt(f, 15, 15);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b->GetState(), TButtonState::bsUp);
    b->SetEnabled(false);
    ClickAt(f, 15, 15);
    EXPECT_EQ(clicks, 1);
}

TEST_F(SpeedButtonTest, MouseEnterAndLeave) {
    TForm* f = ShownForm();
    TSpeedButton* b = NewButton(f, 10, 0);
    b->SetFlat(true);
    std::vector<std::string> seen;
    b->OnMouseEnter = [&](TObject*) { seen.push_back("enter"); };
    b->OnMouseLeave = [&](TObject*) { seen.push_back("leave"); };
    InjectMouseMove(f->GetHandle(), 15, 15);
    Application->ProcessMessages();
    EXPECT_TRUE(b->GetMouseInControl());
    InjectMouseMove(f->GetHandle(), 150, 150);
    Application->ProcessMessages();
    EXPECT_FALSE(b->GetMouseInControl());
    EXPECT_EQ(seen, (std::vector<std::string>{"enter", "leave"}));
}

// A glyph with a magenta background: the background shows the button face,
// the dark mark shows as it is, or embossed grey when disabled.
TEST_F(SpeedButtonTest, GlyphTransparencyAndDisabledLook) {
    TForm* f = ShownForm();
    TSpeedButton* b = NewButton(f, 10, 0);
    b->SetBounds(10, 10, 24, 24);
    TBitmap g;
    g.SetSize(8, 8);
    g.GetCanvas()->GetBrush()->SetColor(clFuchsia);
    g.GetCanvas()->FillRect({0, 0, 8, 8});
    g.GetCanvas()->GetBrush()->SetColor(clBlack);
    g.GetCanvas()->FillRect({2, 2, 6, 6});
    b->SetGlyph(&g);
    EXPECT_EQ(b->GetNumGlyphs(), 1);
    TPoint gp;
    TRect tb;
    b->CalcLayout({2, 2, 22, 22}, gp, tb);
    EXPECT_EQ(gp.x, 8); // centred: (20 - 8) / 2 + 2
    EXPECT_EQ(gp.y, 8);
    f->Repaint();
    HDC dc = GetDC(f->GetHandle());
    int ox = 10 + gp.x, oy = 10 + gp.y;
    EXPECT_EQ(GetPixel(dc, ox + 3, oy + 3), RGB(0, 0, 0));
    EXPECT_NE(GetPixel(dc, ox, oy), RGB(255, 0, 255));
    ReleaseDC(f->GetHandle(), dc);
    b->SetEnabled(false);
    f->Repaint();
    dc = GetDC(f->GetHandle());
    EXPECT_EQ(GetPixel(dc, ox + 3, oy + 3), ColorToRGB(clBtnShadow));
    EXPECT_EQ(GetPixel(dc, ox + 6, oy + 6), ColorToRGB(clBtnHighlight));
    ReleaseDC(f->GetHandle(), dc);
}

TEST_F(SpeedButtonTest, AStripOfSquareImagesSetsNumGlyphs) {
    TForm* f = ShownForm();
    TSpeedButton* b = NewButton(f, 10, 0);
    struct Case {
        int w, h, n;
    } cases[] = {{16, 16, 1}, {32, 16, 2}, {64, 16, 4}, {80, 16, 1}, {20, 16, 1}};
    for (auto c : cases) {
        TBitmap g;
        g.SetSize(c.w, c.h);
        b->SetNumGlyphs(1);
        b->SetGlyph(&g);
        EXPECT_EQ(b->GetNumGlyphs(), c.n) << c.w << "x" << c.h;
    }
}

TEST_F(SpeedButtonTest, LayoutPlacesGlyphAndCaption) {
    TForm* f = ShownForm();
    TSpeedButton* b = NewButton(f, 10, 0);
    TBitmap g;
    g.SetSize(16, 16);
    b->SetGlyph(&g);
    b->SetCaption("Go");
    TRect client{0, 0, 100, 40};
    TPoint gp;
    TRect tb;
    b->SetMargin(4);
    b->CalcLayout(client, gp, tb);
    EXPECT_EQ(gp.x, 4);
    EXPECT_EQ(tb.left, 4 + 16 + 4);
    b->SetLayout(TButtonLayout::blGlyphRight);
    b->CalcLayout(client, gp, tb);
    EXPECT_EQ(gp.x, 100 - 4 - 16);
    EXPECT_EQ(tb.right, gp.x - 4);
    b->SetLayout(TButtonLayout::blGlyphTop);
    b->SetMargin(-1);
    b->CalcLayout(client, gp, tb);
    int th = tb.bottom - tb.top;
    EXPECT_EQ(gp.y, (40 - 16 - 4 - th) / 2);
    EXPECT_EQ(tb.top, gp.y + 16 + 4);
    EXPECT_EQ(gp.x, (100 - 16) / 2);
}

} // namespace
