// Gaussian blur of a camera-size grey picture (6000 x 4000, 24 megapixels),
// next to ImageMagick's -gaussian-blur on one thread in the same run. Its
// time includes starting and reading a memory-mapped MPC file, measured alone
// as well; the counters give the ratio with and without that read.

#include "bench/meteredrounds.h"
#include "imaging/core/bitmap.h"
#include "imaging/core/gaussianblur.h"
#include "imaging/core/loadmeter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using namespace tess;
using Clock = std::chrono::steady_clock;

constexpr int Width = 6000, Height = 4000;

void Picture(TRDBitmap& B) {
    B.FileThreshold = int64_t(1) << 40;
    B.Allocate(Width, Height, rd8g);
    for (int y = 0; y < Height; ++y) {
        uint8_t* row = B.GetScanline(y);
        for (int x = 0; x < Width; ++x) row[x] = uint8_t((x * 7 + y * 3) ^ (x >> 5));
    }
}

void GaussianBlurGray8(benchmark::State& State) {
    TRDBitmap b;
    Picture(b);
    double radius = double(State.range(0)) / 10;
    for (auto _ : State) {
        RDGaussianBlurGray8(b, 0, 0, Width - 1, Height - 1, radius);
        benchmark::DoNotOptimize(b.GetScanline(0));
    }
    State.SetItemsProcessed(State.iterations() * int64_t(Width) * Height);
}
BENCHMARK(GaussianBlurGray8)->Arg(10)->Arg(20)->Arg(50)->Unit(benchmark::kMillisecond);

const std::string& MagickInput() {
    static const std::string path = [] {
        std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
        std::string p = dir + "/tess_gaussianblur_bench_" + std::to_string(getpid()) + ".mpc";
        std::string cmd = bench::MagickConvert() + " -size " + std::to_string(Width) + "x" + std::to_string(Height) +
                          " gradient:black-white -colorspace Gray -depth 8 '" + p + "' 2>/dev/null";
        if (std::system(cmd.c_str()) != 0) return std::string();
        // Plain buffers: the strings are gone by the time exit handlers run.
        static char mpc[4096], cache[4096];
        std::snprintf(mpc, sizeof mpc, "%s", p.c_str());
        std::snprintf(cache, sizeof cache, "%.*scache", int(p.size() - 3), p.c_str());
        std::atexit([] {
            std::remove(mpc);
            std::remove(cache);
        });
        return p;
    }();
    return path;
}

double MagickSeconds(const std::string& Operation) {
    std::string cmd = bench::MagickConvert() + " -limit thread 1 '" + MagickInput() + "' " + Operation + " null:";
    auto start = Clock::now();
    if (std::system(cmd.c_str()) != 0) return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One iteration blurs with both, radius 2, and reports both times and their ratio.
void SideBySide(benchmark::State& State) {
    if (!bench::NeedMagick(State)) return;
    if (MagickInput().empty()) return State.SkipWithError("ImageMagick could not make its input");
    TRDBitmap b;
    Picture(b);
    double ours = 0, magick = 0, read = 0;
    for (auto _ : State) {
        auto start = Clock::now();
        RDGaussianBlurGray8(b, 0, 0, Width - 1, Height - 1, 2);
        benchmark::DoNotOptimize(b.GetScanline(0));
        ours += std::chrono::duration<double>(Clock::now() - start).count();
        read += MagickSeconds("");
        magick += MagickSeconds("-gaussian-blur 0x2");
        if (magick < 0 || read < 0) {
            State.SkipWithError("convert failed");
            return;
        }
    }
    double n = double(State.iterations());
    State.counters["ours_ms"] = 1000 * ours / n;
    State.counters["magick_ms"] = 1000 * magick / n;
    State.counters["magick_read_ms"] = 1000 * read / n;
    State.counters["magick_over_ours"] = magick / ours;
    State.counters["magick_blur_only_over_ours"] = (magick - read) / ours;
}
BENCHMARK(SideBySide)->Unit(benchmark::kMillisecond)->Iterations(2);

// Within a load: a blur of 1000 x 1000 at a radius of Arg / 10, and the time
// per unit of blur work it was charged (ns_per_unit), best of the runs.
void BlurWork(benchmark::State& State) {
    TRDBitmap b;
    b.Allocate(1000, 1000, rd8g);
    for (int y = 0; y < 1000; ++y) {
        uint8_t* row = b.GetScanline(y);
        for (int x = 0; x < 1000; ++x) row[x] = uint8_t((x * 7 + y * 3) ^ (x >> 5));
    }
    int64_t units = 0;
    const double best = bench::FastestMeteredRound(
        State, [&] { RDGaussianBlurGray8(b, 0, 0, 999, 999, double(State.range(0)) / 10); },
        [&] { units = bench::UnitsOf(TRDLoadWork::BlurPixel); });
    bench::SetUnitCounters(State, units, best);
}
BENCHMARK(BlurWork)->Arg(5)->Arg(10)->Arg(30)->Arg(100)->Arg(300)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace
