#pragma once
// The camera-like test image the format benchmarks encode and decode: 24-bit
// ramps with a little seeded noise, so coders see both smooth areas and detail.

#include "imaging/core/bitmap.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace tess::bench {

inline std::unique_ptr<TRDBitmap> CameraImage(int Width, int Height) {
    auto b = std::make_unique<TRDBitmap>();
    b->FileThreshold = int64_t(1) << 40; // kept in memory however large
    b->Allocate(Width, Height, rd24RGB);
    uint32_t seed = 12345;
    for (int y = 0; y < Height; ++y) {
        uint8_t* row = b->GetScanline(y);
        for (int x = 0; x < Width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            row[3 * x + 0] = uint8_t(std::clamp((x * 255) / Width + noise, 0, 255));
            row[3 * x + 1] = uint8_t(std::clamp((y * 255) / Height + noise, 0, 255));
            row[3 * x + 2] = uint8_t(std::clamp(((x + y) / 16) % 256 + noise, 0, 255));
        }
    }
    return b;
}

} // namespace tess::bench
