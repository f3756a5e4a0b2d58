#pragma once
// TIFF directories held in memory: one IFD travelling with image parameters
// (TRDTagsHandler), a whole TIFF structure edited tag by tag and rewritten
// (TRDTIFFHandler), and the search for a TIFF header inside other files.

#include "imaging/core/tiffdirectory.h"
#include "platform/sys/stream.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tess {

class TRDBitmap;

// One IFD as raw bytes: a 16-bit entry count, the 12-byte entries and their values,
// little-endian, offsets relative to the start of Data.
class TRDTagsHandler {
public:
    TRDTagsHandler();
    TRDTagsHandler(const TRDTagsHandler&) = delete;
    TRDTagsHandler& operator=(const TRDTagsHandler&) = delete;

    // Re-reads Reader from Data; an empty Data gives no entries.
    void Update();
    // No data and no entries.
    void Clear();
    // A copy of Source's data, read again; nothing for nullptr.
    void Assign(const TRDTagsHandler* Source);

    TMemoryStream Data;
    TTIFFDirectoryReader Reader;
};

struct TRDTIFFIFD;

// One directory entry of a TRDTIFFHandler. Tag, FieldType and Count are in machine
// order; Field and Values keep the file's byte order so they are written back as read.
struct TRDTIFFEntry {
    enum TKind : uint8_t {
        ekInline, // the values fit in Field
        ekValues, // the values are in Values
        ekSubIFD, // an EXIF, GPS or Interoperability directory
        ekBlocks, // an offsets tag: the data blocks themselves, type LONG
    };

    TRDTIFFEntry();
    ~TRDTIFFEntry();
    TRDTIFFEntry(TRDTIFFEntry&&) noexcept;
    TRDTIFFEntry& operator=(TRDTIFFEntry&&) noexcept;
    TRDTIFFEntry Clone() const;

    uint16_t Tag = 0;
    uint16_t FieldType = 0;
    uint32_t Count = 0;
    TKind Kind = ekInline;
    std::array<uint8_t, 4> Field{};
    std::vector<uint8_t> Values;
    std::unique_ptr<TRDTIFFIFD> SubIFD;
    std::vector<std::vector<uint8_t>> Blocks;
};

struct TRDTIFFIFD {
    std::vector<TRDTIFFEntry> Entries;
};

class TRDTIFFHandler {
public:
    TRDTIFFHandler();
    ~TRDTIFFHandler();
    TRDTIFFHandler(const TRDTIFFHandler&) = delete;
    TRDTIFFHandler& operator=(const TRDTIFFHandler&) = delete;

    static std::unique_ptr<TRDTIFFHandler> CreateFromFile(const std::string& FileName);
    static std::unique_ptr<TRDTIFFHandler> CreateFromStream(TStream* Stream);

    // False when the file does not exist.
    bool ReadFile(const std::string& FileName);
    // Reads the structure whose header is at the stream's position; its offsets count
    // from that header, as in a file of its own. False for a header that is neither
    // "II" nor "MM". Structures that lie beyond the end of the stream raise EReadError.
    // Read ahead through a buffered stream; the stream is left where the reading ended.
    bool ReadStream(TStream* Source);

    int FindTag(int IFDIndex, uint16_t Tag) const;
    void DeleteTag(int IFDIndex, int EntryIndex);
    void DeleteIFD(int IFDIndex);
    void FreeAll();
    void CopyTag(int SrcIFD, int SrcEntryIndex, const TRDTIFFHandler& Source, int DstIFD);

    // Every IFD chained when IFDIndex is negative or out of range, else only that one,
    // at the stream's position, with offsets counted from the header written there.
    void WriteStream(TStream* Stream, int IFDIndex);
    void WriteFile(const std::string& FileName, int IFDIndex);

    int IFDCount() const { return static_cast<int>(FIFDs.size()); }
    const TRDTIFFIFD& GetIFD(int IFDIndex) const { return *FIFDs.at(IFDIndex); }
    // Value number Index of a tag: 0 when absent or of a real type; for an offsets
    // tag the length of its block number Index.
    int64_t GetTagValue(int IFDIndex, uint16_t Tag, int Index) const;

    bool BigEndian = false;
    uint16_t Version = 42;

private:
    std::vector<std::unique_ptr<TRDTIFFIFD>> FIFDs;
};

// Offset of a TIFF header within the first 128 KB from the current position, -1
// when none; the position is restored.
int64_t RDSearchTIFFHeader(TStream* Stream);
// Turns or mirrors Bitmap so that an image stored with the EXIF orientation
// 2..8 shows upright; any other value changes nothing.
void RDApplyEXIFOrientation(TRDBitmap* Bitmap, int Orientation);

// True when Data, read as text up to its first zero byte, is "Exif".
bool RDIsEXIFMarker(const void* Data, int Length);

} // namespace tess
