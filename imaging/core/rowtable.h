#pragma once
// Pointers to every row of a bitmap, all valid at once for the table's life.
// Rotations read rows in any order; file-backed rows would otherwise be
// remapped at every GetScanline and invalidate the previous pointer.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tess {

class TRDBitmap;

class TRDRowTable {
public:
    // Throws EOutOfMemory when a file-backed row cannot be mapped.
    explicit TRDRowTable(TRDBitmap* Bitmap);
    ~TRDRowTable();
    TRDRowTable(const TRDRowTable&) = delete;
    TRDRowTable& operator=(const TRDRowTable&) = delete;

    uint8_t* operator[](int Row) const { return FRows[size_t(Row)]; }

private:
    TRDBitmap* FBitmap;
    std::vector<uint8_t*> FRows;
};

} // namespace tess
