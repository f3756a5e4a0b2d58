#include "platform/classlib/thread.h"

#include "platform/classlib/forms.h"
#include "platform/window/window.h"

#include <condition_variable>
#include <exception>
#include <mutex>

namespace tess {

TThread::TThread(bool CreateSuspended) : FCreateSuspended(CreateSuspended) {}

TThread::~TThread() {
    if (FThread.joinable()) {
        if (FThread.get_id() == std::this_thread::get_id()) {
            FThread.detach();
        } else {
            FTerminated = true;
            FThread.join();
        }
    }
}

void TThread::Start() {
    if (FStarted.exchange(true)) return;
    FThread = std::thread([this] { Run(); });
}

void TThread::Run() {
    FThreadId = GetCurrentThreadIdForWindows();
    try {
        Execute();
    } catch (...) {
        // The class library keeps the fatal exception; nothing reads it here.
    }
    FFinished = true;
    DoTerminate();
    if (FreeOnTerminate) {
        // Freed on the window thread, where the join can happen.
        TThread* self = this;
        if (!PostThreadCall(MainThreadID(), [self] { delete self; })) {
            FThread.detach();
            delete self;
        }
    }
}

void TThread::DoTerminate() {
    if (OnTerminate) Synchronize(this, [this] { OnTerminate(this); });
}

int TThread::WaitFor() {
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) {
        // The window thread keeps answering Synchronize calls while it waits.
        if (GetCurrentThreadIdForWindows() == MainThreadID()) {
            while (!FFinished) {
                MSG m;
                PeekMessage(m, nullptr, WM_NULL, WM_NULL, PM_NOREMOVE);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        FThread.join();
    }
    return ReturnValue;
}

void TThread::Synchronize(TThread* AThread, const std::function<void()>& Method) {
    (void)AThread;
    uint64_t main = MainThreadID();
    if (main == 0 || GetCurrentThreadIdForWindows() == main) {
        Method();
        return;
    }
    struct TWait {
        std::mutex Lock;
        std::condition_variable Done;
        bool Finished = false;
        std::exception_ptr Error;
    };
    auto wait = std::make_shared<TWait>();
    bool posted = PostThreadCall(main, [wait, &Method] {
        try {
            Method();
        } catch (...) {
            wait->Error = std::current_exception();
        }
        std::lock_guard<std::mutex> g(wait->Lock);
        wait->Finished = true;
        wait->Done.notify_all();
    });
    if (!posted) {
        Method();
        return;
    }
    std::unique_lock<std::mutex> lk(wait->Lock);
    wait->Done.wait(lk, [&] { return wait->Finished; });
    if (wait->Error) std::rethrow_exception(wait->Error);
}

void TThread::Queue(TThread* AThread, std::function<void()> Method) {
    (void)AThread;
    uint64_t main = MainThreadID();
    if (main == 0 || GetCurrentThreadIdForWindows() == main || !PostThreadCall(main, Method)) Method();
}

} // namespace tess
