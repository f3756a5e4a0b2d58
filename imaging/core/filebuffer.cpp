#include "imaging/core/filebuffer.h"

#include "imaging/core/streams.h"
#include "platform/kernel/fileopen.h"
#include "platform/sys/exception.h"
#include "platform/sys/scopeguard.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tess {

namespace {

// A file in Folder that has no name from the start, so the system removes it
// when the process ends, however it ends; closed when the stream goes. Null
// where the file system makes no such files.
class TNamelessFileStream : public THandleStream {
public:
    using THandleStream::THandleStream;
    ~TNamelessFileStream() override { ::close(FHandle); }
};

std::unique_ptr<THandleStream> NamelessFile(const std::string& Folder) {
    int fd;
    do {
        // O_EXCL: it can never be given a name later.
        fd = ::open(Folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    return std::make_unique<TNamelessFileStream>(fd);
}

// The store's file: nameless, or named and its name removed at once, so that
// nothing outlives the process. The name stays the buffer's all the same.
std::unique_ptr<THandleStream> TemporaryStore(const std::string& Folder, const std::string& FileName) {
    if (auto file = NamelessFile(Folder)) return file;
    auto file = std::make_unique<TRDTemporaryFileStream>(FileName);
    DeleteOpenFile(file->GetHandle(), FileName);
    return file;
}

} // namespace

TRDFileBuffer::TRDFileBuffer() = default;

TRDFileBuffer::~TRDFileBuffer() {
    DeAllocate();
    std::free(FSpare);
}

bool TRDFileBuffer::AllocateFile(const std::string& Prefix, bool UseFile, int64_t Size) {
    try {
        DeAllocate();
        const std::string folder = RDTempFolder();
        FileName = RDUniqueTempFileName(Prefix, folder);
        if (UseFile) {
            auto file = TemporaryStore(folder, FileName);
            FHandle = file->GetHandle();
            FStore = std::move(file);
        } else {
            FStore = std::make_unique<TMemoryStream>();
        }
        FStore->SetSize(Size);
        return true;
    } catch (...) {
        // A store made before the failure is of no use to anyone.
        DeAllocate();
        return false;
    }
}

void TRDFileBuffer::ReadAt(int64_t Position, void* Buffer, int64_t Count) {
    auto* p = static_cast<uint8_t*>(Buffer);
    int64_t done = 0;
    if (FHandle >= 0) {
        while (done < Count) {
            ssize_t n = ::pread(FHandle, p + done, static_cast<size_t>(Count - done), Position + done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += n;
        }
    } else {
        FStore->SetPosition(Position);
        done = std::max<int64_t>(FStore->Read(p, Count), 0);
    }
    // Beyond the end there is nothing stored: deliver zeros, not leftovers.
    if (done < Count) std::memset(p + done, 0, static_cast<size_t>(Count - done));
}

void TRDFileBuffer::WriteAt(int64_t Position, const void* Buffer, int64_t Count) {
    auto* p = static_cast<const uint8_t*>(Buffer);
    int64_t done = 0;
    if (FHandle >= 0) {
        while (done < Count) {
            ssize_t n = ::pwrite(FHandle, p + done, static_cast<size_t>(Count - done), Position + done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += n;
        }
    } else {
        FStore->SetPosition(Position);
        done = FStore->Write(p, Count);
    }
    if (done != Count) throw EWriteError("Stream write error");
}

void* TRDFileBuffer::Map(TRDAccessMode Access, int64_t Position, int64_t Size) {
    Size = std::max<int64_t>(Size, 0);
    uint8_t* block;
    if (FSpare && FSpareSize == Size) {
        block = FSpare;
        FSpare = nullptr;
    } else {
        block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(std::max<int64_t>(Size, 1))));
        if (!block) throw EOutOfMemory("Out of memory");
    }
    if (FStore && (Access & rdaRead)) {
        TScopeGuard freeOnThrow([block] { std::free(block); });
        ReadAt(Position, block, Size);
        freeOnThrow.Dismiss();
    }
    FMaps.push_back({Position, Size, block, Access});
    return block;
}

void TRDFileBuffer::Release(size_t Index) {
    TMap m = FMaps[Index];
    FMaps.erase(FMaps.begin() + static_cast<ptrdiff_t>(Index));
    struct Keep {
        TRDFileBuffer* Self;
        TMap M;
        ~Keep() {
            std::free(Self->FSpare);
            Self->FSpare = M.Memory;
            Self->FSpareSize = M.Size;
        }
    } keep{this, m};
    if (FStore && (m.Access & rdaWrite)) WriteAt(m.Position, m.Memory, m.Size);
}

void TRDFileBuffer::UnMap(void* Memory) {
    for (size_t i = FMaps.size(); i-- > 0;) {
        if (FMaps[i].Memory == Memory) {
            Release(i);
            return;
        }
    }
}

void TRDFileBuffer::UnMapAll() {
    if (!FStore) return;
    while (!FMaps.empty()) Release(FMaps.size() - 1);
}

void TRDFileBuffer::CopyTo(TRDFileBuffer* Dest, int64_t Position, int64_t Count) {
    if (!FStore || !Dest || !Dest->FStore) return;
    UnMapAll();
    Dest->UnMapAll();
    constexpr int64_t kPiece = 1 << 20;
    std::unique_ptr<uint8_t[]> buf(new uint8_t[static_cast<size_t>(std::min(std::max<int64_t>(Count, 1), kPiece))]);
    for (int64_t done = 0; done < Count;) {
        int64_t n = std::min(Count - done, kPiece);
        ReadAt(Position + done, buf.get(), n);
        Dest->WriteAt(Position + done, buf.get(), n);
        done += n;
    }
}

void TRDFileBuffer::DeAllocate() {
    if (!FStore) return;
    try {
        UnMapAll();
    } catch (...) {
        // Freeing must go on: the store is going away with whatever it held.
    }
    for (auto& m : FMaps) std::free(m.Memory);
    FMaps.clear();
    // The temporary file has no name left: it goes when its stream closes it.
    FStore.reset();
    FHandle = -1;
}

} // namespace tess
