#pragma once
// Helpers for tests of message loops: a window that starts work from inside its
// window procedure, and a rescue for a loop whose quit got lost.

#include "platform/window/window.h"

#include <functional>
#include <utility>

namespace tess::test {

// A top-level window that runs a piece of work from inside its window
// procedure: Start() posts it a message, and the loop around the test
// dispatches it, as it would an event handler's. Counts its paints.
class TStarterWindow {
public:
    explicit TStarterWindow(std::function<void()> Work) : FWork(std::move(Work)) {
        WNDCLASS c;
        c.lpfnWndProc = &Proc;
        c.lpszClassName = "TessTestStarter";
        RegisterClass(c);
        FWnd = CreateWindowEx(0, "TessTestStarter", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr);
        SetWindowLongPtr(FWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~TStarterWindow() { DestroyWindow(FWnd); }
    TStarterWindow(const TStarterWindow&) = delete;
    TStarterWindow& operator=(const TStarterWindow&) = delete;

    HWND Handle() const { return FWnd; }
    void Start() const { PostMessage(FWnd, WM_USER); }
    int Paints() const { return FPaints; }
    void ResetPaints() { FPaints = 0; }

private:
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        auto* self = reinterpret_cast<TStarterWindow*>(GetWindowLongPtr(h, GWLP_USERDATA));
        if (self != nullptr && m == WM_USER) {
            self->FWork();
            return 0;
        }
        if (self != nullptr && m == WM_PAINT) {
            PAINTSTRUCT ps;
            BeginPaint(h, ps);
            ++self->FPaints;
            EndPaint(h, ps);
            return 0;
        }
        return DefWindowProc(h, m, w, l);
    }

    std::function<void()> FWork;
    HWND FWnd = nullptr;
    int FPaints = 0;
};

// Ends the loop under test with a quit of its own after Ms, should the quit the
// test waits for be lost; Rescued tells whether it had to.
class TQuitRescue {
public:
    explicit TQuitRescue(UINT Ms) {
        Fired() = false;
        FTimer = SetTimer(nullptr, 0, Ms, &OnTimer);
    }
    ~TQuitRescue() { KillTimer(nullptr, FTimer); }
    TQuitRescue(const TQuitRescue&) = delete;
    TQuitRescue& operator=(const TQuitRescue&) = delete;
    bool Rescued() const { return Fired(); }

private:
    static bool& Fired() {
        static bool fired = false;
        return fired;
    }
    static void OnTimer(HWND, UINT, uintptr_t, DWORD) {
        Fired() = true;
        PostQuitMessage(0);
    }
    uintptr_t FTimer = 0;
};

} // namespace tess::test
