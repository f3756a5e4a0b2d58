#pragma once
// A worker thread that runs one load or save of an input/output component in
// asynchronous mode, registered in the component's thread list while it runs.

#include "platform/sys/wintypes.h"

#include <atomic>
#include <functional>

namespace tess {

class TRododUzIO;

class TRDIOThread {
public:
    // Registers itself with IO and starts at once; it frees itself when done.
    // Operation is the component's operation bound to its arguments.
    static void Start(TRododUzIO* IO, std::function<void()> Operation);

    DWORD GetThreadId() const { return ThreadId.load(); }

private:
    TRDIOThread(TRododUzIO* IO, std::function<void()> Operation);
    void Execute();

    TRododUzIO* IOComponent;
    std::function<void()> OperationProc;
    std::atomic<DWORD> ThreadId{0};
};

} // namespace tess
