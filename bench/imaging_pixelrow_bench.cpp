// The pixel-row conversion over a camera-size picture (6000 x 4000) for the
// layouts every RGB, 16-bit and grey TIFF passes through, beside the same
// conversion one byte at a time in the same run: "ours_over_byte_loop" is our
// processor time over the byte loop's (below 1 we are faster), the median of
// paired rounds with their spread. Also CMYK rows through the built-in press
// profile, a row a call, beside one call a pixel; and the rows of a
// photograph's 6000 x 4000 inks turned to RGB, in rows a second.

#include "bench/benchimages.h"
#include "bench/benchtools.h"
#include "imaging/core/defaults.h"
#include "imaging/io/pixelrowconvert.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace tess;

constexpr int kWidth = 6000, kHeight = 4000;

struct TConversion {
    const char* Name;
    int From, To, InBytes, OutBytes;
};
constexpr TConversion kConversions[] = {
    {"RGB_to_BGR", rdrowRGB, rdrowBGR, 3, 3},
    {"RGB16_to_BGR", rdrowRGB16, rdrowBGR, 6, 3},
    {"RGB16BE_to_BGR", rdrowRGB16BE, rdrowBGR, 6, 3},
    {"BGR_to_grey", rdrowBGR, rdrowGray, 3, 1},
};

// The conversions as they were written before: one pixel, one byte at a time.
void ByteLoop(const uint8_t* S, const TConversion& C, uint8_t* D, size_t N) {
    const int32_t r = RDGrayWeights.Red, g = RDGrayWeights.Green, b = RDGrayWeights.Blue;
    for (size_t i = 0; i < N; ++i, S += C.InBytes, D += C.OutBytes) {
        if (C.From == rdrowRGB) {
            const uint8_t first = S[0];
            D[0] = S[2], D[1] = S[1], D[2] = first;
        } else if (C.From == rdrowRGB16) D[0] = S[5], D[1] = S[3], D[2] = S[1];
        else if (C.From == rdrowRGB16BE) D[0] = S[4], D[1] = S[2], D[2] = S[0];
        else D[0] = uint8_t((S[2] * r + S[1] * g + S[0] * b) / 100);
    }
}

void BM_PixelRowConversion(benchmark::State& State, const TConversion* C) {
    std::vector<uint8_t> in(size_t(kWidth) * C->InBytes * 64), out(size_t(kWidth) * C->OutBytes);
    uint32_t x = 1;
    for (uint8_t& v : in) x = x * 1664525u + 1013904223u, v = uint8_t(x >> 24);
    const size_t rowIn = size_t(kWidth) * C->InBytes;
    // Each pass converts the picture's rows from a 64-row source that stays in cache,
    // as a strip reader does.
    auto pass = [&](bool Ours) {
        const double start = bench::ProcessSeconds();
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* row = in.data() + size_t(y % 64) * rowIn;
            if (Ours) RDConvertPixelRow(row, C->From, out.data(), C->To, kWidth, nullptr);
            else ByteLoop(row, *C, out.data(), size_t(kWidth));
            benchmark::DoNotOptimize(out.data());
        }
        return bench::ProcessSeconds() - start;
    };
    bench::TPairedRuns runs;
    runs.Alternate(
        State, [&] { return pass(true); }, [&] { return pass(false); });
    runs.Report(State, "byte_loop");
}

// CMYK rows through the built-in press profile, a whole row a call, beside the
// same pixels one call each (how every CMYK pixel went before):
// "ours_over_pixel_calls" below 1 means the rows are faster.
void BM_CMYKRowsThroughTheProfile(benchmark::State& State) {
    constexpr int w = 2000, h = 500;
    std::vector<uint8_t> in(size_t(w) * 4 * 64), out(size_t(w) * 3);
    uint32_t x = 7;
    for (uint8_t& v : in) x = x * 1664525u + 1013904223u, v = uint8_t(x >> 24);
    if (!RDInitDefaultCMYKTransforms()) return State.SkipWithError("no CMYK profile");
    auto pass = [&](bool Ours) {
        const double start = bench::ProcessSeconds();
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = in.data() + size_t(y % 64) * w * 4;
            if (Ours) {
                RDConvertPixelRow(row, rdrowCMYKInv, out.data(), rdrowBGR, w, nullptr);
            } else {
                for (int i = 0; i < w; ++i)
                    RDConvertCMYKPixelToRGB(row + 4 * i, reinterpret_cast<TRGB*>(out.data())[i]);
            }
            benchmark::DoNotOptimize(out.data());
        }
        return bench::ProcessSeconds() - start;
    };
    bench::TPairedRuns runs;
    runs.Alternate(
        State, [&] { return pass(true); }, [&] { return pass(false); });
    runs.Report(State, "pixel_calls");
}
BENCHMARK(BM_CMYKRowsThroughTheProfile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The inks a CMYK JPEG of a photograph holds (a camera-like picture turned to
// CMYK once), turned back to RGB a row at a time, as the JPEG reader does:
// "rows_per_second" of 6000 pixels, and nanoseconds a pixel.
void BM_CMYKPhotographRowsToRGB(benchmark::State& State) {
    constexpr int rows = 256; // a strip that stays near the cache, read over and over
    if (!RDInitDefaultCMYKTransforms()) return State.SkipWithError("no CMYK profile");
    const std::unique_ptr<TRDBitmap> photo = bench::CameraImage(kWidth, rows);
    std::vector<uint8_t> inks(size_t(kWidth) * 4 * rows), out(size_t(kWidth) * 3);
    for (int y = 0; y < rows; ++y)
        RDConvertPixelRow(photo->GetScanline(y), rdrowBGR, inks.data() + size_t(y) * kWidth * 4, rdrowCMYKInv, kWidth,
                          nullptr);
    double best = 0;
    for (auto _ : State) {
        const double start = bench::ProcessSeconds();
        for (int y = 0; y < kHeight; ++y) {
            RDConvertPixelRow(inks.data() + size_t(y % rows) * kWidth * 4, rdrowCMYKInv, out.data(), rdrowBGR, kWidth,
                              nullptr);
            benchmark::DoNotOptimize(out.data());
        }
        const double seconds = bench::ProcessSeconds() - start;
        State.SetIterationTime(seconds);
        best = best == 0 ? seconds : std::min(best, seconds);
    }
    State.counters["rows_per_second"] = kHeight / best;
    State.counters["ns_per_pixel"] = best * 1e9 / (double(kWidth) * kHeight);
}
BENCHMARK(BM_CMYKPhotographRowsToRGB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

const int kRegistered = [] {
    for (const TConversion& c : kConversions)
        benchmark::RegisterBenchmark((std::string("BM_PixelRowConversion/") + c.Name).c_str(), BM_PixelRowConversion,
                                     &c)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(9);
    return 0;
}();

} // namespace
