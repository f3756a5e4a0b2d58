#pragma once
// One 24-bit colour as the image library stores it: blue, green, red in memory,
// the layout of rd24RGB pixels and of palettes.

#include <cstdint>

namespace tess {

struct TRGB {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
    friend bool operator==(const TRGB&, const TRGB&) = default;
};
static_assert(sizeof(TRGB) == 3, "TRGB must pack to three bytes");

} // namespace tess
