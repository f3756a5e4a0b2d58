// Preview latency through the RAW preview plug-in: a 24-megapixel TIFF-structured
// RAW file (12-bit packed sensor data) whose sub-directory holds a 1.5-megapixel
// JPEG preview, loaded by name as the main window does. Beside it, djpeg
// decoding the same JPEG bytes in the same run; the goal is at most 1.2 times
// djpeg's time.

#include "bench/benchrawfile.h"
#include "imaging/core/bitmap.h"
#include "imaging/io/formatregistry.h"
#include "imaging/iocomponent/extplugins.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/library/startup.h"
#include "platform/sys/sysutils.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tess;

constexpr int kPreviewWidth = 1500, kPreviewHeight = 1000;
constexpr int64_t kSensorPixels = 6000 * 4000;

using bench::Folder;

// 12-bit packed sensor data of the full size, then the preview.
std::string MakeRawFile(const std::vector<uint8_t>& Jpeg) {
    bench::TSensor sensor{6000, 4000, 12, std::vector<uint8_t>(size_t(kSensorPixels * 3 / 2))};
    uint32_t seed = 1;
    for (uint8_t& v : sensor.Data) {
        seed = seed * 1664525u + 1013904223u;
        v = uint8_t(seed >> 24);
    }
    std::string name = Folder() + "/shot.nef";
    bench::WriteBytes(name, bench::RawWithPreview(Jpeg, kPreviewWidth, kPreviewHeight, sensor));
    return name;
}

struct TFixture {
    std::string RawFile;
    std::string ChainFile; // a camera file with a chain of 200,000 directories
    std::string JpegFile;
    std::vector<uint8_t> Jpeg;
    bool Ready = false;
};

const TFixture& Fixture() {
    static TFixture f = [] {
        TFixture t;
        std::vector<uint8_t> jpeg = bench::PhotoJpeg(kPreviewWidth, kPreviewHeight, "preview.jpg");
        if (jpeg.empty()) return t;
        t.JpegFile = Folder() + "/preview.jpg";
        t.Jpeg = jpeg;
        t.RawFile = MakeRawFile(jpeg);
        t.ChainFile = Folder() + "/chain.nef";
        bench::WriteBytes(t.ChainFile, bench::CameraChain(200000, false));
        RDInitialize();
        RDFormatRegistryRemove(20);
        t.Ready = RDIOPluginLoad(bench::ProgramFolder() + "dcrawlib.so") != 0;
        return t;
    }();
    return f;
}

void BM_RawPreviewThroughPlugin(benchmark::State& State) {
    const TFixture& f = Fixture();
    if (!f.Ready) return State.SkipWithError("cjpeg or dcrawlib.so missing");
    TRododUzIO io(nullptr);
    std::wstring name = UTF8Decode(f.RawFile);
    for (auto _ : State) {
        io.LoadFromFile(name);
        if (io.Aborting) return State.SkipWithError("the preview did not load");
        benchmark::DoNotOptimize(io.GetRDBitmap()->GetScanline(0));
    }
}
BENCHMARK(BM_RawPreviewThroughPlugin)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's road for a camera file whose directory chain is 200,000 long
// (3.6 MB): its parameters, then the load, by name through the plug-in. It has no
// preview and no rule knows its maker: it fails, in well under 0.5 s.
void BM_TiffChainThroughPlugin(benchmark::State& State) {
    const TFixture& f = Fixture();
    if (!f.Ready) return State.SkipWithError("cjpeg or dcrawlib.so missing");
    TRododUzIO io(nullptr);
    std::wstring name = UTF8Decode(f.ChainFile);
    for (auto _ : State) {
        io.ReadParamsFromFile(name);
        io.LoadFromFile(name);
        benchmark::DoNotOptimize(io.Aborting);
    }
}
BENCHMARK(BM_TiffChainThroughPlugin)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same bytes through the library's own JPEG reader, in process: what the
// plug-in road adds on top of decoding.
void BM_RawPreviewJpegInProcess(benchmark::State& State) {
    const TFixture& f = Fixture();
    if (!f.Ready) return State.SkipWithError("cjpeg or dcrawlib.so missing");
    TRododUzIO io(nullptr);
    for (auto _ : State) {
        io.LoadFromBuffer(f.Jpeg.data(), int32_t(f.Jpeg.size()), 3);
        if (io.Aborting) return State.SkipWithError("the JPEG did not load");
        benchmark::DoNotOptimize(io.GetRDBitmap()->GetScanline(0));
    }
}
BENCHMARK(BM_RawPreviewJpegInProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: djpeg decoding the same bytes, process start included.
void BM_RawPreviewDjpegSameBytes(benchmark::State& State) {
    const TFixture& f = Fixture();
    if (!f.Ready) return State.SkipWithError("cjpeg or dcrawlib.so missing");
    std::string cmd = "djpeg -pnm -outfile /dev/null '" + f.JpegFile + "'";
    for (auto _ : State)
        if (std::system(cmd.c_str()) != 0) return State.SkipWithError("djpeg failed");
}
BENCHMARK(BM_RawPreviewDjpegSameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
