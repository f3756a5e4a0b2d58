// Lossless JPEG DICOM decoding of a camera-size 16-bit grey image (6000 x
// 4000, 12 bits stored) beside dcmtk's dcmdjpeg on the same file, in the same
// run: two independent decoders of the same data.

#include "bench/benchimages.h"
#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/dicom.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "tests/support/dicombuilder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace tess;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

std::string TempPath(const char* Name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/" + Name;
}

// The compressed file, made once by dcmcjpeg from a native one; empty when the
// tool is missing.
const std::string& LosslessFile() {
    static std::string bytes = [] {
        test::DicomImage d;
        d.Width = kWidth, d.Height = kHeight, d.BitsStored = 12;
        d.Pixels.resize(size_t(kWidth) * kHeight * 2);
        uint32_t seed = 12345;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int v = (x * 3000 / kWidth + y * 1000 / kHeight + int(seed >> 27)) & 0xFFF;
                const size_t at = 2 * (size_t(y) * kWidth + x);
                d.Pixels[at] = char(v & 0xFF), d.Pixels[at + 1] = char(v >> 8);
            }
        const std::string native = TempPath("tess_bench_dicom_native.dcm"), packed = TempPath("tess_bench_dicom.dcm");
        std::ofstream(native, std::ios::binary) << test::BuildDicom(d);
        const std::string command = "dcmcjpeg +e1 '" + native + "' '" + packed + "' >/dev/null 2>&1";
        std::string out;
        if (std::system(command.c_str()) == 0) {
            std::ifstream in(packed, std::ios::binary);
            out.assign(std::istreambuf_iterator<char>(in), {});
        }
        std::remove(native.c_str());
        std::remove(packed.c_str());
        return out;
    }();
    return bytes;
}

void BM_DicomLossless16Decode24MP(benchmark::State& State) {
    const std::string& file = LosslessFile();
    if (file.empty()) return State.SkipWithError("dcmcjpeg missing");
    bench::DecodeRepeatedly(State, file, [](TStream* In, TRDBitmap* B, TIOParamsVals& P, TRDProgressRecord& Pr) {
        RDReadDICOMStream(In, P, B, Pr, false);
    });
}
BENCHMARK(BM_DicomLossless16Decode24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_DcmdjpegDecode24MP(benchmark::State& State) {
    if (LosslessFile().empty()) return State.SkipWithError("dcmcjpeg missing");
    const std::string packed = TempPath("tess_bench_dicom.dcm"), out = TempPath("tess_bench_dicom_out.dcm");
    std::ofstream(packed, std::ios::binary) << LosslessFile();
    const std::string command = "dcmdjpeg '" + packed + "' '" + out + "' >/dev/null 2>&1";
    for (auto _ : State)
        if (std::system(command.c_str()) != 0) return State.SkipWithError("dcmdjpeg failed");
    std::remove(packed.c_str());
    std::remove(out.c_str());
}
BENCHMARK(BM_DcmdjpegDecode24MP)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
