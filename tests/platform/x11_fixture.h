#pragma once
// Tests on a real X server (run under Xvfb): the application set up and torn
// down, the loop pumped while waiting, forms shown and clicks sent with xdotool.
#include "platform/classlib/forms.h"
#include "platform/window/window.h"
#include "tests/support/testsupport.h"
#include "tests/support/windowmanager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace tess::test {

class X11Test : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeForms();
        if (IsHeadless()) GTEST_SKIP() << "no X display";
        if (NeedsXdotool && !HaveProgram("xdotool")) GTEST_SKIP() << "xdotool missing";
    }
    void TearDown() override { FinalizeForms(); }

    // Runs the loop until Done holds or the time is up.
    static bool PumpUntil(const std::function<bool()>& Done, int Ms = 3000) { return PumpMessagesUntil(Done, Ms); }

    // A shown form, once the server says it is viewable.
    static TForm* ShownForm(const std::string& Title, int X = 60, int Y = 60, int W = 300, int H = 200) {
        auto* f = new TForm(Application);
        f->SetBorderStyle(TFormBorderStyle::bsSingle);
        f->SetCaption(Title);
        f->SetBounds(X, Y, W, H);
        f->Show();
        std::string cmd = "xwininfo -name " + ShellQuote(Title) + " 2>/dev/null | grep -q 'IsViewable'";
        PumpUntil([&] { return RunCommand(cmd).ExitCode == 0; });
        PumpUntil([] { return false; }, 100);
        return f;
    }

    // A click (or two) at a screen point.
    static void ClickAt(int X, int Y, bool Double = false) {
        RunCommand("xdotool mousemove --sync " + std::to_string(X) + " " + std::to_string(Y) +
                   (Double ? " click --repeat 2 --delay 80 1" : " click 1"));
    }
    static void ClickOn(TControl* C, int X, int Y, bool Double = false) {
        TPoint p = C->ClientToScreen({X, Y});
        ClickAt(p.x, p.y, Double);
    }

    // Runs a command in the background while the loop keeps serving the server.
    static void RunPumping(const std::string& Command) {
        std::atomic<bool> done{false};
        std::thread t([&] {
            RunCommand(Command);
            done = true;
        });
        while (!done) PumpUntil([&] { return done.load(); }, 5000);
        t.join();
    }

    bool NeedsXdotool = true;
};

} // namespace tess::test
