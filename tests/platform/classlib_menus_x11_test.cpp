// Pop-up menus on a real X server (run under Xvfb), driven with xdotool.
#include "platform/classlib/forms.h"
#include "platform/classlib/menus.h"
#include "platform/classlib/stdctrls.h"
#include "tests/platform/x11_fixture.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace tess;

namespace {

class X11MenusTest : public test::X11Test {
protected:
    static void Run(const std::string& Command) { RunPumping(Command); }
};

TEST_F(X11MenusTest, MouseAndKeyboardChooseOnTheServer) {
    auto* f = new TForm(Application);
    f->SetBorderStyle(TFormBorderStyle::bsSingle);
    f->SetCaption("Tess menu form");
    f->SetBounds(40, 40, 300, 200);
    auto* b = new TButton(f);
    b->SetBounds(10, 10, 80, 25);
    b->SetParent(f);
    f->Show();
    ASSERT_TRUE(PumpUntil([] {
        return test::RunCommand("xwininfo -name 'Tess menu form' 2>/dev/null | grep -q IsViewable").ExitCode == 0;
    }));
    b->SetFocus();

    auto* menu = new TPopupMenu(f);
    int first = 0, second = 0;
    menu->GetItems()->Add(NewItem(f, "&First", scNone, [&](TObject*) { ++first; }));
    menu->GetItems()->Add(NewItem(f, "&Second", scNone, [&](TObject*) { ++second; }));

    menu->Popup(120, 120);
    PumpUntil([] { return false; }, 100);
    // The menu is a window of its own above the form, without a frame.
    RECT r;
    ASSERT_TRUE(GetWindowRect(menu->GetWindowHandle(), r));
    int itemH = (r.bottom - r.top - 6) / 2;
    Run("xdotool mousemove --sync 150 " + std::to_string(120 + 3 + itemH + itemH / 2) + " click 1");
    EXPECT_TRUE(PumpUntil([&] { return second == 1; }));
    EXPECT_FALSE(menu->IsOpen());
    EXPECT_EQ(first, 0);

    // Keys reach the menu while the form keeps the focus.
    Run("xdotool mousemove --sync 60 60 click 1");
    menu->Popup(120, 120);
    PumpUntil([] { return false; }, 100);
    Run("xdotool key Down Return");
    EXPECT_TRUE(PumpUntil([&] { return first == 1; }));
    EXPECT_EQ(second, 1);
}

} // namespace
