// TIFF LZW coding of a camera-size image (6000 x 4000, 24 bits) and Group 4
// decoding of an A4 page at 300 dpi beside libtiff's tiffcp on the same files in
// the same run: decoding against "tiffcp -c none", encoding against
// "tiffcp -c lzw:2". The tiffcp rows time the whole process, file writing
// included, as a user would see it.

#include "bench/benchimages.h"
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
#include <vector>

namespace {

using namespace tess;

constexpr int kWidth = 6000, kHeight = 4000;

std::unique_ptr<TRDBitmap> CameraImage() { return bench::CameraImage(kWidth, kHeight); }

TRDBitmap& Image() {
    static std::unique_ptr<TRDBitmap> image = CameraImage();
    return *image;
}

// A page of "text": short black strokes on white, 2480 x 3508.
TRDBitmap& Page() {
    static std::unique_ptr<TRDBitmap> page = [] {
        auto b = std::make_unique<TRDBitmap>(2480, 3508, rd1g);
        uint32_t seed = 7;
        for (int y = 0; y < b->GetHeight(); ++y) {
            uint8_t* row = b->GetScanline(y);
            std::fill_n(row, b->GetRowLen(), uint8_t(0xFF));
            if ((y / 40) % 2 == 1 || y < 200 || y > 3300) continue;
            for (int x = 200; x < 2280; x += 9) {
                seed = seed * 1664525u + 1013904223u;
                if ((seed >> 29) < 3) row[x >> 3] &= uint8_t(~(0xC0 >> (x & 7)));
            }
        }
        return b;
    }();
    return *page;
}

std::string Encode(int Compression, TRDBitmap* Bitmap = nullptr) {
    if (!Bitmap) Bitmap = &Image();
    TMemoryStream out;
    bench::WriteTiffTo(&out, Bitmap, Compression);
    return std::string(static_cast<const char*>(out.GetMemory()), size_t(out.GetSize()));
}

// The two files tiffcp and the reader share, written once per run.
const std::string& FileOf(int Compression) {
    static std::string paths[3];
    std::string& path = paths[Compression == 5 ? 1 : Compression == 4 ? 2 : 0];
    if (path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp ? tmp : "/tmp") + "/tess_bench_" + std::to_string(Compression) + ".tif";
        std::ofstream(path, std::ios::binary) << Encode(Compression, Compression == 4 ? &Page() : nullptr);
    }
    return path;
}

void Decode(benchmark::State& State, const std::string& bytes) {
    for (auto _ : State) {
        TRDMemStream s(bytes.data(), int64_t(bytes.size()));
        TRDBitmap bitmap;
        bench::ReadTiffInto(&s, bitmap);
    }
}
// Encoded once per run: repetitions time the decoding only.
const std::string& Encoded(int Compression) {
    static const std::string lzw = Encode(5), g4 = Encode(4, &Page());
    return Compression == 5 ? lzw : g4;
}

void BM_TiffLzwDecode24MP(benchmark::State& State) { Decode(State, Encoded(5)); }
BENCHMARK(BM_TiffLzwDecode24MP)->Unit(benchmark::kMillisecond);

// The LZW codec alone over the image's rows in strips of about 512 KiB, asked
// for one row at a time (Range 0) or one strip at a time (Range 1).
void BM_TiffLzwCodecDecode24MP(benchmark::State& State) {
    static const auto strips = [] {
        std::vector<std::string> out;
        TRDBitmap& b = Image();
        const int rowBytes = b.GetWidth() * 3, rows = 524288 / rowBytes;
        for (int y = 0; y < b.GetHeight(); y += rows) {
            TMemoryStream s;
            std::unique_ptr<TRDLZWState> state;
            bool aborting = false;
            for (int r = y; r < std::min(y + rows, b.GetHeight()); ++r)
                TIFFLZWCompress(b.GetScanline(r), rowBytes, &s, state, aborting);
            TIFFLZWCompress(nullptr, 0, &s, state, aborting);
            out.emplace_back(static_cast<const char*>(s.GetMemory()), size_t(s.GetSize()));
        }
        return out;
    }();
    const int rowBytes = kWidth * 3, rows = 524288 / rowBytes;
    for (auto _ : State)
        for (const std::string& strip : strips) {
            std::unique_ptr<TRDLZWState> state;
            const auto* in = reinterpret_cast<const uint8_t*>(strip.data());
            if (State.range(0) == 1) {
                benchmark::DoNotOptimize(TIFFLZWDecompress(in, int64_t(strip.size()), rowBytes * rows, state, 1));
            } else {
                for (int r = 0; r < rows; ++r)
                    benchmark::DoNotOptimize(TIFFLZWDecompress(in, int64_t(strip.size()), rowBytes, state, 1));
            }
            TIFFLZWDecompress(nullptr, 0, 0, state, 1);
        }
}
BENCHMARK(BM_TiffLzwCodecDecode24MP)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TiffG4DecodeA4(benchmark::State& State) { Decode(State, Encoded(4)); }
BENCHMARK(BM_TiffG4DecodeA4)->Unit(benchmark::kMillisecond);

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

void BM_TiffcpDecodeG4A4(benchmark::State& State) { RunTiffcp(State, "-c none", 4); }
BENCHMARK(BM_TiffcpDecodeG4A4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
