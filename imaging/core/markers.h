#pragma once
// The application and comment segments of a JPEG file, kept in order so that a
// writer can put them back.

#include <cstdint>
#include <vector>

namespace tess {

// The most a JPEG segment can carry after its 2-byte length field.
inline constexpr int RDMaxMarkerLength = 65533;

class TRDMarkerList {
public:
    int Count() const { return static_cast<int>(FMarkers.size()); }
    uint8_t* MarkerData(int I);
    const uint8_t* MarkerData(int I) const;
    uint8_t MarkerType(int I) const;
    int MarkerLength(int I) const;
    int IndexOf(uint8_t Code) const;

    // Add and replace copy the payload; a payload that does not fit in one segment
    // (above RDMaxMarkerLength bytes, or negative) is refused with false.
    bool AddMarker(uint8_t Code, const void* Data, int Length);
    bool SetMarker(int I, uint8_t Code, const void* Data, int Length);
    void DeleteMarker(int I);
    void Clear() { FMarkers.clear(); }
    void Assign(const TRDMarkerList* Source);

    // Orders by marker code, keeping the order of equal codes; ICC profile chunks by
    // their sequence number, and an EXIF APP1 ahead of the other APP1 segments.
    void Sort();

private:
    struct TMarker {
        uint8_t Code;
        std::vector<uint8_t> Data;
    };
    const TMarker& At(int I) const;
    std::vector<TMarker> FMarkers;
};

} // namespace tess
