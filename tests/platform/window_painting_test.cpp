#include "platform/classlib/comctrls.h"
#include "platform/classlib/dialogs.h"
#include "platform/classlib/extctrls.h"
#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/stdctrls.h"
#include "platform/kernel/tickcount.h"
#include "platform/window/windowtest.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

// Paints a solid colour over more than its own area: what lands outside it shows
// a leak of the clip.
class TFillControl : public TCustomControl {
public:
    TFillControl(TComponent* AOwner, TColor Fill) : TCustomControl(AOwner), FFill(Fill) {}
    int Paints = 0;

protected:
    void Paint() override {
        ++Paints;
        GetCanvas()->GetBrush()->SetColor(FFill);
        GetCanvas()->FillRect({-50, -50, 500, 500});
        GetCanvas()->GetBrush()->SetColor(clBlack);
        GetCanvas()->FillRect({2, 2, 4, 4});
    }
    TColor FFill;
};

class TFillGraphic : public TGraphicControl {
public:
    TFillGraphic(TComponent* AOwner, TColor Fill) : TGraphicControl(AOwner), FFill(Fill) {}

protected:
    void Paint() override {
        GetCanvas()->GetBrush()->SetColor(FFill);
        GetCanvas()->FillRect({-50, -50, 500, 500});
        GetCanvas()->GetBrush()->SetColor(clBlack);
        GetCanvas()->FillRect({1, 1, 2, 2});
    }
    TColor FFill;
};

class PaintingTest : public ::testing::Test {
protected:
    void SetUp() override { InitializeForms(); }
    void TearDown() override {
        SetMessageBoxHook(nullptr);
        FinalizeForms();
    }
    TForm* ShownForm() {
        auto* f = new TForm(Application);
        f->SetBounds(10, 10, 300, 200);
        f->SetColor(clWhite);
        return f;
    }
};

TEST_F(PaintingTest, CustomControlPaintsThroughItsCanvasInsideItsBounds) {
    TForm* f = ShownForm();
    auto* a = new TFillControl(f, clRed);
    a->SetBounds(20, 30, 40, 20);
    a->SetParent(f);
    auto* b = new TFillControl(f, clBlue);
    b->SetBounds(70, 30, 40, 20);
    b->SetParent(f);
    f->Show();
    PumpPendingMessages();
    ASSERT_GT(a->Paints, 0);
    HWND fh = f->GetHandle();
    EXPECT_EQ(GetWindowPixel(a->GetHandle(), 0, 0), int64_t(RGB(255, 0, 0)));
    EXPECT_EQ(GetWindowPixel(a->GetHandle(), 39, 19), int64_t(RGB(255, 0, 0)));
    EXPECT_EQ(GetWindowPixel(a->GetHandle(), 2, 2), int64_t(RGB(0, 0, 0))); // the control's own origin
    EXPECT_EQ(GetWindowPixel(fh, 22, 32), int64_t(RGB(0, 0, 0)));
    EXPECT_EQ(GetWindowPixel(b->GetHandle(), 10, 10), int64_t(RGB(0, 0, 255)));
    // Around them the form's colour stays.
    for (POINT p : {POINT{19, 30}, POINT{60, 30}, POINT{65, 40}, POINT{20, 29}, POINT{20, 50}, POINT{110, 49}})
        EXPECT_EQ(GetWindowPixel(fh, p.x, p.y), int64_t(RGB(255, 255, 255))) << p.x << "," << p.y;
    // A repaint of one does not touch the other.
    a->Invalidate();
    PumpPendingMessages();
    EXPECT_EQ(GetWindowPixel(b->GetHandle(), 0, 0), int64_t(RGB(0, 0, 255)));
    EXPECT_EQ(GetWindowPixel(fh, 65, 40), int64_t(RGB(255, 255, 255)));
}

// A resize invalidates the parent over the child too; a child repainted at
// once (Repaint) is painted before its parent, whose paint then covers it in
// the shared buffer unless the child draws again after it.
TEST_F(PaintingTest, AChildRepaintedAheadOfItsParentIsNotCoveredByIt) {
    TForm* f = ShownForm();
    auto* a = new TFillControl(f, clRed);
    a->SetBounds(20, 30, 40, 20);
    a->SetParent(f);
    f->Show();
    PumpPendingMessages();
    struct Step {
        const char* Name;
        TRect Bounds;
    };
    const Step steps[] = {
        {"grown", {20, 30, 60, 60}},
        {"shrunk", {20, 30, 50, 40}},
        {"moved and grown", {40, 60, 100, 90}},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.Name);
        a->SetBounds(st.Bounds.left, st.Bounds.top, st.Bounds.right - st.Bounds.left, st.Bounds.bottom - st.Bounds.top);
        a->Repaint();
        int before = a->Paints;
        PumpPendingMessages();
        EXPECT_GE(a->Paints, before) << "the parent's paint may ask for another";
        HWND h = a->GetHandle();
        EXPECT_EQ(GetWindowPixel(h, 0, 0), int64_t(RGB(255, 0, 0)));
        EXPECT_EQ(GetWindowPixel(h, a->GetWidth() - 1, a->GetHeight() - 1), int64_t(RGB(255, 0, 0)));
        EXPECT_EQ(GetWindowPixel(h, 2, 2), int64_t(RGB(0, 0, 0)));
    }
    // No paint loop: once drawn, nothing is pending.
    int settled = a->Paints;
    PumpPendingMessages();
    EXPECT_EQ(a->Paints, settled);
}

// A top-level window's back buffer keeps its pixels in place as it grows past
// its block and shrinks again, and what it gains reads white until painted.
TEST_F(PaintingTest, TheBackBufferKeepsItsPixelsAcrossAGrowthAndAShrink) {
    TForm* f = ShownForm();
    auto* a = new TFillControl(f, clRed);
    a->SetBounds(0, 0, 30, 20);
    a->SetParent(f);
    f->Show();
    PumpPendingMessages();
    HWND h = f->GetHandle();
    ASSERT_EQ(GetWindowPixel(h, 10, 10), int64_t(RGB(255, 0, 0)));
    const int w = f->GetClientWidth(), ht = f->GetClientHeight();
    for (TSize size : {TSize{w + 1500, ht + 1200}, TSize{w + 10, ht + 5}}) {
        SCOPED_TRACE(size.cx);
        f->SetBounds(f->GetLeft(), f->GetTop(), f->GetWidth() - w + size.cx, f->GetHeight() - ht + size.cy);
        // Read before any paint: only the buffer's own rearrangement shows.
        EXPECT_EQ(GetWindowPixel(h, 10, 10), int64_t(RGB(255, 0, 0)));
        EXPECT_EQ(GetWindowPixel(h, 29, 19), int64_t(RGB(255, 0, 0)));
        EXPECT_EQ(GetWindowPixel(h, f->GetClientWidth() - 1, f->GetClientHeight() - 1), int64_t(RGB(255, 255, 255)));
    }
}

TEST_F(PaintingTest, GraphicControlInsideAPanelIsMovedAndClippedToItself) {
    TForm* f = ShownForm();
    auto* panel = new TCustomControl(f);
    panel->SetColor(clLime);
    panel->SetBounds(10, 10, 100, 80);
    panel->SetParent(f);
    auto* g = new TFillGraphic(f, clBlue);
    g->SetBounds(5, 6, 20, 10);
    g->SetParent(panel);
    f->Show();
    PumpPendingMessages();
    HWND ph = panel->GetHandle();
    EXPECT_EQ(GetWindowPixel(ph, 5, 6), int64_t(RGB(0, 0, 255)));
    EXPECT_EQ(GetWindowPixel(ph, 24, 15), int64_t(RGB(0, 0, 255)));
    EXPECT_EQ(GetWindowPixel(ph, 6, 7), int64_t(RGB(0, 0, 0)));
    for (POINT p : {POINT{4, 6}, POINT{5, 5}, POINT{25, 6}, POINT{5, 16}, POINT{50, 50}})
        EXPECT_EQ(GetWindowPixel(ph, p.x, p.y), int64_t(RGB(0, 255, 0))) << p.x << "," << p.y;
    EXPECT_EQ(GetWindowPixel(f->GetHandle(), 5, 5), int64_t(RGB(255, 255, 255)));
}

TEST_F(PaintingTest, ChildrenFollowTheParentsFontAndColourUntilGivenTheirOwn) {
    TForm* f = ShownForm();
    auto* child = new TCustomControl(f);
    child->SetParent(f);
    child->SetParentColor(true);
    f->GetFont()->SetSize(14);
    f->SetColor(clYellow);
    EXPECT_EQ(child->GetFont()->GetSize(), 14);
    EXPECT_EQ(child->GetColor(), clYellow);
    child->GetFont()->SetName("Arial");
    EXPECT_FALSE(child->GetParentFont());
    f->GetFont()->SetSize(20);
    EXPECT_EQ(child->GetFont()->GetSize(), 14);
    child->SetParentFont(true);
    EXPECT_EQ(child->GetFont()->GetSize(), 20);
}

TEST_F(PaintingTest, MessageBoxDrawsItsTextIconAndButtonCaptions) {
    int inked = 0, iconInked = 0, captionInked = 0;
    SetMessageBoxHook([&](const TMessageBoxInfo& box) {
        box.Form->Update();
        PumpPendingMessages();
        HWND h = box.Form->GetHandle();
        COLORREF bg = ColorToRGB(box.Form->GetColor());
        auto count = [&](TControl* c) {
            int n = 0;
            for (int y = c->GetTop(); y < c->GetTop() + c->GetHeight(); ++y)
                for (int x = c->GetLeft(); x < c->GetLeft() + c->GetWidth(); ++x)
                    if (GetWindowPixel(h, x, y) != int64_t(bg)) ++n;
            return n;
        };
        for (int i = 0; i < box.Form->ControlCount(); ++i) {
            TControl* c = box.Form->Controls(i);
            if (c->GetCaption() == box.Text) inked = count(c);
            else if (c->GetWidth() == 32 && c->GetHeight() == 32) iconInked = count(c);
        }
        if (auto* w = dynamic_cast<TWinControl*>(box.Form->FindComponent("Button1"))) {
            // Inside the frame, only the caption differs from the face.
            for (int y = 4; y < w->GetHeight() - 4; ++y)
                for (int x = 4; x < w->GetWidth() - 4; ++x)
                    if (GetWindowPixel(w->GetHandle(), x, y) != int64_t(ColorToRGB(clBtnFace))) ++captionInked;
        }
        return mrOk;
    });
    EXPECT_EQ(Application->MessageBox("Nothing to process.", "Tests", MB_OK | MB_ICONERROR), IDOK);
    EXPECT_GT(inked, 20);
    EXPECT_GT(iconInked, 100);
    EXPECT_GT(captionInked, 5);
}

} // namespace

TEST(WindowClockTest, TheManualClockIsTheKernelTickCount) {
    TManualClock clock;
    uint64_t start = GetTickCount64();
    EXPECT_EQ(WindowClockNow(), start);
    clock.Advance(250);
    EXPECT_EQ(GetTickCount64(), start + 250);
    EXPECT_EQ(WindowClockNow(), start + 250);
}

namespace {

TEST_F(PaintingTest, LabelSizesToItsTextAndPaintsItOnTheParent) {
    TForm* f = ShownForm();
    auto* l = new TLabel(f);
    l->SetParent(f);
    l->SetBounds(10, 10, 200, 50);
    l->SetCaption("&Output folder:");
    int oneLineH = l->GetHeight();
    int w = l->GetWidth();
    EXPECT_GT(w, 40);
    EXPECT_LT(w, 200);
    EXPECT_GT(oneLineH, 8);
    EXPECT_LT(oneLineH, 30);
    l->SetCaption("&Output folder:\nsecond line");
    EXPECT_GT(l->GetHeight(), oneLineH + 5);
    // A larger font makes a larger label.
    l->SetCaption("&Output folder:");
    l->GetFont()->SetSize(20);
    EXPECT_GT(l->GetWidth(), w);
    // Right aligned: the right edge stays.
    l->SetAlignment(TAlignment::taRightJustify);
    int right = l->GetLeft() + l->GetWidth();
    l->SetCaption("Out");
    EXPECT_EQ(l->GetLeft() + l->GetWidth(), right);
    f->Show();
    PumpPendingMessages();
    int inked = 0;
    for (int y = l->GetTop(); y < l->GetTop() + l->GetHeight(); ++y)
        for (int x = l->GetLeft(); x < l->GetLeft() + l->GetWidth(); ++x)
            if (GetWindowPixel(f->GetHandle(), x, y) != int64_t(RGB(255, 255, 255))) ++inked;
    EXPECT_GT(inked, 10);
    EXPECT_EQ(GetWindowPixel(f->GetHandle(), l->GetLeft() - 1, l->GetTop() + 2), int64_t(RGB(255, 255, 255)));
}

} // namespace

namespace {

TEST_F(PaintingTest, PanelDrawsItsBevelsAndCaptionAndAlignsChildrenInside) {
    TForm* f = ShownForm();
    auto* p = new TPanel(f);
    p->SetBounds(10, 10, 120, 60);
    p->SetParent(f);
    p->SetCaption("Preview");
    auto* inner = new TPanel(f);
    inner->SetParent(p);
    inner->SetAlign(TAlign::alBottom);
    inner->SetHeight(10);
    EXPECT_EQ(inner->GetBoundsRect(), TRect(1, 49, 119, 59));
    p->SetBevelInner(TPanelBevel::bvLowered);
    p->SetBevelWidth(2);
    EXPECT_EQ(inner->GetBoundsRect(), TRect(4, 46, 116, 56));
    f->Show();
    PumpPendingMessages();
    HWND h = p->GetHandle();
    EXPECT_EQ(GetWindowPixel(h, 0, 0), int64_t(ColorToRGB(clBtnHighlight)));
    EXPECT_EQ(GetWindowPixel(h, 119, 30), int64_t(ColorToRGB(clBtnShadow)));
    EXPECT_EQ(GetWindowPixel(h, 2, 20), int64_t(ColorToRGB(clBtnShadow))); // the lowered inner bevel
    EXPECT_EQ(GetWindowPixel(h, 117, 20), int64_t(ColorToRGB(clBtnHighlight)));
    EXPECT_EQ(GetWindowPixel(h, 8, 8), int64_t(ColorToRGB(clBtnFace)));
    int inked = 0;
    for (int y = 10; y < 45; ++y)
        for (int x = 20; x < 100; ++x)
            if (GetWindowPixel(h, x, y) != int64_t(ColorToRGB(clBtnFace))) ++inked;
    EXPECT_GT(inked, 10); // the caption
}

} // namespace

namespace {

TEST_F(PaintingTest, ProgressBarKeepsItsPositionInRangeAndFillsUpToIt) {
    TForm* f = ShownForm();
    auto* p = new TProgressBar(f);
    p->SetParent(f);
    p->SetBounds(10, 10, 102, 16);
    p->SetPosition(150);
    EXPECT_EQ(p->GetPosition(), 100);
    p->SetPosition(-5);
    EXPECT_EQ(p->GetPosition(), 0);
    p->SetMax(40);
    p->SetPosition(35);
    p->StepIt(); // past the end it starts again
    EXPECT_EQ(p->GetPosition(), 5);
    p->SetMin(10);
    EXPECT_EQ(p->GetPosition(), 10);
    p->SetRange(0, 100);
    p->SetSmooth(true);
    p->SetPosition(50);
    f->Show();
    PumpPendingMessages();
    HWND h = p->GetHandle();
    int cw = p->GetClientWidth();
    EXPECT_EQ(GetWindowPixel(h, cw / 4, 5), int64_t(ColorToRGB(clHighlight)));
    EXPECT_EQ(GetWindowPixel(h, cw * 3 / 4, 5), int64_t(ColorToRGB(clBtnFace)));
}

} // namespace

namespace {

// A window's back buffer is made at its first use: a form sized again and
// again while hidden reads white at its last size, keyed or not, and what is
// then drawn lands where the size says.
TEST_F(PaintingTest, AWindowNeverDrawnReadsWhiteAtItsLastSize) {
    auto* f = new TForm(Application);
    for (int w : {320, 900, 180, 640}) f->SetBounds(10, 10, w, w / 2);
    HWND h = f->GetHandle();
    RECT wr{};
    GetWindowRect(h, wr);
    // The colour key decides what shows before anything is drawn: white or not.
    for (COLORREF key : {RGB(255, 255, 255), RGB(255, 0, 255)}) {
        SCOPED_TRACE(key);
        SetLayeredWindowAttributes(h, key, 255, LWA_COLORKEY);
        EXPECT_EQ(IsWindowPixelShown(h, 5, 5), key != RGB(255, 255, 255));
    }
    SetLayeredWindowAttributes(h, 0, 255, 0);
    TWindowPixels px;
    ASSERT_TRUE(GetWindowPixels(h, px));
    EXPECT_EQ(px.Width, wr.right - wr.left);
    EXPECT_EQ(px.Height, wr.bottom - wr.top);
    const int cw = f->GetClientWidth(), ch = f->GetClientHeight();
    for (POINT p : {POINT{0, 0}, POINT{cw - 1, ch - 1}, POINT{cw / 2, ch / 3}})
        EXPECT_EQ(GetWindowPixel(h, p.x, p.y), int64_t(RGB(255, 255, 255)));
    auto* a = new TFillControl(f, clRed);
    a->SetBounds(cw - 30, ch - 20, 30, 20);
    a->SetParent(f);
    f->Show();
    PumpPendingMessages();
    EXPECT_EQ(GetWindowPixel(h, cw - 10, ch - 10), int64_t(RGB(255, 0, 0)));
    EXPECT_EQ(GetWindowPixel(h, cw - 40, ch - 10), int64_t(ColorToRGB(f->GetColor())));
}

} // namespace
