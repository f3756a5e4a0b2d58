// The pixel container at camera size (6000 x 4000, 24 bits): allocation and
// reading every row, with the rows in memory and in a temporary file. And a
// layer's picture in class-library storage (a view's legacy bitmap), which the
// class library whitens as it makes it, at 8 and 24 bits: ns per pixel.

#include "imaging/core/bitmap.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using namespace tess;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

void Configure(TRDBitmap& B, bool File) { B.FileThreshold = File ? 0 : int64_t(1) << 40; }

void Allocation(benchmark::State& State, bool File) {
    for (auto _ : State) {
        TRDBitmap b;
        Configure(b, File);
        if (!b.Allocate(kWidth, kHeight, rd24RGB)) State.SkipWithError("allocation failed");
        benchmark::DoNotOptimize(b.GetScanline(0));
    }
}

// Sums every byte of every row, the way a writer or a histogram walks an image.
void RowReading(benchmark::State& State, bool File) {
    TRDBitmap b;
    Configure(b, File);
    if (!b.Allocate(kWidth, kHeight, rd24RGB)) State.SkipWithError("allocation failed");
    for (int y = 0; y < kHeight; ++y) std::memset(b.GetScanline(y), y & 0xFF, size_t(b.GetRowLen()));
    TRDAccessModeScope reading(&b, rdaRead);
    const auto n = size_t(b.GetRowLen());
    for (auto _ : State) {
        uint64_t sum = 0;
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* p = b.GetScanline(y);
            for (size_t i = 0; i < n; ++i) sum += p[i];
        }
        benchmark::DoNotOptimize(sum);
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * kHeight * int64_t(n));
}

// Writes every row, as a reader fills a new image.
void RowWriting(benchmark::State& State, bool File) {
    TRDBitmap b;
    Configure(b, File);
    if (!b.Allocate(kWidth, kHeight, rd24RGB)) State.SkipWithError("allocation failed");
    TRDAccessModeScope writing(&b, rdaWrite);
    const auto n = size_t(b.GetRowLen());
    for (auto _ : State) {
        for (int y = 0; y < kHeight; ++y) std::memset(b.GetScanline(y), y & 0xFF, n);
        b.ReleaseMappedRows();
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * kHeight * int64_t(n));
}

void ClassAllocation(benchmark::State& State, TRDPixelFormat Format) {
    constexpr int kSide = 1000;
    for (auto _ : State) {
        TRDBitmap b;
        b.SetLocation(rdTBitmap);
        if (!b.Allocate(kSide, kSide, Format)) State.SkipWithError("allocation failed");
        benchmark::DoNotOptimize(b.GetScanline(0));
    }
    State.counters["ns_per_pixel"] = benchmark::Counter(double(kSide) * kSide * double(State.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK_CAPTURE(Allocation, memory, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Allocation, file, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RowReading, memory, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RowReading, file, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RowWriting, memory, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RowWriting, file, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClassAllocation, grey8, rd8g)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClassAllocation, rgb24, rd24RGB)->Unit(benchmark::kMillisecond);

} // namespace
