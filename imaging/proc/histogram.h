#pragma once
// Counting the levels of an image: 256 entries of red, green, blue and grey
// counters. Only 24-bit images are counted (nothing is converted); a
// selection mask, when given and not empty, limits the count to its pixels
// inside its bounding box.

#include <array>
#include <cstdint>

namespace tess {

class TRDBitmap;
class TRDMask;

struct TRDHistogramEntry {
    uint32_t Red = 0, Green = 0, Blue = 0, Gray = 0;
};
static_assert(sizeof(TRDHistogramEntry) == 16);
using TRDHistogram = std::array<TRDHistogramEntry, 256>;

// False, and Histogram untouched, for a missing or non-24-bit image.
bool GetHistogram(TRDBitmap* Image, const TRDMask* Selection, TRDHistogram& Histogram);

} // namespace tess
