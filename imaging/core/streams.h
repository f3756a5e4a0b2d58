#pragma once
// The image library's own streams: a counting stream, a read-only view of
// memory, a read-ahead view of another stream, a file opened by a wide name and
// a temporary file that disappears with its stream; plus string records.

#include "platform/sys/stream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tess {

// Folder for temporary files; empty means the system's temporary folder.
// A missing trailing "/" is supplied.
extern std::string RDTempFolderSetting;

// Stores nothing; counts, so that a writer can be run to learn its output size.
class TNulStream : public TStream {
public:
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    // From the end, the offset counts like the other streams: Size + Offset.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override { return FSize; }

private:
    int64_t FPosition = 0;
    int64_t FSize = 0;
};

// Reads memory that the caller keeps; never copies, resizes or frees it.
class TRDMemStream : public TStream {
public:
    TRDMemStream(const void* Memory, int64_t Size);
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override; // writes nothing, returns 0
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override { return FSize; }
    void SetSize(int64_t NewSize) override; // does nothing
    const void* GetMemory() const { return FMemory; }

private:
    const uint8_t* FMemory;
    int64_t FSize;
    int64_t FPosition = 0;
};

// A read-only view of Source with a read-ahead buffer. Position 0 is Source's
// position at construction (Relative) or Source's start. Within a load every
// fill is counted by the load's meter (imaging/core/loadmeter.h), which may
// refuse it with ERDLoadRefused. Over another buffered stream it reads that
// one's source itself, so that a read-ahead is never read through another;
// when it goes, the other stands where its reading ended and counts its reads
// as consumed.
// Bytes a reader takes in a run are counted in the load meter's ReadByte units
// of this many bytes (copying them costs a fraction of a nanosecond a byte); a
// byte taken alone, a call of its own, counts two units.
inline constexpr int64_t RDReadUnitBytes = 8;
inline constexpr int64_t RDLoadBytesRead(int64_t Bytes) { return Bytes / RDReadUnitBytes; }

class TRDBufferedReadStream : public TStream {
public:
    TRDBufferedReadStream(TStream* Source, bool Relative, int32_t BufferSize);
    ~TRDBufferedReadStream() override;
    int64_t Read(void* Buffer, int64_t Count) override;
    // Raises: this stream cannot write.
    int64_t Write(const void* Buffer, int64_t Count) override;
    // From the end, the offset counts like the other streams: Size + Offset.
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override { return FSourceSize - FBase; }
    // How far the source was really read (its own positions): the data a
    // reader consumed, not the read-ahead. The load's meter hears of it too.
    int64_t GetConsumed() const;

private:
    void Fill();
    // Reads Count bytes past the buffer straight into Buffer.
    int64_t ReadPast(uint8_t* Buffer, int64_t Count);

    TStream* FSource;
    TRDBufferedReadStream* FOuter = nullptr; // the buffered stream it was given, if it was
    int64_t FBase;
    int64_t FSourceSize;
    int64_t FCurrent;
    int64_t FHigh;          // the furthest position read to
    int64_t FUncharged = 0; // what the reader took since the meter last heard, in bytes of a run
    std::unique_ptr<uint8_t[]> FBuffer;
    int32_t FBufferSize;
    // How much the next fill reads: small after a jump, doubling while the
    // reads run on, so that a reader hopping between scattered records does
    // not read a whole buffer for each.
    int32_t FWindow;
    int32_t FBufferFilled = 0; // valid bytes in the buffer
    int32_t FBufferPos = 0;
    int64_t FBufferStart = 0; // source position of the buffer's first byte
};

// A file opened by a wide-character name. Mode 0xFFFF creates (or empties) the
// file, read and write, sharing nothing; any other mode opens an existing one,
// access in bits 0-1, sharing in bits 4-7 (0 and 1 none, 2 others may read, 3
// others may write, 4 both). An open that the file's holders do not allow, or
// one asking to share nothing while the file is held, fails like any other.
class TRDWideFileStream : public THandleStream {
public:
    TRDWideFileStream(const std::wstring& FileName, uint16_t Mode);
    ~TRDWideFileStream() override;
};

// A new temporary file, read and write, held alone (no other open of it
// succeeds) and deleted when the stream is freed. An existing name fails.
class TRDTemporaryFileStream : public THandleStream {
public:
    explicit TRDTemporaryFileStream(const std::string& FileName);
    ~TRDTemporaryFileStream() override;

private:
    std::string FFileName;
};

// Folder + Prefix + "-" + eight upper-case hex digits + ".tmp", a name no file has yet.
std::string RDUniqueTempFileName(const std::string& Prefix, const std::string& Folder);
// The folder for temporary files, ending with "/".
std::string RDTempFolder();

// A 4-byte little-endian length, then the characters.
void RDSaveStringToStream(TStream* Stream, const std::string& Text);
// Raises EReadError for a negative length or a record cut short.
void RDLoadStringFromStream(TStream* Stream, std::string& Text);

} // namespace tess
