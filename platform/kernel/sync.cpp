#include "platform/kernel/sync.h"

#include <atomic>
#include <chrono>
#include <sys/syscall.h>
#include <unistd.h>

namespace tess {

void TEvent::SetEvent() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FSignaled = true;
    }
    if (FManualReset) FCond.notify_all();
    else FCond.notify_one();
}

void TEvent::ResetEvent() {
    std::lock_guard<std::mutex> lock(FMutex);
    FSignaled = false;
}

TWaitResult TEvent::WaitFor(DWORD Timeout) {
    std::unique_lock<std::mutex> lock(FMutex);
    auto signaled = [this] { return FSignaled; };
    if (Timeout == INFINITE) FCond.wait(lock, signaled);
    else if (!FCond.wait_for(lock, std::chrono::milliseconds(Timeout), signaled)) return TWaitResult::wrTimeout;
    if (!FManualReset) FSignaled = false;
    return TWaitResult::wrSignaled;
}

struct TNativeThread::State {
    TEvent Done{true, false};
    std::atomic<DWORD> Id{0};
};

TNativeThread::TNativeThread(std::function<void()> Body) : FState(std::make_shared<State>()) {
    FThread = std::thread([state = FState, body = std::move(Body)] {
        state->Id = GetCurrentThreadId();
        body();
        state->Done.SetEvent();
    });
}

TNativeThread::~TNativeThread() {
    if (FThread.joinable()) FThread.join();
}

bool TNativeThread::WaitFor(DWORD Timeout) {
    if (FState->Done.WaitFor(Timeout) == TWaitResult::wrTimeout) return false;
    if (FThread.joinable()) FThread.join();
    return true;
}

bool TNativeThread::Finished() const { return FState->Done.WaitFor(0) == TWaitResult::wrSignaled; }

DWORD TNativeThread::ThreadId() const { return FState->Id; }

DWORD GetCurrentThreadId() { return DWORD(syscall(SYS_gettid)); }

DWORD GetMainThreadId() { return DWORD(getpid()); }

void Sleep(DWORD Milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds)); }

} // namespace tess
