// A second start under a window manager: the running instance's iconified
// main window comes back and becomes the active window.

#include "app/instanceguard.h"

#include "tests/platform/x11_fixture.h"
#include "tests/support/testsupport.h"
#include "tests/support/windowmanager.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace tess {
namespace {

using test::RunCommand;

std::string Trimmed(std::string S) {
    while (!S.empty() && (S.back() == '\n' || S.back() == ' ')) S.pop_back();
    return S;
}

class InstanceGuardX11 : public test::X11Test {};

TEST_F(InstanceGuardX11, SecondStartRestoresAndActivatesTheIconifiedFirst) {
    if (!test::HaveProgram("openbox")) GTEST_SKIP() << "openbox missing";
    test::TWindowManager wm;
    ASSERT_TRUE(wm.Managing());

    test::TempDir dir;
    // Where /dev/shm cannot be used, the blocks go to the test's folder, not the user's.
    test::ScopedEnvironment config("XDG_CONFIG_HOME", dir / "config");
    std::string path = dir / "tessarine";
    TInstanceGuard guard(path);
    ASSERT_FALSE(guard.CheckPreviousInstance(1));
    auto* main = new TForm(Application);
    main->SetCaption("Tessarine first instance");
    main->SetBounds(40, 40, 320, 200);
    Application->SetMainForm(main);
    main->Show();
    int requests = 0;
    guard.OnActivateRequest = [&] {
        ++requests;
        Application->BringToFront();
    };
    std::string id;
    PumpUntil(
        [&] {
            id = Trimmed(
                RunCommand("xdotool search --onlyvisible --name '^Tessarine first instance$' | head -n 1").Output);
            return !id.empty();
        },
        10000);
    ASSERT_FALSE(id.empty()) << RunCommand("xwininfo -root -tree | grep -i tessarine").Output;
    auto wmState = [&] { return RunCommand("xprop -id " + id + " WM_STATE").Output; };

    RunPumping("xdotool windowminimize --sync " + id);
    EXPECT_TRUE(PumpUntil([&] { return IsIconic(main->GetHandle()); }));
    EXPECT_NE(wmState().find("Iconic"), std::string::npos) << wmState();

    // The second start: refused, after asking the first.
    pid_t second = fork();
    if (second == 0) {
        bool refused = false;
        try {
            TInstanceGuard later(path);
            refused = later.CheckPreviousInstance(1);
        } catch (...) {
        }
        _exit(refused ? 0 : 1);
    }
    int status = -1;
    PumpUntil([&] { return waitpid(second, &status, WNOHANG) == second; }, 5000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "second start not refused";

    EXPECT_TRUE(PumpUntil([&] { return requests == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return wmState().find("Normal") != std::string::npos; })) << wmState();
    EXPECT_FALSE(IsIconic(main->GetHandle()));
    EXPECT_TRUE(PumpUntil([&] { return Trimmed(RunCommand("xdotool getactivewindow").Output) == id; }))
        << RunCommand("xdotool getactivewindow").Output << " is active, not " << id;
}

} // namespace
} // namespace tess
