#pragma once
// PLACEHOLDERS. The metadata containers (JPEG markers, IPTC list, ICC profile,
// DICOM tags, imaging annotations, maker-note directory) are their own units,
// not here yet. Until they land, the image parameters hold these small
// stand-ins, which keep the bytes they are given and copy them whole. Replace
// each alias with the real class when its unit is merged.

#include <cstdint>
#include <string>
#include <vector>

namespace tess {

// One JPEG application or comment marker: its code (0xE1 = APP1) and data.
struct TIOMarkerPlaceholder {
    uint8_t Type = 0;
    std::vector<uint8_t> Data;
};

// Stand-in for the JPEG marker list.
class TIOMarkerListPlaceholder {
public:
    std::vector<TIOMarkerPlaceholder> Items;

    int Count() const { return static_cast<int>(Items.size()); }
    void Clear() { Items.clear(); }
    int AddMarker(uint8_t Type, const std::vector<uint8_t>& Data) {
        Items.push_back({Type, Data});
        return Count() - 1;
    }
    void DeleteMarker(int Index) { Items.erase(Items.begin() + Index); }
    void Assign(const TIOMarkerListPlaceholder& Source) { Items = Source.Items; }
};

// Stand-in for the IPTC dataset list.
class TIOIPTCListPlaceholder {
public:
    struct Item {
        uint8_t Record = 0;
        uint8_t DataSet = 0;
        std::string Value;
    };
    std::vector<Item> Items;
    bool UserChanged = false;

    void Clear() {
        Items.clear();
        UserChanged = false;
    }
    void Assign(const TIOIPTCListPlaceholder& Source) {
        Items = Source.Items;
        UserChanged = Source.UserChanged;
    }
};

// Stand-in for the objects kept as opaque bytes here: an ICC profile, the
// DICOM tags, the imaging annotations, the maker-note directory.
class TIOBlobPlaceholder {
public:
    std::vector<uint8_t> Data;
    void Clear() { Data.clear(); }
    void Assign(const TIOBlobPlaceholder& Source) { Data = Source.Data; }
};

using TIOMarkerList = TIOMarkerListPlaceholder;  // will be TRDMarkerList
using TIOIPTCList = TIOIPTCListPlaceholder;      // will be TRDIPTCInfoList
using TIOICCProfile = TIOBlobPlaceholder;        // will be TRDICC
using TIODICOMTags = TIOBlobPlaceholder;         // will be TRDDICOMTags
using TIOImagingAnnot = TIOBlobPlaceholder;      // will be TRDImagingAnnot
using TIOMakerNote = TIOBlobPlaceholder;         // will be TRDTagsHandler

// True for an APP1 payload that is an EXIF block ("Exif" and two zero bytes).
// Will be RDIsEXIFMarker.
inline bool IOIsEXIFMarkerData(const std::vector<uint8_t>& Data) {
    static const uint8_t sig[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (Data.size() < 6) return false;
    for (int i = 0; i < 6; ++i)
        if (Data[size_t(i)] != sig[i]) return false;
    return true;
}

} // namespace tess
