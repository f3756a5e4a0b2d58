// The shortcut hint companions: the stepped bands, the hint info's Assign,
// the window's least width, and the glass button's hint commands placing it.

#include "ui/controls/kitglassbutton.h"
#include "ui/controls/shortcuthint.h"

#include "tests/platform/classlib_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tess::kitglass {
namespace {

TEST(SteppedGradient, SixteenBandsOverTwentyRowsAtRoundedOffsets) {
    TBitmap bmp;
    bmp.SetSize(4, 24);
    bmp.GetCanvas()->GetBrush()->SetColor(clWhite);
    bmp.GetCanvas()->FillRect(TRect{0, 0, 4, 24});
    // Red rises by 255/16 per band: each band's first row tells its number.
    DrawSteppedGradient(bmp.GetCanvas(), clBlack, clRed, false, TRect{0, 0, 4, 20}, 16);
    auto red = [](int I) { return int(std::nearbyint(I * 255 / 16.0)); };
    const int offsets[16] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 11, 12, 14, 15, 16, 18, 19};
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(int(ColorToRGB(bmp.GetCanvas()->GetPixels(2, offsets[i])) & 0xFF), red(i));
    }
    EXPECT_EQ(int(ColorToRGB(bmp.GetCanvas()->GetPixels(2, 20)) & 0xFF), red(15)) << "the last band overhangs";
    EXPECT_EQ(ColorToRGB(bmp.GetCanvas()->GetPixels(2, 21)), clWhite);
}

TEST(KitHintInfo, AssignCopiesFromHintInfoAndIgnoresOthers) {
    TKitHintInfo a, b;
    b.Title = "Title";
    b.ShowHelp = true;
    b.GetNotes()->Add("note");
    a.Assign(&b);
    EXPECT_EQ(a.Title, "Title");
    EXPECT_TRUE(a.ShowHelp);
    EXPECT_EQ(a.GetNotes()->GetCount(), 1);
    TStringList other;
    other.Add("x");
    EXPECT_NO_THROW(a.Assign(&other));
    EXPECT_EQ(a.Title, "Title");
}

class ShortCutHint : public test::ControlsTest {};

TEST_F(ShortCutHint, HintCommandsShowTheWindowAboveTheButtonAndFreeIt) {
    TForm* f = ShownForm(300, 200);
    auto* b = new TKitGlassButton(f);
    b->SetBounds(40, 60, 100, 32);
    b->SetParent(f);
    b->ShortCutHint = "Alt+C";
    Application->ProcessMessages();
    EXPECT_EQ(b->Perform(CM_HINTSHOW, 1, 1), 1);
    TShortCutHintWindow* w = b->GetShortCutHintWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->GetVisible());
    EXPECT_NE(w->Color, TColor(0)) << "readable default colours";
    TPoint p = b->ClientToScreen(TPoint{0, 0});
    EXPECT_EQ(w->GetLeft(), p.x + (100 - w->GetWidth()) / 2);
    EXPECT_EQ(w->GetTop(), p.y - w->GetHeight() / 2);
    EXPECT_EQ(b->Perform(CM_HINTSHOW, 1, 0), 1);
    EXPECT_EQ(b->GetShortCutHintWindow(), nullptr);
}

// Too narrow for its text, the window widens to an "O" and 8 pixels in its
// font, with no paint under way, whether it is hidden or shown.
TEST_F(ShortCutHint, ResizedBelowTheLeastWidthWidensHiddenAndShown) {
    auto w = std::make_unique<TShortCutHintWindow>(nullptr);
    w->GetFont()->SetName("DejaVu Sans");
    w->GetFont()->SetSize(20);
    w->SetText("O");
    TBitmap ruler;
    ruler.SetSize(1, 1);
    ruler.GetCanvas()->SetFont(w->GetFont());
    const int least = ruler.GetCanvas()->TextWidth("O") + 8;
    ASSERT_GT(least, 20);
    struct Step {
        const char* Name;
        bool Visible;
    } steps[] = {{"hidden, no window yet", false}, {"shown", true}, {"hidden again", false}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Name);
        w->SetVisible(s.Visible);
        Application->ProcessMessages();
        w->SetBounds(10, 10, 100, 20);
        EXPECT_NO_THROW(w->SetBounds(10, 10, 2, 20));
        EXPECT_EQ(w->GetWidth(), least);
        if (w->HandleAllocated()) {
            RECT r;
            GetWindowRect(w->GetHandle(), r);
            EXPECT_EQ(r.right - r.left, least) << "the window system has the same width";
        }
        w->SetBounds(10, 10, least + 5, 20);
        EXPECT_EQ(w->GetWidth(), least + 5) << "a wider window keeps its width";
    }
}

} // namespace
} // namespace tess::kitglass
