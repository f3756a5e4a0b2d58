#include "platform/kernel/fileopen.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace {

int OpenRetrying(const char* Path, int Flags, unsigned Mode) {
    int fd;
    do {
        fd = ::open(Path, Flags, Mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int LockRetrying(int Handle, int Operation) {
    int rc;
    do {
        rc = ::flock(Handle, Operation | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

} // namespace

TFileOpenResult OpenSharedFile(const std::string& Path, unsigned Access, TFileShare Share, TFileCreation Creation,
                               unsigned Mode) {
    TFileOpenResult result;
    int flags = O_CLOEXEC;
    switch (Access & faReadWrite) {
    case faRead: flags |= O_RDONLY; break;
    case faWrite: flags |= O_WRONLY; break;
    case faReadWrite: flags |= O_RDWR; break;
    default: result.Error = EINVAL; return result;
    }
    switch (Creation) {
    case TFileCreation::CreateAlways: flags |= O_CREAT; break; // emptied once held, not before
    case TFileCreation::CreateNew: flags |= O_CREAT | O_EXCL | O_NOFOLLOW; break;
    case TFileCreation::OpenExisting: break;
    }
    int fd = OpenRetrying(Path.c_str(), flags, Mode & 07777);
    if (fd < 0) {
        result.Error = errno;
        return result;
    }
    if (LockRetrying(fd, Share == TFileShare::None ? LOCK_EX : LOCK_SH) != 0) {
        result.Error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return result;
    }
    if (Creation == TFileCreation::CreateAlways && ::ftruncate(fd, 0) != 0) {
        result.Error = errno;
        ::close(fd);
        return result;
    }
    result.Handle = fd;
    return result;
}

bool DeleteOpenFile(int Handle, const std::string& Path) {
    struct stat open {
    }, named{};
    if (::fstat(Handle, &open) != 0 || ::lstat(Path.c_str(), &named) != 0) return false;
    if (open.st_dev != named.st_dev || open.st_ino != named.st_ino) return false;
    return ::unlink(Path.c_str()) == 0;
}

} // namespace tess
