// Alignment with margins, size constraints on any control, and the control
// found under a screen point.

#include "platform/classlib/extctrls.h"

#include "tests/platform/classlib_fixture.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

class Controls : public test::ControlsTest {};

TEST_F(Controls, AlignWithMarginsLeavesTheMarginsFree) {
    TForm* f = ShownForm(300, 200);
    auto* bar = new TPanel(f);
    bar->SetHeight(18);
    bar->Margins = {4, 2, 6, 3};
    bar->AlignWithMargins = true;
    bar->SetAlign(TAlign::alBottom);
    bar->SetParent(f);
    auto* rest = new TPanel(f);
    rest->SetAlign(TAlign::alClient);
    rest->SetParent(f);
    int ch = f->GetClientHeight(), cw = f->GetClientWidth();
    EXPECT_EQ(bar->GetBoundsRect(), (TRect{4, ch - 3 - 18, cw - 6, ch - 3}));
    EXPECT_EQ(rest->GetBoundsRect(), (TRect{0, 0, cw, ch - 23})) << "the margins are part of the bar's share";
    bar->AlignWithMargins = false;
    f->Realign();
    EXPECT_EQ(bar->GetBoundsRect(), (TRect{0, ch - 18, cw, ch}));
}

TEST_F(Controls, ConstraintsLimitEveryControlsSize) {
    TForm* f = ShownForm(300, 200);
    auto* p = new TPanel(f);
    p->Constraints = {50, 20, 120, 0};
    p->SetParent(f);
    struct Case {
        int W, H, WantW, WantH;
    } cases[] = {{10, 10, 50, 20}, {500, 500, 120, 500}, {80, 30, 80, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H);
        p->SetBounds(0, 0, c.W, c.H);
        EXPECT_EQ(p->GetWidth(), c.WantW);
        EXPECT_EQ(p->GetHeight(), c.WantH);
    }
    p->SetAlign(TAlign::alLeft);
    EXPECT_EQ(p->GetHeight(), f->GetClientHeight()) << "no height limit";
}

TEST_F(Controls, FindDragTargetGivesTheWindowedOrGraphicControlUnderAPoint) {
    TForm* f = ShownForm(300, 200);
    auto* panel = new TPanel(f);
    panel->SetBounds(20, 20, 150, 100);
    panel->SetParent(f);
    auto* bevel = new TBevel(f);
    bevel->SetBounds(10, 10, 40, 30);
    bevel->SetParent(panel);
    Application->ProcessMessages();
    auto at = [&](TControl* C, int X, int Y) { return C->ClientToScreen(TPoint{X, Y}); };
    struct Case {
        const char* Name;
        TPoint Screen;
        bool AllowDisabled;
        TControl* Want;
    };
    const Case cases[] = {
        {"on the form", at(f, 250, 150), false, f},
        {"on the panel", at(panel, 100, 80), false, panel},
        {"on its graphic child", at(panel, 20, 20), false, bevel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FindDragTarget(c.Screen, c.AllowDisabled), c.Want);
    }
    bevel->SetEnabled(false);
    EXPECT_EQ(FindDragTarget(at(panel, 20, 20), false), panel) << "a disabled child is skipped";
    EXPECT_EQ(FindDragTarget(at(panel, 20, 20), true), bevel);
    EXPECT_EQ(FindDragTarget(TPoint{-5000, -5000}, true), nullptr) << "off every window";
}

} // namespace
} // namespace tess
