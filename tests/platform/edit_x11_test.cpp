// Edits on a real X server (run under Xvfb): keys typed by xdotool.
#include "platform/classlib/edits.h"
#include "platform/classlib/forms.h"
#include "platform/window/clipboard.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace tess;

namespace {

class X11EditTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeForms();
        if (IsHeadless()) GTEST_SKIP() << "no X display";
        if (!test::HaveProgram("xdotool")) GTEST_SKIP() << "xdotool missing";
    }
    void TearDown() override { FinalizeForms(); }

    bool PumpUntil(const std::function<bool()>& Done, int Ms = 3000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
        while (std::chrono::steady_clock::now() < end) {
            Application->ProcessMessages();
            if (Done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // A shown form with an edit that has been clicked into.
    TEdit* ShownEdit(const std::string& Title) {
        auto* f = new TForm(Application);
        f->SetBorderStyle(TFormBorderStyle::bsSingle);
        f->SetCaption(Title);
        f->SetBounds(60, 60, 320, 120);
        auto* e = new TEdit(f);
        e->SetBounds(20, 20, 200, 21);
        e->SetParent(f);
        f->Show();
        std::string cmd = "xwininfo -name " + test::ShellQuote(Title) + " 2>/dev/null | grep -q 'IsViewable'";
        PumpUntil([&] { return test::RunCommand(cmd).ExitCode == 0; });
        PumpUntil([] { return false; }, 100);
        TPoint p = e->ClientToScreen({10, 8});
        test::RunCommand("xdotool mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
        PumpUntil([&] { return e->Focused(); });
        return e;
    }

    // Runs xdotool in the background while the loop keeps serving the server.
    void Xdotool(const std::string& Args) {
        bool done = false;
        std::thread t([&] {
            test::RunCommand("xdotool " + Args);
            done = true;
        });
        PumpUntil([&] { return done; }, 5000);
        t.join();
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
