// JPEG 2000 decoding of a camera-size image (6000 x 4000, 24 bits, lossless)
// and of a blank one, each beside OpenJPEG's own command-line decoder on the
// same file, in the same run:
// both use the same library, so the difference is the glue's share.

#include "bench/benchimages.h"
#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/jpeg2000.h"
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

std::string Written(TRDBitmap& B) {
    TMemoryStream out;
    TIOParamsVals params(nullptr);
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    RDWriteJ2000Stream(&out, &B, params, progress, 0);
    return std::string(static_cast<const char*>(out.GetMemory()), size_t(out.GetSize()));
}

const std::string& J2KFile() {
    static std::string bytes = [] { return Written(*bench::CameraImage(kWidth, kHeight)); }();
    return bytes;
}

// A white picture of the same size: a few hundred bytes, every code-block
// empty, the decoder's work its transforms and planes alone.
const std::string& BlankFile() {
    static std::string bytes = [] {
        TRDBitmap b(kWidth, kHeight, rd24RGB);
        b.Fill(0xFFFFFF);
        return Written(b);
    }();
    return bytes;
}

void Decode(benchmark::State& State, const std::string& File) {
    RDJ2000BuildYCbCrTables();
    bench::DecodeRepeatedly(State, File, [](TStream* In, TRDBitmap* B, TIOParamsVals& P, TRDProgressRecord& R) {
        RDReadJ2000Stream(In, B, P, R, false);
    });
}

void BM_J2000Decode24MP(benchmark::State& State) { Decode(State, J2KFile()); }
BENCHMARK(BM_J2000Decode24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_J2000DecodeBlank24MP(benchmark::State& State) { Decode(State, BlankFile()); }
BENCHMARK(BM_J2000DecodeBlank24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The tool writes its pixels to a file (a raw one costs the least); the time
// it reports for decoding alone is kept as a counter, the fairer comparison.
void OpjDecompress(benchmark::State& State, const std::string& File) {
    if (std::system("command -v opj_decompress >/dev/null") != 0) return State.SkipWithError("opj_decompress missing");
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = std::string(tmp ? tmp : "/tmp") + "/tess_bench_j2k";
    std::ofstream(base + ".jp2", std::ios::binary) << File;
    const std::string command = "opj_decompress -i '" + base + ".jp2' -o '" + base + ".raw' 2>/dev/null";
    double decodeMs = 0;
    for (auto _ : State) {
        FILE* tool = popen(command.c_str(), "r");
        if (!tool) return State.SkipWithError("opj_decompress not started");
        char line[256];
        while (std::fgets(line, sizeof(line), tool)) {
            int ms = 0;
            if (std::sscanf(line, "decode time: %d ms", &ms) == 1) decodeMs += ms;
        }
        if (pclose(tool) != 0) return State.SkipWithError("opj_decompress failed");
    }
    State.counters["tool_decode_ms"] = benchmark::Counter(decodeMs / double(State.iterations()));
    std::remove((base + ".jp2").c_str());
    std::remove((base + ".raw").c_str());
}

void BM_OpjDecompressDecode24MP(benchmark::State& State) { OpjDecompress(State, J2KFile()); }
BENCHMARK(BM_OpjDecompressDecode24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_OpjDecompressDecodeBlank24MP(benchmark::State& State) { OpjDecompress(State, BlankFile()); }
BENCHMARK(BM_OpjDecompressDecodeBlank24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
