// What a load's small records cost beside their price: files of nothing but
// one kind of record (JPEG comment segments, PNM comment lines, PNG text
// chunks) loaded through the input/output component inside a load.
// "ns_per_unit" is the processor time of one record, "units_per_unit" what the
// meter charged for it in all (the Record price, its reads and its memory). A
// compressed PNG text of zeros gives the same per inflated byte, beside
// InflateByte's price.

#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/stream.h"
#include "tests/support/layeredbombs.h"
#include "tests/support/sizebombs.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace tess;
using Bytes = std::vector<uint8_t>;

constexpr size_t kRecords = 100'000;

// The file loaded once per iteration (as FileType, 0 by its content), reported per one of its Units.
void Load(benchmark::State& State, const Bytes& File, int64_t Units, int32_t FileType = 0) {
    static const bool started = (RDInitialize(), true);
    benchmark::DoNotOptimize(started);
    int64_t charged = 0;
    for (auto _ : State) {
        TRDLoadScope load;
        TMemoryStream in;
        in.Write(File.data(), int64_t(File.size()));
        in.SetPosition(0);
        TRododUzIO io(nullptr);
        io.LoadFromStreamFormat(&in, FileType);
        if (io.Aborting) State.SkipWithError(io.GetLoadFailReason().c_str());
        charged = RDLoadWorkDone();
    }
    State.counters["ns_per_unit"] = benchmark::Counter(double(Units) * double(State.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["units_per_unit"] = double(charged) / double(Units);
}

void BM_RecordJpegComments(benchmark::State& State) {
    Bytes file = test::bombs::Jpeg(8, 8);
    Bytes segments;
    for (size_t i = 0; i < kRecords; ++i) segments.insert(segments.end(), {0xFF, 0xFE, 0, 2});
    file.insert(file.begin() + 2, segments.begin(), segments.end());
    Load(State, file, kRecords);
}
BENCHMARK(BM_RecordJpegComments)->Unit(benchmark::kMillisecond);

void BM_RecordPnmComments(benchmark::State& State) {
    std::string text = "P2\n";
    for (size_t i = 0; i < kRecords; ++i) text += "#\n";
    text += "2 2\n255\n0 0 0 0\n";
    // The detector reads a few hundred tokens: the file is named a PNM.
    Load(State, Bytes(text.begin(), text.end()), kRecords, 12);
}
BENCHMARK(BM_RecordPnmComments)->Unit(benchmark::kMillisecond);

void BM_RecordPngTexts(benchmark::State& State) { Load(State, test::bombs::PlainPng(8, 8, false, kRecords), kRecords); }
BENCHMARK(BM_RecordPngTexts)->Unit(benchmark::kMillisecond);

// Ten texts of a megabyte of zeros each: what the meter counts is their inflation.
void BM_InflatePngTextOfZeros(benchmark::State& State) {
    constexpr size_t kTexts = 10, kLength = 1 << 20;
    test::ByteWriter png(true);
    test::bombs::PngHead(png, 1, 1, false);
    test::ByteWriter text(true);
    text.Text("Comment");
    text.U8(0);
    text.Put(test::bombs::Deflated(std::string(kLength, '\0')));
    for (size_t i = 0; i < kTexts; ++i) test::bombs::PngChunk(png, "zTXt", text.Bytes);
    test::bombs::PngChunk(png, "IDAT", test::bombs::Deflated(std::string(2, '\0')));
    test::bombs::PngChunk(png, "IEND", {});
    Load(State, png.Bytes, int64_t(kTexts * kLength));
}
BENCHMARK(BM_InflatePngTextOfZeros)->Unit(benchmark::kMillisecond);

} // namespace
