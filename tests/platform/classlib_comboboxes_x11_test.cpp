// The combo box's drop-down on a real X server (run under Xvfb).
#include "platform/classlib/comboboxes.h"
#include "platform/classlib/forms.h"
#include "tests/platform/x11_fixture.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace tess;

namespace {

class X11ComboTest : public test::X11Test {};

TEST_F(X11ComboTest, ChooseFromTheDropDownWithTheMouse) {
    auto* f = new TForm(Application);
    f->SetBorderStyle(TFormBorderStyle::bsSingle);
    f->SetCaption("Tess combo");
    f->SetBounds(40, 50, 320, 240);
    auto* c = new TComboBox(f);
    c->SetStyle(csDropDownList);
    c->SetBounds(20, 20, 160, 21);
    for (const char* s : {"Good", "Medium", "Very Good", "Excellent"}) c->GetItems()->Add(s);
    c->SetParent(f);
    int changes = 0;
    c->OnChange = [&](TObject*) { ++changes; };
    f->Show();
    std::string viewable = "xwininfo -name 'Tess combo' 2>/dev/null | grep -q 'IsViewable'";
    ASSERT_TRUE(PumpUntil([&] { return test::RunCommand(viewable).ExitCode == 0; }));
    PumpUntil([] { return false; }, 200);

    TPoint button = c->ClientToScreen({c->GetClientWidth() - 6, c->GetClientHeight() / 2});
    ClickAt(button.x, button.y);
    ASSERT_TRUE(PumpUntil([&] { return c->GetDroppedDown(); }));
    HWND list = c->GetListHandle();
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(list); }));
    PumpUntil([] { return false; }, 200);
    RECT lr;
    GetWindowRect(list, lr);
    int ih = int(SendMessage(list, LB_GETITEMHEIGHT));
    ClickAt(lr.left + 20, lr.top + 1 + ih * 2 + ih / 2);
    EXPECT_TRUE(PumpUntil([&] { return !c->GetDroppedDown(); }));
    EXPECT_EQ(c->GetItemIndex(), 2);
    EXPECT_EQ(c->GetText(), "Very Good");
    EXPECT_EQ(changes, 1);
    // Open again and click elsewhere on the form: closed, nothing chosen.
    ClickAt(button.x, button.y);
    ASSERT_TRUE(PumpUntil([&] { return c->GetDroppedDown(); }));
    TPoint away = f->ClientToScreen({280, 200});
    ClickAt(away.x, away.y);
    EXPECT_TRUE(PumpUntil([&] { return !c->GetDroppedDown(); }));
    EXPECT_EQ(c->GetItemIndex(), 2);
    EXPECT_EQ(changes, 1);
}

} // namespace
