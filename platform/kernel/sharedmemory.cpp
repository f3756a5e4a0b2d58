#include "platform/kernel/sharedmemory.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel/syserror.h"
#include "platform/sys/exception.h"
#include "platform/sys/inifiles.h"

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

// Whether the name in Folder still refers to the object behind Fd (a leaving
// holder may have removed the name while we waited for the setup lock).
bool NameStillOurs(int Folder, const std::string& File, int Fd) {
    struct stat a {
    }, b{};
    return fstat(Fd, &a) == 0 && fstatat(Folder, File.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

std::string HostName() {
    char buf[HOST_NAME_MAX + 1] = {};
    if (gethostname(buf, sizeof buf - 1) != 0 || buf[0] == '\0') return "localhost";
    std::string name(buf);
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

// Makes every missing folder of Path, each closed to others.
void MakeFolders(const std::string& Path) {
    for (size_t at = Path.find('/', 1);; at = Path.find('/', at + 1)) {
        mkdir(Path.substr(0, at).c_str(), 0700);
        if (at == std::string::npos) break;
    }
}

// Opens a folder that blocks may live in; -1 and Why when it cannot serve.
// With Make a missing folder of the user's own is made.
int OpenFolder(const TSharedObjectFolder& F, bool Make, std::string& Why) {
    if (Make && F.Private) {
        if (F.MakeParents) MakeFolders(F.Path);
        else mkdir(F.Path.c_str(), 0700);
    }
    // The system's folder may be a link to where the system keeps it; a
    // folder of the user's own may not.
    int fd = open(F.Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (F.Private ? O_NOFOLLOW : 0));
    if (fd < 0) {
        Why = errno == ELOOP ? "is a symbolic link" : SysErrorText(errno);
        return -1;
    }
    if (!F.Private) return fd;
    // Nobody else may put or swap a file where the user's blocks live.
    struct stat st {};
    if (fstat(fd, &st) != 0) Why = SysErrorText(errno);
    else if (st.st_uid != geteuid()) Why = "belongs to another user";
    else if ((st.st_mode & 077) != 0 && fchmod(fd, 0700) != 0) Why = SysErrorText(errno);
    if (Why.empty()) return fd;
    close(fd);
    return -1;
}

// Why an opened block file may not be used; empty when it may. A block of the
// user's own that others could read is closed to them.
std::string RefusedFile(int Fd) {
    struct stat st {};
    if (fstat(Fd, &st) != 0) return SysErrorText(errno);
    if (!S_ISREG(st.st_mode)) return "is not a plain file";
    if (st.st_uid != geteuid()) return "belongs to another user";
    // The last holder may just have removed the name (0 links): that is seen later.
    if (st.st_nlink > 1) return "has other links";
    if ((st.st_mode & 077) != 0 && fchmod(Fd, 0600) != 0) return SysErrorText(errno);
    return {};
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

std::vector<TSharedObjectFolder> SharedObjectFolders() {
    std::vector<TSharedObjectFolder> folders;
    const char* shm = std::getenv("TESS_SHM_DIR");
    folders.push_back({shm != nullptr && *shm != '\0' ? shm : "/dev/shm", false, false});
    // The runtime folder is the system's to make; only our folder in it is ours.
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (run != nullptr && run[0] == '/') folders.push_back({std::string(run) + "/tessarine", true, false});
    // A home shared by several machines must not share their blocks.
    folders.push_back({IniConfigFolder() + "/shared." + HostName(), true, true});
    return folders;
}

TSharedMemoryBlock::~TSharedMemoryBlock() { Close(); }

int TSharedMemoryBlock::Join(const std::string& File, size_t Size, bool Create, std::string& Why) {
    auto fail = [&](int Fd, const std::string& Text) {
        close(Fd);
        Why = Text;
        return -1;
    };
    for (;;) {
        int fd = openat(FFolder, File.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (Create ? O_CREAT : 0), 0600);
        if (fd < 0) {
            if (!Create && errno == ENOENT) return -1;
            Why = errno == ELOOP ? "is a symbolic link" : SysErrorText(errno);
            return -1;
        }
        if (std::string refused = RefusedFile(fd); !refused.empty()) return fail(fd, File + " " + refused);
        if (!Lock(fd, kSetupLock, F_WRLCK, true)) return fail(fd, "cannot lock " + File + ": " + SysErrorText(errno));
        if (!NameStillOurs(FFolder, File, fd)) { // removed meanwhile: start over on the new name
            close(fd);
            if (!Create) return -1;
            continue;
        }
        // Nobody holds it: new, or left behind by a holder that died.
        bool fresh = Lock(fd, kHolderLock, F_WRLCK, false);
        if (fresh && !Create) {
            unlinkat(FFolder, File.c_str(), 0);
            close(fd);
            return -1;
        }
        struct stat st {};
        int err = 0;
        if (fresh) {
            if (ftruncate(fd, 0) != 0 || ftruncate(fd, off_t(Size)) != 0) err = errno;
            // A disk folder has its room taken now, so that a full disk is an
            // error here rather than a fault at the first write to the block.
            else if (Size > 0) err = posix_fallocate(fd, 0, off_t(Size)) == ENOSPC ? ENOSPC : 0;
        } else if (fstat(fd, &st) != 0) {
            err = errno;
        } else if (size_t(st.st_size) < Size) {
            if (!Create) err = EINVAL; // smaller than the caller expects: do not map past its end
            else if (ftruncate(fd, off_t(Size)) != 0) err = errno;
        }
        if (err == 0 && !Lock(fd, kHolderLock, F_RDLCK, false)) err = errno;
        Lock(fd, kSetupLock, F_UNLCK, false);
        if (err != 0) {
            if (!Create) {
                close(fd);
                return -1;
            }
            return fail(fd, "cannot set up " + File + ": " + SysErrorText(err));
        }
        FHandle = fd;
        return fresh ? 0 : 1;
    }
}

bool TSharedMemoryBlock::Map(size_t Size, std::string& Why) {
    if (Size == 0) return true;
    void* p = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, FHandle, 0);
    if (p == MAP_FAILED) {
        Why = "cannot map " + FFile + ": " + SysErrorText(errno);
        return false;
    }
    FData = p;
    FSize = Size;
    return true;
}

void TSharedMemoryBlock::Create(const std::string& Name, size_t Size, bool& AlreadyExisted) {
    Close();
    std::string file = SharedObjectName(Name).substr(1);
    std::string reasons;
    for (const TSharedObjectFolder& folder : SharedObjectFolders()) {
        std::string why;
        FFolder = OpenFolder(folder, true, why);
        if (FFolder >= 0) {
            int joined = Join(file, Size, true, why);
            if (joined >= 0) {
                FFile = file;
                FPath = folder.Path + "/" + file;
                if (Map(Size, why)) {
                    AlreadyExisted = joined == 1;
                    return;
                }
            }
            Close();
        }
        reasons += "\n" + folder.Path + ": " + why;
    }
    throw EOSError("Cannot create the shared memory block " + file + " in any folder:" + reasons);
}

bool TSharedMemoryBlock::Open(const std::string& Name, size_t Size) {
    Close();
    std::string file = SharedObjectName(Name).substr(1);
    for (const TSharedObjectFolder& folder : SharedObjectFolders()) {
        std::string why;
        FFolder = OpenFolder(folder, false, why);
        if (FFolder < 0) continue;
        if (Join(file, Size, false, why) >= 0) {
            FFile = file;
            FPath = folder.Path + "/" + file;
            if (Map(Size, why)) return true;
        }
        Close();
    }
    return false;
}

void TSharedMemoryBlock::Unmap() {
    if (FData != nullptr) munmap(FData, FSize);
    FData = nullptr;
    FSize = 0;
}

void TSharedMemoryBlock::Close() {
    Unmap();
    if (FHandle >= 0) {
        Lock(FHandle, kSetupLock, F_WRLCK, true);
        Lock(FHandle, kHolderLock, F_UNLCK, false);
        // The last holder removes the name, unless a later creator already replaced it.
        if (Lock(FHandle, kHolderLock, F_WRLCK, false) && NameStillOurs(FFolder, FFile, FHandle))
            unlinkat(FFolder, FFile.c_str(), 0);
        close(FHandle); // drops every lock of this handle
        FHandle = -1;
    }
    if (FFolder >= 0) close(FFolder);
    FFolder = -1;
    FFile.clear();
    FPath.clear();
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
        ThrowOSError("Cannot acquire mutex " + FBlock.Path(), errno);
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
