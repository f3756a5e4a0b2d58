// The load meter: what it costs a real decode (a 24-megapixel JPEG and LZW TIFF
// read outside a load, where the meter is closed, and inside one, where every
// fill, row and allocation is counted), and the price table: what each kind of
// priced work really costs here, in nanoseconds per unit, beside its price.

#include "bench/benchimages.h"
#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/streams.h"
#include "imaging/formats/jpeg.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/stream.h"
#include "tests/support/priceloads.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tess;

constexpr int kWidth = bench::kCameraWidth;
constexpr int kHeight = bench::kCameraHeight;

const std::string& TiffFile() {
    static std::string bytes = [] {
        TMemoryStream out;
        bench::WriteTiffTo(&out, &bench::Camera24MP(), 1); // LZW
        return std::string(static_cast<const char*>(out.GetMemory()), size_t(out.GetSize()));
    }();
    return bytes;
}

// What each priced unit really costs; "ns_per_unit" sits beside the price.

void Report(benchmark::State& State, int64_t UnitsPerIteration) {
    State.counters["ns_per_unit"] = benchmark::Counter(double(UnitsPerIteration) * double(State.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Arg 0: outside a load (the meter closed); 1: inside one, every point counted.
void MaybeMetered(benchmark::State& State, const std::string& File, std::optional<TRDLoadScope>& Load) {
    if (State.range(0) == 0) return;
    Load.emplace();
    RDLoadInput(int64_t(File.size()));
}

void BM_LoadMeterJpeg24MP(benchmark::State& State) {
    const std::string& jpeg = bench::Jpeg24MP();
    for (auto _ : State) {
        std::optional<TRDLoadScope> load;
        MaybeMetered(State, jpeg, load);
        TRDMemStream in(jpeg.data(), int64_t(jpeg.size()));
        TRDBitmap bitmap;
        bitmap.FileThreshold = int64_t(1) << 40;
        TIOParamsVals params{nullptr};
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        const int rows = RDReadJPEGStream(&in, nullptr, &bitmap, params, progress, false, false, false, false, false,
                                          false, -1, false);
        if (aborting || rows != kHeight || RDLoadRefused()) State.SkipWithError("decoding failed");
    }
    // DecodePixel's measure: the decode, per pixel.
    Report(State, int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_LoadMeterJpeg24MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LoadMeterTiffLzw24MP(benchmark::State& State) {
    const std::string& tiff = TiffFile();
    for (auto _ : State) {
        std::optional<TRDLoadScope> load;
        MaybeMetered(State, tiff, load);
        TRDMemStream in(tiff.data(), int64_t(tiff.size()));
        TRDBitmap bitmap;
        if (!bench::ReadTiffInto(&in, bitmap) || RDLoadRefused()) State.SkipWithError("decoding failed");
    }
}
BENCHMARK(BM_LoadMeterTiffLzw24MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The price table: each kind of work in its representative load (the price
// test's), its measured nanoseconds a unit beside its price.
void BM_LoadMeterPrices(benchmark::State& State) {
    static test::PriceLoads loads;
    if (size_t(State.range(0)) >= loads.Loads().size()) return State.SkipWithError("no load for this kind");
    const test::PriceLoad& load = loads.Loads()[size_t(State.range(0))];
    State.SetLabel(std::string(RDLoadWorkName(load.Kind)) + ": " + load.Name);
    test::PriceReading best;
    for (auto _ : State) {
        const test::PriceReading r = test::MeasurePrice(load, 1);
        if (!r.Ran) return State.SkipWithError("the load did not run");
        if (best.Units == 0 || r.Nanoseconds < best.Nanoseconds) best = r;
    }
    State.counters["ns_per_unit"] = best.PerUnit();
    State.counters["price"] = double(RDLoadPrice(load.Kind));
}
BENCHMARK(BM_LoadMeterPrices)->DenseRange(0, int(TRDLoadWork::Count) - 1)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
