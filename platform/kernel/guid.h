#pragma once
// Globally unique identifiers: random version-4 values (RFC 4122 variant)
// drawn from the kernel's random source. CoCreateGuid answers 0 on success
// and a negative code for a null target.

#include <cstdint>

namespace tess {

struct TGUID {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    uint8_t D4[8] = {};
    friend bool operator==(const TGUID&, const TGUID&) = default;
};
static_assert(sizeof(TGUID) == 16, "stored as 16 bytes");

int32_t CoCreateGuid(TGUID* Guid);

} // namespace tess
