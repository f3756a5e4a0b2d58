// The panel pack on a real X server: a mock of the main window's option
// panel (gradient panel, transparent group box with a check box, a radio
// group); colours read back with ImageMagick's import, and a click sent with
// xdotool toggles the check box; a transparent box over a shaded caption.

#include "platform/classlib/extctrls.h"
#include "platform/sys/lists.h"
#include "ui/controls/kitgroupbox.h"
#include "ui/controls/kitofficecheckbox.h"
#include "ui/controls/kitofficeradiogroup.h"
#include "ui/controls/kitpanel.h"

#include "tests/platform/x11_fixture.h"
#include "tests/support/screenshot.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace tess {
namespace {

class KitPanelsX11 : public test::X11Test {
protected:
    // The colour of one screen pixel, as $BBGGRR; -1 when it cannot be read.
    static long ScreenPixel(int X, int Y);
};

long KitPanelsX11::ScreenPixel(int X, int Y) {
    PumpUntil([] { return false; }, 100);
    return test::TScreenShot(X, Y, 1, 1, RunPumping).At(X, Y);
}

TEST_F(KitPanelsX11, OptionPanelColoursAndACheckBoxClick) {
    if (!test::HaveProgram("import")) GTEST_SKIP() << "ImageMagick missing";
    TForm* f = ShownForm("Option panel", 60, 60, 420, 300);
    auto* panel = new TKitPanel(f);
    panel->SetAlign(TAlign::alClient);
    panel->SetColor(0xFFE4CA);
    panel->SetColorTo(0xFFF4EA);
    panel->SetParent(f);
    auto* box = new TKitGroupBox(f);
    box->SetBounds(10, 10, 200, 110);
    box->SetCaption("Brightness");
    box->SetBorderColor(clGray);
    box->SetParent(panel);
    auto* check = new TKitOfficeCheckBox(f);
    check->SetBounds(10, 30, 160, 20);
    check->SetCaption("Auto");
    check->SetParent(box);
    auto* radio = new TKitOfficeRadioGroup(f);
    radio->SetBounds(220, 10, 180, 110);
    radio->SetCaption("Quality");
    radio->SetColumns(2);
    TStringList items;
    for (const char* s : {"Good", "Medium", "Very Good", "Excellent"}) items.Add(s);
    radio->SetItems(&items);
    radio->SetItemIndex(3);
    radio->SetParent(panel);
    int clicks = 0;
    check->OnClick = [&](TObject*) { ++clicks; };
    f->Repaint();
    PumpUntil([] { return false; }, 300);

    TPoint inBox = box->ClientToScreen({100, 80});
    TPoint beside = panel->ClientToScreen({215, 90}); // same row of the vertical gradient
    long under = ScreenPixel(beside.x, beside.y);
    ASSERT_GE(under, 0);
    EXPECT_NE(under, 0xFFE4CA) << "the gradient has moved on by this row";
    EXPECT_EQ(ScreenPixel(inBox.x, inBox.y), under) << "the panel's band shows inside the box";
    TPoint frame = box->ClientToScreen({199, 60});
    EXPECT_EQ(ScreenPixel(frame.x, frame.y), 0x808080) << "the box's border";

    TPoint over = check->ClientToScreen({40, 10});
    RunPumping("xdotool mousemove --sync " + std::to_string(over.x) + " " + std::to_string(over.y));
    PumpUntil([&] { return check->GetHot(); });
    EXPECT_TRUE(check->GetHot()) << "the pointer over the box turns it hot";
    TPoint away = panel->ClientToScreen({215, 200});
    RunPumping("xdotool mousemove --sync " + std::to_string(away.x) + " " + std::to_string(away.y));
    PumpUntil([&] { return !check->GetHot(); });
    EXPECT_FALSE(check->GetHot());

    EXPECT_FALSE(check->GetChecked());
    ClickOn(check, 6, 10);
    PumpUntil([&] { return check->GetChecked(); });
    EXPECT_TRUE(check->GetChecked());
    EXPECT_EQ(clicks, 1);
}

// A panel with a caption bar and a status bar keeps its aligned child off
// both; a click on the radio group's selected button still clicks the group.
TEST_F(KitPanelsX11, BarsStayFreeAndTheSelectedButtonClicks) {
    if (!test::HaveProgram("import")) GTEST_SKIP() << "ImageMagick missing";
    TForm* f = ShownForm("Captioned panel", 60, 60, 420, 300);
    auto* panel = new TKitPanel(f);
    panel->SetBounds(10, 10, 200, 160);
    panel->GetCaptionBar()->SetVisible(true);
    panel->GetCaptionBar()->SetColor(clNavy);
    panel->GetStatusBar()->SetVisible(true);
    panel->GetStatusBar()->SetColor(clYellow);
    panel->SetParent(f);
    auto* child = new TPanel(f);
    child->SetColor(clRed);
    child->SetBevelOuter(TPanelBevel::bvNone);
    child->SetParentBackground(false);
    child->SetParent(panel);
    child->SetAlign(TAlign::alClient);
    auto* radio = new TKitOfficeRadioGroup(f);
    radio->SetBounds(220, 10, 180, 110);
    radio->SetCaption("Quality");
    TStringList items;
    for (const char* s : {"Good", "Medium"}) items.Add(s);
    radio->SetItems(&items);
    radio->SetItemIndex(1);
    radio->SetParent(f);
    int clicks = 0;
    radio->OnClick = [&](TObject*) { ++clicks; };
    f->Repaint();
    PumpUntil([] { return false; }, 300);

    struct Probe {
        const char* What;
        TPoint At;
        long Colour;
    } probes[] = {
        {"caption bar", {100, 8}, 0x800000},
        {"body", {100, 80}, 0x0000FF},
        {"status bar", {100, 150}, 0x00FFFF},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.What);
        TPoint s = panel->ClientToScreen(p.At);
        EXPECT_EQ(ScreenPixel(s.x, s.y), p.Colour);
    }

    ClickOn(radio->GetButton(1), 6, 8);
    PumpUntil([&] { return clicks == 1; });
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(radio->GetItemIndex(), 1);
}

// A transparent group box over a textured caption with rounded ends shows on
// the screen what the panel paints whole: the caption's clip follows the
// origin of the paint the box asks its parent for.
TEST_F(KitPanelsX11, ATransparentBoxShowsTheShadedCaptionInPlace) {
    if (!test::HaveProgram("import")) GTEST_SKIP() << "ImageMagick missing";
    TForm* f = ShownForm("Shaded caption", 60, 60, 300, 220);
    auto* panel = new TKitPanel(f);
    panel->SetBounds(10, 10, 240, 150);
    panel->SetColor(0xFFE4CA);
    panel->SetBorderColor(clNavy);
    panel->SetBorderWidth(1);
    panel->SetBorderShadow(true);
    TPanelCaption* cap = panel->GetCaptionBar();
    cap->SetVisible(true);
    cap->SetColor(0x3080C0);
    cap->SetShadeType(kitpanel::TShadeType::stDiagShade);
    cap->SetShape(kitpanel::TCaptionShape::csRounded);
    cap->SetText("Shaded");
    panel->SetParent(f);
    auto* box = new TKitGroupBox(f);
    box->SetBounds(30, 6, 150, 60);
    box->SetBorderStyle(kitgroupbox::TBorderStyle::bsNone);
    box->SetTransparent(true);
    box->SetParent(panel);
    f->Repaint();

    TBitmap whole;
    whole.SetSize(240, 150);
    HDC dc = whole.GetCanvas()->GetHandle();
    panel->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    const TPoint o = panel->ClientToScreen({0, 0});
    int differ = -1;
    auto onScreen = [&] {
        const test::TScreenShot shot(o.x, o.y, 240, 150, RunPumping);
        if (shot.Empty()) return false;
        differ = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 240; ++x) differ += shot.At(o.x + x, o.y + y) != long(GetPixel(dc, x, y));
        return differ == 0;
    };
    EXPECT_TRUE(PumpUntil(onScreen, 5000)) << differ << " pixels differ from the whole paint";
}

} // namespace
} // namespace tess
