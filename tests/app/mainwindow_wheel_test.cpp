// The mouse wheel in the main window goes to the control under the pointer:
// turning it over the folder tree scrolls the tree, whatever has the focus.

#include "platform/classlib/filectrl.h"
#include "platform/window/windowtest.h"
#include "tests/app/mainwindowhome.h"
#include "ui/controls/dirlistex.h"
#include "ui/controls/kittrackbar.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

class MainWindowWheelTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeForms();
        test::TMainWindowHome::Start();
        InjectFocusChange(Form1->GetHandle(), true);
        PumpPendingMessages();
    }
    void TearDown() override { test::TMainWindowHome::Stop(); }
    test::TMainWindowHome Home;
};

TEST_F(MainWindowWheelTest, TheWheelOverTheFolderTreeScrollsItNotTheFocusedBrightnessBar) {
    TForm1& f = *Form1;
    f.BrightnessBar->SetFocus();
    PumpPendingMessages();
    ASSERT_TRUE(f.BrightnessBar->Focused());
    int bar = f.BrightnessBar->GetPosition(), top = f.dirtree1->GetTopIndex();
    // The tree's middle, in the main window's own coordinates.
    TPoint p = f.dirtree1->ClientToScreen({f.dirtree1->GetWidth() / 2, f.dirtree1->GetHeight() / 2});
    RECT r;
    GetWindowRect(f.GetHandle(), r);
    for (int i = 0; i < 3; ++i) InjectMouseWheel(f.GetHandle(), p.x - r.left, p.y - r.top, -WHEEL_DELTA);
    PumpPendingMessages();
    EXPECT_GT(f.dirtree1->GetTopIndex(), top);
    EXPECT_EQ(f.BrightnessBar->GetPosition(), bar);
    EXPECT_TRUE(f.BrightnessBar->Focused());
    // Over the bar the wheel moves the bar.
    p = f.BrightnessBar->ClientToScreen({f.BrightnessBar->GetWidth() / 2, f.BrightnessBar->GetHeight() / 2});
    InjectMouseWheel(f.GetHandle(), p.x - r.left, p.y - r.top, -WHEEL_DELTA);
    PumpPendingMessages();
    EXPECT_EQ(f.BrightnessBar->GetPosition(), bar - 1);
}

} // namespace
} // namespace tess
