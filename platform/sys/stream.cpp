#include "platform/sys/stream.h"

#include "platform/sys/exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tess {

namespace {
// Largest chunk one read()/write() call is given.
constexpr int64_t kMaxIo = int64_t{1} << 30;

std::string SystemReason(int err) { return std::strerror(err); }
} // namespace

int64_t TStream::GetSize() {
    int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

void TStream::SetSize(int64_t) {}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
    if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
    if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream* Source, int64_t Count) {
    if (Count == 0) {
        Source->SetPosition(0);
        Count = Source->GetSize();
    }
    if (Count <= 0) return 0;
    constexpr int64_t kBufSize = 64 * 1024;
    std::vector<uint8_t> buf(static_cast<size_t>(std::min(Count, kBufSize)));
    int64_t left = Count;
    while (left > 0) {
        int64_t n = std::min(left, kBufSize);
        Source->ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        left -= n;
    }
    return Count;
}

// ---- THandleStream

int64_t THandleStream::Read(void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    auto* p = static_cast<uint8_t*>(Buffer);
    int64_t done = 0;
    while (done < Count) {
        ssize_t n = ::read(FHandle, p + done, static_cast<size_t>(std::min(Count - done, kMaxIo)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t THandleStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0) return 0;
    auto* p = static_cast<const uint8_t*>(Buffer);
    int64_t done = 0;
    while (done < Count) {
        ssize_t n = ::write(FHandle, p + done, static_cast<size_t>(std::min(Count - done, kMaxIo)));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    int whence = Origin == TSeekOrigin::soBeginning ? SEEK_SET : Origin == TSeekOrigin::soCurrent ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
    return r < 0 ? -1 : static_cast<int64_t>(r);
}

void THandleStream::SetSize(int64_t NewSize) {
    int64_t pos = GetPosition();
    if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) != 0)
        throw EStreamError("Stream size error. " + SystemReason(errno));
    if (pos > NewSize) Seek(NewSize, TSeekOrigin::soBeginning);
}

// ---- TFileStream

namespace {
int OpenFile(const std::string& name, uint16_t mode, bool& create) {
    create = mode == fmCreate || (mode & 0xFF00) == fmCreate;
    int flags = O_CLOEXEC;
    if (create) {
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    } else {
        switch (mode & 0x3) {
        case fmOpenWrite: flags |= O_WRONLY; break;
        case fmOpenReadWrite: flags |= O_RDWR; break;
        default: flags |= O_RDONLY; break;
        }
    }
    int fd;
    do {
        fd = ::open(name.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    // A folder opens for reading on Linux, but it is not a file.
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return -1;
    }
    uint16_t share = create ? 0 : (mode & 0xF0);
    if (share == fmShareExclusive || share == fmShareDenyWrite || share == fmShareDenyRead) {
        int lock = share == fmShareExclusive ? LOCK_EX : LOCK_SH;
        if (::flock(fd, lock | LOCK_NB) != 0) {
            int err = errno;
            ::close(fd);
            errno = err == EWOULDBLOCK ? EBUSY : err;
            return -1;
        }
    }
    return fd;
}
} // namespace

TFileStream::TFileStream(const std::string& AFileName, uint16_t Mode) : THandleStream(-1), FFileName(AFileName) {
    bool create = false;
    FHandle = OpenFile(AFileName, Mode, create);
    if (FHandle < 0) {
        std::string reason = SystemReason(errno);
        if (create) throw EFCreateError("Cannot create file \"" + AFileName + "\". " + reason);
        throw EFOpenError("Cannot open file \"" + AFileName + "\". " + reason);
    }
}

TFileStream::~TFileStream() {
    if (FHandle >= 0) ::close(FHandle);
}

// ---- TMemoryStream

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
    // A position before the start (a negative seek) reads nothing.
    int64_t avail = GetSize() - FPosition;
    if (Count <= 0 || avail <= 0 || FPosition < 0) return 0;
    int64_t n = std::min(Count, avail);
    std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0 || FPosition < 0) return 0;
    int64_t end = FPosition + Count;
    if (end > GetSize()) FData.resize(static_cast<size_t>(end));
    std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition = end;
    return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    switch (Origin) {
    case TSeekOrigin::soBeginning: FPosition = Offset; break;
    case TSeekOrigin::soCurrent: FPosition += Offset; break;
    case TSeekOrigin::soEnd: FPosition = GetSize() + Offset; break;
    }
    return FPosition;
}

void TMemoryStream::SetSize(int64_t NewSize) {
    if (NewSize < 0) NewSize = 0;
    FData.resize(static_cast<size_t>(NewSize));
    if (FPosition > NewSize) FPosition = NewSize;
}

void TMemoryStream::Clear() {
    FData.clear();
    FData.shrink_to_fit();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream* Stream) {
    Stream->SetPosition(0);
    int64_t size = Stream->GetSize();
    SetSize(size);
    if (size != 0) Stream->ReadBuffer(FData.data(), size);
    FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream* Stream) {
    if (!FData.empty()) Stream->WriteBuffer(FData.data(), GetSize());
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
    TFileStream f(FileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&f);
}

void TMemoryStream::SaveToFile(const std::string& FileName) {
    TFileStream f(FileName, fmCreate);
    SaveToStream(&f);
}

// ---- TStringStream

TStringStream::TStringStream(const std::string& AString) { FData.assign(AString.begin(), AString.end()); }

std::string TStringStream::GetDataString() const { return std::string(FData.begin(), FData.end()); }

void TStringStream::WriteString(const std::string& AString) { Write(AString.data(), AString.size()); }

std::string TStringStream::ReadString(int64_t Count) {
    int64_t avail = FPosition < 0 ? 0 : GetSize() - FPosition;
    std::string s(static_cast<size_t>(std::max<int64_t>(0, std::min(Count, avail))), '\0');
    s.resize(static_cast<size_t>(Read(s.data(), static_cast<int64_t>(s.size()))));
    return s;
}

} // namespace tess
