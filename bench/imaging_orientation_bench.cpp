// Turning a camera-size thumbnail-to-preview range of pictures upright, and
// widening a scanned 1-bit page to 24 bits for class-library storage.

#include "imaging/core/bitmap.h"
#include "imaging/core/colorreduction.h"
#include "imaging/core/tiffhandler.h"
#include "platform/classlib/graphics.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using namespace tess;

void Orientation(benchmark::State& State, int Orientation) {
    TRDBitmap b;
    b.FileThreshold = int64_t(1) << 40;
    b.Allocate(1600, 1200, rd24RGB);
    for (int y = 0; y < b.GetHeight(); ++y) std::memset(b.GetScanline(y), y & 0xFF, size_t(b.GetRowLen()));
    for (auto _ : State) {
        RDApplyEXIFOrientation(&b, Orientation);
        benchmark::DoNotOptimize(b.GetScanline(0));
    }
}
BENCHMARK_CAPTURE(Orientation, RotateClockwise, 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Orientation, Transpose, 5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Orientation, HalfTurn, 3)->Unit(benchmark::kMillisecond);

void Expand1Bit(benchmark::State& State) {
    TBitmap page;
    page.SetPixelFormat(pf1bit);
    page.SetSize(2480, 3508);
    for (int y = 0; y < page.GetHeight(); ++y) std::memset(page.GetScanLine(y), 0x5A, size_t(page.GetRowBytes()));
    TBitmap wide;
    for (auto _ : State) {
        RDExpand1BitTo24Bit(&page, &wide);
        benchmark::DoNotOptimize(wide.GetScanLine(0));
    }
}
BENCHMARK(Expand1Bit)->Unit(benchmark::kMillisecond);

} // namespace
