#include "app/instanceguard.h"

#include "platform/kernel/sharedmemory.h"
#include "platform/kernel/syserror.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tess {
namespace {

// The abstract socket address of the channel of instance Pid of a block.
sockaddr_un ChannelAddress(const std::string& BlockName, int32_t Pid, socklen_t& Length) {
    std::string object = SharedObjectName(BlockName); // "/name" or "/tess-<hash>"
    std::string name = object.substr(1) + ".instance." + std::to_string(Pid);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // Abstract: a leading NUL; the name goes with its process, crashed or not.
    size_t n = std::min(name.size(), sizeof a.sun_path - 1);
    std::memcpy(a.sun_path + 1, name.data(), n);
    Length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + n);
    return a;
}

// Whether instance Pid of the block listens on its channel; the connection
// itself is the request to come to the front. A listener of another user is
// no instance of ours.
bool AskToActivate(const std::string& BlockName, int32_t Pid) {
    if (Pid <= 0) return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    socklen_t len = 0;
    sockaddr_un a = ChannelAddress(BlockName, Pid, len);
    bool alive = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), len) == 0) {
        ucred cred{};
        socklen_t cl = sizeof cred;
        alive = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &cl) == 0 && cred.uid == getuid();
    } else {
        // A full backlog: it lives, but is slow to take calls.
        alive = errno == EAGAIN;
    }
    close(fd);
    return alive;
}

// Holds the block's lock for a scope; the lock goes with the process too.
class TBlockLock {
public:
    explicit TBlockLock(const std::string& BlockName) {
        bool existed = false;
        FMutex.Create(BlockName, true, existed);
    }

private:
    TNamedMutex FMutex;
};

} // namespace

std::string InstanceBlockName(const std::string& ProgramPath) {
    // Users share no block: one user's instance must not turn away another's.
    return ProgramPath + "\n" + std::to_string(getuid());
}

struct TInstanceGuard::TState {
    std::string BlockName;
    TSharedMemoryBlock Block;
    bool Registered = false;
    int Listener = -1;
    int LoopId = -1;

    TInstanceBlock* Data() const { return static_cast<TInstanceBlock*>(Block.Data()); }
};

TInstanceGuard::TInstanceGuard(std::string ProgramPath)
    : FProgramPath(std::move(ProgramPath)), FState(std::make_unique<TState>()) {}

TInstanceGuard::~TInstanceGuard() {
    TState& s = *FState;
    if (s.LoopId >= 0) RemoveLoopDescriptor(s.LoopId);
    if (s.Listener >= 0) close(s.Listener);
    if (s.Registered && s.Block.IsOpen()) {
        try {
            TBlockLock lock(s.BlockName);
            if (s.Data()->Count > 0) --s.Data()->Count;
        } catch (...) {
            // Without the lock the place is still ours to give back; nothing
            // raised here may end the program at its exit.
            if (s.Data()->Count > 0) --s.Data()->Count;
        }
    }
    s.Block.Close();
}

bool TInstanceGuard::Registered() const { return FState->Registered; }

bool TInstanceGuard::CheckPreviousInstance(int MaxInstances) {
    TState& s = *FState;
    if (s.Registered) return false;
    s.BlockName = InstanceBlockName(FProgramPath);
    TBlockLock lock(s.BlockName);
    bool existed = false;
    s.Block.Create(s.BlockName, sizeof(TInstanceBlock), existed);
    TInstanceBlock& b = *s.Data();
    if (b.Count < 0) b.Count = 0;
    if (b.Count < MaxInstances) {
        Listen();
        b.Pid = int32_t(getpid());
        ++b.Count;
        s.Registered = true;
        return false;
    }
    if (AskToActivate(s.BlockName, b.Pid)) return true;
    // The last registered instance is gone without lowering the count: its
    // place becomes ours, so the count stays as it is.
    Listen();
    b.Pid = int32_t(getpid());
    s.Registered = true;
    return false;
}

void TInstanceGuard::Listen() {
    TState& s = *FState;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) ThrowOSError("Cannot open the instance channel", errno);
    socklen_t len = 0;
    sockaddr_un a = ChannelAddress(s.BlockName, int32_t(getpid()), len);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd, 8) != 0) {
        int e = errno;
        close(fd);
        ThrowOSError("Cannot listen on the instance channel", e);
    }
    s.Listener = fd;
    s.LoopId = AddLoopDescriptor(fd, [this] { Accept(); });
}

void TInstanceGuard::Accept() {
    bool asked = false;
    for (;;) {
        int c = accept4(FState->Listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            break;
        }
        ucred cred{};
        socklen_t cl = sizeof cred;
        if (getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &cl) == 0 && cred.uid == getuid()) asked = true;
        close(c);
    }
    if (asked && OnActivateRequest) OnActivateRequest();
}

} // namespace tess
