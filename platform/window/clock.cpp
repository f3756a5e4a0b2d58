// The clock timers and double clicks are measured with.

#include "platform/window/windowcore.h"
#include "platform/window/windowtest.h"

#include <algorithm>
#include <cstring>
#include <chrono>
#include <mutex>

namespace tess {
namespace wnd {

std::mutex GClockLock;
std::function<uint64_t()> GClock;

uint64_t MonotonicMs() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace wnd

using namespace wnd;

// ---------------------------------------------------------------- clock

uint64_t WindowClockNow() {
    std::lock_guard<std::mutex> g(GClockLock);
    return GClock ? GClock() : MonotonicMs();
}

void SetWindowClock(std::function<uint64_t()> Now) {
    std::lock_guard<std::mutex> g(GClockLock);
    GClock = std::move(Now);
}

TManualClock::TManualClock() {
    SetWindowClock([this] { return FNow; });
}

TManualClock::~TManualClock() { SetWindowClock(nullptr); }

} // namespace tess
