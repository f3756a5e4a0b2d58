// The shortcut hint companions: the stepped bands, the hint info's Assign,
// and the glass button's hint commands placing the window.

#include "ui/controls/kitglassbutton.h"
#include "ui/controls/shortcuthint.h"

#include "tests/platform/classlib_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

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

} // namespace
} // namespace tess::kitglass
