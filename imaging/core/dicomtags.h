#pragma once
// The data elements a DICOM file held: group, element, value representation and
// the raw value bytes.

#include <cstdint>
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
    const TRDDICOMTag& GetTag(int I) const;
    // Takes over Data; VR is kept only when it has two characters; a negative Length
    // keeps no data.
    int AddTag(uint16_t Group, uint16_t Element, const std::string& VR, std::vector<uint8_t> Data, int32_t Length);
    void Clear() { FTags.clear(); }
    void Assign(const TRDDICOMTags* Source);

private:
    std::vector<TRDDICOMTag> FTags;
};

} // namespace tess
