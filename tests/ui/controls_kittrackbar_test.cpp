// The track bar headless: the layout of the brightness bar, the value model
// and its events, an inert range, drag, page clicks and step buttons with
// their repeat timing on the manual clock, wheel and keys, and painting probes.

#include "ui/controls/kittrackbar.h"
#include "ui/controls/trackhintwindow.h"

#include "imaging/core/canvas.h"
#include "imaging/library/startup.h"
#include "platform/window/window.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/support/testsupport.h"
#include "ui/controls/gdipwrappers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tess {
namespace {

using kittrackbar::TKitTrackBar;

class TrackBar : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        F = ShownForm(300, 200);
        F->SetColor(clWhite);
        B = new TKitTrackBar(F);
        B->SetBounds(7, 23, 148, 26);
        B->SetMin(-5);
        B->SetMax(20);
        B->SetParent(F);
        B->OnChange = [this](TObject*) { Changes.push_back(B->GetPosition()); };
        Application->ProcessMessages();
        RECT wr{};
        GetWindowRect(F->GetHandle(), wr);
        POINT origin{0, 0};
        ClientToScreen(B->GetHandle(), origin);
        Origin = {origin.x - wr.left, origin.y - wr.top};
    }
    // Mouse input at bar coordinates.
    void Move(int X, int Y) { InjectMouseMove(F->GetHandle(), Origin.x + X, Origin.y + Y); }
    void Button(int X, int Y, bool Down) { InjectMouseButton(F->GetHandle(), Origin.x + X, Origin.y + Y, 0, Down); }
    void Press(int X, int Y) {
        Move(X, Y);
        Button(X, Y, true);
        PumpPendingMessages();
    }
    void Release(int X, int Y) {
        Button(X, Y, false);
        PumpPendingMessages();
    }
    int Pixel(int X, int Y) { return int(GetWindowPixel(B->GetHandle(), X, Y)); }
    TForm* F = nullptr;
    TKitTrackBar* B = nullptr;
    TPoint Origin{};
    std::vector<int> Changes;
};

TEST_F(TrackBar, BrightnessBarLayout) {
    TRect t = B->GetTrackRect();
    EXPECT_EQ(t.left, 3);
    EXPECT_EQ(t.right, 145);
    EXPECT_EQ(t.top, 13);
    struct Case {
        int Position, Left;
    } cases[] = {{-5, 3}, {0, 29}, {20, 135}, {7, 3 + 132 * 12 / 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Position);
        B->SetPosition(c.Position);
        TRect r = B->GetThumbRect();
        EXPECT_EQ(r.left, c.Left);
        EXPECT_EQ(r.right - r.left, 10);
        EXPECT_EQ(r.top, 7);
        EXPECT_EQ(r.bottom, 22);
    }
    TRect s = B->GetSliderRect();
    EXPECT_EQ(s.top, 13);
    EXPECT_EQ(s.bottom, 15);
    TRect bt = B->GetBottomTickRect();
    EXPECT_EQ(bt.top, 22);
    EXPECT_EQ(bt.bottom, 26);
    EXPECT_EQ(bt.left, 8);
    EXPECT_EQ(B->GetTopTickRect().left, -1) << "no top ticks";
    EXPECT_EQ(B->GetLabelRect().left, -1) << "the label is invisible";
    EXPECT_EQ(B->GetVersion(), "1.3.0.0");
}

TEST_F(TrackBar, PositionClampsAndFiresOncePerChange) {
    B->SetPosition(0);
    Changes.clear();
    B->SetPosition(0);
    EXPECT_TRUE(Changes.empty()) << "an unchanged value fires nothing";
    B->SetPosition(1000);
    B->SetPosition(1000);
    EXPECT_EQ(Changes, std::vector<int>{20});
    B->SetPosition(-1000);
    EXPECT_EQ(B->GetPosition(), -5);
    Changes.clear();
    B->SetPosition(3);
    B->SetMin(5);
    B->SetMax(30);
    EXPECT_EQ(Changes, (std::vector<int>{3, 5}));
    B->SetPosition(30);
    B->SetMax(25);
    EXPECT_EQ(B->GetPosition(), 25);
}

TEST_F(TrackBar, AnEmptyOrReversedRangeIsInert) {
    struct Case {
        int Min, Max;
    } cases[] = {{4, 4}, {10, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Min * 100 + c.Max);
        B->SetMin(-5);
        B->SetMax(20);
        B->SetPosition(0);
        B->SetMax(c.Max);
        B->SetMin(c.Min);
        EXPECT_EQ(B->GetPosition(), c.Min);
        B->SetPosition(c.Max + 3);
        EXPECT_EQ(B->GetPosition(), c.Min) << "the value stays at Min";
        EXPECT_EQ(B->GetThumbRect().left, B->GetTrackRect().left);
        EXPECT_EQ(B->ValueAt(100, 15), c.Min);
        B->SetFocus();
        Key(VK_RIGHT);
        Key(VK_END);
        InjectMouseWheel(F->GetHandle(), Origin.x + 50, Origin.y + 10, 120);
        Press(120, 15);
        Release(120, 15);
        EXPECT_EQ(B->GetPosition(), c.Min);
        B->Repaint();
        Application->ProcessMessages();
    }
}

// The drag maps the pointer over the track less half the thumb, while the
// thumb is placed over the track less the whole thumb: the two differ by a
// little toward the top of the range.
TEST_F(TrackBar, DraggingMapsThePointerOverTheTrackLessHalfTheThumb) {
    const TRect t = B->GetTrackRect();
    const int w = B->GetThumb()->GetWidth();
    ASSERT_EQ(w, 10);
    auto mapped = [&](int X) {
        const double span = (t.right - t.left) - w / 2, offset = X - t.left - w / 2;
        return int(std::nearbyint(offset / span * 25 - 5));
    };
    B->SetPosition(0);
    TRect thumb = B->GetThumbRect();
    const int y = (thumb.top + thumb.bottom) / 2;
    Press(thumb.left + 5, y);
    EXPECT_TRUE(B->IsThumbDragging());
    struct Case {
        int X, Value;
    } cases[] = {{140, 19}, {80, 8}, {8, -5}, {34, 0}, {145, 20}, {-4, -5}, {400, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.X);
        if (c.X >= t.left && c.X <= t.right) {
            EXPECT_EQ(mapped(c.X), c.Value);
        }
        Move(c.X, y);
        PumpPendingMessages();
        EXPECT_EQ(B->GetPosition(), c.Value);
    }
    Release(400, y);
    EXPECT_FALSE(B->IsThumbDragging());
    EXPECT_EQ(Changes.back(), 20);
}

// A bar that takes even values only and makes a slider of its own kind.
class TEvenSlider : public kittrackbar::TTrackBarSlider {};
class TEvenTrackBar : public TKitTrackBar {
public:
    using TKitTrackBar::TKitTrackBar;
    int Asked = 0;

protected:
    bool IsValidPosition(int Value) override {
        ++Asked;
        return TKitTrackBar::IsValidPosition(Value) && Value % 2 == 0;
    }
    std::unique_ptr<kittrackbar::TTrackBarSlider> CreateSlider() override { return std::make_unique<TEvenSlider>(); }
};

TEST_F(TrackBar, ADescendantChoosesItsSliderAndTheValuesADragMayReach) {
    auto* even = new TEvenTrackBar(F);
    even->SetBounds(7, 100, 148, 26);
    even->SetMin(0);
    even->SetMax(10);
    even->SetParent(F);
    EXPECT_NE(dynamic_cast<TEvenSlider*>(even->GetSlider()), nullptr);
    even->GetSlider()->SetSize(6);
    EXPECT_EQ(even->GetSlider()->GetSize(), 6);
    TRect t = even->GetTrackRect();
    int w = even->GetThumb()->GetWidth();
    double span = t.right - t.left - w / 2;
    auto at = [&](int V) { return t.left + w / 2 + int(span * V / 10 + 0.5); };
    EXPECT_EQ(even->ValueAt(at(4), 10), 4);
    EXPECT_EQ(even->ValueAt(at(3), 10), 0) << "an odd value leaves the position";
    EXPECT_GT(even->Asked, 0);
    IPackStyle* style = QueryPackStyle(even);
    ASSERT_NE(style, nullptr) << "the bar answers the pack's style interface";
    style->ApplyStyle(8);
    EXPECT_EQ(QueryPackStyle(F), nullptr);
}

TEST_F(TrackBar, PageClicksRepeatOnTheClockAndStopNearThePoint) {
    TManualClock clock;
    B->PageSize = 5;
    B->SetPosition(-5);
    Changes.clear();
    Press(120, 14);
    EXPECT_EQ(Changes, std::vector<int>{0}) << "a press beside the thumb moves one page";
    clock.Advance(399);
    PumpPendingMessages();
    EXPECT_EQ(B->GetPosition(), 0);
    clock.Advance(1);
    PumpPendingMessages();
    EXPECT_EQ(B->GetPosition(), 5) << "first repeat after 400 ms";
    clock.Advance(100);
    PumpPendingMessages();
    EXPECT_EQ(B->GetPosition(), 10) << "then every 100 ms";
    for (int i = 0; i < 10; ++i) {
        clock.Advance(100);
        PumpPendingMessages();
    }
    EXPECT_EQ(Changes, (std::vector<int>{0, 5, 10, 15, 20}))
        << "a page wider than the distance left stops rather than swinging back and forth";
    Release(120, 14);
    B->PageSize = 1;
    B->SetPosition(-5);
    Changes.clear();
    Press(120, 14);
    for (int i = 0; i < 40; ++i) {
        clock.Advance(100);
        PumpPendingMessages();
    }
    EXPECT_EQ(B->GetPosition(), 17) << "stops once the thumb is within a step of the press";
    Release(120, 14);
    int settled = B->GetPosition();
    clock.Advance(1000);
    PumpPendingMessages();
    EXPECT_EQ(B->GetPosition(), settled);
}

TEST_F(TrackBar, StepButtonsStepOnReleaseAndRepeatWhileHeld) {
    TManualClock clock;
    B->GetButtons()->SetVisible(true);
    B->SetPosition(0);
    TRect minB = B->GetMinButtonRect(), maxB = B->GetMaxButtonRect();
    EXPECT_EQ(B->GetTrackRect().left, minB.right + 2);
    int y = (minB.top + minB.bottom) / 2;
    Press(minB.left + 3, y);
    EXPECT_EQ(B->GetPosition(), 0) << "a press alone does not step";
    Release(minB.left + 3, y);
    EXPECT_EQ(B->GetPosition(), -1);
    Press(maxB.right - 3, y);
    clock.Advance(400);
    PumpPendingMessages();
    clock.Advance(100);
    PumpPendingMessages();
    EXPECT_EQ(B->GetPosition(), 1);
    Release(maxB.right - 3, y);
    EXPECT_EQ(B->GetPosition(), 2) << "plus one on release over the button";
    Press(maxB.right - 3, y);
    Move(60, 2);
    Release(60, 2);
    EXPECT_EQ(B->GetPosition(), 2) << "released outside: no step";
}

TEST_F(TrackBar, WheelAndKeys) {
    B->SetPosition(0);
    B->SetFocus();
    Application->ProcessMessages();
    InjectMouseWheel(F->GetHandle(), Origin.x + 50, Origin.y + 10, 360);
    PumpPendingMessages();
    EXPECT_EQ(B->GetPosition(), 1) << "one value per message";
    InjectMouseWheel(F->GetHandle(), Origin.x + 50, Origin.y + 10, -120);
    PumpPendingMessages();
    EXPECT_EQ(B->GetPosition(), 0);
    struct Case {
        int Vk;
        int Expected;
    } cases[] = {{VK_RIGHT, 1}, {VK_UP, 2},     {VK_LEFT, 1},  {VK_DOWN, 0}, {VK_END, 20},
                 {VK_HOME, -5}, {VK_PRIOR, -4}, {VK_NEXT, -5}, {VK_NEXT, -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Vk);
        Key(c.Vk);
        EXPECT_EQ(B->GetPosition(), c.Expected);
    }
    InjectKey(VK_SHIFT, true);
    Key(VK_RIGHT);
    InjectKey(VK_SHIFT, false);
    Application->ProcessMessages();
    EXPECT_EQ(B->GetPosition(), -5) << "nothing with Shift held";
}

TEST_F(TrackBar, PaintsSliderTicksAndThumb) {
    B->SetPosition(0);
    B->Repaint();
    Application->ProcessMessages();
    TRect bt = B->GetBottomTickRect();
    // 26 tick lines below the slider, one per value, in the tick colour (black).
    int ticks = 0;
    for (int x = bt.left; x < bt.right + 1; ++x) ticks += Pixel(x, bt.bottom - 1) == 0;
    EXPECT_EQ(ticks, 26);
    EXPECT_EQ(Pixel(bt.left + 132 * 3 / 25, bt.top), 0);
    // The slider's groove: dark border on top, the parent's white away from it.
    TRect s = B->GetSliderRect();
    EXPECT_EQ(Pixel(100, s.top), 0xC29674 & 0xFFFFFF);
    EXPECT_EQ(Pixel(100, 3), 0xFFFFFF) << "transparent: the parent shows through";
    // The thumb: outlined white / border, filled between.
    TRect t = B->GetThumbRect();
    EXPECT_EQ(Pixel(t.left, t.top + 3), 0xFFFFFF);
    EXPECT_EQ(Pixel(t.left + 1, t.top + 3), 0x9D6F40);
    int filled = Pixel(t.left + 3, t.top + 4);
    EXPECT_NE(filled, 0xFFFFFF);
    EXPECT_NE(filled, 0);
    // Disabled: the thumb takes its disabled colours.
    B->GetThumb()->SetColorDisabled(0x0000FF);
    B->GetThumb()->SetColorDisabledTo(0x0000FF);
    B->SetEnabled(false);
    B->Repaint();
    Application->ProcessMessages();
    EXPECT_EQ(Pixel(t.left + 3, t.top + 4), 0x0000FF);
}

// A disabled bar is drawn in light greys, thumb, slider and ticks alike, so
// that it reads as off (not in black, which looks more active than the bar on).
TEST_F(TrackBar, ADisabledBarLooksDisabled) {
    B->SetPosition(0);
    B->SetEnabled(false);
    B->Repaint();
    Application->ProcessMessages();
    auto grey = [](int C) {
        int r = C & 0xFF, g = (C >> 8) & 0xFF, b = (C >> 16) & 0xFF;
        return std::abs(r - g) < 8 && std::abs(g - b) < 8 && r >= 0x80 && r <= 0xF0;
    };
    TRect t = B->GetThumbRect(), s = B->GetSliderRect(), bt = B->GetBottomTickRect();
    struct TProbe {
        const char* Part;
        int X, Y;
    };
    for (const TProbe& p : {TProbe{"thumb fill", t.left + 3, t.top + 4}, TProbe{"thumb border", t.left + 1, t.top + 3},
                            TProbe{"slider", 100, s.top}, TProbe{"tick", bt.left + 132 * 3 / 25, bt.top}}) {
        SCOPED_TRACE(p.Part);
        EXPECT_TRUE(grey(Pixel(p.X, p.Y))) << std::hex << Pixel(p.X, p.Y);
    }
    // Still visible against the white parent.
    EXPECT_NE(Pixel(t.left + 1, t.top + 3), 0xFFFFFF);
    EXPECT_NE(Pixel(bt.left + 132 * 3 / 25, bt.top), 0xFFFFFF);
}

TEST_F(TrackBar, TicksAtStepsAndThroughTheDrawEvent) {
    B->SetMin(0);
    B->SetMax(20);
    TRect bt = B->GetBottomTickRect();
    auto countTicks = [&] {
        B->Repaint();
        Application->ProcessMessages();
        int n = 0;
        for (int x = bt.left; x < bt.right + 1; ++x) n += Pixel(x, bt.bottom - 1) == 0;
        return n;
    };
    EXPECT_EQ(countTicks(), 21);
    B->GetTickMark()->SetShowImageAtSteps(5);
    EXPECT_EQ(countTicks(), 5) << "0, 5, 10, 15 and 20";
    B->GetTickMark()->SetShowImageAtSteps(1);
    std::vector<int> seen;
    B->OnDrawTick = [&](TObject*, TCanvas*, TPoint, int Pos, kittrackbar::TTickMark Side, int&, TColor& Color, TColor&,
                        std::string&, bool& Draw) {
        seen.push_back(Pos);
        EXPECT_EQ(Side, kittrackbar::tmBottomRight);
        Draw = Pos % 2 == 0;
        if (Pos == 10) Color = clRed;
    };
    EXPECT_EQ(countTicks(), 10) << "odd values skipped, 10 drawn red";
    EXPECT_EQ(Pixel(bt.left + int(10 * (132.0 / 20)), bt.bottom - 1), 0x0000FF);
    EXPECT_EQ(seen.size() % 21, 0u);
}

TEST_F(TrackBar, TickImagesReplaceTheLines) {
    B->SetMin(0);
    B->SetMax(2);
    auto images = std::make_unique<TImageList>(F);
    images->SetWidth(3);
    images->SetHeight(3);
    for (TColor colour : {TColor(0x0000FF), TColor(0x00FF00)}) {
        TBitmap cell;
        cell.SetSize(3, 3);
        cell.GetCanvas()->GetBrush()->SetColor(colour);
        cell.GetCanvas()->FillRect({0, 0, 3, 3});
        images->Add(&cell, nullptr);
    }
    B->SetTickImages(images.get());
    B->Repaint();
    Application->ProcessMessages();
    TRect bt = B->GetBottomTickRect();
    std::vector<int> seen;
    for (int x = bt.left - 2; x < bt.right + 2; ++x) {
        int p = Pixel(x, bt.top + 1);
        if ((p == 0x0000FF || p == 0x00FF00) && (seen.empty() || seen.back() != p)) seen.push_back(p);
    }
    EXPECT_EQ(seen, (std::vector<int>{0x0000FF, 0x00FF00, 0x0000FF})) << "images 0, 1, then 0 past the end";
    images.reset();
    EXPECT_EQ(B->GetTickImages(), nullptr) << "a freed list is forgotten";
    B->Repaint();
    Application->ProcessMessages();
}

TEST(TrackBarShapes, CornerOutlinesPointByTheTickSide) {
    const TRect box{10, 20, 21, 35}; // 11 x 15: half width 5, half height 7
    struct Case {
        kittrackbar::TThumbShape Shape;
        kittrackbar::TTickMark Ticks;
        bool Horizontal;
        std::vector<TPoint> Expected;
    } cases[] = {
        {kittrackbar::tsTriangle, kittrackbar::tmBottomRight, true, {{10, 20}, {20, 20}, {15, 34}}},
        {kittrackbar::tsTriangle, kittrackbar::tmTopLeft, true, {{10, 34}, {15, 20}, {20, 34}}},
        {kittrackbar::tsTriangle, kittrackbar::tmBoth, true, {{10, 27}, {15, 20}, {20, 27}, {15, 34}}},
        {kittrackbar::tsTriangleLeft, kittrackbar::tmBottomRight, true, {{10, 34}, {10, 20}, {20, 27}}},
        {kittrackbar::tsPointerRightUp, kittrackbar::tmBottomRight, true, {{10, 20}, {20, 20}, {20, 34}, {10, 29}}},
        {kittrackbar::tsPointerLeftUp, kittrackbar::tmBottomRight, true, {{10, 20}, {20, 20}, {20, 29}, {10, 34}}},
        {kittrackbar::tsPointerLeftUp, kittrackbar::tmTopLeft, false, {{10, 20}, {20, 20}, {13, 34}, {10, 34}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Shape) * 10 + int(c.Ticks));
        auto got = kittrackbar::CornerShapeOutline(c.Shape, c.Ticks, c.Horizontal, box);
        ASSERT_EQ(got.size(), c.Expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, c.Expected[i].x) << i;
            EXPECT_EQ(got[i].y, c.Expected[i].y) << i;
        }
    }
}

TEST_F(TrackBar, PlainFillPaintsTheColourThatIsSet) {
    B->SetTransparent(false);
    struct Case {
        TColor Color, ColorTo;
        int Expected;
    } cases[] = {{clNone, 0x0000FF, 0x0000FF}, {0x00FF00, clNone, 0x00FF00}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Expected);
        B->SetColor(c.Color);
        B->SetColorTo(c.ColorTo);
        B->Repaint();
        Application->ProcessMessages();
        EXPECT_EQ(Pixel(60, 2), c.Expected);
    }
    B->SetColor(0x000000);
    B->SetColorTo(0xFFFFFF);
    B->Repaint();
    Application->ProcessMessages();
    EXPECT_LT(Pixel(2, 2) & 0xFF, Pixel(140, 2) & 0xFF) << "a gradient from Color to ColorTo";
}

TEST_F(TrackBar, OrientationSwapsWidthAndHeight) {
    B->SetPosition(20);
    B->SetOrientation(kittrackbar::trVertical);
    Application->ProcessMessages();
    EXPECT_EQ(B->GetWidth(), 26);
    EXPECT_EQ(B->GetHeight(), 148);
    EXPECT_TRUE(B->HandleAllocated());
    TRect R = B->GetThumbRect();
    EXPECT_LT(R.top, 148 / 2) << "the maximum at the top of a vertical bar";
    EXPECT_LE(R.right, 26);
    B->SetOrientation(kittrackbar::trVertical);
    EXPECT_EQ(B->GetWidth(), 26) << "the same orientation again changes nothing";
    B->SetOrientation(kittrackbar::trHorizontal);
    EXPECT_EQ(B->GetWidth(), 148);
    EXPECT_EQ(B->GetHeight(), 26);
    EXPECT_EQ(B->GetPosition(), 20);
}

TEST_F(TrackBar, RoundedThumbShapes) {
    B->SetTransparent(false);
    B->SetColor(0x00FF00);
    B->SetColorTo(clNone);
    B->SetPosition(7);
    auto* th = B->GetThumb();
    for (auto set : {&kittrackbar::TTrackBarThumb::SetColor, &kittrackbar::TTrackBarThumb::SetColorHot,
                     &kittrackbar::TTrackBarThumb::SetColorDown})
        (th->*set)(0x0000FF);
    for (auto set : {&kittrackbar::TTrackBarThumb::SetColorTo, &kittrackbar::TTrackBarThumb::SetColorHotTo,
                     &kittrackbar::TTrackBarThumb::SetColorDownTo})
        (th->*set)(clNone);
    for (auto set : {&kittrackbar::TTrackBarThumb::SetBorderColor, &kittrackbar::TTrackBarThumb::SetBorderColorHot,
                     &kittrackbar::TTrackBarThumb::SetBorderColorDown})
        (th->*set)(0xFF0000);
    struct Case {
        kittrackbar::TThumbShape Shape;
        bool CornerPainted;
        int DotDx, DotDy; // from the centre: the grip line or the round thumb's dot
    } cases[] = {{kittrackbar::tsRectangle, true, 0, 0},
                 {kittrackbar::tsRoundRect, false, 0, 0},
                 {kittrackbar::tsRound, false, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Shape));
        th->SetShape(c.Shape);
        B->Repaint();
        Application->ProcessMessages();
        TRect R = B->GetThumbRect();
        int corner = Pixel(R.left, R.top);
        EXPECT_EQ(corner == 0xFFFFFF || corner == 0xFF0000 || corner == 0x0000FF, c.CornerPainted) << corner;
        int cx = R.left + (R.right - R.left) / 2, cy = R.top + (R.bottom - R.top) / 2;
        EXPECT_EQ(Pixel(cx + c.DotDx, cy + c.DotDy), 0xFF0000);
        // Inside the shape, off the grip and the dot, the fill shows.
        EXPECT_EQ(Pixel(R.left + 3, cy + 3), 0x0000FF);
    }
}

TEST_F(TrackBar, LabelTextAndStylePresets) {
    struct Case {
        const char* Format;
        const char* Expected;
    } cases[] = {{"Pos: %d", "Pos: 7"}, {"%03d%%", "007%"}, {"%s bad", "%s bad"}, {"%d %d", "%d %d"}};
    B->SetPosition(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Format);
        B->GetTrackLabel()->SetFormat(c.Format);
        EXPECT_EQ(B->GetLabelText(), c.Expected);
    }
    B->GetThumb()->SetShape(kittrackbar::tsRound);
    B->ApplyStyle(3);
    EXPECT_EQ(B->GetThumb()->GetShape(), kittrackbar::tsPointer);
    EXPECT_EQ(B->GetThumb()->GetBorderColor(), TColor(0));
    EXPECT_EQ(B->GetSlider()->GetBorderColor(), TColor(0x927476));
    EXPECT_EQ(B->GetTickMark()->GetColor(), TColor(0x927476));
    TColor before = B->GetThumb()->GetColor();
    B->ApplyStyle(8);
    EXPECT_EQ(B->GetThumb()->GetColor(), before) << "8 keeps the colours";
    B->ApplyStyle(42);
    EXPECT_EQ(B->GetThumb()->GetColor(), before) << "out of range as 8";
}

// The box of the pixels painted in blue inside Area (left, top, right, bottom
// as found; all -1 when there are none).
TRect BlueBox(const std::function<int(int, int)>& Pixel, const TRect& Area) {
    TRect box{-1, -1, -1, -1};
    for (int y = Area.top; y < Area.bottom; ++y)
        for (int x = Area.left; x < Area.right; ++x) {
            int p = Pixel(x, y), r = p & 0xFF, b = (p >> 16) & 0xFF;
            if (b < r + 60) continue;
            if (box.left == -1) box = {x, y, x + 1, y + 1};
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1)};
        }
    return box;
}

TEST_F(TrackBar, VerticalBarsTurnTheirTickTextsAndLabel) {
    B->SetOrientation(kittrackbar::trVertical);
    B->SetBounds(7, 23, 90, 160);
    B->SetMin(100);
    B->SetMax(101);
    B->GetThumb()->SetShowAtMinMax(false);
    B->GetSlider()->SetVisible(false);
    B->GetTickMark()->GetFont()->SetColor(TColor(0xFF0000));
    B->GetTickMark()->SetShowText(true);
    auto pixel = [this](int X, int Y) { return Pixel(X, Y); };
    struct Case {
        kittrackbar::TTickMark Side;
    } cases[] = {{kittrackbar::tmTopLeft}, {kittrackbar::tmBottomRight}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Side);
        B->GetTickMark()->SetPosition(c.Side);
        B->Repaint();
        Application->ProcessMessages();
        TRect ticks = c.Side == kittrackbar::tmTopLeft ? B->GetTopTickRect() : B->GetBottomTickRect();
        ASSERT_NE(ticks.left, -1);
        // The text of the minimum, in the lower half.
        TRect box = BlueBox(pixel, {0, B->GetHeight() / 2, B->GetWidth(), B->GetHeight()});
        ASSERT_NE(box.left, -1) << "the text of the minimum is drawn";
        EXPECT_GT(box.bottom - box.top, box.right - box.left) << "three digits stand upright";
        int strip = B->GetTickMark()->GetSize();
        if (c.Side == kittrackbar::tmTopLeft) {
            EXPECT_GE(box.left, ticks.left);
            EXPECT_LE(box.right, ticks.right - strip) << "beside the tick lines, not over them";
        } else {
            EXPECT_GE(box.left, ticks.left + strip);
            EXPECT_LE(box.right, ticks.right);
        }
    }
    B->GetTickMark()->SetShowText(false);
    B->GetTrackLabel()->GetFont()->SetColor(TColor(0xFF0000));
    B->GetTrackLabel()->SetFormat("Position %d");
    B->GetTrackLabel()->SetVisible(true);
    B->Repaint();
    Application->ProcessMessages();
    TRect label = B->GetLabelRect();
    TRect box = BlueBox(pixel, {0, 0, B->GetWidth(), B->GetHeight()});
    ASSERT_NE(box.left, -1) << "the label is drawn";
    EXPECT_GT(box.bottom - box.top, 3 * (box.right - box.left)) << "the label runs along the bar";
    EXPECT_GE(box.left, label.left);
    EXPECT_LE(box.right, label.right);
    EXPECT_GE(box.top, label.top);
    EXPECT_LE(box.bottom, label.bottom);
}

TEST_F(TrackBar, PicturesReplaceTheDrawnParts) {
    if (!test::HaveProgram("convert")) GTEST_SKIP() << "ImageMagick missing";
    KitSmoothGDIPInitialize();
    RDConnectUnits();
    RDGDIPInitialize();
    test::TempDir dir;
    auto png = [&](const char* Name, const char* Size, const char* Colour) {
        std::string path = dir / (std::string(Name) + ".png");
        EXPECT_EQ(
            test::RunCommand(std::string("convert -size ") + Size + " xc:" + Colour + " " + test::ShellQuote(path))
                .ExitCode,
            0);
        return path;
    };
    const std::string red8 = png("red8", "8x8", "red"), lime8 = png("lime8", "8x8", "lime");
    const std::string blueStrip = png("blue", "200x6", "blue"), limeStrip = png("limestrip", "200x6", "lime");
    const std::string thumb = png("thumb", "12x18", "red"), thumbOff = png("thumboff", "12x18", "lime");
    const std::string minus = png("minus", "14x14", "red"), plus = png("plus", "14x14", "lime");
    constexpr int kRed = 0x0000FF, kLime = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF;
    using Bar = kittrackbar::TKitTrackBar;
    struct Probe {
        int X, Y, Expected;
    };
    struct Case {
        const char* Name;
        std::function<void(Bar&)> Setup;
        // Probes in bar coordinates, found after the setup.
        std::function<std::vector<Probe>(Bar&)> Probes;
    } cases[] = {
        {"background at the top-left", [&](Bar& b) { b.GetBackGround()->LoadFromFile(red8); },
         [](Bar&) {
             return std::vector<Probe>{{2, 2, kRed}, {140, 2, kWhite}};
         }},
        {"background stretched",
         [&](Bar& b) {
             b.GetBackGround()->LoadFromFile(red8);
             b.SetBackGroundStretched(true);
         },
         [](Bar&) {
             return std::vector<Probe>{{2, 2, kRed}, {140, 2, kRed}};
         }},
        {"disabled background",
         [&](Bar& b) {
             b.GetBackGround()->LoadFromFile(red8);
             b.GetBackGroundDisabled()->LoadFromFile(lime8);
             b.SetEnabled(false);
         },
         [](Bar&) {
             return std::vector<Probe>{{2, 2, kLime}};
         }},
        {"slider picture", [&](Bar& b) { b.GetSlider()->GetPicture()->LoadFromFile(blueStrip); },
         [](Bar& b) {
             EXPECT_EQ(b.GetSlider()->GetSize(), 6) << "the picture's height";
             EXPECT_EQ(b.GetSlider()->GetBorderColor(), clNone);
             TRect s = b.GetSliderRect();
             return std::vector<Probe>{{100, s.top + 3, kBlue}, {100, s.top, kBlue}};
         }},
        {"completed slider picture",
         [&](Bar& b) {
             b.GetSlider()->GetPicture()->LoadFromFile(blueStrip);
             b.GetSlider()->GetPictureCompleted()->LoadFromFile(limeStrip);
             b.SetPosition(7);
         },
         [](Bar& b) {
             TRect s = b.GetSliderRect(), t = b.GetThumbRect();
             return std::vector<Probe>{{t.left - 10, s.top + 3, kLime}, {t.right + 10, s.top + 3, kBlue}};
         }},
        {"thumb picture", [&](Bar& b) { b.GetThumb()->GetPicture()->LoadFromFile(thumb); },
         [](Bar& b) {
             TRect t = b.GetThumbRect();
             EXPECT_EQ(t.right - t.left, 12);
             EXPECT_EQ(t.bottom - t.top, 18);
             return std::vector<Probe>{{t.left + 1, t.top + 1, kRed}, {t.right - 2, t.bottom - 2, kRed}};
         }},
        {"disabled thumb picture",
         [&](Bar& b) {
             b.GetThumb()->GetPicture()->LoadFromFile(thumb);
             b.GetThumb()->GetPictureDisabled()->LoadFromFile(thumbOff);
             b.SetEnabled(false);
         },
         [](Bar& b) {
             TRect t = b.GetThumbRect();
             return std::vector<Probe>{{t.left + 6, t.top + 9, kLime}};
         }},
        {"button pictures",
         [&](Bar& b) {
             b.GetButtons()->SetVisible(true);
             b.GetButtons()->GetMinPicture()->LoadFromFile(minus);
             b.GetButtons()->GetMaxPicture()->LoadFromFile(plus);
         },
         [](Bar& b) {
             EXPECT_EQ(b.GetButtons()->GetSize(), 14) << "the picture's width";
             b.GetButtons()->SetSize(30);
             EXPECT_EQ(b.GetButtons()->GetSize(), 14) << "kept while a picture is set";
             TRect mn = b.GetMinButtonRect(), mx = b.GetMaxButtonRect();
             // Below the picture, where the round button and its glyph would be.
             int cy = mn.top + (mn.bottom - mn.top) / 2;
             EXPECT_GE(cy, mn.top + 14);
             return std::vector<Probe>{
                 {mn.left + 7, mn.top + 7, kRed}, {mx.left + 7, mx.top + 7, kLime}, {mn.left + 7, cy, kWhite}};
         }},
    };
    B->SetVisible(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<Bar> bar = std::make_unique<Bar>(nullptr);
        bar->SetBounds(7, 23, 148, 40);
        bar->SetMin(-5);
        bar->SetMax(20);
        bar->SetParent(F);
        c.Setup(*bar);
        std::vector<Probe> probes = c.Probes(*bar);
        bar->Repaint();
        Application->ProcessMessages();
        for (const Probe& p : probes)
            EXPECT_EQ(int(GetWindowPixel(bar->GetHandle(), p.X, p.Y)), p.Expected) << p.X << "," << p.Y;
    }
    // A vertical bar turns the picture sizes; a style preset drops the pictures.
    Bar bar(nullptr);
    bar.SetOrientation(kittrackbar::trVertical);
    bar.GetThumb()->GetPicture()->LoadFromFile(thumb);
    bar.GetSlider()->GetPicture()->LoadFromFile(blueStrip);
    bar.GetTickMark()->GetPicture()->LoadFromFile(red8);
    EXPECT_EQ(bar.GetThumb()->GetWidth(), 18) << "along the track: the picture's height";
    EXPECT_EQ(bar.GetThumb()->GetSize(), 12);
    EXPECT_EQ(bar.GetSlider()->GetSize(), 200) << "across the track: the picture's width";
    bar.SetOrientation(kittrackbar::trHorizontal);
    EXPECT_EQ(bar.GetThumb()->GetWidth(), 12) << "turned back with the bar";
    EXPECT_EQ(bar.GetThumb()->GetSize(), 18);
    bar.ApplyStyle(0);
    EXPECT_TRUE(bar.GetThumb()->GetPicture()->GetEmpty());
    EXPECT_TRUE(bar.GetSlider()->GetPicture()->GetEmpty());
    EXPECT_TRUE(bar.GetTickMark()->GetPicture()->GetEmpty());
    EXPECT_EQ(bar.GetSlider()->GetBorderColor(), TColor(0xC29674));
    KitSmoothGDIPFinalize();
}

TEST_F(TrackBar, APressedThumbShowsItsDownPicture) {
    if (!test::HaveProgram("convert")) GTEST_SKIP() << "ImageMagick missing";
    KitSmoothGDIPInitialize();
    RDConnectUnits();
    RDGDIPInitialize();
    test::TempDir dir;
    ASSERT_EQ(test::RunCommand("convert -size 12x18 xc:red " + test::ShellQuote(dir / "up.png") +
                               " && convert -size 12x18 xc:lime " + test::ShellQuote(dir / "down.png"))
                  .ExitCode,
              0);
    B->GetThumb()->GetPicture()->LoadFromFile(dir / "up.png");
    B->GetThumb()->GetPictureDown()->LoadFromFile(dir / "down.png");
    B->SetPosition(0);
    TRect t = B->GetThumbRect();
    int cx = t.left + 6, cy = t.top + 9;
    Press(cx, cy);
    ASSERT_TRUE(B->IsThumbDragging());
    B->Repaint();
    Application->ProcessMessages();
    EXPECT_EQ(Pixel(cx, cy), 0x00FF00) << "held down";
    Release(cx, cy);
    B->Repaint();
    Application->ProcessMessages();
    EXPECT_EQ(Pixel(cx, cy), 0x0000FF) << "released: the plain picture again";
    KitSmoothGDIPFinalize();
}

TEST(TrackHint, SizedToItsTextAndKeptOnTheMonitor) {
    const TRect monitor{0, 0, 800, 600};
    struct Case {
        TPoint At;
        TRect Expected;
    } cases[] = {
        {{100, 100}, {100, 100, 100 + 40 + 16, 100 + 13 + 4}},
        {{780, 100}, {800 - 2 - 56, 100, 798, 117}},
        {{100, 590}, {100, 600 - 2 - 17, 156, 598}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.At.x * 1000 + c.At.y);
        TRect r = kittrackbar::PlaceTrackHint({c.At.x, c.At.y, c.At.x, c.At.y}, {40, 13}, monitor);
        EXPECT_EQ(r.left, c.Expected.left);
        EXPECT_EQ(r.top, c.Expected.top);
        EXPECT_EQ(r.right, c.Expected.right);
        EXPECT_EQ(r.bottom, c.Expected.bottom);
    }
}

TEST_F(TrackBar, TheTrackHintIsAPopupWithoutABorder) {
    kittrackbar::TTrackHintWindow hint(nullptr);
    hint.ActivateHint({10, 10, 60, 30}, "42");
    const LONG_PTR style = GetWindowLongPtr(hint.GetHandle(), GWL_STYLE);
    EXPECT_NE(style & WS_POPUP, 0);
    EXPECT_EQ(style & WS_BORDER, 0);
    // The system answers as version 6.1, which casts the hint's shadow.
    struct TProbe : kittrackbar::TTrackHintWindow {
        using TTrackHintWindow::TTrackHintWindow;
        TCreateParams Params() {
            TCreateParams p;
            CreateParams(p);
            return p;
        }
    } probe(nullptr);
    EXPECT_NE(probe.Params().WindowClass.style & CS_DROPSHADOW, 0u);
}

// The hint's size is that of the caption it shows, whatever hint is asked about.
TEST_F(TrackBar, TheTrackHintMeasuresItsOwnCaption) {
    kittrackbar::TTrackHintWindow hint(nullptr);
    hint.ActivateHint({10, 10, 10, 10}, "-12345");
    const TRect shown = hint.CalcHintRect(300, "1", nullptr);
    EXPECT_EQ(hint.GetWidth(), shown.right + 16);
    EXPECT_EQ(hint.GetHeight(), shown.bottom + 4);
    EXPECT_EQ(shown.left, 0);
    EXPECT_EQ(shown.top, 0);
    // A new caption alone repaints the face.
    Application->ProcessMessages();
    auto face = [&] {
        std::vector<int> px;
        for (int y = 0; y < hint.GetHeight(); ++y)
            for (int x = 0; x < hint.GetWidth(); ++x) px.push_back(int(GetWindowPixel(hint.GetHandle(), x, y)));
        return px;
    };
    const std::vector<int> before = face();
    hint.SetCaption("888888");
    Application->ProcessMessages();
    EXPECT_NE(face(), before);
}

// Only the completed colour itself makes a completed part; its second colour
// alone leaves the slider as it is.
TEST_F(TrackBar, TheCompletedPartNeedsItsFirstColour) {
    B->SetPosition(7);
    auto* sl = B->GetSlider();
    sl->SetSize(8);
    sl->SetColor(0x00FF00);
    sl->SetColorTo(clNone);
    sl->SetBorderColor(clNone);
    sl->SetColorCompletedTo(0x0000FF);
    B->Repaint();
    Application->ProcessMessages();
    const TRect s = B->GetSliderRect();
    EXPECT_EQ(Pixel(s.left + 10, s.top + 4), 0x00FF00);
    sl->SetColorCompleted(0xFF0000);
    Application->ProcessMessages();
    EXPECT_NE(Pixel(s.left + 10, s.top + 4), 0x00FF00);
}

TEST_F(TrackBar, DragHintShowsTheValueOnlyWithTrackHint) {
    B->SetPosition(0);
    TRect thumb = B->GetThumbRect();
    int y = (thumb.top + thumb.bottom) / 2;
    std::vector<int> asked;
    B->OnGetTrackHint = [&](TObject*, int V, std::string& Text) {
        asked.push_back(V);
        Text = "v" + Text;
    };
    Press(thumb.left + 5, y);
    Move(thumb.left + 30, y);
    PumpPendingMessages();
    Release(thumb.left + 30, y);
    EXPECT_TRUE(asked.empty()) << "TrackHint off shows nothing";
    B->TrackHint = true;
    thumb = B->GetThumbRect();
    Press(thumb.left + 5, y);
    Move(thumb.left + 30, y);
    PumpPendingMessages();
    EXPECT_EQ(asked, std::vector<int>{B->GetPosition()});
    Release(thumb.left + 30, y);
}

TEST_F(TrackBar, RatingModeSetsTheClickedPicture) {
    if (!test::HaveProgram("convert")) GTEST_SKIP() << "ImageMagick missing";
    KitSmoothGDIPInitialize();
    RDConnectUnits();
    RDGDIPInitialize();
    test::TempDir dir;
    ASSERT_EQ(test::RunCommand("convert -size 16x16 xc:red " + test::ShellQuote(dir / "on.png") +
                               " && convert -size 16x16 xc:gray " + test::ShellQuote(dir / "off.png"))
                  .ExitCode,
              0);
    B->SetBounds(7, 23, 148, 40);
    B->SetMin(0);
    B->SetMax(5);
    B->GetRateActive()->LoadFromFile(dir / "on.png");
    B->GetRateInActive()->LoadFromFile(dir / "off.png");
    ASSERT_TRUE(B->IsRating());
    TRect first = B->GetRatingItemRect(1), third = B->GetRatingItemRect(3);
    EXPECT_EQ(first.left, B->GetTrackRect().left);
    EXPECT_EQ(third.left, first.left + 32);
    Press(third.left + 4, third.top + 4);
    Release(third.left + 4, third.top + 4);
    EXPECT_EQ(B->GetPosition(), 3);
    B->Repaint();
    Application->ProcessMessages();
    EXPECT_EQ(Pixel(third.left + 8, third.top + 8), 0x0000FF) << "values up to Position show the active picture";
    EXPECT_NE(Pixel(B->GetRatingItemRect(4).left + 8, third.top + 8), 0x0000FF);
    Press(first.left - 2, first.top + 4);
    Release(first.left - 2, first.top + 4);
    EXPECT_EQ(B->GetPosition(), 0) << "just left of the first picture clears the rating";
    KitSmoothGDIPFinalize();
}

TEST_F(TrackBar, ABarResizedAfterShowingStillPaints) {
    B->SetPosition(0);
    auto inked = [&] {
        int n = 0;
        for (int y = 0; y < B->GetHeight(); ++y)
            for (int x = 0; x < B->GetWidth(); ++x) n += Pixel(x, y) != 0xFFFFFF;
        return n;
    };
    B->Repaint();
    Application->ProcessMessages();
    int shown = inked();
    ASSERT_GT(shown, 100);
    B->SetBounds(7, 23, 148, 40);
    B->Repaint();
    Application->ProcessMessages();
    EXPECT_GT(inked(), 100) << "the form's paint after the resize must not leave the bar white";
    TRect t = B->GetThumbRect();
    EXPECT_NE(Pixel(t.left + 3, t.top + 4), 0xFFFFFF);
}

TEST_F(TrackBar, TheGlossyThumbShadesSmoothlyWithARadialLowerHalf) {
    B->SetPosition(0);
    auto* th = B->GetThumb();
    th->SetColor(clWhite);
    th->SetColorTo(clBlack);
    th->SetColorMirror(clRed);    // the lower half's rim
    th->SetColorMirrorTo(clBlue); // its centre, at the bottom middle
    th->SetBorderColor(clNone);
    B->Repaint();
    Application->ProcessMessages();
    TRect t = B->GetThumbRect();
    int h = (t.bottom - t.top) / 2;
    // The upper half runs from white down toward black, in more than two shades.
    std::vector<int> shades;
    for (int y = t.top + 1; y < t.top + h; ++y) shades.push_back(Pixel(t.left + 4, y) & 0xFF);
    EXPECT_GT(shades.front(), shades.back() + 40);
    std::sort(shades.begin(), shades.end());
    EXPECT_GE(std::unique(shades.begin(), shades.end()) - shades.begin(), 3) << "smooth, not two bands";
    // The lower half: blue toward the bottom middle, red toward its upper corners.
    int cx = t.left + (t.right - t.left) / 2;
    int bottomMiddle = Pixel(cx, t.bottom - 3), corner = Pixel(t.left + 1, t.bottom - h + 2);
    // Pixels read as colour values: red in the low byte, blue in the third.
    EXPECT_GT(int((bottomMiddle >> 16) & 0xFF), int((corner >> 16) & 0xFF)) << "more blue at the centre";
    EXPECT_GT(int(corner & 0xFF), int(bottomMiddle & 0xFF)) << "more red at the rim";
}

TEST_F(TrackBar, RoundStepButtonsAreSmoothCirclesWithTheirGlyphs) {
    B->SetBounds(7, 23, 200, 30);
    B->GetButtons()->SetVisible(true);
    B->GetButtons()->SetSize(20);
    B->Repaint();
    Application->ProcessMessages();
    for (bool plus : {false, true}) {
        SCOPED_TRACE(plus ? "max" : "min");
        TRect r = plus ? B->GetMaxButtonRect() : B->GetMinButtonRect();
        ASSERT_GE(r.right - r.left, 20);
        int size = 20, top = r.top + (r.bottom - r.top - size) / 2;
        int cx = r.left + size / 2;
        EXPECT_EQ(Pixel(r.left, top), 0xFFFFFF) << "the corner outside the circle shows the parent";
        EXPECT_NE(Pixel(cx, top + 3), 0xFFFFFF) << "inside the circle";
        // The rim is anti-aliased: some pixels on it are neither background nor border.
        int partial = 0;
        for (int x = r.left; x < r.left + size; ++x) {
            int p = Pixel(x, top + 2);
            partial += p != 0xFFFFFF && p != int(B->GetButtons()->GetBorderColor());
        }
        EXPECT_GT(partial, 2);
        EXPECT_EQ(Pixel(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2),
                  int(B->GetButtons()->GetBorderColor()))
            << "the glyph's inner lines";
        int across = Pixel(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2 - 3);
        EXPECT_EQ(across == int(B->GetButtons()->GetBorderColor()), plus) << "only the plus has the upright bar";
    }
}

// Every published value of the parts fires one change when it changes and none
// when written with the value it has; the few plain fields fire nothing.
TEST_F(TrackBar, PartWritersFireOnceOnAChange) {
    using namespace kittrackbar;
    int fired = 0;
    auto count = [&](TTrackBarPart* P) { P->OnChange = [&](TObject*) { ++fired; }; };
    auto check = [&](const char* Name, const std::function<void(bool)>& Write) {
        SCOPED_TRACE(Name);
        fired = 0;
        Write(true);
        EXPECT_EQ(fired, 1) << "a new value";
        Write(true);
        EXPECT_EQ(fired, 1) << "the same value again";
        Write(false);
    };
    TTrackBarThumb* th = B->GetThumb();
    TTrackBarSlider* sl = B->GetSlider();
    TTrackBarTick* tk = B->GetTickMark();
    TTrackBarButtons* bt = B->GetButtons();
    for (TTrackBarPart* p : std::initializer_list<TTrackBarPart*>{th, sl, tk, bt}) count(p);
    auto colours =
        [&](auto* Part,
            std::initializer_list<std::pair<const char*, void (std::remove_pointer_t<decltype(Part)>::*)(TColor)>>
                Setters) {
            for (auto [name, set] : Setters)
                check(name, [&](bool New) { (Part->*set)(New ? TColor(0x123456) : TColor(0x654321)); });
        };
    colours(th, {{"Thumb.Color", &TTrackBarThumb::SetColor},
                 {"Thumb.ColorTo", &TTrackBarThumb::SetColorTo},
                 {"Thumb.BorderColor", &TTrackBarThumb::SetBorderColor},
                 {"Thumb.ColorHot", &TTrackBarThumb::SetColorHot},
                 {"Thumb.ColorHotTo", &TTrackBarThumb::SetColorHotTo},
                 {"Thumb.BorderColorHot", &TTrackBarThumb::SetBorderColorHot},
                 {"Thumb.ColorDown", &TTrackBarThumb::SetColorDown},
                 {"Thumb.ColorDownTo", &TTrackBarThumb::SetColorDownTo},
                 {"Thumb.BorderColorDown", &TTrackBarThumb::SetBorderColorDown},
                 {"Thumb.ColorDisabled", &TTrackBarThumb::SetColorDisabled},
                 {"Thumb.ColorDisabledTo", &TTrackBarThumb::SetColorDisabledTo},
                 {"Thumb.BorderColorDisabled", &TTrackBarThumb::SetBorderColorDisabled},
                 {"Thumb.ColorMirror", &TTrackBarThumb::SetColorMirror},
                 {"Thumb.ColorMirrorTo", &TTrackBarThumb::SetColorMirrorTo},
                 {"Thumb.ColorMirrorDisabled", &TTrackBarThumb::SetColorMirrorDisabled},
                 {"Thumb.ColorMirrorDisabledTo", &TTrackBarThumb::SetColorMirrorDisabledTo}});
    colours(sl, {{"Slider.Color", &TTrackBarSlider::SetColor},
                 {"Slider.ColorTo", &TTrackBarSlider::SetColorTo},
                 {"Slider.BorderColor", &TTrackBarSlider::SetBorderColor},
                 {"Slider.ColorDisabled", &TTrackBarSlider::SetColorDisabled},
                 {"Slider.ColorDisabledTo", &TTrackBarSlider::SetColorDisabledTo},
                 {"Slider.BorderColorDisabled", &TTrackBarSlider::SetBorderColorDisabled},
                 {"Slider.ColorCompleted", &TTrackBarSlider::SetColorCompleted},
                 {"Slider.ColorCompletedTo", &TTrackBarSlider::SetColorCompletedTo},
                 {"Slider.ColorCompletedDisabled", &TTrackBarSlider::SetColorCompletedDisabled},
                 {"Slider.ColorCompletedDisabledTo", &TTrackBarSlider::SetColorCompletedDisabledTo}});
    colours(tk, {{"TickMark.Color", &TTrackBarTick::SetColor},
                 {"TickMark.ColorDisabled", &TTrackBarTick::SetColorDisabled}});
    colours(bt, {{"Buttons.Color", &TTrackBarButtons::SetColor},
                 {"Buttons.ColorTo", &TTrackBarButtons::SetColorTo},
                 {"Buttons.BorderColor", &TTrackBarButtons::SetBorderColor},
                 {"Buttons.ColorHot", &TTrackBarButtons::SetColorHot},
                 {"Buttons.ColorHotTo", &TTrackBarButtons::SetColorHotTo},
                 {"Buttons.BorderColorHot", &TTrackBarButtons::SetBorderColorHot},
                 {"Buttons.ColorDown", &TTrackBarButtons::SetColorDown},
                 {"Buttons.ColorDownTo", &TTrackBarButtons::SetColorDownTo},
                 {"Buttons.BorderColorDown", &TTrackBarButtons::SetBorderColorDown}});
    check("Thumb.Gradient", [&](bool New) { th->SetGradient(New ? ggDiagonalForward : ggVertical); });
    check("Thumb.GradientMirror", [&](bool New) { th->SetGradientMirror(New ? ggVertical : ggRadial); });
    check("Thumb.ShowAtMinMax", [&](bool New) { th->SetShowAtMinMax(!New); });
    check("Slider.Direction", [&](bool New) { sl->SetDirection(New ? gdVertical : gdHorizontal); });
    check("TickMark.ShowImageAtThumbOnly", [&](bool New) { tk->SetShowImageAtThumbOnly(New); });
    check("TickMark.ShowImageAtSteps", [&](bool New) { tk->SetShowImageAtSteps(New ? 5 : 1); });
    check("TickMark.RotateFontVert", [&](bool New) { tk->SetRotateFontVert(!New); });
    check("Buttons.Gradient", [&](bool New) { bt->SetGradient(New ? ggRadial : ggVertical); });
    check("Buttons.GradientMirror", [&](bool New) { bt->SetGradientMirror(New ? ggRadial : ggVertical); });
    check("Buttons.RotateText", [&](bool New) { bt->SetRotateText(!New); });
    fired = 0;
    th->ColorMirrorHot = th->ColorMirrorDown = 0x123456;
    bt->ColorMirror = bt->ColorMirrorTo = 0x123456;
    bt->Step = 3;
    EXPECT_EQ(fired, 0);
}

// A colour written to a part reaches the screen with the next paint the bar
// asks for itself; a plain mirror colour waits for some other repaint.
TEST_F(TrackBar, AColourWriteRepaintsTheBar) {
    B->SetPosition(7);
    B->GetButtons()->SetVisible(true);
    B->GetButtons()->SetShape(kittrackbar::bsRectangle);
    B->Repaint();
    Application->ProcessMessages();
    TRect t = B->GetThumbRect();
    const int tx = t.left + 3, ty = t.top + 5;
    auto* th = B->GetThumb();
    for (auto set : {&kittrackbar::TTrackBarThumb::SetColor, &kittrackbar::TTrackBarThumb::SetColorTo,
                     &kittrackbar::TTrackBarThumb::SetColorMirror, &kittrackbar::TTrackBarThumb::SetColorMirrorTo})
        (th->*set)(0x0000FF);
    Application->ProcessMessages();
    EXPECT_EQ(Pixel(tx, ty), 0x0000FF);

    TRect mb = B->GetMinButtonRect();
    const int bx = mb.left + 3, upper = mb.top + 3, lower = mb.bottom - 3;
    auto* bt = B->GetButtons();
    bt->ColorMirror = bt->ColorMirrorTo = 0x00FF00;
    Application->ProcessMessages();
    EXPECT_NE(Pixel(bx, lower), 0x00FF00) << "a mirror colour alone repaints nothing";
    bt->SetColor(0xFF0000);
    bt->SetColorTo(0xFF0000);
    Application->ProcessMessages();
    EXPECT_EQ(Pixel(bx, upper), 0xFF0000);
    EXPECT_EQ(Pixel(bx, lower), 0x00FF00) << "the repaint shows the mirror colour written before";
}

// A square slider with a 3-D border is a groove: a dark rectangle inside the
// left and top edges and 2 pixels in from the others, a light one 1 pixel in.
TEST_F(TrackBar, TheSquareSliderBorderIsAGroove) {
    B->SetTransparent(false);
    B->SetColor(0x00FF00);
    B->SetColorTo(clNone);
    B->SetPosition(7);
    auto* sl = B->GetSlider();
    sl->SetSize(8);
    sl->SetColor(clNone);
    sl->SetColorTo(clNone);
    sl->SetBorderColor(0x800000);
    B->Repaint();
    Application->ProcessMessages();
    const TRect s = B->GetSliderRect();
    ASSERT_EQ(s.bottom - s.top, 8);
    const int dark = 0x800000, light = int(kittrackbar::BlendColor(0x800000, clWhite, 10));
    const int mx = 100, my = s.top + 4;
    struct Case {
        const char* Where;
        int X, Y, Colour;
    } cases[] = {
        {"left", s.left, my, dark},
        {"left, 1 in", s.left + 1, my, light},
        {"right, 2 in", s.right - 2, my, dark},
        {"right, 1 in", s.right - 1, my, light},
        {"top", mx, s.top, dark},
        {"top, 1 in", mx, s.top + 1, light},
        {"bottom, 2 in", mx, s.bottom - 2, dark},
        {"bottom, 1 in", mx, s.bottom - 1, light},
        {"inside", mx, my, 0x00FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Where);
        EXPECT_EQ(Pixel(c.X, c.Y), c.Colour);
    }
}

// Glossy round shapes draw the white highlight on the circle's edge and their
// border 1 pixel inside it: the round thumb and the round step buttons.
TEST_F(TrackBar, GlossyRoundShapesHaveTheHighlightOutsideTheBorder) {
    B->SetBounds(7, 23, 200, 30);
    B->SetTransparent(false);
    B->SetColor(clBlack);
    B->SetColorTo(clNone);
    B->SetPosition(7);
    B->GetThumb()->SetShape(kittrackbar::tsRound);
    B->GetThumb()->SetBorderColor(0xFF0000);
    B->GetButtons()->SetVisible(true);
    B->Repaint();
    Application->ProcessMessages();
    auto channels = [](int P) { return std::array<int, 3>{P & 0xFF, (P >> 8) & 0xFF, (P >> 16) & 0xFF}; };
    auto whitish = [&](int P) {
        auto c = channels(P);
        return c[0] > 0x70 && c[1] > 0x70 && c[2] > 0x70 && std::abs(c[0] - c[2]) < 0x30;
    };
    auto near = [&](int P, int Want) {
        auto a = channels(P), b = channels(Want);
        for (int i = 0; i < 3; ++i)
            if (std::abs(a[i] - b[i]) > 0x30) return false;
        return true;
    };
    // The thumb: a circle as wide as the thumb, centred across it.
    TRect t = B->GetThumbRect();
    const int ty = t.top + (t.bottom - t.top) / 2;
    EXPECT_TRUE(whitish(Pixel(t.left, ty))) << std::hex << Pixel(t.left, ty);
    EXPECT_TRUE(near(Pixel(t.left + 1, ty), 0xFF0000)) << std::hex << Pixel(t.left + 1, ty);
    // The buttons: circles of their size, clipped to themselves.
    const int border = int(B->GetButtons()->GetBorderColor());
    for (bool plus : {false, true}) {
        SCOPED_TRACE(plus ? "max" : "min");
        TRect r = plus ? B->GetMaxButtonRect() : B->GetMinButtonRect();
        const int size = B->GetButtons()->GetSize(), cy = r.top + (r.bottom - r.top - size) / 2 + size / 2;
        EXPECT_TRUE(whitish(Pixel(r.left, cy))) << std::hex << Pixel(r.left, cy);
        EXPECT_TRUE(near(Pixel(r.left + 1, cy), border)) << std::hex << Pixel(r.left + 1, cy);
    }
}

// The five-point and triangle thumbs draw their highlight pass and grip even
// without a border colour.
TEST_F(TrackBar, CornerThumbsShowTheirHighlightWithoutABorder) {
    B->SetTransparent(false);
    B->SetColor(0x00FF00);
    B->SetColorTo(clNone);
    B->SetPosition(7);
    auto* th = B->GetThumb();
    th->SetColor(0x0000FF);
    th->SetColorTo(0x0000FF);
    th->SetBorderColor(clNone);
    for (kittrackbar::TThumbShape shape : {kittrackbar::tsTriangle, kittrackbar::tsPointerRightUp}) {
        SCOPED_TRACE(int(shape));
        th->SetShape(shape);
        B->Repaint();
        Application->ProcessMessages();
        TRect r = B->GetThumbRect();
        EXPECT_EQ(Pixel(r.left + 3, r.top), 0xFFFFFF) << "the highlight along the top edge";
        EXPECT_EQ(Pixel(r.left + 3, r.top + 3), 0x0000FF) << "the fill inside";
        const int cx = r.left + (r.right - r.left) / 2 + 1, cy = r.top + (r.bottom - r.top) / 2;
        EXPECT_EQ(Pixel(cx, cy), 0xFFFFFF) << "the grip in the highlight";
    }
}

// A red 3 x 3 picture for every value of 0..Count-1.
std::unique_ptr<TImageList> RedTickImages(TComponent* Owner, int Count) {
    auto images = std::make_unique<TImageList>(Owner);
    images->SetWidth(3);
    images->SetHeight(3);
    TBitmap cell;
    cell.SetSize(3, 3);
    cell.GetCanvas()->GetBrush()->SetColor(TColor(0x0000FF));
    cell.GetCanvas()->FillRect({0, 0, 3, 3});
    for (int i = 0; i < Count; ++i) images->Add(&cell, nullptr);
    return images;
}

// Only what a position change invalidates is painted here: no full repaint.
TEST_F(TrackBar, TheTickPictureAtTheThumbFollowsAPositionChange) {
    B->SetMin(0);
    B->SetMax(4);
    B->SetPosition(0);
    auto images = RedTickImages(F, 5);
    B->SetTickImages(images.get());
    B->GetTickMark()->SetShowImageAtThumbOnly(true);
    B->Repaint();
    Application->ProcessMessages();
    TRect bt = B->GetBottomTickRect();
    auto tickX = [&](int V) { return bt.left + (bt.right - bt.left) * V / 4; };
    ASSERT_EQ(Pixel(tickX(0), bt.top + 1), 0x0000FF);
    ASSERT_NE(Pixel(tickX(4), bt.top + 1), 0x0000FF);
    B->SetPosition(4);
    Application->ProcessMessages();
    EXPECT_NE(Pixel(tickX(0), bt.top + 1), 0x0000FF) << "the old picture goes";
    EXPECT_EQ(Pixel(tickX(4), bt.top + 1), 0x0000FF) << "the new one comes";
}

TEST_F(TrackBar, FreeingTheTickImagesRepaints) {
    B->SetMin(0);
    B->SetMax(2);
    auto images = RedTickImages(F, 3);
    B->SetTickImages(images.get());
    B->Repaint();
    Application->ProcessMessages();
    TRect bt = B->GetBottomTickRect();
    ASSERT_EQ(Pixel(bt.right, bt.top + 1), 0x0000FF);
    images.reset();
    Application->ProcessMessages();
    EXPECT_NE(Pixel(bt.right, bt.top + 1), 0x0000FF) << "the pictures leave the screen with their list";
}

// A descendant reaches the label text, the range the keys use, the painting
// of slider and thumb and the repeat timer through the virtual operations.
class TCountingTrackBar : public TKitTrackBar {
public:
    using TKitTrackBar::TKitTrackBar;
    int Sliders = 0, Thumbs = 0, Ticks = 0;
    std::string GetLabelText() override { return "rated " + std::to_string(GetPosition()); }
    int GetMin() const override { return 2; }
    int GetMax() const override { return 8; }

protected:
    void DrawSlider(TCanvas* C) override {
        ++Sliders;
        TKitTrackBar::DrawSlider(C);
    }
    void DrawThumb(TCanvas* C) override {
        ++Thumbs;
        TKitTrackBar::DrawThumb(C);
    }
    void RepeatTimerTick(TObject* Sender) override {
        ++Ticks;
        TKitTrackBar::RepeatTimerTick(Sender);
    }
};

TEST_F(TrackBar, ADescendantOverridesTheSixOperations) {
    TManualClock clock;
    auto* bar = new TCountingTrackBar(F);
    bar->SetBounds(7, 100, 148, 26);
    bar->SetParent(F);
    bar->SetPosition(5);
    EXPECT_EQ(bar->GetLabelText(), "rated 5");
    bar->Repaint();
    Application->ProcessMessages();
    EXPECT_GT(bar->Sliders, 0);
    EXPECT_GT(bar->Thumbs, 0);
    bar->SetFocus();
    Key(VK_HOME);
    EXPECT_EQ(bar->GetPosition(), 2) << "Home goes to GetMin";
    Key(VK_END);
    EXPECT_EQ(bar->GetPosition(), 8) << "End goes to GetMax";
    // A press beside the thumb starts the repeat timer.
    RECT wr{};
    GetWindowRect(F->GetHandle(), wr);
    POINT at{20, 14};
    ClientToScreen(bar->GetHandle(), at);
    at = {at.x - wr.left, at.y - wr.top};
    InjectMouseMove(F->GetHandle(), at.x, at.y);
    InjectMouseButton(F->GetHandle(), at.x, at.y, 0, true);
    PumpPendingMessages();
    clock.Advance(400);
    PumpPendingMessages();
    EXPECT_EQ(bar->Ticks, 1);
    InjectMouseButton(F->GetHandle(), at.x, at.y, 0, false);
    PumpPendingMessages();
}

} // namespace
} // namespace tess
