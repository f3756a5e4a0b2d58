// The mouse wheel on the X server (run under Xvfb): turned over the folder
// tree while the brightness bar has the focus, it scrolls the tree and leaves
// the bar, and so the conversion's brightness, alone.

#include "platform/classlib/filectrl.h"
#include "tests/app/mainwindowhome.h"
#include "tests/platform/x11_fixture.h"
#include "ui/controls/dirlistex.h"
#include "ui/controls/kittrackbar.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

class MainWindowWheelX11 : public test::X11Test {
protected:
    void SetUp() override {
        test::X11Test::SetUp();
        if (IsSkipped()) return;
        test::TMainWindowHome::Start();
        RunPumping("timeout 20 xdotool search --sync --onlyvisible --name '^Tessarine v'");
        PumpUntil([] { return false; }, 100);
    }
    void TearDown() override {
        if (Form1 != nullptr) test::TMainWindowHome::Stop();
        test::X11Test::TearDown();
    }
    test::TMainWindowHome Home;
};

TEST_F(MainWindowWheelX11, TheWheelOverTheFolderTreeScrollsItNotTheFocusedBrightnessBar) {
    TForm1& f = *Form1;
    f.BrightnessBar->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return f.BrightnessBar->Focused(); }));
    int bar = f.BrightnessBar->GetPosition(), top = f.dirtree1->GetTopIndex();
    TPoint p = f.dirtree1->ClientToScreen({f.dirtree1->GetWidth() / 2, f.dirtree1->GetHeight() / 2});
    test::RunCommand("xdotool mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) +
                     " click --repeat 3 5");
    EXPECT_TRUE(PumpUntil([&] { return f.dirtree1->GetTopIndex() > top; })) << "the tree did not scroll";
    EXPECT_EQ(f.BrightnessBar->GetPosition(), bar);
    EXPECT_TRUE(f.BrightnessBar->Focused());
}

} // namespace
} // namespace tess
