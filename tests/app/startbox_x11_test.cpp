// A box the program shows while it starts, under a window manager, start
// after start: it is the active window, above the main window, with the
// keyboard focus, so that Return answers it. Half the starts show the box of a
// step record that was not used (while the main window is made), the other
// half the question about the missing DNG converter (while the main window is
// first activated). In half of them the window manager is there first, and
// another window has the focus, as the terminal the program is started from
// would; in the other half it comes up while the box is already shown, as in
// a session that starts both at once (the frame it puts the box in took the
// focus, and Return went nowhere).

#include "tests/app/standins.h"
#include "tests/platform/x11_fixture.h"
#include "tests/support/testsupport.h"
#include "tests/support/windowmanager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tess {
namespace {

using test::RunCommand;
using test::ShellQuote;
using test::WriteFile;

std::string Trimmed(std::string S) {
    while (!S.empty() && (S.back() == '\n' || S.back() == ' ')) S.pop_back();
    return S;
}

// The first window id xdotool prints, as a number; 0 when none.
unsigned long WindowId(const std::string& Output) {
    unsigned long id = 0;
    std::istringstream(Output) >> id;
    return id;
}

class StartBoxX11 : public test::X11Test {
protected:
    test::TempDir Root;
    std::string Home = Root / "home";
    std::string Config = Root / "home/.config";
    std::string App = Root / "program";
    std::string Raw = Root / "raw files";
    pid_t Pid = -1;

    void SetUp() override {
        test::X11Test::SetUp();
        if (IsSkipped()) return;
        for (const char* tool : {"openbox", "xprop"})
            if (!test::HaveProgram(tool)) GTEST_SKIP() << tool << " missing";
        for (const std::string& d : {Home, Config, Config + "/tessarine", App, Raw})
            ASSERT_EQ(mkdir(d.c_str(), 0700), 0) << d;
        ASSERT_TRUE(test::InstallProgram(TESS_PROGRAM, App));
    }
    void TearDown() override {
        Stop();
        test::X11Test::TearDown();
    }
    void Stop() {
        if (Pid <= 0) return;
        kill(Pid, SIGKILL);
        // Served meanwhile: the server may be waiting on this process's windows.
        PumpUntil([&] { return waitpid(Pid, nullptr, WNOHANG) == Pid; }, 10000);
        Pid = -1;
    }
    void Spawn() {
        Pid = fork();
        if (Pid == 0) {
            setenv("HOME", Home.c_str(), 1);
            setenv("XDG_CONFIG_HOME", Config.c_str(), 1);
            setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
            unsetenv("TESS_HEADLESS");
            int err = open((Root / "stderr").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            dup2(err, 2);
            std::string program = App + "/tessarine";
            execl(program.c_str(), program.c_str(), nullptr);
            _exit(127);
        }
    }
    // The visible window whose title matches Pattern; 0 until there is one.
    static unsigned long Find(const std::string& Pattern) {
        return WindowId(
            RunCommand("xdotool search --onlyvisible --name " + ShellQuote(Pattern) + " 2>/dev/null").Output);
    }
    // The managed window the window manager keeps on top.
    static unsigned long TopOfStack() {
        std::string list = Trimmed(RunCommand("xprop -root _NET_CLIENT_LIST_STACKING").Output);
        size_t at = list.rfind(' ');
        return at == std::string::npos ? 0 : std::stoul(list.substr(at + 1), nullptr, 16);
    }
};

TEST_F(StartBoxX11, ABoxShownAtStartIsActiveOnTopAndTakesReturn) {
    // The window that has the focus when the program starts, where the window manager is there first.
    TForm* other = ShownForm("Tessarine test terminal", 700, 500, 300, 150);
    ASSERT_NE(other, nullptr);
    auto viewable = [](bool Shown) { return [Shown] { return (Find("^Tessarine test terminal$") != 0) == Shown; }; };

    for (int start = 0; start < 16; ++start) {
        bool question = start % 2 == 1;
        bool lateManager = start % 4 >= 2;
        SCOPED_TRACE(std::string(question ? "the converter question" : "the step record's box") +
                     (lateManager ? ", the window manager after it" : ", the window manager first") + ", start " +
                     std::to_string(start + 1));
        std::optional<test::TWindowManager> wm;
        if (!lateManager) {
            wm.emplace();
            ASSERT_TRUE(wm->Managing());
            other->Show();
            ASSERT_TRUE(PumpUntil(viewable(true), 10000));
            RunPumping("xdotool search --name '^Tessarine test terminal$' windowactivate --sync");
        } else {
            other->Hide();
            ASSERT_TRUE(PumpUntil(viewable(false), 10000));
        }
        WriteFile(Config + "/tessarine/raw.ini", "[Directories]\nRAW=" + Raw + "\nDNGConverter=" + App +
                                                     (question ? "/missing converter" : "/converter") +
                                                     "\n[Settings]\nVersionCheck=0\n");
        // A record that names nothing the program could have made is set aside, and said so.
        if (!question) WriteFile(Config + "/tessarine/step.record", "not a record of a step\n");

        Spawn();
        std::string title = question ? "^Information$" : "^Tessarine$";
        unsigned long box = 0;
        ASSERT_TRUE(PumpUntil([&] { return (box = Find(title)) != 0; }, 30000)) << "no box";
        if (lateManager) {
            wm.emplace();
            ASSERT_TRUE(wm->Started());
            ASSERT_TRUE(PumpUntil(test::TWindowManager::Running, 10000));
        }
        // The window manager may take a moment: what counts is where it settles.
        // One that came up meanwhile may keep calling the main window its
        // active one while the box has the focus and is above it.
        auto settled = [&] {
            return (lateManager || WindowId(RunCommand("xdotool getactivewindow").Output) == box) &&
                   WindowId(RunCommand("xdotool getwindowfocus").Output) == box && TopOfStack() == box;
        };
        EXPECT_TRUE(PumpUntil(settled, 20000))
            << "active " << RunCommand("xdotool getactivewindow").Output << "focus "
            << RunCommand("xdotool getwindowfocus").Output << "top " << TopOfStack() << ", the box " << box;
        if (question) {
            unsigned long main = Find("^Tessarine v");
            EXPECT_NE(main, 0u) << "the main window is up behind the box";
        }
        // Return, typed wherever the focus is, answers the box.
        RunPumping("xdotool key Return");
        EXPECT_TRUE(PumpUntil([&] { return Find(title) == 0; }, 20000)) << "Return left the box open";
        Stop();
        if (HasFailure()) break;
    }
}

} // namespace
} // namespace tess
