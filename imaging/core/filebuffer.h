#pragma once
// Temporary-file storage for a bitmap whose rows do not belong in memory: the
// store hands out heap copies of byte ranges ("maps") and writes them back.

#include "imaging/core/defs.h"
#include "platform/sys/object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TStream;

class TRDFileBuffer : public TObject {
public:
    TRDFileBuffer();
    ~TRDFileBuffer() override;

    // Creates the store (a temporary file when UseFile, else memory) of Size bytes
    // in RDTempFolderSetting or the system's temporary folder. Never raises. The
    // file has no name on the disk once it is open, so it goes with the process
    // however that ends; FileName keeps the name chosen for it.
    bool AllocateFile(const std::string& Prefix, bool UseFile, int64_t Size);
    bool IsAllocated() const { return FStore != nullptr; }
    // A heap copy of Size bytes at Position, read from the store when Access has
    // rdaRead; written back by UnMap when Access has rdaWrite.
    void* Map(TRDAccessMode Access, int64_t Position, int64_t Size);
    void UnMap(void* Memory);
    // Unmaps every map, the most recent first.
    void UnMapAll();
    // Copies Count bytes at Position of this store to the same place in Dest's.
    void CopyTo(TRDFileBuffer* Dest, int64_t Position, int64_t Count);
    // Unmaps everything and frees the store; a temporary file goes with it.
    void DeAllocate();

    const std::string& GetFileName() const { return FileName; }
    size_t GetMapCount() const { return FMaps.size(); }

    std::string FileName;

private:
    struct TMap {
        int64_t Position;
        int64_t Size;
        uint8_t* Memory;
        TRDAccessMode Access;
    };
    void ReadAt(int64_t Position, void* Buffer, int64_t Count);
    void WriteAt(int64_t Position, const void* Buffer, int64_t Count);
    void Release(size_t Index);

    std::unique_ptr<TStream> FStore;
    int FHandle = -1; // the store's file, for positioned I/O without seeking
    std::vector<TMap> FMaps;
    // The last freed block, kept for the next map of the same size: a bitmap maps
    // rows of one length over and over.
    uint8_t* FSpare = nullptr;
    int64_t FSpareSize = 0;
};

} // namespace tess
