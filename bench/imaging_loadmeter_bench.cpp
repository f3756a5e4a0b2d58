// The load meter: what it costs a real decode (a 24-megapixel JPEG, LZW and deflate TIFF
// read outside a load, where the meter is closed, and inside one, where every
// fill, row and allocation is counted), and the price table: what each kind of
// priced work really costs here, in nanoseconds per unit, beside its price.

#include "bench/benchimages.h"
#include "bench/benchtools.h"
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

// The camera picture as the writer stores it, a row a strip: the most strips,
// and so the most counts of the meter, a picture of this size comes in.
// Compression as the writer numbers it: 5 LZW, 9 deflate.
const std::string& TiffFile(int Compression) {
    static std::string lzw, deflate;
    std::string& bytes = Compression == 5 ? lzw : deflate;
    if (bytes.empty()) {
        TMemoryStream out;
        bench::WriteTiffTo(&out, &bench::Camera24MP(), Compression);
        bytes.assign(static_cast<const char*>(out.GetMemory()), size_t(out.GetSize()));
    }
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

// The same TIFF read with the meter closed and open, in alternating rounds:
// ours_over_closed is what the meter adds to the decode (1.02 is 2 %).
// Range 0: the compression as the writer numbers it, LZW (5) or deflate (9).
void BM_LoadMeterTiff24MP(benchmark::State& State) {
    const std::string& tiff = TiffFile(int(State.range(0)));
    auto read = [&](bool Metered) {
        const double start = bench::ProcessSeconds();
        std::optional<TRDLoadScope> load;
        if (Metered) {
            load.emplace();
            RDLoadInput(int64_t(tiff.size()));
        }
        TRDMemStream in(tiff.data(), int64_t(tiff.size()));
        TRDBitmap bitmap;
        const bool ok = bench::ReadTiffInto(&in, bitmap) && bitmap.GetHeight() == kHeight && !RDLoadRefused();
        return ok ? bench::ProcessSeconds() - start : -1;
    };
    bench::TPairedRuns runs;
    if (!runs.Alternate(
            State, [&] { return read(true); }, [&] { return read(false); }))
        return State.SkipWithError("decoding failed");
    runs.Report(State, "closed");
}
BENCHMARK(BM_LoadMeterTiff24MP)
    ->Arg(5)
    ->Arg(9)
    ->ArgName("compression")
    ->UseManualTime()
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond);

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
