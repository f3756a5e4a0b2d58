// The camera file test runs last on every file whose type is sought: its cost on
// files that are not camera files, and on one that is.
#include "imaging/core/streams.h"
#include "imaging/raw/rawreader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> Noise(size_t Size) {
    std::vector<uint8_t> v(Size);
    uint32_t x = 7;
    for (auto& b : v) {
        x = x * 1103515245 + 12345;
        b = uint8_t(x >> 16);
    }
    return v;
}

// A little-endian TIFF of Size bytes with a maker that no rule names, and a
// chain of 50 small directories.
std::vector<uint8_t> PlainTiff(size_t Size) {
    std::vector<uint8_t> v = Noise(Size);
    auto put16 = [&](size_t at, uint16_t x) { v[at] = uint8_t(x), v[at + 1] = uint8_t(x >> 8); };
    auto put32 = [&](size_t at, uint32_t x) { put16(at, uint16_t(x)), put16(at + 2, uint16_t(x >> 16)); };
    std::memcpy(v.data(), "II*\0", 4);
    put32(4, 64);
    for (int d = 0; d < 50; ++d) {
        size_t at = 64 + size_t(d) * 64;
        put16(at, 2);
        put16(at + 2, 271), put16(at + 4, 2), put32(at + 6, 8), put32(at + 10, 16);
        put16(at + 14, 256), put16(at + 16, 4), put32(at + 18, 1), put32(at + 22, 640);
        put32(at + 26, d == 49 ? 0 : uint32_t(at + 64));
    }
    std::memcpy(v.data() + 16, "Acme\0\0\0\0", 8);
    return v;
}

void Detect(benchmark::State& State, const std::vector<uint8_t>& File) {
    tess::TRDMemStream m(File.data(), int64_t(File.size()));
    for (auto _ : State) benchmark::DoNotOptimize(tess::RDTryRAWStream(&m));
}

void BM_RawDetectNoise(benchmark::State& State) {
    static const auto file = Noise(4 << 20);
    Detect(State, file);
}
BENCHMARK(BM_RawDetectNoise);

void BM_RawDetectPlainTiff(benchmark::State& State) {
    static const auto file = PlainTiff(4 << 20);
    Detect(State, file);
}
BENCHMARK(BM_RawDetectPlainTiff);

void BM_RawDetectKnownSize(benchmark::State& State) {
    static const auto file = std::vector<uint8_t>(62464, 0);
    Detect(State, file);
}
BENCHMARK(BM_RawDetectKnownSize);

} // namespace
