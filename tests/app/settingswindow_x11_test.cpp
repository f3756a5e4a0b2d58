// The settings window on a real X server: it maps centred on the screen with
// its caption, and the server shows the converter edit's white field and the
// window's face colour where the layout puts them.

#include "app/settingswindow.h"

#include "platform/classlib/colors.h"
#include "tests/app/testdesktop.h"
#include "tests/platform/x11_fixture.h"
#include "ui/controls/kitfilenameedit.h"
#include "ui/controls/kitofficecheckbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tess {
namespace {

class SettingsWindowX11 : public test::X11Test {
protected:
    SettingsWindowX11() { NeedsXdotool = false; }
};

// The colour the server shows at a screen point, as 0x00BBGGRR; -1 when unknown.
int64_t ScreenPixel(TPoint P) {
    auto r = test::RunCommand("import -window root -crop 1x1+" + std::to_string(P.x) + "+" + std::to_string(P.y) +
                              " -depth 8 txt:- | tail -n 1 | grep -o '#[0-9A-Fa-f]\\{6\\}'");
    if (r.ExitCode != 0 || r.Output.size() < 7) return -1;
    unsigned long rgb = std::strtoul(r.Output.c_str() + 1, nullptr, 16);
    return int64_t(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
}

TEST_F(SettingsWindowX11, MapsCentredAndShowsItsFieldsColours) {
    if (!test::HaveProgram("import") || !test::HaveProgram("xwininfo"))
        GTEST_SKIP() << "ImageMagick or xwininfo missing";
    test::TTestDesktop desktop;
    std::string path;
    auto* f = new TForm3(Application);
    f->AfterConstruction();
    f->ConverterPath = &path;
    f->Show();
    ASSERT_TRUE(PumpUntil([] {
        return test::RunCommand("xwininfo -name 'Tessarine Setup' 2>/dev/null | grep -q IsViewable").ExitCode == 0;
    }));
    PumpUntil([] { return false; }, 300);

    // Centred on the screen (the window manager may nudge it by its frame).
    TRect work = Screen->GetWorkAreaRect();
    TRect b = f->GetBoundsRect();
    EXPECT_NEAR((b.left + b.right) / 2, (work.left + work.right) / 2, 40);
    EXPECT_NEAR((b.top + b.bottom) / 2, (work.top + work.bottom) / 2, 60);

    TPoint field = f->DNGEdit->ClientToScreen({6, f->DNGEdit->GetHeight() / 2});
    EXPECT_EQ(ScreenPixel(field), int64_t(0xFFFFFF)) << "the empty converter field is white";
    TRect check = f->ver_check->GetBoundsRect();
    TPoint face = f->ClientToScreen({f->GetClientWidth() - 4, (check.top + check.bottom) / 2});
    EXPECT_EQ(ScreenPixel(face), int64_t(ColorToRGB(clBtnFace))) << "the window's face beside the check box";
}

} // namespace
} // namespace tess
