#include "imaging/io/iothread.h"

#include "imaging/io/rododuzio.h"
#include "platform/kernel/sync.h"

#include <algorithm>
#include <thread>

namespace tess {

TRDIOThread::TRDIOThread(TRododUzIO* IO, std::function<void()> Operation)
    : IOComponent(IO), OperationProc(std::move(Operation)) {}

void TRDIOThread::Start(TRododUzIO* IO, std::function<void()> Operation) {
    auto* thread = new TRDIOThread(IO, std::move(Operation));
    {
        TCriticalSectionLock lock(IO->AsyncThreadsLock);
        IO->AsyncThreads.push_back(thread);
    }
    try {
        std::thread([thread] { thread->Execute(); }).detach();
    } catch (...) {
        TCriticalSectionLock lock(IO->AsyncThreadsLock);
        IO->AsyncThreads.erase(std::find(IO->AsyncThreads.begin(), IO->AsyncThreads.end(), thread));
        delete thread;
        throw;
    }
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
