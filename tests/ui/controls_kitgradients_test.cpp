// Banded gradients probed on a memory bitmap, colour mixing, the mirror fill
// and the system tests of the panel unit; the caption renderer's gradient.

#include "ui/controls/kitgradients.h"

#include "ui/html/htmldraw.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tess {
namespace {

class Gradients : public ::testing::Test {
public:
    int Red(int X, int Y) { return int(uint32_t(C->GetPixels(X, Y)) & 255); }

protected:
    void SetUp() override {
        Bmp.SetPixelFormat(pf24bit);
        Bmp.SetSize(120, 60);
        C = Bmp.GetCanvas();
        Clear();
    }
    // The fills leave their last colour in the brush.
    void Clear() {
        C->GetBrush()->SetColor(clWhite);
        C->FillRect(Rect(0, 0, 120, 60));
    }
    TBitmap Bmp;
    TCanvas* C = nullptr;
};

// Each band starts at rnd(i x band width) and the next one starts after it,
// so the pixel there shows band i's colour: from + rnd(i x step).
void ExpectBands(Gradients* T, int Steps, int Width, int Left, bool Horizontal) {
    double band = double(Width) / Steps, step = 255.0 / Steps;
    for (int i = 0; i < Steps; ++i) {
        SCOPED_TRACE(i);
        int at = int(std::nearbyint(i * band));
        int red = Horizontal ? T->Red(Left + at, 10) : T->Red(10, Left + at);
        EXPECT_EQ(red, int(std::nearbyint(i * step)));
    }
}

TEST_F(Gradients, RendererGradientBands) {
    // 100 pixels in 64 steps: bands two pixels wide (Trunc(1.5625) + 1), the last clipped.
    HTMLDrawGradient(C, clBlack, clRed, clNone, 64, Rect(0, 0, 100, 40), true);
    ExpectBands(this, 64, 100, 0, true);
    EXPECT_EQ(uint32_t(C->GetPixels(100, 10)), 0xFFFFFFu) << "nothing past the right edge";
    EXPECT_EQ(uint32_t(C->GetPixels(10, 40)), 0xFFFFFFu);
    // A frame in the border colour.
    HTMLDrawGradient(C, clBlack, clRed, clBlue, 4, Rect(0, 0, 100, 40), false);
    EXPECT_EQ(uint32_t(C->GetPixels(50, 0)), uint32_t(clBlue));
    EXPECT_EQ(uint32_t(C->GetPixels(99, 20)), uint32_t(clBlue));
}

// A band draws the pixels Rectangle draws, whatever the pen and brush hold:
// the plain fill only where the two agree.
TEST(GradientBands, ABandDrawsWhatRectangleDraws) {
    struct Case {
        const char* Name;
        TColor Pen, Brush;
        TPenStyle PenStyle;
        int PenWidth;
        TPenMode Mode;
        TBrushStyle BrushStyle;
        TRect R;
    } cases[] = {
        {"one colour", clRed, clRed, psSolid, 1, pmCopy, bsSolid, Rect(3, 4, 40, 20)},
        {"one pixel wide", clRed, clRed, psSolid, 1, pmCopy, bsSolid, Rect(5, 2, 6, 30)},
        {"reversed", clRed, clRed, psSolid, 1, pmCopy, bsSolid, Rect(40, 20, 3, 4)},
        {"empty", clRed, clRed, psSolid, 1, pmCopy, bsSolid, Rect(10, 10, 10, 30)},
        {"outside", clRed, clRed, psSolid, 1, pmCopy, bsSolid, Rect(-5, -5, 200, 100)},
        {"two colours", clBlue, clRed, psSolid, 1, pmCopy, bsSolid, Rect(3, 4, 40, 20)},
        {"wide pen", clRed, clRed, psSolid, 3, pmCopy, bsSolid, Rect(3, 4, 40, 20)},
        {"dashed pen", clRed, clRed, psDash, 1, pmCopy, bsSolid, Rect(3, 4, 40, 20)},
        {"clear pen", clRed, clRed, psClear, 1, pmCopy, bsSolid, Rect(3, 4, 40, 20)},
        {"xor", clRed, clRed, psSolid, 1, pmXor, bsSolid, Rect(3, 4, 40, 20)},
        {"clear brush", clRed, clRed, psSolid, 1, pmCopy, bsClear, Rect(3, 4, 40, 20)},
        {"hatched brush", clRed, clRed, psSolid, 1, pmCopy, bsCross, Rect(3, 4, 40, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitmap drawn[2];
        for (int i = 0; i < 2; ++i) {
            drawn[i].SetPixelFormat(pf32bit);
            drawn[i].SetSize(64, 48);
            TCanvas* k = drawn[i].GetCanvas();
            k->GetBrush()->SetColor(clGreen);
            k->FillRect(Rect(0, 0, 64, 48));
            k->GetPen()->SetColor(c.Pen);
            k->GetPen()->SetStyle(c.PenStyle);
            k->GetPen()->SetWidth(c.PenWidth);
            k->GetPen()->SetMode(c.Mode);
            k->GetBrush()->SetColor(c.Brush);
            k->GetBrush()->SetStyle(c.BrushStyle);
            if (i == 0) k->Rectangle(c.R);
            else HTMLDrawBand(k, c.R.left, c.R.top, c.R.right, c.R.bottom);
        }
        int differing = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                differing += drawn[0].GetCanvas()->GetPixels(x, y) != drawn[1].GetCanvas()->GetPixels(x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(Gradients, StepGradientLimitsItsSteps) {
    FillStepGradient(C, clBlack, clRed, 64, Rect(0, 0, 100, 40), true);
    ExpectBands(this, 32, 100, 0, true);
    Clear();
    FillStepGradient(C, clBlack, clRed, 0, Rect(0, 0, 100, 40), false);
    EXPECT_EQ(uint32_t(C->GetPixels(50, 39)), 0u) << "Steps 0: one band of the first colour";
    Clear();
    FillStepGradient(C, clBlack, clRed, 50, Rect(0, 0, 100, 50), false, 0);
    ExpectBands(this, 50, 50, 0, false);
    // Equal colours: one uniform fill; a rectangle narrower than the bands still fills.
    Clear();
    FillStepGradient(C, clGreen, clGreen, 32, Rect(0, 0, 10, 10), true);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(uint32_t(C->GetPixels(x, 5)), uint32_t(clGreen)) << x;
    EXPECT_EQ(uint32_t(C->GetPixels(10, 5)), 0xFFFFFFu);
}

TEST_F(Gradients, MirrorGradientHalvesAndFrame) {
    FillMirrorGradient(C, Rect(0, 0, 100, 40), clRed, clRed, clBlue, clBlue, kitpanel::gdHorizontal, clNone, true);
    EXPECT_EQ(uint32_t(C->GetPixels(10, 20)), uint32_t(clRed));
    EXPECT_EQ(uint32_t(C->GetPixels(90, 20)), uint32_t(clBlue));
    Clear();
    FillMirrorGradient(C, Rect(0, 0, 100, 40), clRed, clRed, clBlue, clBlue, kitpanel::gdVertical, clGreen, true);
    EXPECT_EQ(uint32_t(C->GetPixels(50, 10)), uint32_t(clRed));
    EXPECT_EQ(uint32_t(C->GetPixels(50, 30)), uint32_t(clBlue));
    EXPECT_EQ(uint32_t(C->GetPixels(50, 0)), uint32_t(clGreen));
    Clear();
    FillMirrorGradient(C, Rect(0, 0, 100, 40), clRed, clRed, clBlue, clBlue, kitpanel::gdVertical, clGreen, false);
    EXPECT_EQ(uint32_t(C->GetPixels(50, 10)), 0xFFFFFFu) << "no fill, only the frame";
    EXPECT_EQ(uint32_t(C->GetPixels(0, 20)), uint32_t(clGreen));
}

TEST(GradientColours, MixAndDistance) {
    EXPECT_EQ(MixColors(clBtnFace, clBlack, 100), clBtnFace);
    EXPECT_EQ(MixColors(clBtnFace, clBtnFace, 99), ColorToRGB(clBtnFace));
    EXPECT_EQ(MixColors(clWhite, clBlack, 50), TColor(0x808080)) << "rnd(127.5) is 128";
    EXPECT_EQ(MixColors(0x0000FF, 0xFF0000, 20), TColor(0xCC0033));
    EXPECT_EQ(PointDistance(0, 0, 3, 4), 5);
    EXPECT_EQ(PointDistance(0, 0, 1, 1), 1);
}

TEST(GradientColours, SystemAnswersVersionSixWithoutTheme) {
    EXPECT_TRUE(IsXPOrLater());
    EXPECT_EQ(GetXPColorScheme(), 0);
    EXPECT_EQ(GradientStepCount, 32);
}

} // namespace
} // namespace tess
