#pragma once
// The IPTC datasets of an image, read from and written to the bare dataset stream
// and its image-resource form (the JPEG APP13 payload).

#include <cstdint>
#include <vector>

namespace tess {

class TRDIPTCInfoList {
public:
    struct TRecord {
        int32_t Record = 0;
        int32_t DataSet = 0;
        std::vector<uint8_t> Data;
    };

    int Count() const { return static_cast<int>(FRecords.size()); }
    const TRecord& GetRecord(int I) const;

    // Appends a copy of the data and returns its index.
    int AddRecord(int32_t Record, int32_t DataSet, const void* Data, int Length);
    void Clear();
    void Assign(const TRDIPTCInfoList* Source);

    // A new block: empty for an empty list; with the header in the image-resource
    // form, else behind the record-version dataset.
    void SaveToStandardBuffer(std::vector<uint8_t>& Buffer, bool WithPhotoshopHeader) const;
    // Replaces the list by the datasets of a block in either form; true when at least
    // one was read. Within a load each dataset counts as a record of its meter and
    // asks it for its memory (imaging/core/loadmeter.h); a refusal ends the list.
    bool LoadFromStandardBuffer(const void* Data, int Length);

    // Set by every change made through the list, cleared by loading.
    bool UserChanged = false;

private:
    std::vector<TRecord> FRecords;
};

} // namespace tess
