// JPEG and PNG coding of a camera-size image (6000 x 4000, 24 bits) from and
// to memory, to set beside djpeg and cjpeg on the same picture: the library
// does the work, so the glue's share is what these show.

#include "bench/benchimages.h"
#include "imaging/core/bitmap.h"
#include "imaging/core/icc.h"
#include "imaging/core/markers.h"
#include "imaging/core/streams.h"
#include "imaging/formats/jpeg.h"
#include "imaging/formats/png.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace tess;

constexpr int kWidth = bench::kCameraWidth;
constexpr int kHeight = bench::kCameraHeight;

TRDBitmap& Image() { return bench::Camera24MP(); }
const std::string& JpegFile() { return bench::Jpeg24MP(); }
using bench::JpegSettings;

void BM_JpegDecode24MP(benchmark::State& State) {
    const std::string& jpeg = JpegFile();
    TRDBitmap bitmap;
    bitmap.FileThreshold = int64_t(1) << 40;
    for (auto _ : State) {
        TRDMemStream in(jpeg.data(), int64_t(jpeg.size()));
        TIOParamsVals params{nullptr};
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        int rows = RDReadJPEGStream(&in, nullptr, &bitmap, params, progress, false, false, false, false, false, false,
                                    -1, false);
        if (aborting || rows != kHeight) State.SkipWithError("decoding failed");
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * kWidth * kHeight * 3);
}
BENCHMARK(BM_JpegDecode24MP)->Unit(benchmark::kMillisecond);

void BM_JpegEncode24MP(benchmark::State& State) {
    TRDBitmap& image = Image();
    for (auto _ : State) {
        TNulStream out;
        TIOParamsVals params{nullptr};
        JpegSettings(params);
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        RDWriteJPEGStream(&out, &image, params, progress);
        if (aborting) State.SkipWithError("encoding failed");
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * kWidth * kHeight * 3);
}
BENCHMARK(BM_JpegEncode24MP)->Unit(benchmark::kMillisecond);

const std::string& PngFile() {
    static std::string bytes = [] {
        TMemoryStream out;
        TIOParamsVals params{nullptr};
        params.PNG_COMPRESSION = 1;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        RDWritePNGStream(&out, &Image(), params, progress, nullptr);
        return std::string(static_cast<const char*>(out.GetMemory()), size_t(out.GetSize()));
    }();
    return bytes;
}

void BM_PngDecode24MP(benchmark::State& State) {
    const std::string& png = PngFile();
    TRDBitmap bitmap;
    bitmap.FileThreshold = int64_t(1) << 40;
    for (auto _ : State) {
        TRDMemStream in(png.data(), int64_t(png.size()));
        TIOParamsVals params{nullptr};
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        RDReadPNGStream(&in, &bitmap, params, progress, false);
        if (aborting) State.SkipWithError("decoding failed");
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * kWidth * kHeight * 3);
}
BENCHMARK(BM_PngDecode24MP)->Unit(benchmark::kMillisecond);

void BM_PngEncode24MP(benchmark::State& State) {
    TRDBitmap& image = Image();
    for (auto _ : State) {
        TNulStream out;
        TIOParamsVals params{nullptr};
        params.PNG_COMPRESSION = 1;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        RDWritePNGStream(&out, &image, params, progress, nullptr);
        if (aborting) State.SkipWithError("encoding failed");
    }
    State.SetBytesProcessed(int64_t(State.iterations()) * kWidth * kHeight * 3);
}
BENCHMARK(BM_PngEncode24MP)->Unit(benchmark::kMillisecond);

} // namespace
