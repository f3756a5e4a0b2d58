// The load meter: what it costs a real decode (a 24-megapixel JPEG and LZW TIFF
// read outside a load, where the meter is closed, and inside one, where every
// fill, row and allocation is counted), and what each kind of priced work
// really costs here, in nanoseconds per unit, beside its price (DecodePixel: the
// JPEG read outside a load).

#include "bench/benchimages.h"
#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/core/resample.h"
#include "imaging/core/streams.h"
#include "imaging/core/zlibstreams.h"
#include "imaging/formats/jpeg.h"
#include "imaging/io/formatregistry.h"
#include "imaging/io/ioparams.h"
#include "platform/sys/stream.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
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

// ReadCall and ReadByte: a file read through the buffered stream, a small buffer
// (Arg 512: mostly calls) and the readers' usual one (Arg 65536: mostly bytes).
void BM_LoadMeterPriceRead(benchmark::State& State) {
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/meter-read.bin";
    constexpr int64_t kBytes = 16 << 20;
    {
        TFileStream out(path, fmCreate);
        std::vector<uint8_t> block(1 << 20, 0x5a);
        for (int64_t i = 0; i < kBytes; i += int64_t(block.size())) out.Write(block.data(), int64_t(block.size()));
    }
    const auto bufferSize = int32_t(State.range(0));
    std::vector<uint8_t> chunk(static_cast<size_t>(bufferSize));
    for (auto _ : State) {
        TFileStream in(path, fmOpenRead);
        TRDBufferedReadStream buffered(&in, false, bufferSize);
        while (buffered.Read(chunk.data(), bufferSize) == bufferSize) {
        }
    }
    Report(State, State.range(0) == 512 ? kBytes / 512 : kBytes);
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadMeterPriceRead)->Arg(512)->Arg(65536)->Unit(benchmark::kMillisecond);

// InflateByte: a camera image's rows deflated, then inflated whole.
void BM_LoadMeterPriceInflate(benchmark::State& State) {
    TRDBitmap& image = bench::Camera24MP();
    const int64_t bytes = int64_t(image.GetRowLen()) * 1000;
    TMemoryStream packed;
    {
        TZCompressionStream z(&packed, zcDefault);
        for (int y = 0; y < 1000; ++y) z.Write(image.GetScanline(y), image.GetRowLen());
    }
    for (auto _ : State) {
        void* out = nullptr;
        int64_t size = 0;
        ZDecompress(packed.GetMemory(), packed.GetSize(), out, size, bytes);
        std::free(out);
    }
    Report(State, bytes);
}
BENCHMARK(BM_LoadMeterPriceInflate)->Unit(benchmark::kMillisecond);

// CopyPixel: a 24-bit picture converted to 32 bits; MemoryBlock: a picture allocated and first touched, per 16 bytes.
void BM_LoadMeterPriceCopy(benchmark::State& State) {
    for (auto _ : State) {
        TRDBitmap copy;
        copy.FileThreshold = int64_t(1) << 40;
        copy.Assign(&bench::Camera24MP());
        copy.SetPixelFormat(rd32RGB);
        benchmark::DoNotOptimize(copy.GetScanline(0));
    }
    Report(State, int64_t(kWidth) * kHeight);
}
BENCHMARK(BM_LoadMeterPriceCopy)->Unit(benchmark::kMillisecond);

void BM_LoadMeterPriceMemory(benchmark::State& State) {
    for (auto _ : State) {
        TRDBitmap b;
        b.FileThreshold = int64_t(1) << 40;
        b.Allocate(kWidth, kHeight, rd32RGB);
        // Every page touched once, as a decoder's first write does.
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = b.GetScanline(y);
            for (int x = 0; x < b.GetRowLen(); x += 4096) benchmark::DoNotOptimize(row[x] = 1);
        }
    }
    Report(State, int64_t(kWidth) * kHeight * 4 / 16);
}
BENCHMARK(BM_LoadMeterPriceMemory)->Unit(benchmark::kMillisecond);

// ResamplePixel: the camera image to a quarter, per pixel written.
void BM_LoadMeterPriceResample(benchmark::State& State) {
    for (auto _ : State) {
        TRDBitmap dest;
        dest.Allocate(kWidth / 2, kHeight / 2, rd24RGB);
        RDResample(&bench::Camera24MP(), &dest, rfTriangle);
    }
    Report(State, int64_t(kWidth / 2) * (kHeight / 2));
}
BENCHMARK(BM_LoadMeterPriceResample)->Unit(benchmark::kMillisecond);

// ChildProcess: the least a child decoder costs, a process started and waited for.
void BM_LoadMeterPriceChild(benchmark::State& State) {
    char arg0[] = "/bin/true";
    char* argv[] = {arg0, nullptr};
    for (auto _ : State) {
        pid_t pid = 0;
        if (posix_spawn(&pid, arg0, nullptr, nullptr, argv, environ) != 0) return State.SkipWithError("no spawn");
        int status = 0;
        waitpid(pid, &status, 0);
    }
    Report(State, 1);
}
BENCHMARK(BM_LoadMeterPriceChild)->Unit(benchmark::kMillisecond);

} // namespace
