// A second start under a window manager: the running instance's iconified
// main window comes back and becomes the active window.

#include "app/instanceguard.h"

#include "tests/platform/x11_fixture.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tess {
namespace {

using test::RunCommand;

std::string Trimmed(std::string S) {
    while (!S.empty() && (S.back() == '\n' || S.back() == ' ')) S.pop_back();
    return S;
}

// Openbox on the test's display for the life of the object.
class TWindowManager {
public:
    TWindowManager() {
        // A list left by a window manager that ran before would say ready too early.
        RunCommand("xprop -root -remove _NET_CLIENT_LIST");
        const char* argv[] = {"openbox", "--sm-disable", nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&FPid, "openbox", &quiet, nullptr, const_cast<char**>(argv), environ) != 0) FPid = -1;
        posix_spawn_file_actions_destroy(&quiet);
    }
    ~TWindowManager() {
        if (FPid <= 0) return;
        kill(FPid, SIGTERM);
        int status = 0;
        waitpid(FPid, &status, 0);
    }
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;
    bool Started() const { return FPid > 0; }
    // Whether it manages windows: it lists its clients once it has taken in
    // those already there.
    static bool Running() {
        return RunCommand("xprop -root _NET_CLIENT_LIST 2>/dev/null").Output.find("window id") != std::string::npos;
    }

private:
    pid_t FPid = -1;
};

class InstanceGuardX11 : public test::X11Test {};

TEST_F(InstanceGuardX11, SecondStartRestoresAndActivatesTheIconifiedFirst) {
    if (!test::HaveProgram("openbox")) GTEST_SKIP() << "openbox missing";
    TWindowManager wm;
    ASSERT_TRUE(wm.Started());
    ASSERT_TRUE(PumpUntil([] { return TWindowManager::Running(); }, 5000));
    // Openbox lists its clients before its event loop runs, and a map request
    // sent in between can go unanswered: wait until a throwaway window is
    // framed, mapping it afresh each round.
    bool managing = false;
    for (int round = 0; round < 10 && !managing; ++round) {
        auto* probe = new TForm(Application);
        probe->SetCaption("Tessarine window manager probe");
        probe->SetBounds(0, 0, 50, 50);
        probe->Show();
        managing = PumpUntil(
            [] {
                return !RunCommand("xdotool search --onlyvisible --name '^Tessarine window manager probe$'")
                            .Output.empty();
            },
            1000);
        delete probe;
    }
    ASSERT_TRUE(managing);

    test::TempDir dir;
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
