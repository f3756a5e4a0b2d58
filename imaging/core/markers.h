#pragma once
// The application and comment segments of a JPEG file, kept in order so that a
// writer can put them back. Every payload lives in one block the list owns,
// each marker a small entry into it: a file of many tiny segments costs no heap
// block per segment. A pointer from MarkerData stays valid until the next
// AddMarker, SetMarker, Assign or Clear. Within a load the list asks the
// load's meter before it grows; a refusal leaves the list as it was.

#include <cstddef>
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

    // Add and replace copy the payload, which may be one of the list's own; a
    // payload that does not fit in one segment (above RDMaxMarkerLength bytes,
    // or negative), or that the load's meter refuses, is refused with false.
    bool AddMarker(uint8_t Code, const void* Data, int Length);
    bool SetMarker(int I, uint8_t Code, const void* Data, int Length);
    void DeleteMarker(int I);
    void Clear();
    void Assign(const TRDMarkerList* Source);

    // Orders by marker code, keeping the order of equal codes; ICC profile chunks by
    // their sequence number, and an EXIF APP1 ahead of the other APP1 segments.
    void Sort();

private:
    struct TMarker {
        uint32_t Offset; // into FBytes
        uint16_t Length;
        uint8_t Code;
    };
    static_assert(sizeof(TMarker) == 8);
    const TMarker& At(int I) const;
    // The payload appended to the block, as a marker not yet listed; false
    // when the meter refuses the growth or the block would pass 4 GB.
    bool Append(uint8_t Code, const void* Data, int Length, TMarker& Out);
    void Compact();
    std::vector<TMarker> FMarkers;
    std::vector<uint8_t> FBytes;
    size_t FUnused = 0; // bytes of replaced and deleted payloads still in FBytes
};

} // namespace tess
