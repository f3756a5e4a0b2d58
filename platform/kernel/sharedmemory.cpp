#include "platform/kernel/sharedmemory.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/syserror.h"
#include "platform/sys/exception.h"

namespace tess {
namespace {

// Byte ranges of the object used as locks (open-file-description locks, so each
// handle is its own holder, also inside one process):
constexpr off_t kSetupLock = 0;  // exclusive while a handle joins or leaves
constexpr off_t kHolderLock = 1; // shared by every holder for its whole life
constexpr off_t kMutexLock = 2;  // the named mutex's ownership

bool Lock(int Fd, off_t Byte, short Type, bool Wait) {
    struct flock fl {};
    fl.l_type = Type;
    fl.l_whence = SEEK_SET;
    fl.l_start = Byte;
    fl.l_len = 1;
    for (;;) {
        if (fcntl(Fd, Wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
        if (errno != EINTR) return false;
    }
}

uint64_t Fnv1a(const std::string& s, uint64_t h) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Whether the name still refers to the object behind Fd (a leaving holder may
// have removed the name while we waited for the setup lock).
bool NameStillOurs(const std::string& Name, int Fd) {
    int other = shm_open(Name.c_str(), O_RDWR, 0);
    if (other < 0) return false;
    struct stat a {
    }, b{};
    bool same = fstat(Fd, &a) == 0 && fstat(other, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    close(other);
    return same;
}

} // namespace

std::string SharedObjectName(const std::string& Name) {
    bool plain =
        !Name.empty() && Name.size() <= 200 && Name.find('/') == std::string::npos && Name != "." && Name != "..";
    if (plain) return "/" + Name;
    char buf[64];
    std::snprintf(buf, sizeof buf, "/tess-%016llx%016llx",
                  static_cast<unsigned long long>(Fnv1a(Name, 14695981039346656037ull)),
                  static_cast<unsigned long long>(Fnv1a(Name, 0x84222325cbf29ce4ull)));
    return buf;
}

TSharedMemoryBlock::~TSharedMemoryBlock() { Close(); }

int TSharedMemoryBlock::Join(const std::string& Name, size_t Size, bool Create) {
    for (;;) {
        int fd = shm_open(Name.c_str(), O_RDWR | (Create ? O_CREAT : 0), 0600);
        if (fd < 0) {
            if (!Create && errno == ENOENT) return -1;
            ThrowOSError("Cannot open shared memory " + Name, errno);
        }
        if (!Lock(fd, kSetupLock, F_WRLCK, true)) {
            int e = errno;
            close(fd);
            ThrowOSError("Cannot lock shared memory " + Name, e);
        }
        if (!NameStillOurs(Name, fd)) { // removed meanwhile: start over on the new name
            close(fd);
            if (!Create) return -1;
            continue;
        }
        // Nobody holds it: new, or left behind by a holder that died.
        bool fresh = Lock(fd, kHolderLock, F_WRLCK, false);
        if (fresh && !Create) {
            shm_unlink(Name.c_str());
            close(fd);
            return -1;
        }
        struct stat st {};
        int err = 0;
        if (fresh) {
            if (ftruncate(fd, 0) != 0 || ftruncate(fd, off_t(Size)) != 0) err = errno;
        } else if (fstat(fd, &st) != 0) {
            err = errno;
        } else if (size_t(st.st_size) < Size) {
            if (!Create) err = EINVAL; // smaller than the caller expects: do not map past its end
            else if (ftruncate(fd, off_t(Size)) != 0) err = errno;
        }
        if (err == 0 && !Lock(fd, kHolderLock, F_RDLCK, false)) err = errno;
        Lock(fd, kSetupLock, F_UNLCK, false);
        if (err != 0) {
            close(fd);
            if (!Create) return -1;
            ThrowOSError("Cannot set up shared memory " + Name, err);
        }
        FHandle = fd;
        return fresh ? 0 : 1;
    }
}

void TSharedMemoryBlock::Create(const std::string& Name, size_t Size, bool& AlreadyExisted) {
    Close();
    std::string name = SharedObjectName(Name);
    int joined = Join(name, Size, true);
    FName = name;
    AlreadyExisted = joined == 1;
    if (Size > 0) {
        void* p = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, FHandle, 0);
        if (p == MAP_FAILED) {
            int e = errno;
            Close();
            ThrowOSError("Cannot map shared memory " + name, e);
        }
        FData = p;
        FSize = Size;
    }
}

bool TSharedMemoryBlock::Open(const std::string& Name, size_t Size) {
    Close();
    std::string name = SharedObjectName(Name);
    if (Join(name, Size, false) < 0) return false;
    FName = name;
    if (Size > 0) {
        void* p = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, FHandle, 0);
        if (p == MAP_FAILED) {
            Close();
            return false;
        }
        FData = p;
        FSize = Size;
    }
    return true;
}

void TSharedMemoryBlock::Unmap() {
    if (FData != nullptr) munmap(FData, FSize);
    FData = nullptr;
    FSize = 0;
}

void TSharedMemoryBlock::Close() {
    Unmap();
    if (FHandle < 0) return;
    Lock(FHandle, kSetupLock, F_WRLCK, true);
    Lock(FHandle, kHolderLock, F_UNLCK, false);
    // The last holder removes the name, unless a later creator already replaced it.
    if (Lock(FHandle, kHolderLock, F_WRLCK, false) && NameStillOurs(FName, FHandle)) shm_unlink(FName.c_str());
    close(FHandle); // drops every lock of this handle
    FHandle = -1;
    FName.clear();
}

TNamedMutex::~TNamedMutex() { Close(); }

void TNamedMutex::Create(const std::string& Name, bool InitialOwner, bool& AlreadyExisted) {
    Close();
    FBlock.Create(Name + ".mutex", 0, AlreadyExisted);
    if (InitialOwner) Acquire();
}

void TNamedMutex::Acquire() {
    if (!FBlock.IsOpen()) throw EOSError("Mutex not open");
    if (FOwnCount == 0 && !Lock(FBlock.Handle(), kMutexLock, F_WRLCK, true))
        ThrowOSError("Cannot acquire mutex " + FBlock.Name(), errno);
    ++FOwnCount;
}

bool TNamedMutex::TryAcquire() {
    if (!FBlock.IsOpen()) return false;
    if (FOwnCount == 0 && !Lock(FBlock.Handle(), kMutexLock, F_WRLCK, false)) return false;
    ++FOwnCount;
    return true;
}

void TNamedMutex::Release() {
    if (FOwnCount == 0) return;
    if (--FOwnCount == 0) Lock(FBlock.Handle(), kMutexLock, F_UNLCK, false);
}

void TNamedMutex::Close() {
    FOwnCount = 0;
    FBlock.Close();
}

} // namespace tess
