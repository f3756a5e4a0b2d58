#pragma once
// Seams for tests and for the back ends: the clock the timers run on, and input
// fed in as if it came from the display.

#include "platform/sys/wintypes.h"

#include <cstdint>
#include <functional>

namespace tess {

// Milliseconds on the clock timers and double clicks are measured with.
// A test may replace it; an empty function restores the monotonic clock.
uint64_t WindowClockNow();
void SetWindowClock(std::function<uint64_t()> Now);

// A clock a test moves by hand.
class TManualClock {
public:
    TManualClock(); // installs itself
    ~TManualClock(); // restores the real clock
    void Advance(uint64_t Ms) { FNow += Ms; }
    uint64_t Now() const { return FNow; }

private:
    uint64_t FNow = 1000000;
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

// Dispatches everything pending (posted, sent, input, timers due, paints) without
// waiting; returns the number of messages dispatched.
int PumpPendingMessages();

} // namespace tess
