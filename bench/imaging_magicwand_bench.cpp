// The magic wand's fill over a camera-size picture (6000 x 4000, 24 bits)
// whose region covers most of the image, next to ImageMagick's flood fill of
// the same picture on one thread (its time includes reading the file).

#include "bench/benchrawfile.h"
#include "bench/benchtools.h"
#include "imaging/core/bitmap.h"
#include "imaging/core/mask.h"
#include "imaging/proc/magicwand.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using namespace tess;

constexpr int Width = 6000, Height = 4000;

// Light background with dark rings: the region winds around every ring.
void Picture(TRDBitmap& B) {
    B.FileThreshold = int64_t(1) << 40;
    B.Allocate(Width, Height, rd24RGB);
    for (int y = 0; y < Height; ++y) {
        auto* row = reinterpret_cast<TRGB*>(B.GetScanline(y));
        for (int x = 0; x < Width; ++x) {
            int dx = x % 200 - 100, dy = y % 200 - 100, r = dx * dx + dy * dy;
            uint8_t v = r > 2500 && r < 3600 ? 20 : uint8_t(200 + (x ^ y) % 4);
            row[x] = TRGB{v, v, v};
        }
    }
}

void WandFill(benchmark::State& State) {
    TRDBitmap b;
    Picture(b);
    TRDMask mask;
    mask.AllocateBits(Width, Height, 8);
    for (auto _ : State) {
        RDMagicWandFill(&b, 0, 0, 255, &mask, 10, false);
        benchmark::DoNotOptimize(mask.Bits.get());
    }
}
BENCHMARK(WandFill)->Unit(benchmark::kMillisecond)->Iterations(3);

void ImageMagickFloodFill(benchmark::State& State, const char* Operation) {
    if (!bench::NeedMagick(State)) return;
    static const std::string input = [] {
        TRDBitmap b;
        Picture(b);
        // The run's own folder: ImageMagick's pixel cache file beside the
        // .mpc goes with it at exit.
        std::string p = bench::Folder() + "/wand";
        FILE* f = std::fopen((p + ".ppm").c_str(), "wb");
        if (!f) return std::string();
        std::fprintf(f, "P6\n%d %d\n255\n", Width, Height);
        for (int y = 0; y < Height; ++y) std::fwrite(b.GetScanline(y), 3, size_t(Width), f); // grey: order is moot
        std::fclose(f);
        std::string cmd = bench::MagickConvert() + " '" + p + ".ppm' '" + p + ".mpc' && rm -f '" + p + ".ppm'";
        return std::system(cmd.c_str()) == 0 ? p + ".mpc" : std::string();
    }();
    if (input.empty()) {
        State.SkipWithError("ImageMagick could not make its input");
        return;
    }
    std::string cmd = "MAGICK_THREAD_LIMIT=1 " + bench::MagickConvert() + " '" + input + "' " + Operation + " null:";
    for (auto _ : State)
        if (std::system(cmd.c_str()) != 0) State.SkipWithError("convert failed");
}
BENCHMARK_CAPTURE(ImageMagickFloodFill, ReadOnly, "")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(ImageMagickFloodFill, FloodFill, "-fuzz 4% -fill red -draw 'color 0,0 floodfill'")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
