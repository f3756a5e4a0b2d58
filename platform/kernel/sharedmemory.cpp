#include "platform/kernel/sharedmemory.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

// Makes Path when missing, closed to others; the cause when that failed for
// another reason than that it is there.
int MakeFolder(const std::string& Path) { return mkdir(Path.c_str(), 0700) == 0 || errno == EEXIST ? 0 : errno; }

// Makes every missing folder of Path; the first failure's cause, 0 when none,
// and the folder it failed on.
int MakeFolders(const std::string& Path, std::string& FailedAt) {
    int first = 0;
    for (size_t at = Path.find('/', 1);; at = Path.find('/', at + 1)) {
        int err = MakeFolder(Path.substr(0, at));
        if (first == 0 && err != 0) {
            first = err;
            FailedAt = Path.substr(0, at);
        }
        if (at == std::string::npos) break;
    }
    return first;
}

// The first folder on the way to Path (Path included) that is missing or is
// not a folder, and its cause: a missing one that could not be made gives
// the cause of that. Empty when every one is a folder, or one cannot be looked at.
std::string FirstMissingOrNotAFolder(const std::string& Path, const std::string& MadeAt, int Made, int& Err) {
    for (size_t at = Path.find('/', 1);; at = Path.find('/', at + 1)) {
        const std::string part = Path.substr(0, at);
        struct stat st {};
        if (stat(part.c_str(), &st) != 0) {
            if (errno != ENOENT) return {};
            Err = part == MadeAt && Made != 0 ? Made : ENOENT;
            return part;
        }
        if (!S_ISDIR(st.st_mode)) {
            Err = ENOTDIR;
            return part;
        }
        if (at == std::string::npos) return {};
    }
}

// Opens a folder that blocks may live in; -1, with the folder at fault (Where)
// and Why, when it cannot serve. With Make a missing folder of the user's own is made.
int OpenFolder(const TSharedObjectFolder& F, bool Make, std::string& Where, std::string& Why) {
    int made = 0;
    std::string madeAt = F.Path;
    if (Make && F.Private) made = F.MakeParents ? MakeFolders(F.Path, madeAt) : MakeFolder(F.Path);
    Where = F.Path;
    // The system's folder may be a link to where the system keeps it; a
    // folder of the user's own may not.
    int fd = open(F.Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (F.Private ? O_NOFOLLOW : 0));
    if (fd < 0) {
        const int failed = errno;
        // Missing because it could not be made: that is the cause, not the later lookup.
        int err = failed == ENOENT && made != 0 ? made : failed;
        // A chain that breaks is told by where it breaks, not by its end.
        if (failed == ENOENT || failed == ENOTDIR) {
            int fault = 0;
            if (std::string at = FirstMissingOrNotAFolder(F.Path, madeAt, made, fault); !at.empty()) {
                Where = at;
                err = fault;
            }
        }
        Why = err == ELOOP ? "is a symbolic link" : SysErrorText(err);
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

// What a block file starts with: the device and inode of the very file it was
// written into, by the process that made it. A file of the user's, or a copy
// of a block, cannot show it.
constexpr char kMagic[8] = {'T', 'E', 'S', 'S', 'B', 'L', 'K', '1'};
struct TBlockHeader {
    char Magic[8];
    uint64_t Device;
    uint64_t Inode;
    int64_t Born;  // the file's birth time in ns where the file system keeps one (a reused inode has another)
    int64_t Maker; // process id
};
static_assert(sizeof(TBlockHeader) <= kSharedBlockDataOffset);

// When the file was made, in ns; 0 where the file system does not say.
int64_t BirthNs(int Fd) {
    struct statx sx {};
    if (statx(Fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) != 0 || (sx.stx_mask & STATX_BTIME) == 0) return 0;
    return int64_t(sx.stx_btime.tv_sec) * 1000000000 + sx.stx_btime.tv_nsec;
}

// Why an opened file at a block's name is not one of the program's blocks;
// empty when it proves to be. Nothing of the file is changed either way.
std::string NotABlock(int Fd) {
    struct stat st {};
    if (fstat(Fd, &st) != 0) return SysErrorText(errno);
    if (!S_ISREG(st.st_mode)) return "is not a plain file";
    if (st.st_uid != geteuid()) return "belongs to another user";
    if ((st.st_mode & 07777) != 0600) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        return std::string("was not made by this program (mode ") + mode + "): left as it is";
    }
    TBlockHeader h{};
    if (pread(Fd, &h, sizeof h, 0) != ssize_t(sizeof h) || std::memcmp(h.Magic, kMagic, sizeof kMagic) != 0 ||
        h.Device != uint64_t(st.st_dev) || h.Inode != uint64_t(st.st_ino) || h.Born != BirthNs(Fd))
        return "was not made by this program: left as it is";
    return {};
}

// A name for a block file being made, unlikely to be taken.
std::string PassingName(const std::string& File, int Try) {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return "." + File + ".new-" + std::to_string(getpid()) + "-" + std::to_string(t.tv_nsec) + "-" +
           std::to_string(Try);
}

// The runtime folder's place when the system names none.
std::string RuntimeFolderMissing() {
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (run == nullptr || run[0] == '\0') return "$XDG_RUNTIME_DIR: not set";
    if (run[0] != '/') return "$XDG_RUNTIME_DIR: not an absolute path (" + std::string(run) + ")";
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

int TSharedMemoryBlock::Make(const std::string& File, size_t Size, std::string& Why) {
    std::string temp;
    int fd = -1;
    for (int i = 0; fd < 0 && i < 8; ++i) {
        temp = PassingName(File, i);
        fd = openat(FFolder, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        Why = SysErrorText(errno);
        return -1;
    }
    auto drop = [&](int Err) {
        unlinkat(FFolder, temp.c_str(), 0);
        close(fd);
        Why = "cannot set up " + File + ": " + SysErrorText(Err);
        return -1;
    };
    struct stat st {};
    // The process's mask may have taken bits of 0600 away.
    if (fstat(fd, &st) != 0 || fchmod(fd, 0600) != 0) return drop(errno);
    TBlockHeader h{};
    std::memcpy(h.Magic, kMagic, sizeof kMagic);
    h.Device = uint64_t(st.st_dev);
    h.Inode = uint64_t(st.st_ino);
    h.Born = BirthNs(fd);
    h.Maker = getpid();
    ssize_t wrote = pwrite(fd, &h, sizeof h, 0);
    if (wrote != ssize_t(sizeof h)) return drop(wrote < 0 ? errno : ENOSPC);
    if (ftruncate(fd, off_t(kSharedBlockDataOffset + Size)) != 0) return drop(errno);
    // A disk folder has its room taken now, so that a full disk is an error
    // here rather than a fault at the first write to the block.
    if (Size > 0 && posix_fallocate(fd, off_t(kSharedBlockDataOffset), off_t(Size)) == ENOSPC) return drop(ENOSPC);
    // Held through the move, so that nobody joins it while it has two names.
    if (!Lock(fd, kSetupLock, F_WRLCK, false) || !Lock(fd, kHolderLock, F_RDLCK, false)) return drop(errno);
    // Put in place, never over a file that is there.
    int err = renameat2(FFolder, temp.c_str(), FFolder, File.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    if (err == EINVAL || err == ENOSYS) { // a file system without it: a link fails on a name that is taken too
        err = linkat(FFolder, temp.c_str(), FFolder, File.c_str(), 0) == 0 ? 0 : errno;
        unlinkat(FFolder, temp.c_str(), 0);
    }
    if (err != 0) {
        unlinkat(FFolder, temp.c_str(), 0);
        close(fd);
        if (err == EEXIST) return 0;
        Why = "cannot set up " + File + ": " + SysErrorText(err);
        return -1;
    }
    Lock(fd, kSetupLock, F_UNLCK, false);
    FHandle = fd;
    return 1;
}

int TSharedMemoryBlock::Join(const std::string& File, size_t Size, bool Create, std::string& Why) {
    auto fail = [&](int Fd, const std::string& Text) {
        close(Fd);
        Why = Text;
        return -1;
    };
    for (;;) {
        int fd = openat(FFolder, File.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) {
            if (errno == ENOENT) {
                if (!Create) return -1;
                int made = Make(File, Size, Why);
                if (made != 0) return made > 0 ? 0 : -1;
                continue; // another start put its block there meanwhile
            }
            Why = errno == ELOOP ? "is a symbolic link" : SysErrorText(errno);
            return -1;
        }
        // Proved the program's own before anything waits on it or changes it.
        if (std::string refused = NotABlock(fd); !refused.empty()) return fail(fd, File + " " + refused);
        if (!Lock(fd, kSetupLock, F_WRLCK, true)) return fail(fd, "cannot lock " + File + ": " + SysErrorText(errno));
        if (!NameStillOurs(FFolder, File, fd)) { // removed meanwhile: start over on the new name
            close(fd);
            continue;
        }
        struct stat st {};
        if (fstat(fd, &st) != 0) return fail(fd, SysErrorText(errno));
        // The last holder may just have removed the name (0 links): that was seen above.
        if (st.st_nlink > 1) return fail(fd, File + " has other links");
        // Nobody holds it: left behind by a holder of ours that died.
        bool fresh = Lock(fd, kHolderLock, F_WRLCK, false);
        if (fresh && !Create) {
            unlinkat(FFolder, File.c_str(), 0);
            close(fd);
            return -1;
        }
        int err = 0;
        off_t whole = off_t(kSharedBlockDataOffset + Size);
        if (fresh) {
            // Handed out as new: its data zero-filled, its header kept.
            if (ftruncate(fd, off_t(kSharedBlockDataOffset)) != 0 || ftruncate(fd, whole) != 0) err = errno;
            else if (Size > 0)
                err = posix_fallocate(fd, off_t(kSharedBlockDataOffset), off_t(Size)) == ENOSPC ? ENOSPC : 0;
        } else if (st.st_size < whole) {
            if (!Create) err = EINVAL; // smaller than the caller expects: do not map past its end
            else if (ftruncate(fd, whole) != 0) err = errno;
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
    void* p = mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_SHARED, FHandle, off_t(kSharedBlockDataOffset));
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
    const std::vector<TSharedObjectFolder> folders = SharedObjectFolders();
    for (const TSharedObjectFolder& folder : folders) {
        std::string where = folder.Path, why;
        FFolder = OpenFolder(folder, true, where, why);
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
        reasons += "\n" + where + ": " + why;
        // The runtime folder's turn, when the system names none.
        if (&folder == &folders.front())
            if (std::string missing = RuntimeFolderMissing(); !missing.empty()) reasons += "\n" + missing;
    }
    throw EOSError("Cannot create the shared memory block " + file + " in any folder:" + reasons);
}

bool TSharedMemoryBlock::Open(const std::string& Name, size_t Size) {
    Close();
    std::string file = SharedObjectName(Name).substr(1);
    for (const TSharedObjectFolder& folder : SharedObjectFolders()) {
        std::string where, why;
        FFolder = OpenFolder(folder, false, where, why);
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
