#pragma once
// Critical sections, events, plain threads and the small thread queries.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/sys/wintypes.h"

namespace tess {

constexpr DWORD INFINITE = 0xFFFFFFFF;

// A recursive lock: the owning thread may enter again (a format's lock is
// re-entered when a load under it detects through the same plug-in).
class TCriticalSection {
public:
    void Enter() { FMutex.lock(); }
    bool TryEnter() { return FMutex.try_lock(); }
    void Leave() { FMutex.unlock(); }
    // The class library's spellings.
    void Acquire() { Enter(); }
    void Release() { Leave(); }

private:
    std::recursive_mutex FMutex;
};

// Holds a critical section for one scope.
class TCriticalSectionLock {
public:
    explicit TCriticalSectionLock(TCriticalSection& Section) : FSection(Section) { FSection.Enter(); }
    ~TCriticalSectionLock() { FSection.Leave(); }
    TCriticalSectionLock(const TCriticalSectionLock&) = delete;
    TCriticalSectionLock& operator=(const TCriticalSectionLock&) = delete;

private:
    TCriticalSection& FSection;
};

enum class TWaitResult { wrSignaled, wrTimeout };

// An event object: manual reset stays signalled until reset; automatic reset
// lets exactly one waiter through per signal.
class TEvent {
public:
    explicit TEvent(bool ManualReset = true, bool InitialState = false)
        : FManualReset(ManualReset), FSignaled(InitialState) {}

    void SetEvent();
    void ResetEvent();
    // Timeout in milliseconds; INFINITE waits for good.
    TWaitResult WaitFor(DWORD Timeout = INFINITE);

private:
    std::mutex FMutex;
    std::condition_variable FCond;
    bool FManualReset;
    bool FSignaled;
};

// A started thread running one function; joined on destruction.
class TNativeThread {
public:
    explicit TNativeThread(std::function<void()> Body);
    ~TNativeThread();
    TNativeThread(const TNativeThread&) = delete;
    TNativeThread& operator=(const TNativeThread&) = delete;

    // Waits for the function to return; false on time-out.
    bool WaitFor(DWORD Timeout = INFINITE);
    bool Finished() const;
    // The kernel thread id; valid once the thread runs (WaitFor or Finished first
    // when it must be known).
    DWORD ThreadId() const;

private:
    struct State;
    std::shared_ptr<State> FState;
    std::thread FThread;
};

// Kernel id of the calling thread.
DWORD GetCurrentThreadId();
// Id of the process's first thread.
DWORD GetMainThreadId();
void Sleep(DWORD Milliseconds);

} // namespace tess
