// The kernel resampler's passes in vector form against the scalar form: a
// 24-megapixel grey (8- and 16-bit) and 48-bit colour picture taken to a
// quarter of each side. Both forms run in every iteration; the counter "speed_vs_scalar"
// (above 1: the vector form is faster) compares the fastest run of each.

#include "imaging/core/bitmap.h"
#include "imaging/core/resample.h"
#include "imaging/core/resamplepass.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace tess;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A photograph-like picture: gradients under noise, one per format.
TRDBitmap& Picture(TRDPixelFormat Format) {
    static std::map<TRDPixelFormat, std::unique_ptr<TRDBitmap>> made;
    auto& b = made[Format];
    if (b) return *b;
    b = std::make_unique<TRDBitmap>();
    b->FileThreshold = int64_t(1) << 40;
    b->Allocate(kWidth, kHeight, Format);
    uint32_t seed = 7;
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = b->GetScanline(y);
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            int noise = int(seed >> 27);
            if (Format == rd8g) {
                row[x] = uint8_t((x + y) * 255 / (kWidth + kHeight) + noise);
                continue;
            }
            uint16_t v[3] = {uint16_t(x * 65535 / kWidth + noise * 256), uint16_t(y * 65535 / kHeight + noise * 256),
                             uint16_t((x + y) * 8 + noise * 256)};
            if (Format == rd16g) std::memcpy(row + size_t(x) * 2, v, 2);
            else std::memcpy(row + size_t(x) * 6, v, 6);
        }
    }
    return *b;
}

// One resampling to a quarter of each side through the chosen form.
template <class T, int C>
double ResampleOnce(TRDBitmap& Source, TResampleFilter Filter, bool Vector) {
    auto start = Clock::now();
    int dw = kWidth / 4, dh = kHeight / 4;
    TRDBitmap dest;
    dest.FileThreshold = int64_t(1) << 40;
    dest.Allocate(dw, dh, Source.GetPixelFormat());
    std::vector<T> row(size_t(kWidth) * C);
    RDTwoPass<T, C>(
        kWidth, kHeight, dw, dh, RDFilterTable[Filter],
        [&](int y) {
            // As the library does: bytes straight from the row, words copied out to be aligned.
            if constexpr (sizeof(T) == 1) return static_cast<const T*>(Source.GetScanline(y));
            std::memcpy(row.data(), Source.GetScanline(y), row.size() * sizeof(T));
            return static_cast<const T*>(row.data());
        },
        [&](int y, const T* r) { std::memcpy(dest.GetScanline(y), r, size_t(dw) * C * sizeof(T)); }, [](int) {},
        Vector);
    benchmark::DoNotOptimize(dest.GetScanline(0)[0]);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <class T, int C>
void Compare(benchmark::State& State, TRDPixelFormat Format) {
    if (!RDResampleVectorAvailable()) return State.SkipWithError("no vector unit on this processor");
    TResampleFilter filter = State.range(0) == 0 ? rfTriangle : rfLanczos3;
    State.SetLabel(filter == rfTriangle ? "Triangle" : "Lanczos3");
    TRDBitmap& source = Picture(Format);
    double vector = 1e9, scalar = 1e9;
    for (auto _ : State) {
        double v = ResampleOnce<T, C>(source, filter, true);
        State.SetIterationTime(v);
        vector = std::min(vector, v);
        scalar = std::min(scalar, ResampleOnce<T, C>(source, filter, false));
    }
    State.counters["scalar_ms"] = scalar * 1000;
    State.counters["speed_vs_scalar"] = scalar / vector;
}

void BM_ResampleGrey8_24MPToQuarter(benchmark::State& State) { Compare<uint8_t, 1>(State, rd8g); }
BENCHMARK(BM_ResampleGrey8_24MPToQuarter)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_ResampleGrey16_24MPToQuarter(benchmark::State& State) { Compare<uint16_t, 1>(State, rd16g); }
BENCHMARK(BM_ResampleGrey16_24MPToQuarter)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_ResampleRGB48_24MPToQuarter(benchmark::State& State) { Compare<uint16_t, 3>(State, rdRGB48); }
BENCHMARK(BM_ResampleRGB48_24MPToQuarter)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
