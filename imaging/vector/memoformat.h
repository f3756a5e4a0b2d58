#pragma once
// The character-format record of memo text: 280 bytes, stored as they stand in
// vector streams and on the clipboard. A record is a plain value; the padding is
// zero-filled wherever a record is made so that byte equality is stable.

#include "platform/classlib/graphics.h"

#include <cstdint>
#include <string>

namespace tess {

enum : uint8_t { rdmaLeft = 0, rdmaRight = 1, rdmaCenter = 2, rdmaJustify = 3 };

#pragma pack(push, 1)
struct TRDMemoFormat {
    int32_t Count = 0;          // how many characters point at this record
    uint8_t FontName[256] = {}; // length byte, then up to 255 characters
    int32_t FontHeight = 0;     // negative: character height; positive: cell height
    uint8_t FontStyle = 0;      // bit 0 bold, 1 italic, 2 underline, 3 strike-out
    uint8_t Pad1[3] = {};
    int32_t FontColor = 0;
    int32_t BackColor = 0;
    uint8_t BackStyle = 0; // TBrushStyle
    uint8_t Alignment = 0; // rdmaLeft .. rdmaJustify
    uint8_t Pad2[2] = {};

    std::string GetFontName() const;
    void SetFontName(const std::string& Name); // longer names are cut at 255 bytes
};
#pragma pack(pop)
static_assert(sizeof(TRDMemoFormat) == 280, "the record layout is stored in files and on the clipboard");

constexpr size_t kMemoFormatSize = sizeof(TRDMemoFormat);

// Equal when bytes 4 to 279 are equal: the count is not compared.
bool RDMemoFormatsEqual(const TRDMemoFormat& A, const TRDMemoFormat& B);

// A record from a font, a background brush and an alignment, with count 0.
TRDMemoFormat RDMakeMemoFormat(TFont* Font, TBrush* Background, uint8_t Alignment);

// Applies a size step (Shift+F1 smaller, Shift+F2 larger): the magnitude of a
// height moves by one and a result of 0 becomes 1.
int32_t RDMemoHeightStep(int32_t Height, bool Larger);

} // namespace tess
