// A whole-bitmap conversion between two colour profiles (a 12-megapixel image),
// the work the profile's pixel transform does for every row of an image.

#include "bench/benchimages.h"
#include "imaging/core/bitmap.h"
#include "imaging/core/icc.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tess;

void BM_ICCConvertBitmap12MP(benchmark::State& State) {
    const std::unique_ptr<TRDBitmap> source = bench::CameraImage(4000, 3000);
    TRDICC from, to;
    from.LoadSystemSRGB();
    to.LoadSystemSRGB();
    if (!from.IsValid() || !to.IsValid()) {
        State.SkipWithError("no colour management");
        return;
    }
    TRDBitmap image;
    for (auto _ : State) {
        State.PauseTiming();
        image.Assign(source.get());
        State.ResumeTiming();
        benchmark::DoNotOptimize(from.ConvertBitmap(&image, rd24RGB, &to));
    }
    State.SetItemsProcessed(State.iterations() * 4000 * 3000);
}
BENCHMARK(BM_ICCConvertBitmap12MP)->Unit(benchmark::kMillisecond);

} // namespace
