#pragma once
// Child processes started from an argument vector (never through a command
// line that a shell would split), and waiting for them without spinning.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/sys/wintypes.h"

namespace tess {

// Creation flags, with the system's values so option mappings can carry them.
constexpr DWORD NORMAL_PRIORITY_CLASS = 0x00000020;
constexpr DWORD CREATE_NEW_PROCESS_GROUP = 0x00000200;
constexpr DWORD CREATE_NO_WINDOW = 0x08000000;

struct TProcessStartInfo {
    TProcessStartInfo(std::vector<std::string> Args = {}, DWORD Flags = 0)
        : Argv(std::move(Args)), CreationFlags(Flags) {}

    // Argv[0] is the program: a path, or a name looked up on PATH.
    std::vector<std::string> Argv;
    // CREATE_NEW_PROCESS_GROUP puts the child in a process group of its own;
    // CREATE_NO_WINDOW gives it no terminal output (standard input, output and
    // error on /dev/null). Other bits are ignored.
    DWORD CreationFlags = 0;
    // Empty: the caller's current folder.
    std::string WorkingDir;
    // When set, the child's standard output and error go to this file (created or
    // truncated), overriding CREATE_NO_WINDOW for those two.
    std::string OutputFile;
    // When 0 or more, the child's standard input is a copy of this descriptor,
    // overriding CREATE_NO_WINDOW for it. It is in place before Start returns.
    int InputDescriptor = -1;
};

class TProcess {
public:
    // Starts the program; nullptr when it could not be started (missing or not
    // executable program, bad folder), with the reason in Error when given.
    static std::unique_ptr<TProcess> Start(const TProcessStartInfo& Info, std::string* Error = nullptr);

    // A process never waited for is reaped in the background when this goes.
    ~TProcess();
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;

    int Pid() const { return FPid; }
    // A descriptor that becomes readable when the process ends: for poll()
    // together with other descriptors (the message loop's). Stays owned here.
    int WaitHandle() const { return FWaitFd; }

    // True once the process has ended (never blocks).
    bool HasEnded();
    // Blocks until the process ends; returns its exit code.
    int Wait();
    // Waits at most Milliseconds; true when the process has ended.
    bool WaitFor(int Milliseconds);
    // The exit code once ended: the status it exited with, or 128 + the signal
    // that ended it. -1 while it runs.
    int ExitCode() const { return FExitCode; }
    // Sends a signal to the process (or its whole group when it has one).
    bool Kill(int Signal);

private:
    TProcess(int Pid, int WaitFd, int EventFd, bool OwnGroup)
        : FPid(Pid), FWaitFd(WaitFd), FEventFd(EventFd), FOwnGroup(OwnGroup) {}
    bool Reap(bool Block);

    int FPid;
    int FWaitFd;  // pidfd, or an eventfd signalled by a watcher thread
    int FEventFd; // the eventfd when there is no pidfd, else -1
    bool FOwnGroup;
    int FExitCode = -1;
    bool FReaped = false;
};

// Whether new children are watched through pidfds (the default where the kernel
// has them) or through a watcher thread; the second path exists for kernels and
// sandboxes without pidfds and can be chosen here to exercise it.
void SetUsePidFds(bool Use);

// Sends a signal to every process of a group; false when none is left.
bool KillProcessGroup(int Group, int Signal);

enum class TWaitOutcome { ProcessEnded, Descriptor, Timeout };

// Blocks until the process ends, one of the descriptors becomes readable, or
// the time-out passes (-1: none), never returning Timeout before it has: a
// loop that waits for its next timer this way must find the timer due. Index
// tells which descriptor woke it; -1 when poll() fails and the wait, after a
// short pause, cannot tell whether any did.
TWaitOutcome WaitForProcessOrDescriptors(TProcess& Process, std::span<const int> Fds, int TimeoutMs,
                                         int* Index = nullptr);

} // namespace tess
