#include "imaging/iocomponent/iothread.h"

#include "imaging/iocomponent/rododuzio.h"
#include "platform/kernel/sync.h"
#include "platform/sys/scopeguard.h"

#include <algorithm>
#include <memory>
#include <thread>

namespace tess {

TRDIOThread::TRDIOThread(TRododUzIO* IO, std::function<void()> Operation)
    : IOComponent(IO), OperationProc(std::move(Operation)) {}

void TRDIOThread::Start(TRododUzIO* IO, std::function<void()> Operation) {
    std::unique_ptr<TRDIOThread> thread(new TRDIOThread(IO, std::move(Operation)));
    TRDIOThread* running = thread.get();
    {
        TCriticalSectionLock lock(IO->AsyncThreadsLock);
        IO->AsyncThreads.push_back(running);
    }
    // A thread that cannot start leaves the list before it is freed.
    TScopeGuard unlist([&] {
        TCriticalSectionLock lock(IO->AsyncThreadsLock);
        IO->AsyncThreads.erase(std::find(IO->AsyncThreads.begin(), IO->AsyncThreads.end(), running));
    });
    std::thread([running] { running->Execute(); }).detach();
    unlist.Dismiss();
    thread.release(); // Execute frees it when the operation is done
}

void TRDIOThread::Execute() {
    {
        // The id is published under the lock so InsideIOThread sees it.
        TCriticalSectionLock lock(IOComponent->AsyncThreadsLock);
        ThreadId = GetCurrentThreadId();
    }
    try {
        OperationProc();
    } catch (...) {
        IOComponent->Aborting = true;
    }
    OperationProc = nullptr;
    TRododUzIO* io = IOComponent;
    {
        TCriticalSectionLock lock(io->AsyncThreadsLock);
        auto& list = io->AsyncThreads;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        // The component may go as soon as the list is empty: nothing of it is
        // touched after the lock is left.
        delete this;
    }
}

} // namespace tess
