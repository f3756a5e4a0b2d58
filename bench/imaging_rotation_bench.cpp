// Rotating a camera-size picture (6000 x 4000, 24 bits) by a small angle and
// by a quarter turn, next to a plain copy of the same pixels and to
// ImageMagick doing the same work on one thread (its time includes reading a
// memory-mapped MPC file; the read alone is measured as ImageMagickReadOnly).

#include "bench/benchrawfile.h"
#include "bench/benchtools.h"
#include "imaging/core/bitmap.h"
#include "imaging/core/quarterturns.h"
#include "imaging/proc/inverserotation.h"
#include "imaging/proc/shearrotation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

using namespace tess;

constexpr int Width = 6000, Height = 4000;

void Picture(TRDBitmap& B, TRDPixelFormat Format = rd24RGB) {
    B.FileThreshold = int64_t(1) << 40;
    B.Allocate(Width, Height, Format);
    for (int y = 0; y < B.GetHeight(); ++y) {
        uint8_t* row = B.GetScanline(y);
        for (int i = 0; i < B.GetRowLen(); ++i) row[i] = uint8_t((i * 7 + y * 3) ^ (i >> 5));
    }
}

void CopyImage(benchmark::State& State) {
    TRDBitmap src, dst;
    Picture(src);
    dst.FileThreshold = src.FileThreshold;
    dst.Allocate(Width, Height, rd24RGB);
    for (auto _ : State) {
        for (int y = 0; y < Height; ++y) std::memcpy(dst.GetScanline(y), src.GetScanline(y), size_t(src.GetRowLen()));
        benchmark::DoNotOptimize(dst.GetScanline(0));
    }
}
BENCHMARK(CopyImage)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point Start) { return std::chrono::duration<double>(Clock::now() - Start).count(); }

// The fastest of a few plain copies of Src's rows into Dst.
double FastestCopy(TRDBitmap& Src, TRDBitmap& Dst) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        auto start = Clock::now();
        for (int y = 0; y < Src.GetHeight(); ++y)
            std::memcpy(Dst.GetScanline(y), Src.GetScanline(y), size_t(Src.GetRowLen()));
        benchmark::DoNotOptimize(Dst.GetScanline(0));
        best = std::min(best, Seconds(start));
    }
    return best;
}

// "over_copy": the fastest turn against the fastest copy of the same pixels in this run.
void QuarterTurn(benchmark::State& State) {
    TRDBitmap src, dst;
    Picture(src);
    dst.FileThreshold = src.FileThreshold;
    double best = 1e9;
    for (auto _ : State) {
        auto start = Clock::now();
        RDRotate90CCWToBitmap(&src, &dst);
        benchmark::DoNotOptimize(dst.GetScanline(0));
        best = std::min(best, Seconds(start));
    }
    TRDBitmap copy;
    copy.FileThreshold = src.FileThreshold;
    copy.Allocate(Width, Height, rd24RGB);
    State.counters["over_copy"] = best / FastestCopy(src, copy);
}
BENCHMARK(QuarterTurn)->Unit(benchmark::kMillisecond);

// The other pixel sizes, each with its own block or the plain per-pixel copy.
void QuarterTurnFormat(benchmark::State& State, TRDPixelFormat Format) {
    TRDBitmap src, dst;
    Picture(src, Format);
    dst.FileThreshold = src.FileThreshold;
    for (auto _ : State) {
        RDRotate90CWToBitmap(&src, &dst);
        benchmark::DoNotOptimize(dst.GetScanline(0));
    }
}
BENCHMARK_CAPTURE(QuarterTurnFormat, Bits1, rd1g)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(QuarterTurnFormat, Gray8, rd8g)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(QuarterTurnFormat, Gray16, rd16g)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(QuarterTurnFormat, RGB32, rd32RGB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(QuarterTurnFormat, RGB48, rdRGB48)->Unit(benchmark::kMillisecond);

void HalfTurn(benchmark::State& State) {
    TRDBitmap src, dst;
    Picture(src);
    dst.FileThreshold = src.FileThreshold;
    for (auto _ : State) {
        RDRotate180ToBitmap(&src, &dst);
        benchmark::DoNotOptimize(dst.GetScanline(0));
    }
}
BENCHMARK(HalfTurn)->Unit(benchmark::kMillisecond);

void ShearRotate(benchmark::State& State) {
    TRDBitmap src, b;
    Picture(src);
    b.FileThreshold = src.FileThreshold;
    for (auto _ : State) {
        State.PauseTiming();
        b.Assign(&src);
        State.ResumeTiming();
        RDRotateShear(&b, 7.5, true, TRGB{0, 0, 0});
        benchmark::DoNotOptimize(b.GetScanline(0));
    }
}
BENCHMARK(ShearRotate)->Unit(benchmark::kMillisecond)->Iterations(3);

void QualityRotate(benchmark::State& State, TRDRotateQuality Quality) {
    TRDBitmap src, b;
    Picture(src);
    b.FileThreshold = src.FileThreshold;
    for (auto _ : State) {
        State.PauseTiming();
        b.Assign(&src);
        State.ResumeTiming();
        RDRotateQuality24(&b, 0, Quality, nullptr, nullptr, 7.5);
        benchmark::DoNotOptimize(b.GetScanline(0));
    }
}
BENCHMARK_CAPTURE(QualityRotate, Bilinear, rqBilinear)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(QualityRotate, Bicubic, rqBicubic)->Unit(benchmark::kMillisecond)->Iterations(3);

// ImageMagick on one thread, from a memory-mapped file made once in the run's
// own folder (its pixel cache file beside it goes with the folder).
const std::string& MagickInput() {
    static const std::string path = [] {
        std::string p = bench::Folder() + "/rotation.mpc";
        std::string cmd = bench::MagickConvert() + " -size " + std::to_string(Width) + "x" + std::to_string(Height) +
                          " gradient:red-blue -depth 8 '" + p + "' 2>/dev/null";
        return std::system(cmd.c_str()) == 0 ? p : std::string();
    }();
    return path;
}

void ImageMagick(benchmark::State& State, const char* Operation) {
    if (!bench::NeedMagick(State)) return;
    if (MagickInput().empty()) return State.SkipWithError("ImageMagick could not make its input");
    std::string cmd =
        "MAGICK_THREAD_LIMIT=1 " + bench::MagickConvert() + " '" + MagickInput() + "' " + Operation + " null:";
    for (auto _ : State)
        if (std::system(cmd.c_str()) != 0) State.SkipWithError("convert failed");
}
BENCHMARK_CAPTURE(ImageMagick, ReadOnly, "")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ImageMagick, Rotate7_5, "-background black -rotate -7.5")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(ImageMagick, QuarterTurn, "-rotate -90")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ImageMagick, Bilinear7_5, "-virtual-pixel background -interpolate Bilinear +distort SRT -7.5")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
