// The clock timers and double clicks are measured with: the kernel's tick
// count, so one clock serves the whole program and tests replace it once.

#include "platform/kernel/tickcount.h"
#include "platform/window/windowtest.h"

namespace tess {

namespace {
std::atomic<const TManualClock*> GManualClock{nullptr};

uint64_t ManualClockNow() {
    const TManualClock* c = GManualClock.load(std::memory_order_acquire);
    return c != nullptr ? c->Now() : 0;
}
} // namespace

uint64_t WindowClockNow() { return GetTickCount64(); }

TManualClock::TManualClock() {
    GManualClock.store(this, std::memory_order_release);
    FPrevious = SetTickClock(&ManualClockNow);
}

TManualClock::~TManualClock() {
    SetTickClock(FPrevious);
    GManualClock.store(nullptr, std::memory_order_release);
}

} // namespace tess
