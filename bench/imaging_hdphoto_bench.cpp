// HD Photo decoding of a camera-size image (6000 x 4000, 24 bits, lossless)
// beside jxrlib's own JxrDecApp on the same file, in the same run: both use
// the same library, so the difference is the glue's share (the child processes
// and sending the decoded stripes across).

#include "bench/benchimages.h"
#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/hdphoto.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using namespace tess;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

const std::string& HDPFile() {
    static std::string bytes = [] {
        RDWICInitialize();
        auto image = bench::CameraImage(kWidth, kHeight);
        TRDBitmap& b = *image;
        TMemoryStream out;
        TIOParamsVals params(nullptr);
        params.HDP_LOSSLESS = true;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        RDWriteHDPStream(&out, &b, params, progress);
        return std::string(static_cast<const char*>(out.GetMemory()), size_t(out.GetSize()));
    }();
    return bytes;
}

void BM_HDPDecode24MP(benchmark::State& State) {
    bench::DecodeRepeatedly(State, HDPFile(), [](TStream* In, TRDBitmap* B, TIOParamsVals& P, TRDProgressRecord& R) {
        RDReadHDPStream(In, B, P, R, false);
    });
}
BENCHMARK(BM_HDPDecode24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The tool writes a BMP, the cheapest output it knows.
void BM_JxrDecAppDecode24MP(benchmark::State& State) {
    if (std::system("command -v JxrDecApp >/dev/null") != 0) return State.SkipWithError("JxrDecApp missing");
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = std::string(tmp ? tmp : "/tmp") + "/tess_bench_hdp";
    std::ofstream(base + ".wdp", std::ios::binary) << HDPFile();
    const std::string command = "JxrDecApp -i '" + base + ".wdp' -o '" + base + ".bmp' >/dev/null 2>&1";
    for (auto _ : State)
        if (std::system(command.c_str()) != 0) return State.SkipWithError("JxrDecApp failed");
    std::remove((base + ".wdp").c_str());
    std::remove((base + ".bmp").c_str());
}
BENCHMARK(BM_JxrDecAppDecode24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
