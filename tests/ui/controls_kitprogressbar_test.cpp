// The levelled progress bar headless: the repaint step of SetPosition, level
// colours at the thresholds, the 7-pixel blocks, the text (with bad formats
// and empty ranges) and the endless animation.

#include "ui/controls/kitprogressbar.h"

#include "tests/platform/classlib_fixture.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

using kitgauge::TGaugeSettings;

class KitProgressBar : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        F = ShownForm(300, 100);
        B = new TKitProgressBar(F);
        B->SetBounds(10, 10, 128, 18);
        B->SetParent(F);
        Application->ProcessMessages();
    }
    // Paints caused by one SetPosition.
    int PaintsFor(int Value) {
        int before = B->GetPaintCount();
        B->SetPosition(Value);
        return B->GetPaintCount() - before;
    }
    TForm* F = nullptr;
    TKitProgressBar* B = nullptr;
};

TEST_F(KitProgressBar, SetPositionPaintsOncePerStep) {
    B->SetMax(1000);
    B->SetPosition(0);
    EXPECT_EQ(PaintsFor(1), 1) << "the first step off the minimum shows";
    for (int v = 2; v <= 9; ++v) EXPECT_EQ(PaintsFor(v), 0) << v;
    EXPECT_EQ(PaintsFor(10), 1);
    EXPECT_EQ(PaintsFor(10), 1) << "a multiple of the step paints again";
    for (int v = 11; v <= 19; ++v) EXPECT_EQ(PaintsFor(v), 0) << v;
    EXPECT_EQ(PaintsFor(25), 1) << "a new bucket";
    EXPECT_EQ(PaintsFor(2000), 0) << "above Max stores Max without a paint";
    EXPECT_EQ(B->GetPosition(), 1000);
    EXPECT_EQ(PaintsFor(-3), 0);
    EXPECT_EQ(B->GetPosition(), 0);
    // A range below 100 has step 0: every change paints.
    B->SetMax(7);
    for (int v = 1; v <= 7; ++v) EXPECT_EQ(PaintsFor(v), 1) << v;
}

// A run of 2,000 files: the bar moves when the first is done, not after the
// first per cent, and settings that do not change do not repaint.
TEST_F(KitProgressBar, TheFirstFileOfALongRunShows) {
    B->SetMax(2000);
    B->SetPosition(0);
    Application->ProcessMessages();
    TColor empty = TColor(GetWindowPixel(F->GetHandle(), 10 + 3, 10 + 9));
    EXPECT_EQ(PaintsFor(1), 1);
    EXPECT_NE(TColor(GetWindowPixel(F->GetHandle(), 10 + 3, 10 + 9)), empty) << "no fill after the first file";
    EXPECT_EQ(B->Percentage(), 0);
    int before = B->GetPaintCount();
    B->SetMin(0);
    B->SetMax(2000);
    Application->ProcessMessages();
    EXPECT_EQ(B->GetPaintCount(), before) << "an unchanged range repaints nothing";
}

TEST_F(KitProgressBar, EmptyAndReversedRangesNeverDivideByZero) {
    struct Case {
        int Min, Max, Position, Percent;
    } cases[] = {{0, 0, 0, 0}, {5, 5, 5, 0}, {0, -1, 0, 0}, {10, 2, 7, 0}, {50, 150, 100, 50}, {0, 3, 1, 33}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Min << ".." << c.Max);
        B->SetMin(c.Min);
        B->SetMax(c.Max);
        B->SetPosition(c.Position);
        int p = B->Percentage();
        EXPECT_GE(p, 0);
        EXPECT_LE(p, 100);
        if (c.Max > c.Min) {
            EXPECT_EQ(p, c.Percent);
        }
        F->Repaint(); // paints without a fault
    }
}

TEST(KitGauge, TextFormatsAreTypeChecked) {
    TGaugeSettings s;
    s.Percentage = 50;
    s.Position = 100;
    s.Max = 150;
    EXPECT_EQ(kitgauge::GaugeText(s), "50%");
    s.ShowPercentage = false;
    EXPECT_EQ(kitgauge::GaugeText(s), "100");
    struct Case {
        const char* Format;
        const char* Text;
    } cases[] = {{"%d of %d", "100 of 150"},
                 {"%1:d/%0:d", "150/100"},
                 {"%s files", "%s files"},
                 {"%d %d %d", "%d %d %d"},
                 {"%f", "%f"},
                 {"100%%", "100%"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Format);
        s.Format = c.Format;
        EXPECT_EQ(kitgauge::GaugeText(s), c.Text);
    }
}

class KitGaugeDraw : public ::testing::Test {
protected:
    void SetUp() override { Bitmap.SetSize(128, 18); }
    TColor At(int X, int Y) { return Bitmap.GetCanvas()->GetPixels(X, Y); }
    void Draw(const TGaugeSettings& S) { kitgauge::DrawGauge(Bitmap.GetCanvas(), {0, 0, 128, 18}, S); }
    static TGaugeSettings Plain() {
        TGaugeSettings s;
        s.ShowGradient = false;
        s.ShowPosition = false;
        s.Rounded = false;
        return s;
    }
    TBitmap Bitmap;
};

TEST_F(KitGaugeDraw, LevelColoursAtTheThresholds) {
    TGaugeSettings s = Plain();
    s.CompletionSmooth = true;
    struct Case {
        int Percent;
        TColor Color;
    } cases[] = {{69, s.Level0Color}, {70, s.Level1Color}, {89, s.Level1Color},
                 {90, s.Level2Color}, {99, s.Level2Color}, {100, s.Level3Color}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Percent);
        s.Percentage = c.Percent;
        Draw(s);
        EXPECT_EQ(At(4, 9), c.Color);
    }
}

TEST_F(KitGaugeDraw, BlocksOfSevenPixels) {
    TGaugeSettings s = Plain();
    // 5 % of 126 is 6: one block 2..6; 10 % is 13: blocks 2..8 and 11..13.
    struct Case {
        int Percent;
        std::vector<int> Filled, Empty;
    } cases[] = {{5, {2, 6}, {7, 8}}, {10, {2, 8, 11, 13}, {9, 10, 14}}, {1, {}, {2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Percent);
        s.Percentage = c.Percent;
        Draw(s);
        for (int x : c.Filled) EXPECT_EQ(At(x, 9), s.Level0Color) << x;
        for (int x : c.Empty) EXPECT_EQ(At(x, 9), s.BackgroundColor) << x;
    }
}

// The text keeps an edge of the background colour where the fill runs under it.
TEST_F(KitGaugeDraw, TheTextReadsOverTheFill) {
    TGaugeSettings s = Plain();
    s.CompletionSmooth = true;
    s.ShowPosition = true;
    s.Percentage = 100;
    TFont font;
    font.SetName("Verdana");
    font.SetSize(10);
    s.Font = &font;
    Draw(s);
    int edge = 0, ink = 0;
    for (int y = 3; y < 15; ++y)
        for (int x = 40; x < 88; ++x) {
            TColor c = At(x, y);
            edge += (c & 0xFF) > 0xC0 && ((c >> 8) & 0xFF) > 0xC0 && ((c >> 16) & 0xFF) > 0xC0;
            ink += At(x, y) == 0;
        }
    EXPECT_GT(ink, 0) << "the text is drawn";
    EXPECT_GT(edge, 10) << "the text has no edge over the fill";
}

TEST_F(KitGaugeDraw, InfiniteWithoutAnimationIsAFullLevelZeroBar) {
    TGaugeSettings s = Plain();
    s.CompletionSmooth = true;
    s.Infinite = true;
    s.AnimationPosition = 100;
    s.Percentage = 10;
    Draw(s);
    EXPECT_EQ(At(120, 9), s.Level0Color);
    EXPECT_EQ(kitgauge::GaugeText(s), "10%") << "the text comes from the drawing's own percentage";
}

TEST_F(KitProgressBar, AnimationBouncesBetweenTheEnds) {
    B->SetInfinite(true);
    B->SetAnimated(true);
    B->AnimationTick();
    EXPECT_EQ(B->GetAnimationPosition(), 0) << "the first tick lands on 0 and turns";
    for (int i = 0; i < 25; ++i) B->AnimationTick();
    EXPECT_EQ(B->GetAnimationPosition(), 100);
    B->AnimationTick();
    EXPECT_EQ(B->GetAnimationPosition(), 96);
}

} // namespace
} // namespace tess
