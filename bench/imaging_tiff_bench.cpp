// TIFF LZW coding of a camera-size image (6000 x 4000, 24 bits) beside libtiff's
// tiffcp on the same file in the same run: decoding an LZW file against
// "tiffcp -c none", encoding against "tiffcp -c lzw:2". The tiffcp rows time
// the whole process, file writing included, as a user would see it.

#include "imaging/core/bitmap.h"
#include "imaging/core/streams.h"
#include "imaging/formats/tifflzw.h"
#include "imaging/formats/tiffreader.h"
#include "imaging/formats/tiffwriter.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/stream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace tess;

constexpr int kWidth = 6000, kHeight = 4000;

std::unique_ptr<TRDBitmap> CameraImage() {
    auto b = std::make_unique<TRDBitmap>();
    b->FileThreshold = int64_t(1) << 40;
    b->Allocate(kWidth, kHeight, rd24RGB);
    uint32_t seed = 12345;
    for (int y = 0; y < kHeight; ++y) {
        uint8_t* row = b->GetScanline(y);
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            int noise = int(seed >> 28) - 8;
            row[3 * x + 0] = uint8_t(std::clamp((x * 255) / kWidth + noise, 0, 255));
            row[3 * x + 1] = uint8_t(std::clamp((y * 255) / kHeight + noise, 0, 255));
            row[3 * x + 2] = uint8_t(std::clamp(((x + y) / 16) % 256 + noise, 0, 255));
        }
    }
    return b;
}

TRDBitmap& Image() {
    static std::unique_ptr<TRDBitmap> image = CameraImage();
    return *image;
}

std::string Encode(int Compression) {
    TMemoryStream out;
    TIOParamsVals params(nullptr);
    params.TIFF_COMPRESSION = uint8_t(Compression);
    params.TIFF_LZWEncoder = TIFFLZWCompress;
    bool aborting = false;
    TRDProgressRecord progress;
    progress.AbortFlag = &aborting;
    RDWriteTIFFStream(&out, &Image(), params, progress);
    return std::string(static_cast<const char*>(out.GetMemory()), size_t(out.GetSize()));
}

// The two files tiffcp and the reader share, written once per run.
const std::string& FileOf(int Compression) {
    static std::string paths[2];
    std::string& path = paths[Compression == 5 ? 1 : 0];
    if (path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp ? tmp : "/tmp") + "/tess_bench_" + std::to_string(Compression) + ".tif";
        std::ofstream(path, std::ios::binary) << Encode(Compression);
    }
    return path;
}

void BM_TiffLzwDecode24MP(benchmark::State& State) {
    std::string bytes = Encode(5);
    for (auto _ : State) {
        TRDMemStream s(bytes.data(), int64_t(bytes.size()));
        TRDBitmap bitmap;
        bitmap.FileThreshold = int64_t(1) << 40;
        TIOParamsVals params(nullptr);
        params.TIFF_LZWDecoder = TIFFLZWDecompress;
        bool aborting = false;
        TRDProgressRecord progress;
        progress.AbortFlag = &aborting;
        int32_t pages = 0;
        RDReadTIFFStream(&bitmap, &s, pages, &params, progress, false, false, false);
        benchmark::DoNotOptimize(bitmap.GetScanline(0));
    }
}
BENCHMARK(BM_TiffLzwDecode24MP)->Unit(benchmark::kMillisecond);

void BM_TiffLzwEncode24MP(benchmark::State& State) {
    for (auto _ : State) benchmark::DoNotOptimize(Encode(5));
}
BENCHMARK(BM_TiffLzwEncode24MP)->Unit(benchmark::kMillisecond);

void RunTiffcp(benchmark::State& State, const std::string& Options, int Source) {
    const std::string in = FileOf(Source), out = in + ".out.tif";
    const std::string command = "tiffcp " + Options + " '" + in + "' '" + out + "' 2>/dev/null";
    if (std::system("command -v tiffcp >/dev/null 2>&1") != 0) return State.SkipWithError("tiffcp missing");
    for (auto _ : State)
        if (std::system(command.c_str()) != 0) return State.SkipWithError("tiffcp failed");
    std::remove(out.c_str());
}

void BM_TiffcpDecodeLzw24MP(benchmark::State& State) { RunTiffcp(State, "-c none", 5); }
BENCHMARK(BM_TiffcpDecodeLzw24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TiffcpEncodeLzw24MP(benchmark::State& State) { RunTiffcp(State, "-c lzw:2", 0); }
BENCHMARK(BM_TiffcpEncodeLzw24MP)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
