#pragma once
// Seams for tests and for the back ends: the clock the timers run on, and input
// fed in as if it came from the display.

#include "platform/sys/wintypes.h"
#include "platform/window/outsidedrag.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace tess {

// Milliseconds on the clock timers and double clicks are measured with: the
// kernel's tick count, which a test replaces with SetTickClock.
uint64_t WindowClockNow();

// A tick clock a test moves by hand; one at a time.
class TManualClock {
public:
    TManualClock();  // installs itself as the tick clock
    ~TManualClock(); // puts back the clock it replaced
    TManualClock(const TManualClock&) = delete;
    TManualClock& operator=(const TManualClock&) = delete;
    void Advance(uint64_t Ms) { FNow += Ms; }
    uint64_t Now() const { return FNow; }

private:
    std::atomic<uint64_t> FNow{1000000};
    uint64_t (*FPrevious)() = nullptr;
};

// Input as the display would deliver it; X and Y are relative to the top-level
// window's top-left corner. Button: 0 left, 1 right, 2 middle.
void InjectMouseMove(HWND TopLevel, int X, int Y);
void InjectMouseButton(HWND TopLevel, int X, int Y, int Button, bool Down);
void InjectMouseWheel(HWND TopLevel, int X, int Y, int Delta);
void InjectMouseLeave(HWND TopLevel);
void InjectKey(int VirtKey, bool Down, char32_t Char = 0);
void InjectCloseRequest(HWND TopLevel);
// The display gives a top-level window the keyboard focus, or takes it away.
void InjectFocusChange(HWND TopLevel, bool In);
// Clicks (down then up) at a point of a window's client area.
void InjectClick(HWND hWnd, int ClientX, int ClientY, int Button = 0);

// Where another program's drag would be delivered: the installed sink, or null.
IOutsideDropSink* OutsideDropSinkForTests();

// Dispatches everything pending (posted, sent, input, timers due, paints) without
// waiting; returns the number of messages dispatched. A WM_QUIT among them is
// passed on as platform/window/messagepump.h has it.
int PumpPendingMessages();

} // namespace tess
