// The glass button on a real X server: the pointer moving over it fires
// OnMouseEnter and, moving away, OnMouseLeave; a click fires OnClick once.

#include "ui/controls/kitglassbutton.h"

#include "tests/platform/x11_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tess {
namespace {

class GlassButtonX11 : public test::X11Test {};

std::string MoveTo(TPoint P) { return "mousemove --sync " + std::to_string(P.x) + " " + std::to_string(P.y); }

TEST_F(GlassButtonX11, HoverFiresEnterAndLeaveAndAClickFiresOnce) {
    TForm* f = ShownForm("Glass", 60, 60, 300, 120);
    auto* b = new kitglass::TKitGlassButton(f);
    b->SetBounds(20, 20, 100, 32);
    b->SetCaption("&Abort");
    b->BackColor = clRed;
    b->SetParent(f);
    std::vector<std::string> log;
    b->OnMouseEnter = [&](TObject*) { log.push_back("enter"); };
    b->OnMouseLeave = [&](TObject*) { log.push_back("leave"); };
    b->OnClick = [&](TObject*) { log.push_back("click"); };
    PumpUntil([] { return false; }, 200);

    TPoint inside = b->ClientToScreen({50, 16});
    TPoint away = b->ClientToScreen({200, 70});
    RunPumping("xdotool " + MoveTo(away) + " " + MoveTo(inside));
    PumpUntil([&] { return b->GetHot(); }, 3000);
    EXPECT_TRUE(b->GetHot());
    EXPECT_TRUE(b->GetHoverTimer()->GetEnabled());
    EXPECT_GE(b->GetHoverTimer()->GetInterval(), 20u) << "no 1 ms wake-ups while the pointer rests";

    RunPumping("xdotool mousedown 1");
    PumpUntil([&] { return b->GlowShown(); }, 3000);
    EXPECT_TRUE(b->GlowShown()) << "pressing shows the glow";
    RunPumping("xdotool mouseup 1");
    PumpUntil([&] { return !log.empty() && log.back() == "click"; }, 3000);

    RunPumping("xdotool " + MoveTo(away));
    PumpUntil([&] { return !b->GetHot(); }, 3000);
    EXPECT_FALSE(b->GetHot());
    EXPECT_FALSE(b->GetHoverTimer()->GetEnabled());
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log.front(), "enter");
    EXPECT_EQ(std::count(log.begin(), log.end(), "click"), 1);
    EXPECT_EQ(log.back(), "leave");
}

} // namespace
} // namespace tess
