// Edits on a real X server (run under Xvfb): keys typed by xdotool.
#include "platform/classlib/edits.h"
#include "platform/classlib/forms.h"
#include "platform/window/clipboard.h"
#include "tests/platform/x11_fixture.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace tess;

namespace {

class X11EditTest : public test::X11Test {
protected:
    // A shown form with an edit that has been clicked into.
    TEdit* ShownEdit(const std::string& Title) {
        TForm* f = ShownForm(Title, 60, 60, 320, 120);
        auto* e = new TEdit(f);
        e->SetBounds(20, 20, 200, 21);
        e->SetParent(f);
        PumpUntil([] { return false; }, 100);
        ClickOn(e, 10, 8);
        PumpUntil([&] { return e->Focused(); });
        return e;
    }

    static void Xdotool(const std::string& Args) {
        RunPumping("xdotool " + Args);
        PumpUntil([] { return false; }, 100);
    }
};

TEST_F(X11EditTest, TypedTextArrivesAndShiftHomeSelectsIt) {
    TEdit* e = ShownEdit("Tess edit typing");
    ASSERT_TRUE(e->Focused());
    int changes = 0;
    e->OnChange = [&](TObject*) { ++changes; };
    Xdotool("type --delay 20 'hello world'");
    EXPECT_TRUE(PumpUntil([&] { return e->GetText() == "hello world"; })) << e->GetText();
    EXPECT_EQ(changes, 11);
    EXPECT_TRUE(e->GetModified());
    Xdotool("key shift+Home");
    EXPECT_TRUE(PumpUntil([&] { return e->GetSelLength() == 11; }));
    EXPECT_EQ(e->GetSelStart(), 0);
    // Ctrl+C copies the selection; Ctrl+V puts it back after the end.
    Xdotool("key ctrl+c End ctrl+v");
    EXPECT_TRUE(PumpUntil([&] { return e->GetText() == "hello worldhello world"; })) << e->GetText();
    Xdotool("key ctrl+z");
    EXPECT_TRUE(PumpUntil([&] { return e->GetText() == "hello world"; })) << e->GetText();
}

} // namespace
