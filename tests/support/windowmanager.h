#pragma once
// Openbox on the test's display for the life of the object, for the X tests
// that need a window manager (activation, focus, iconify), with its own
// settings when given (the inside of <openbox_config>). Managing() pumps the
// loop until openbox frames a throwaway window, so that what the test shows
// next is managed.

#include "platform/classlib/forms.h"
#include "tests/support/testsupport.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tess::test {

// Runs the loop until Done holds or Ms milliseconds have passed.
inline bool PumpMessagesUntil(const std::function<bool()>& Done, int Ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
    while (std::chrono::steady_clock::now() < end) {
        Application->ProcessMessages();
        if (Done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class TWindowManager {
public:
    explicit TWindowManager(const std::string& Settings = "") {
        // A list left by a window manager that ran before would say ready too early.
        RunCommand("xprop -root -remove _NET_CLIENT_LIST");
        std::string rc = FDir / "rc.xml";
        WriteFile(rc, "<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">" + Settings +
                          "</openbox_config>\n");
        // Without settings of its own it keeps the system's (its key and mouse bindings).
        const char* argv[] = {"openbox", "--sm-disable", Settings.empty() ? nullptr : "--config-file", rc.c_str(),
                              nullptr};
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
    // Waits, serving the loop, until openbox frames new windows. It lists its
    // clients before its event loop runs, and a map request sent in between
    // can go unanswered: a throwaway window is mapped afresh each round.
    bool Managing() {
        if (!Started() || !PumpUntil(Running, 5000)) return false;
        for (int round = 0; round < 10; ++round) {
            auto* probe = new TForm(Application);
            probe->SetCaption("Tessarine window manager probe");
            probe->SetBounds(0, 0, 50, 50);
            probe->Show();
            bool framed = PumpUntil(
                [] {
                    return !RunCommand("xdotool search --onlyvisible --name '^Tessarine window manager probe$'")
                                .Output.empty();
                },
                1000);
            delete probe;
            if (framed) return true;
        }
        return false;
    }

private:
    static bool PumpUntil(const std::function<bool()>& Done, int Ms) { return PumpMessagesUntil(Done, Ms); }
    TempDir FDir;
    pid_t FPid = -1;
};

} // namespace tess::test
