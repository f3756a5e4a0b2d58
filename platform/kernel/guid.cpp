#include "platform/kernel/guid.h"

#include <sys/random.h>

#include <cstring>
#include <random>

namespace tess {

int32_t CoCreateGuid(TGUID* Guid) {
    if (!Guid) return int32_t(0x80004003u); // E_POINTER
    uint8_t b[16];
    size_t got = 0;
    while (got < sizeof b) {
        ssize_t n = getrandom(b + got, sizeof b - got, 0);
        if (n <= 0) break;
        got += size_t(n);
    }
    if (got < sizeof b) {
        // No kernel entropy (very old kernels, seccomp): still unique enough within a process.
        thread_local std::mt19937_64 rng{std::random_device{}()};
        for (size_t i = got; i < sizeof b; ++i) b[i] = uint8_t(rng());
    }
    std::memcpy(&Guid->D1, b, 4);
    std::memcpy(&Guid->D2, b + 4, 2);
    std::memcpy(&Guid->D3, b + 6, 2);
    std::memcpy(Guid->D4, b + 8, 8);
    Guid->D3 = uint16_t((Guid->D3 & 0x0FFF) | 0x4000);
    Guid->D4[0] = uint8_t((Guid->D4[0] & 0x3F) | 0x80);
    return 0;
}

} // namespace tess
