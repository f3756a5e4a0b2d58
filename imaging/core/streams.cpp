#include "imaging/core/streams.h"

#include "imaging/core/loadmeter.h"

#include "imaging/core/utils.h"
#include "platform/kernel/fileopen.h"
#include "platform/kernel/tempfiles.h"
#include "platform/sys/byteorder.h"
#include "platform/sys/exception.h"
#include "platform/sys/sysutils.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <unistd.h>
#include <utility>

namespace tess {

std::string RDTempFolderSetting;

namespace {

// Wide names arrive as UTF-32 or as UTF-16 with surrogate pairs; a pair is one
// character of the name, not two unencodable halves.
std::string WideToUtf8(const std::wstring& W) {
    std::wstring joined;
    joined.reserve(W.size());
    for (size_t i = 0; i < W.size(); ++i) {
        const auto c = static_cast<uint32_t>(W[i]);
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < W.size()) {
            const auto lo = static_cast<uint32_t>(W[i + 1]);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                joined += static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00));
                ++i;
                continue;
            }
        }
        joined += W[i];
    }
    return UTF8Encode(joined);
}

// Per thread and seeded per process: names drawn in parallel, here or in another
// process sharing the folder, must not follow one sequence.
uint32_t RandomBelow(uint32_t Limit) {
    thread_local std::mt19937 rng{std::random_device{}()};
    return std::uniform_int_distribution<uint32_t>(0, Limit - 1)(rng);
}

} // namespace

// ---- TNulStream

int64_t TNulStream::Read(void*, int64_t Count) { return Write(nullptr, Count); }

int64_t TNulStream::Write(const void*, int64_t Count) {
    FPosition += Count;
    if (FPosition >= FSize) FSize = FPosition;
    return Count;
}

int64_t TNulStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    switch (Origin) {
    case TSeekOrigin::soBeginning: FPosition = Offset; break;
    case TSeekOrigin::soCurrent: FPosition += Offset; break;
    case TSeekOrigin::soEnd: return FPosition = FSize + Offset;
    }
    if (FPosition >= FSize) FSize = FPosition;
    return FPosition;
}

// ---- TRDMemStream

TRDMemStream::TRDMemStream(const void* Memory, int64_t Size)
    : FMemory(static_cast<const uint8_t*>(Memory)), FSize(Memory ? std::max<int64_t>(Size, 0) : 0) {}

int64_t TRDMemStream::Read(void* Buffer, int64_t Count) {
    if (Count <= 0 || FPosition < 0 || FPosition >= FSize) return 0;
    int64_t n = std::min(Count, FSize - FPosition);
    std::memcpy(Buffer, FMemory + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TRDMemStream::Write(const void*, int64_t) { return 0; }

int64_t TRDMemStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    switch (Origin) {
    case TSeekOrigin::soBeginning: FPosition = Offset; break;
    case TSeekOrigin::soCurrent: FPosition += Offset; break;
    case TSeekOrigin::soEnd: FPosition = FSize + Offset; break;
    }
    return FPosition;
}

void TRDMemStream::SetSize(int64_t) {}

// ---- TRDBufferedReadStream

namespace {
// What a fill after a jump reads: a directory, a record's header, a small value.
constexpr int32_t kJumpWindow = 4096;

} // namespace

TRDBufferedReadStream::TRDBufferedReadStream(TStream* Source, bool Relative, int32_t BufferSize)
    : FSource(Source), FBufferSize(std::max<int32_t>(BufferSize, 1)), FWindow(FBufferSize) {
    FCurrent = FSource->GetPosition();
    FBase = Relative ? FCurrent : 0;
    // Positions are the source's own throughout, so the other's carry over.
    if ((FOuter = dynamic_cast<TRDBufferedReadStream*>(Source))) {
        FSource = FOuter->FSource;
        FCurrent = FOuter->FCurrent;
        FBase = Relative ? FCurrent : FOuter->FBase;
        // A picture inside a container is often small: its first fill is a
        // jump's, and grows as it is read on.
        FWindow = std::min(FBufferSize, kJumpWindow / 2);
    }
    FSourceSize = FSource->GetSize();
    FHigh = FCurrent;
    RDLoadInput(FSourceSize);
    FBuffer = std::make_unique<uint8_t[]>(static_cast<size_t>(FBufferSize));
    // The first fill is a whole buffer (over another buffered stream, a
    // jump's): most readers begin by reading on.
    FBufferStart = FCurrent;
    Fill();
}

TRDBufferedReadStream::~TRDBufferedReadStream() {
    RDLoadWorkAllowed(TRDLoadWork::ReadByte, FUncharged / RDReadUnitBytes);
    RDLoadConsumed(GetConsumed());
    if (FOuter) {
        FOuter->FHigh = std::max(FOuter->FHigh, GetConsumed());
        FOuter->Seek(FCurrent - FOuter->FBase, TSeekOrigin::soBeginning);
    }
}

int64_t TRDBufferedReadStream::GetConsumed() const { return std::max(FHigh, FCurrent); }

void TRDBufferedReadStream::Fill() {
    FHigh = std::max(FHigh, FCurrent);
    RDLoadConsumed(FHigh);
    // Every reader reads through here: a load's reads are its first measure of
    // work. The bytes a reader took are its own work; the read-ahead is cheap.
    // Reads that run on from the buffer's end, skip a little past it, or step
    // back into what was read just before it (a frame measured, then decoded)
    // grow the window back to the whole buffer; a jump starts again small.
    const int64_t end = FBufferStart + FBufferFilled;
    if (FCurrent >= FBufferStart - FBufferSize && FCurrent < end + FWindow)
        FWindow = static_cast<int32_t>(std::min<int64_t>(int64_t(FWindow) * 2, FBufferSize));
    else FWindow = std::min(FBufferSize, kJumpWindow);
    RDLoadWork(TRDLoadWork::ReadBlock, std::clamp<int64_t>(FSourceSize - FCurrent, 0, FWindow) / 16);
    RDLoadWork(TRDLoadWork::ReadByte, FUncharged / RDReadUnitBytes);
    FUncharged %= RDReadUnitBytes;
    FBufferStart = FCurrent;
    int64_t n = 0;
    // What the stream this one was given holds already is copied, not read again.
    if (const int64_t held = FOuter ? FOuter->FBufferStart + FOuter->FBufferFilled - FCurrent : 0;
        held > 0 && FCurrent >= FOuter->FBufferStart) {
        n = std::min<int64_t>(held, FWindow);
        std::memcpy(FBuffer.get(), FOuter->FBuffer.get() + (FCurrent - FOuter->FBufferStart), static_cast<size_t>(n));
    } else if (FCurrent >= 0) {
        RDLoadWork(TRDLoadWork::ReadCall, 1);
        FSource->SetPosition(FCurrent);
        n = FSource->Read(FBuffer.get(), FWindow);
    }
    FBufferFilled = static_cast<int32_t>(std::clamp<int64_t>(n, 0, FWindow));
    FBufferPos = 0;
}

int64_t TRDBufferedReadStream::Read(void* Buffer, int64_t Count) {
    Count = std::min(Count, FSourceSize - FCurrent);
    if (Count == 1) {
        if (FBufferPos >= FBufferFilled) {
            Fill();
            if (FBufferFilled == 0) return 0;
        }
        *static_cast<uint8_t*>(Buffer) = FBuffer[static_cast<size_t>(FBufferPos++)];
        ++FCurrent;
        // A byte taken alone costs its call: two units' worth.
        FUncharged += 2 * RDReadUnitBytes;
        return 1;
    }
    if (Count < 1) return 0;
    auto* out = static_cast<uint8_t*>(Buffer);
    int64_t total = 0;
    for (;;) {
        int64_t n = std::min<int64_t>(Count - total, FBufferFilled - FBufferPos);
        std::memcpy(out + total, FBuffer.get() + FBufferPos, static_cast<size_t>(n));
        FBufferPos += static_cast<int32_t>(n);
        FCurrent += n;
        FUncharged += n;
        total += n;
        if (total == Count) return total;
        // A buffer or more still wanted goes to the caller in one read: one copy, not two.
        if (Count - total >= FBufferSize) return total + ReadPast(out + total, Count - total);
        Fill();
        // The source delivered less than its size promised: stop rather than spin.
        if (FBufferFilled == 0) return total;
    }
}

int64_t TRDBufferedReadStream::ReadPast(uint8_t* Buffer, int64_t Count) {
    // Before the start there is nothing, as for a fill.
    if (FCurrent < 0) return 0;
    RDLoadWork(TRDLoadWork::ReadCall, 1);
    RDLoadWork(TRDLoadWork::ReadByte, Count / RDReadUnitBytes);
    FSource->SetPosition(FCurrent);
    const int64_t n = std::max<int64_t>(FSource->Read(Buffer, Count), 0);
    FCurrent += n;
    FHigh = std::max(FHigh, FCurrent);
    RDLoadConsumed(FHigh);
    // Nothing is buffered: the next read fills from here.
    FBufferStart = FCurrent;
    FBufferFilled = FBufferPos = 0;
    return n;
}

int64_t TRDBufferedReadStream::Write(const void*, int64_t) { throw Exception("TRDBufferedReadStream cannot write!"); }

int64_t TRDBufferedReadStream::Seek(int64_t Offset, TSeekOrigin Origin) {
    int64_t before = FCurrent;
    switch (Origin) {
    case TSeekOrigin::soBeginning: FCurrent = FBase + Offset; break;
    case TSeekOrigin::soCurrent: FCurrent += Offset; break;
    case TSeekOrigin::soEnd: FCurrent = FSourceSize + Offset; break;
    }
    // A move inside the bytes already buffered reads nothing, and a move away
    // reads at the next Read: the parsers that seek to a value and back, or from
    // directory to directory, would otherwise read a whole buffer per seek.
    if (FCurrent != before) {
        FHigh = std::max(FHigh, before);
        const int64_t inBuffer = FCurrent - FBufferStart;
        FBufferPos = inBuffer >= 0 && inBuffer < FBufferFilled ? static_cast<int32_t>(inBuffer) : FBufferFilled;
    }
    return FCurrent - FBase;
}

// ---- TRDWideFileStream

TRDWideFileStream::TRDWideFileStream(const std::wstring& FileName, uint16_t Mode) : THandleStream(-1) {
    const std::string name = WideToUtf8(FileName);
    const bool create = Mode == 0xFFFF;
    TFileOpenResult opened;
    if (create) {
        opened = OpenSharedFile(name, faReadWrite, TFileShare::None, TFileCreation::CreateAlways);
    } else {
        constexpr unsigned kAccess[] = {faRead, faWrite, faReadWrite, 0};
        constexpr TFileShare kShare[] = {TFileShare::None, TFileShare::None, TFileShare::Read, TFileShare::Write,
                                         TFileShare::ReadWrite};
        const unsigned access = kAccess[Mode & 0x3];
        const unsigned share = (Mode >> 4) & 0xF;
        if (access == 0 || share >= std::size(kShare)) opened.Error = EINVAL;
        else opened = OpenSharedFile(name, access, kShare[share], TFileCreation::OpenExisting);
    }
    FHandle = opened.Handle;
    if (FHandle < 0) {
        std::string text = "\"" + ExpandFileName(name) + "\". " + std::strerror(opened.Error);
        if (create) throw EFCreateError("Cannot create file " + text);
        throw EFOpenError("Cannot open file " + text);
    }
}

TRDWideFileStream::~TRDWideFileStream() {
    if (FHandle >= 0) ::close(FHandle);
}

// ---- TRDTemporaryFileStream

TRDTemporaryFileStream::TRDTemporaryFileStream(const std::string& FileName) : THandleStream(-1), FFileName(FileName) {
    // A new file only: a name in a shared folder must not follow a planted link
    // or truncate someone else's file. Held alone while the stream lives.
    FHandle = OpenSharedFile(FileName, faReadWrite, TFileShare::None, TFileCreation::CreateNew, 0600).Handle;
    if (FHandle < 0) throw EInOutError("Unable to create " + FileName);
}

TRDTemporaryFileStream::~TRDTemporaryFileStream() {
    if (FHandle < 0) return;
    DeleteOpenFile(FHandle, FFileName);
    ::close(FHandle);
}

// ---- names and strings

std::string RDTempFolder() {
    if (RDTempFolderSetting.empty()) return GetTempPath();
    return IncludeTrailingPathDelimiter(RDTempFolderSetting);
}

std::string RDUniqueTempFileName(const std::string& Prefix, const std::string& Folder) {
    for (;;) {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08X", RandomBelow(0x7FFFFFFF));
        std::string name = Folder + Prefix + "-" + hex + ".tmp";
        if (!RDFileExists(name)) return name;
    }
}

void RDSaveStringToStream(TStream* Stream, const std::string& Text) {
    uint8_t len[4];
    StoreLE32(len, static_cast<uint32_t>(Text.size()));
    Stream->WriteBuffer(len, 4);
    Stream->WriteBuffer(Text.data(), static_cast<int64_t>(Text.size()));
}

void RDLoadStringFromStream(TStream* Stream, std::string& Text) {
    uint8_t len[4];
    Text.clear();
    Stream->ReadBuffer(len, 4);
    const auto n = static_cast<int32_t>(LoadLE32(len));
    if (n < 0) throw EReadError("Stream read error");
    // Grow with what really arrives, so a damaged length cannot claim gigabytes up front.
    constexpr int64_t kChunk = 1 << 20;
    int64_t left = n;
    while (left > 0) {
        int64_t part = std::min(left, kChunk);
        size_t at = Text.size();
        Text.resize(at + static_cast<size_t>(part));
        if (Stream->Read(Text.data() + at, part) != part) {
            Text.clear();
            throw EReadError("Stream read error");
        }
        left -= part;
    }
}

} // namespace tess
