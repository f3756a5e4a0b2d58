#pragma once
// Threads of the class library: Execute runs on a thread of its own; Synchronize
// runs a call on the window thread while the worker waits; OnTerminate runs on
// the window thread after Execute; FreeOnTerminate frees the object then.

#include "platform/classlib/component.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace tess {

class TThread : public TObject {
public:
    // A thread made not suspended starts when construction is over: make it
    // with TThread::Create<T>(...), or call Start yourself.
    explicit TThread(bool CreateSuspended);
    ~TThread() override;

    template <class T, class... Args>
    static T* Create(Args&&... args) {
        T* t = new T(std::forward<Args>(args)...);
        if (!t->FCreateSuspended) t->Start();
        return t;
    }

    void Start();
    void Resume() { Start(); }
    void Terminate() { FTerminated = true; }
    // Waits for Execute to end; returns ReturnValue.
    int WaitFor();
    bool GetTerminated() const { return FTerminated; }
    bool GetFinished() const { return FFinished; }
    uint64_t ThreadID() const { return FThreadId; }

    bool FreeOnTerminate = false;
    TNotifyEvent OnTerminate;
    int ReturnValue = 0;

    // Runs Method on the window thread and waits for it; an exception it raises is
    // raised again in the caller.
    static void Synchronize(TThread* AThread, const std::function<void()>& Method);
    // Runs Method on the window thread later, without waiting.
    static void Queue(TThread* AThread, std::function<void()> Method);

protected:
    virtual void Execute() = 0;
    virtual void DoTerminate();
    void Synchronize(const std::function<void()>& Method) { Synchronize(this, Method); }

private:
    void Run();
    bool FCreateSuspended;
    std::thread FThread;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FStarted{false};
    uint64_t FThreadId = 0;
};

} // namespace tess
