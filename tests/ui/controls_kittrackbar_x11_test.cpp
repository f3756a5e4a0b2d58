// The brightness bar on a real X server: dragging its thumb with xdotool sets
// Position and fires OnChange.

#include "ui/controls/kittrackbar.h"

#include "tests/platform/x11_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace tess {
namespace {

class TrackBarX11 : public test::X11Test {};

TEST_F(TrackBarX11, DraggingTheThumbSetsPositionAndFiresOnChange) {
    TForm* f = ShownForm("Track bar", 60, 60, 300, 120);
    auto* bar = new kittrackbar::TKitTrackBar(f);
    bar->SetBounds(7, 23, 148, 26);
    bar->SetMin(-5);
    bar->SetMax(20);
    bar->SetParent(f);
    std::vector<int> changes;
    bar->OnChange = [&](TObject*) { changes.push_back(bar->GetPosition()); };
    PumpUntil([] { return false; }, 200);
    TRect thumb = bar->GetThumbRect();
    TPoint from = bar->ClientToScreen({thumb.left + 5, (thumb.top + thumb.bottom) / 2});
    // The centre of the thumb at 10 lies at 3 + 132 * 15 / 25 + 5.
    TPoint to = bar->ClientToScreen({3 + 132 * 15 / 25 + 5, (thumb.top + thumb.bottom) / 2});
    RunPumping("xdotool mousemove --sync " + std::to_string(from.x) + " " + std::to_string(from.y) +
               " mousedown 1 mousemove --sync " + std::to_string((from.x + to.x) / 2) + " " + std::to_string(to.y) +
               " mousemove --sync " + std::to_string(to.x) + " " + std::to_string(to.y) + " mouseup 1");
    PumpUntil([&] { return !bar->IsThumbDragging() && bar->GetPosition() == 10; }, 3000);
    EXPECT_EQ(bar->GetPosition(), 10);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), 10);
    EXPECT_FALSE(bar->IsThumbDragging());
}

} // namespace
} // namespace tess
