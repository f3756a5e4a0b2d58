#include "platform/kernel/tickcount.h"

#include <atomic>
#include <ctime>

namespace tess {
namespace {

uint64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

std::atomic<TTickClock> g_clock{nullptr};

} // namespace

uint64_t GetTickCount64() {
    TTickClock c = g_clock.load(std::memory_order_acquire);
    return c ? c() : MonotonicMs();
}

DWORD GetTickCount() { return DWORD(GetTickCount64()); }

TTickClock SetTickClock(TTickClock Clock) { return g_clock.exchange(Clock, std::memory_order_acq_rel); }

} // namespace tess
