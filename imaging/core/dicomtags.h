#pragma once
// The data elements a DICOM file held: group, element, value representation and
// the raw value bytes. A file may hold millions of tiny elements, so the list
// keeps their values in shared blocks, not a buffer each, and hands out copies.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tess {

struct TRDDICOMTag {
    uint16_t Group = 0;
    uint16_t Element = 0;
    char VR[2] = {0, 0};
    std::vector<uint8_t> Data; // the value, followed by a zero byte when there is one
    int32_t Length = 0;
};

class TRDDICOMTags {
public:
    int Count() const { return static_cast<int>(FTags.size()); }
    // A copy of element I.
    TRDDICOMTag GetTag(int I) const;
    // Takes over Data; VR is kept only when it has two characters; a negative Length
    // keeps no data.
    int AddTag(uint16_t Group, uint16_t Element, const std::string& VR, std::vector<uint8_t> Data, int32_t Length);
    // An element whose value of Length bytes (at least 1) the caller writes
    // where the answer points; a zero byte follows it. DropLast takes it back.
    uint8_t* AddValue(uint16_t Group, uint16_t Element, const std::string& VR, int32_t Length);
    void DropLast();
    void Clear();
    void Assign(const TRDDICOMTags* Source);
    // The bytes the list holds: its records and value blocks, at their capacity.
    int64_t HeldBytes() const { return FHeld + int64_t(FTags.capacity() * sizeof(TEntry)); }

private:
    struct TEntry {
        uint16_t Group, Element;
        char VR[2];
        int32_t Length;
        uint32_t Block, At, Size; // where the value lies
    };
    uint8_t* Room(size_t Size, TEntry& E);
    std::vector<TEntry> FTags;
    std::vector<std::unique_ptr<uint8_t[]>> FBlocks;
    size_t FBlockUsed = 0; // of the last block, when it is shared
    bool FShared = false;  // the last block takes small values
    int64_t FHeld = 0;
};

} // namespace tess
