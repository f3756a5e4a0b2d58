#include "platform/kernel/process.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/kernel/syserror.h"

extern char** environ;

namespace tess {
namespace {

std::atomic<bool> g_usePidFds{true};

int OpenPidFd(pid_t Pid) {
    if (!g_usePidFds.load(std::memory_order_relaxed)) return -1;
#ifdef SYS_pidfd_open
    long fd = syscall(SYS_pidfd_open, Pid, 0);
    if (fd >= 0) {
        fcntl(int(fd), F_SETFD, FD_CLOEXEC);
        return int(fd);
    }
#endif
    (void)Pid;
    return -1;
}

// Without pidfds: a thread waits for the end (leaving the child to be reaped by
// its owner) and signals an eventfd that poll() can watch.
int StartWatcher(pid_t Pid) {
    int efd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (efd < 0) return -1;
    int mine = fcntl(efd, F_DUPFD_CLOEXEC, 0);
    if (mine < 0) {
        close(efd);
        return -1;
    }
    std::thread([Pid, mine] {
        siginfo_t info{};
        while (waitid(P_PID, id_t(Pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
        }
        uint64_t one = 1;
        (void)!write(mine, &one, sizeof one);
        close(mine);
    }).detach();
    return efd;
}

// How often a wait looks at the process when the kernel cannot wake it.
constexpr int kPaceMs = 10;

// Milliseconds for poll() until Deadline, rounded up: rounded down, a wait
// ends short of its time-out, its caller finds nothing due yet and waits
// again at once, over and over until that last millisecond has passed.
int MsUntil(std::chrono::steady_clock::time_point Deadline) {
    auto left = Deadline - std::chrono::steady_clock::now();
    if (left <= left.zero()) return 0;
    return int(std::min<long long>(std::chrono::ceil<std::chrono::milliseconds>(left).count(), INT_MAX));
}

// Collects a child nobody waits for any more, so it leaves no zombie.
void ReapInBackground(pid_t Pid) {
    std::thread([Pid] {
        int status = 0;
        while (waitpid(Pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawn_file_actions_init(&Actions);
        posix_spawnattr_init(&Attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&Actions);
        posix_spawnattr_destroy(&Attr);
    }
    posix_spawn_file_actions_t Actions;
    posix_spawnattr_t Attr;
};

} // namespace

std::unique_ptr<TProcess> TProcess::Start(const TProcessStartInfo& Info, std::string* Error) {
    auto fail = [Error](const std::string& Why) -> std::unique_ptr<TProcess> {
        if (Error) *Error = Why;
        return nullptr;
    };
    if (Info.Argv.empty() || Info.Argv[0].empty()) return fail("No program given");

    SpawnSetup s;
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    sigset_t none, defaults;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&s.Attr, &none);
    // Signals the caller ignores (SIGPIPE for network code) start at their defaults.
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&s.Attr, &defaults);
    bool ownGroup = (Info.CreationFlags & CREATE_NEW_PROCESS_GROUP) != 0;
    if (ownGroup) {
        flags |= POSIX_SPAWN_SETPGROUP;
        posix_spawnattr_setpgroup(&s.Attr, 0);
    }
    posix_spawnattr_setflags(&s.Attr, flags);

    if (!Info.WorkingDir.empty()) posix_spawn_file_actions_addchdir_np(&s.Actions, Info.WorkingDir.c_str());
    if (Info.CreationFlags & CREATE_NO_WINDOW) {
        posix_spawn_file_actions_addopen(&s.Actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&s.Actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&s.Actions, 2, "/dev/null", O_WRONLY, 0);
    }
    if (!Info.OutputFile.empty()) {
        posix_spawn_file_actions_addopen(&s.Actions, 1, Info.OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&s.Actions, 1, 2);
    }
    if (Info.InputDescriptor >= 0) posix_spawn_file_actions_adddup2(&s.Actions, Info.InputDescriptor, 0);

    // The child inherits none of our descriptors, whoever opened them without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&s.Actions, 3);

    std::vector<char*> argv;
    argv.reserve(Info.Argv.size() + 1);
    for (const std::string& a : Info.Argv) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    bool search = Info.Argv[0].find('/') == std::string::npos;
    int rc = search ? posix_spawnp(&pid, argv[0], &s.Actions, &s.Attr, argv.data(), environ)
                    : posix_spawn(&pid, argv[0], &s.Actions, &s.Attr, argv.data(), environ);
    if (rc != 0) return fail("Cannot start " + Info.Argv[0] + ": " + SysErrorText(rc));

    int eventFd = -1;
    int waitFd = OpenPidFd(pid);
    if (waitFd < 0) waitFd = eventFd = StartWatcher(pid);
    return std::unique_ptr<TProcess>(new TProcess(pid, waitFd, eventFd, ownGroup));
}

TProcess::~TProcess() {
    if (!FReaped && !Reap(false)) ReapInBackground(FPid);
    if (FWaitFd >= 0) close(FWaitFd);
}

bool TProcess::Reap(bool Block) {
    if (FReaped) return true;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(FPid, &status, Block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r < 0 && errno == ECHILD) { // collected elsewhere (SIGCHLD ignored): the status is lost
        FReaped = true;
        return true;
    }
    if (r != FPid) return false;
    FReaped = true;
    if (WIFEXITED(status)) FExitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) FExitCode = 128 + WTERMSIG(status);
    else FExitCode = 255;
    return true;
}

bool TProcess::HasEnded() { return Reap(false); }

int TProcess::Wait() {
    Reap(true);
    return FExitCode;
}

bool TProcess::WaitFor(int Milliseconds) {
    if (Reap(false)) return true;
    if (FWaitFd < 0) { // no descriptor to sleep on: check at a gentle pace
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
        while (Milliseconds < 0 || std::chrono::steady_clock::now() < end) {
            if (Reap(false)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Reap(false);
    }
    int outcome = 0;
    if (WaitForProcessOrDescriptors(*this, {}, Milliseconds, &outcome) == TWaitOutcome::ProcessEnded) return true;
    return Reap(false);
}

bool TProcess::Kill(int Signal) {
    if (FReaped) return false;
    return ::kill(FOwnGroup ? -FPid : FPid, Signal) == 0;
}

bool KillProcessGroup(int Group, int Signal) { return Group > 1 && ::kill(-Group, Signal) == 0; }

void SetUsePidFds(bool Use) { g_usePidFds.store(Use, std::memory_order_relaxed); }

TWaitOutcome WaitForProcessOrDescriptors(TProcess& Process, std::span<const int> Fds, int TimeoutMs, int* Index) {
    using std::chrono::steady_clock;
    if (Process.HasEnded()) return TWaitOutcome::ProcessEnded;
    std::vector<pollfd> fds;
    fds.push_back({Process.WaitHandle(), POLLIN, 0});
    for (int fd : Fds) fds.push_back({fd, POLLIN, 0});
    const auto deadline = steady_clock::now() + std::chrono::milliseconds(std::max(TimeoutMs, 0));
    auto passed = [&] { return TimeoutMs >= 0 && steady_clock::now() >= deadline; };
    for (;;) {
        int wait = TimeoutMs < 0 ? -1 : MsUntil(deadline);
        // Without a wait handle only a look tells of the end.
        if (Process.WaitHandle() < 0) wait = wait < 0 ? kPaceMs : std::min(wait, kPaceMs);
        int n = poll(fds.data(), fds.size(), wait);
        if (n < 0 && errno != EINTR) {
            // Refused (no room for its tables, more descriptors than the limit on
            // open files): the process is looked at after a pause, and the
            // caller's descriptors are its own to look at, as if one had woken.
            std::this_thread::sleep_for(std::chrono::milliseconds(wait < 0 ? kPaceMs : std::min(wait, kPaceMs)));
            if (Process.HasEnded()) return TWaitOutcome::ProcessEnded;
            if (passed()) return TWaitOutcome::Timeout;
            if (!Fds.empty()) {
                if (Index) *Index = -1;
                return TWaitOutcome::Descriptor;
            }
            continue;
        }
        if (n <= 0) {
            // A signal, or a handle that cannot wake the wait: neither ends it early.
            if (Process.HasEnded()) return TWaitOutcome::ProcessEnded;
            if (passed()) return TWaitOutcome::Timeout;
            continue;
        }
        if (fds[0].revents != 0) {
            // A pidfd is readable from the moment the child is a zombie; the eventfd
            // of a watcher likewise. Collect it now.
            if (Process.HasEnded()) return TWaitOutcome::ProcessEnded;
            Process.Wait();
            return TWaitOutcome::ProcessEnded;
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents != 0) {
                if (Index) *Index = int(i - 1);
                return TWaitOutcome::Descriptor;
            }
        }
    }
}

} // namespace tess
