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
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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
