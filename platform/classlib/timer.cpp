#include "platform/classlib/timer.h"

#include "platform/window/window.h"

#include <unordered_map>

namespace tess {

namespace {
// Running timers of this thread by their id.
thread_local std::unordered_map<uintptr_t, TTimer*> TTimers;
} // namespace

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}

TTimer::~TTimer() {
    FEnabled = false;
    UpdateTimer();
}

void TTimer::SetEnabled(bool Value) {
    if (FEnabled == Value) return;
    FEnabled = Value;
    UpdateTimer();
}

void TTimer::SetInterval(unsigned Value) {
    if (FInterval == Value) return;
    FInterval = Value;
    UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent Value) {
    FOnTimer = std::move(Value);
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    if (FId != 0) {
        KillTimer(nullptr, FId);
        TTimers.erase(FId);
        FId = 0;
    }
    if (FEnabled && FInterval > 0 && FOnTimer) {
        FId = SetTimer(nullptr, 0, FInterval, &TTimer::Tick);
        if (FId != 0) TTimers[FId] = this;
    }
}

void TTimer::Tick(HWND, UINT, uintptr_t Id, DWORD) {
    auto it = TTimers.find(Id);
    if (it == TTimers.end()) return;
    it->second->Timer();
}

void TTimer::Timer() {
    // A copy keeps the handler alive should it free this timer.
    TNotifyEvent h = FOnTimer;
    if (h) h(this);
}

} // namespace tess
