// Check boxes and radio buttons clicked through a real X server (run under Xvfb).
#include "platform/classlib/forms.h"
#include "platform/classlib/stdctrls.h"
#include "tests/platform/x11_fixture.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

using namespace tess;

namespace {

class X11ButtonsTest : public test::X11Test {};

TEST_F(X11ButtonsTest, ClicksToggleACheckBoxAndPickARadioButton) {
    TForm* f = ShownForm("Tess buttons");
    auto* cb = new TCheckBox(f);
    cb->SetCaption("Check");
    cb->SetBounds(20, 20, 120, 17);
    cb->SetParent(f);
    auto* r1 = new TRadioButton(f);
    r1->SetCaption("First");
    r1->SetBounds(20, 60, 120, 17);
    r1->SetParent(f);
    auto* r2 = new TRadioButton(f);
    r2->SetCaption("Second");
    r2->SetBounds(20, 90, 120, 17);
    r2->SetParent(f);
    r1->SetChecked(true);
    int clicks = 0;
    cb->OnClick = [&](TObject*) { ++clicks; };
    PumpUntil([] { return false; }, 100);

    ClickOn(cb, 6, 8);
    EXPECT_TRUE(PumpUntil([&] { return cb->GetChecked(); }));
    EXPECT_EQ(clicks, 1);
    ClickOn(r2, 6, 8);
    EXPECT_TRUE(PumpUntil([&] { return r2->GetChecked(); }));
    EXPECT_FALSE(r1->GetChecked());
    // A second click on the check box clears it again.
    ClickOn(cb, 40, 8);
    EXPECT_TRUE(PumpUntil([&] { return !cb->GetChecked(); }));
    EXPECT_EQ(clicks, 2);
}

} // namespace
