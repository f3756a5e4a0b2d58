// The track bar on a real X server: dragging its thumb with xdotool sets
// Position and fires OnChange; its painted parts probed on the screen, and a
// part's colour write reaching the screen by itself.

#include "ui/controls/kittrackbar.h"

#include "tests/platform/x11_fixture.h"
#include "tests/support/screenshot.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
    // The drag maps x over the track less half the thumb: (140 - 8) / 137 * 25 - 5 rounds to 19.
    TPoint to = bar->ClientToScreen({140, (thumb.top + thumb.bottom) / 2});
    RunPumping("xdotool mousemove --sync " + std::to_string(from.x) + " " + std::to_string(from.y) +
               " mousedown 1 mousemove --sync " + std::to_string((from.x + to.x) / 2) + " " + std::to_string(to.y) +
               " mousemove --sync " + std::to_string(to.x) + " " + std::to_string(to.y) + " mouseup 1");
    PumpUntil([&] { return !bar->IsThumbDragging() && bar->GetPosition() == 19; }, 3000);
    EXPECT_EQ(bar->GetPosition(), 19);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), 19);
    EXPECT_FALSE(bar->IsThumbDragging());
}

TEST_F(TrackBarX11, PaintedPartsAndAColourWriteOnTheScreen) {
    if (!test::HaveProgram("import")) GTEST_SKIP() << "ImageMagick missing";
    TForm* f = ShownForm("Track bar parts", 60, 60, 300, 120);
    auto* bar = new kittrackbar::TKitTrackBar(f);
    bar->SetBounds(7, 23, 200, 40);
    bar->SetMin(-5);
    bar->SetMax(20);
    bar->SetPosition(7);
    bar->SetTransparent(false);
    bar->SetColor(0x00FF00);
    bar->SetColorTo(clNone);
    auto* sl = bar->GetSlider();
    sl->SetSize(8);
    sl->SetColor(clNone);
    sl->SetColorTo(clNone);
    sl->SetBorderColor(0x800000);
    bar->GetThumb()->SetShape(kittrackbar::tsRound);
    bar->GetThumb()->SetBorderColor(0xFF0000);
    bar->GetButtons()->SetVisible(true);
    bar->SetParent(f);
    const TRect s = bar->GetSliderRect(), t = bar->GetThumbRect(), mb = bar->GetMinButtonRect();
    const TPoint o = bar->ClientToScreen({0, 0});
    auto grab = [&] {
        return test::TScreenShot(o.x, o.y, bar->GetWidth(), bar->GetHeight(),
                                 [](const std::string& Cmd) { RunPumping(Cmd); });
    };
    auto at = [&](const test::TScreenShot& Shot, int X, int Y) { return Shot.At(o.x + X, o.y + Y); };
    const long light = long(kittrackbar::BlendColor(0x800000, clWhite, 10));
    const int my = s.top + 4;
    ASSERT_TRUE(PumpUntil([&] { return at(grab(), s.left + 1, my) == light; }, 5000)) << "the groove is painted";
    test::TScreenShot shot = grab();
    // The slider's groove: dark outside, light 1 pixel in.
    EXPECT_EQ(at(shot, s.left, my), 0x800000);
    EXPECT_EQ(at(shot, s.right - 2, my), 0x800000);
    EXPECT_EQ(at(shot, s.right - 1, my), light);
    EXPECT_EQ(at(shot, s.right - 20, my), 0x00FF00) << "no slider fill";
    // Round thumb and step button: the highlight on the rim, the border inside.
    auto near = [](long P, long Want, int Slack) {
        for (int sh = 0; sh < 24; sh += 8)
            if (std::abs(int((P >> sh) & 0xFF) - int((Want >> sh) & 0xFF)) > Slack) return false;
        return true;
    };
    const int ty = t.top + (t.bottom - t.top) / 2;
    EXPECT_TRUE(near(at(shot, t.left, ty), 0xFFFFFF, 0x90)) << std::hex << at(shot, t.left, ty);
    EXPECT_TRUE(near(at(shot, t.left + 1, ty), 0xFF0000, 0x30)) << std::hex << at(shot, t.left + 1, ty);
    const int size = bar->GetButtons()->GetSize(), by = mb.top + (mb.bottom - mb.top - size) / 2 + size / 2;
    EXPECT_TRUE(near(at(shot, mb.left + 1, by), long(bar->GetButtons()->GetBorderColor()), 0x30))
        << std::hex << at(shot, mb.left + 1, by);
    // A colour written to the thumb shows without anyone asking for a repaint.
    auto* th = bar->GetThumb();
    for (auto set : {&kittrackbar::TTrackBarThumb::SetColor, &kittrackbar::TTrackBarThumb::SetColorTo,
                     &kittrackbar::TTrackBarThumb::SetColorMirror, &kittrackbar::TTrackBarThumb::SetColorMirrorTo})
        (th->*set)(0x0000FF);
    const int cx = t.left + 3, cy = ty - 1;
    EXPECT_TRUE(PumpUntil([&] { return at(grab(), cx, cy) == 0x0000FF; }, 5000)) << std::hex << at(grab(), cx, cy);
}

} // namespace
} // namespace tess
