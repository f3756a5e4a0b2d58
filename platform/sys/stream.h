#pragma once
// Streams of the class library: an abstract byte stream with a position, and its
// file, memory and string forms.

#include "platform/sys/object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream : public TObject {
public:
    // Read and Write move up to Count bytes and return how many moved.
    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

    int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t Pos) { Seek(Pos, TSeekOrigin::soBeginning); }
    virtual int64_t GetSize();
    virtual void SetSize(int64_t NewSize);

    // All-or-nothing forms: a short transfer raises EReadError / EWriteError.
    void ReadBuffer(void* Buffer, int64_t Count);
    void WriteBuffer(const void* Buffer, int64_t Count);
    // Copies Count bytes from Source's position; Count 0 copies the whole of Source.
    int64_t CopyFrom(TStream* Source, int64_t Count);
};

// A stream over an open file descriptor it does not own.
class THandleStream : public TStream {
public:
    explicit THandleStream(int AHandle) : FHandle(AHandle) {}
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    void SetSize(int64_t NewSize) override;
    int GetHandle() const { return FHandle; }

protected:
    int FHandle;
};

// Open modes and share flags. Linux has no share modes: exclusive and deny-write
// opens take an advisory lock so two of our own processes keep the rule.
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;
constexpr uint16_t fmCreate = 0xFF00;

class TFileStream : public THandleStream {
public:
    // Raises EFCreateError or EFOpenError with the system's reason.
    TFileStream(const std::string& AFileName, uint16_t Mode);
    ~TFileStream() override;
    const std::string& GetFileName() const { return FFileName; }

private:
    std::string FFileName;
};

// A growable stream in memory.
class TMemoryStream : public TStream {
public:
    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
    int64_t GetSize() override { return static_cast<int64_t>(FData.size()); }
    void SetSize(int64_t NewSize) override;

    void* GetMemory() { return FData.data(); }
    const void* GetMemory() const { return FData.data(); }
    void Clear();
    void LoadFromStream(TStream* Stream);
    void SaveToStream(TStream* Stream);
    void LoadFromFile(const std::string& FileName);
    void SaveToFile(const std::string& FileName);

protected:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

// A memory stream whose bytes read and write as a string.
class TStringStream : public TMemoryStream {
public:
    explicit TStringStream(const std::string& AString = {});
    std::string GetDataString() const;
    void WriteString(const std::string& AString);
    std::string ReadString(int64_t Count);
};

} // namespace tess
