#include "app/processrunner.h"

#include "app/commandlines.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tess {

namespace {

int StatusToExitCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// A descriptor that becomes readable when the process ends; -1 on kernels without one.
int PidFd(pid_t Pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0));
#else
    (void)Pid;
    return -1;
#endif
}

class TPosixProcessRunner final : public TProcessRunner {
public:
    TProcessResult Run(const std::vector<std::string>& Argv, uint32_t CreationFlags, bool Wait,
                       const TMessagePump* Pump) override {
        TProcessResult r;
        if (Argv.empty()) {
            r.Error = "no program";
            return r;
        }
        pid_t pid = -1;
        int err = Spawn(Argv, CreationFlags, pid);
        if (err != 0) {
            r.Error = std::strerror(err);
            return r;
        }
        r.Started = true;
        if (Wait) r.ExitCode = WaitFor(pid, Pump);
        return r;
    }

private:
    static int Spawn(const std::vector<std::string>& Argv, uint32_t Flags, pid_t& Pid) {
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attr;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);

        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        if (Flags & CREATE_NO_WINDOW) {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        // The converter inherits no descriptor of ours.
        posix_spawn_file_actions_addclosefrom_np(&actions, 3);

        short attrFlags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (Flags & CREATE_NEW_PROCESS_GROUP) {
            attrFlags |= POSIX_SPAWN_SETPGROUP;
            posix_spawnattr_setpgroup(&attr, 0);
        }
        posix_spawnattr_setflags(&attr, attrFlags);
        sigset_t none, defaults;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attr, &none);
        sigemptyset(&defaults);
        for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, sig);
        posix_spawnattr_setsigdefault(&attr, &defaults);

        std::vector<char*> argv;
        for (const std::string& a : Argv) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int err = posix_spawn(&Pid, argv[0], &actions, &attr, argv.data(), environ);

        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        return err;
    }

    static int Reap(pid_t Pid) {
        int status = 0;
        while (::waitpid(Pid, &status, 0) < 0) {
            if (errno != EINTR) return -1;
        }
        return StatusToExitCode(status);
    }

    // Blocks in poll on the process's descriptor and the loop's descriptors.
    static int WaitFor(pid_t Pid, const TMessagePump* Pump) {
        if (Pump == nullptr || !Pump->ProcessMessages) return Reap(Pid);
        int pidfd = PidFd(Pid);
        for (;;) {
            Pump->ProcessMessages();
            std::vector<pollfd> fds;
            if (pidfd >= 0) fds.push_back({pidfd, POLLIN, 0});
            if (Pump->Descriptors)
                for (int fd : Pump->Descriptors()) fds.push_back({fd, POLLIN, 0});
            int timeout = Pump->TimeoutMs ? Pump->TimeoutMs() : -1;
            // Without a process descriptor, look at the process a few times a second.
            if (pidfd < 0 && (timeout < 0 || timeout > 50)) timeout = 50;
            int n = ::poll(fds.data(), fds.size(), timeout);
            if (n < 0 && errno != EINTR) break;
            if (pidfd >= 0) {
                if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) break;
            } else {
                int status = 0;
                pid_t got = ::waitpid(Pid, &status, WNOHANG);
                if (got == Pid) return StatusToExitCode(status);
                if (got < 0 && errno != EINTR) return -1;
            }
        }
        if (pidfd >= 0) ::close(pidfd);
        return Reap(Pid);
    }
};

} // namespace

std::unique_ptr<TProcessRunner> NewPosixProcessRunner() { return std::make_unique<TPosixProcessRunner>(); }

} // namespace tess
