// Scaling a camera-size picture (6000 x 4000, 24 bits): resampling to a quarter
// of its width and height with the linear and the three-lobe kernels and the area
// integrator, and rendering it into a view-sized buffer as the image view does.

#include "imaging/core/bitmap.h"
#include "imaging/core/resample.h"

#include <benchmark/benchmark.h>

namespace {

using namespace tess;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A picture with smooth areas and detail, made once.
TRDBitmap& Camera() {
    static TRDBitmap picture;
    static TRDBitmap* b = [] {
        TRDBitmap* p = &picture;
        p->FileThreshold = int64_t(1) << 40;
        p->Allocate(kWidth, kHeight, rd24RGB);
        for (int y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<TRGB*>(p->GetScanline(y));
            for (int x = 0; x < kWidth; ++x)
                row[x] = TRGB{uint8_t((x ^ y) & 0xFF), uint8_t(y * 255 / kHeight), uint8_t(x * 255 / kWidth)};
        }
        return p;
    }();
    return *b;
}

void ResampleQuarter(benchmark::State& State, TResampleFilter Filter) {
    TRDBitmap& src = Camera();
    TRDBitmap dst(kWidth / 4, kHeight / 4, rd24RGB);
    for (auto _ : State) {
        RDResampleFiltered(&src, &dst, Filter);
        benchmark::DoNotOptimize(dst.GetScanline(0));
    }
    State.SetItemsProcessed(State.iterations() * int64_t(kWidth) * kHeight);
}

// The whole picture fitted into a 1920 x 1080 back buffer (1620 x 1080 drawn).
void RenderToView(benchmark::State& State, TResampleFilter Filter) {
    TRDBitmap& src = Camera();
    TRDBitmap view(1920, 1080, rd24RGB);
    for (auto _ : State) {
        src.RenderToTRDBitmap(&view, 150, 0, 1620, 1080, 0, 0, kWidth, kHeight, 255, Filter, 0);
        benchmark::DoNotOptimize(view.GetScanline(0));
    }
}

BENCHMARK_CAPTURE(ResampleQuarter, Triangle, rfTriangle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ResampleQuarter, Lanczos3, rfLanczos3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ResampleQuarter, BilinearArea, rfBilinear)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ResampleQuarter, FastLinear, rfFastLinear)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderToView, Nearest, rfNone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderToView, Triangle, rfTriangle)->Unit(benchmark::kMillisecond);

} // namespace
