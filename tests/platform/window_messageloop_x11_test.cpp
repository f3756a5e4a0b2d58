// The message loop on a real X server (run under Xvfb): input that Xlib has
// already read off the socket is handled before the loop sleeps.
#include "platform/classlib/forms.h"
#include "platform/classlib/stdctrls.h"
#include "platform/window/window.h"
#include "tests/platform/x11_fixture.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tess;
using tess::test::RunCommand;

namespace {

class X11MessageLoopTest : public test::X11Test {};

// Wakes a sleeping loop once, after Ms, unless told to stand down first: the
// only wake-up the loop gets besides the input under test.
class TWatchdog {
public:
    TWatchdog(HWND Target, int Ms)
        : FThread([this, Target, Ms] {
              std::unique_lock<std::mutex> lk(FLock);
              if (!FCv.wait_for(lk, std::chrono::milliseconds(Ms), [this] { return FStop; })) {
                  Fired = true;
                  PostMessage(Target, WM_NULL, 0, 0);
              }
          }) {}
    ~TWatchdog() {
        {
            std::lock_guard<std::mutex> g(FLock);
            FStop = true;
        }
        FCv.notify_all();
        FThread.join();
    }
    std::atomic<bool> Fired{false};

private:
    std::mutex FLock;
    std::condition_variable FCv;
    bool FStop = false;
    std::thread FThread;
};

TEST_F(X11MessageLoopTest, AClickReadAheadByXlibIsHandledWithoutFurtherInput) {
    TForm* f = ShownForm("Tess loop");
    auto* cb = new TCheckBox(f);
    cb->SetCaption("Check");
    cb->SetBounds(20, 20, 120, 17);
    cb->SetParent(f);
    PumpUntil([] { return false; }, 100);
    TPoint p = cb->ClientToScreen({6, 8});
    RunCommand("xdotool mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y));
    PumpUntil([] { return false; }, 100);

    // The press goes out now; the release is sent from the idle handler once the
    // press has been handled, and a round trip to the server (the work area is
    // a property read) then moves it into Xlib's queue, where the socket no
    // longer announces it. The first idle turn after the press still finds the
    // loop's own wake-up from posting it; the second is where the loop sleeps.
    // The time the release has is counted from when it waits in Xlib's queue.
    bool pressed = false;
    int idleTurns = 0;
    std::unique_ptr<TWatchdog> dog;
    std::chrono::steady_clock::time_point released;
    cb->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { pressed = true; };
    Application->OnIdle = [&](TObject*) {
        if (!pressed || dog || ++idleTurns < 2) return;
        RunCommand("xdotool mouseup 1 getmouselocation");
        GetWorkArea();
        released = std::chrono::steady_clock::now();
        dog = std::make_unique<TWatchdog>(Application->GetHandle(), 3000);
    };
    RunCommand("xdotool mousedown 1");

    // The loop as the program runs it: handle a message, or sleep until one comes.
    TWatchdog lost(Application->GetHandle(), 30000);
    while (!cb->GetChecked() && !lost.Fired && !(dog && dog->Fired)) Application->HandleMessage();
    Application->OnIdle = nullptr;
    ASSERT_TRUE(dog) << "the press was not seen";
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - released).count();
    EXPECT_TRUE(cb->GetChecked()) << "the release stayed in Xlib's queue";
    EXPECT_FALSE(dog->Fired) << "the click was seen only when the loop was woken after " << ms << " ms";
}

} // namespace

namespace {

// Where the server says a window's outer top-left corner is on the root.
bool ServerPlace(const std::string& Title, POINT& At) {
    auto r = RunCommand("xwininfo -name " + test::ShellQuote(Title) + " 2>/dev/null");
    auto field = [&](const char* Name, LONG& V) {
        size_t at = r.Output.find(Name);
        if (at == std::string::npos) return false;
        V = std::stol(r.Output.substr(at + std::strlen(Name)));
        return true;
    };
    return r.ExitCode == 0 && field("Absolute upper-left X:", At.x) && field("Absolute upper-left Y:", At.y);
}

// A window moved by another program knows its new place on the root, on the
// root itself and inside a window manager's frame alike.
TEST_F(X11MessageLoopTest, AWindowMovedFromOutsideKnowsItsPlaceFramedOrNot) {
    const std::string title = "Tess moved from outside";
    TForm* f = ShownForm(title, 40, 40, 240, 160);
    auto placeMatches = [&] {
        POINT server{};
        if (!ServerPlace(title, server)) return false;
        RECT r{};
        GetWindowRect(f->GetHandle(), r);
        return r.left == server.x && r.top == server.y;
    };
    const std::string id = RunCommand("xdotool search --name " + test::ShellQuote(title) + " | head -1").Output;
    ASSERT_FALSE(id.empty());
    RunCommand("xdotool windowmove " + id.substr(0, id.find('\n')) + " 210 130");
    EXPECT_TRUE(PumpUntil([&] { return f->GetLeft() == 210 && f->GetTop() == 130 && placeMatches(); }));

    if (!test::HaveProgram("openbox")) GTEST_SKIP() << "openbox missing";
    RunCommand("xprop -root -remove _NET_SUPPORTING_WM_CHECK");
    pid_t wm = -1;
    const char* argv[] = {"openbox", "--sm-disable", nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    ASSERT_EQ(posix_spawnp(&wm, "openbox", &quiet, nullptr, const_cast<char**>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&quiet);
    auto stop = [&] {
        kill(wm, SIGTERM);
        int status = 0;
        waitpid(wm, &status, 0);
    };
    // Framed: the frame's own corner is no longer the window's.
    const std::string onRoot =
        "xwininfo -tree -name " + test::ShellQuote(title) + " | grep -q 'Parent window id: .*root'";
    bool framed = PumpUntil([&] { return RunCommand(onRoot).ExitCode != 0; }, 5000);
    if (!framed) {
        stop();
        GTEST_SKIP() << "openbox did not frame the window";
    }
    RunCommand("xdotool windowmove " + id.substr(0, id.find('\n')) + " 300 220");
    EXPECT_TRUE(PumpUntil([&] { return f->GetLeft() != 210 && placeMatches(); }, 5000));
    stop();
}

} // namespace
