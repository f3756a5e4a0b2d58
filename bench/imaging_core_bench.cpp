// Compressed streams (compare with `python3 -m timeit` over zlib.compress on the
// same data) and the bit and colour routines of the pixel loops.
#include "imaging/core/pixelroutines.h"
#include "imaging/core/zlibstreams.h"
#include "platform/sys/stream.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace tess;

constexpr size_t kSize = 16u << 20;

// Image-like data: smooth ramps with a little noise, about 3:1 with deflate.
const std::vector<uint8_t>& ImageData() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> v(kSize);
        uint32_t x = 99;
        for (size_t i = 0; i < v.size(); ++i) {
            x = x * 1103515245 + 12345;
            v[i] = uint8_t((i / 3 % 4096) / 16 + ((x >> 16) & 7));
        }
        return v;
    }();
    return data;
}

void BM_ZCompressionStream(benchmark::State& state) {
    const auto& data = ImageData();
    auto level = TZCompressionLevel(state.range(0));
    for (auto _ : state) {
        TMemoryStream out;
        TZCompressionStream z(&out, level);
        z.WriteBuffer(data.data(), int64_t(data.size()));
        z.Finish();
        benchmark::DoNotOptimize(out.GetSize());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_ZCompressionStream)->Arg(zcFastest)->Arg(zcDefault)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> Packed() {
    TMemoryStream out;
    {
        TZCompressionStream z(&out, zcDefault);
        z.WriteBuffer(ImageData().data(), int64_t(ImageData().size()));
    }
    auto* p = static_cast<const uint8_t*>(out.GetMemory());
    return {p, p + out.GetSize()};
}

void BM_ZDecompressionStream(benchmark::State& state) {
    static const auto packed = Packed();
    std::vector<uint8_t> row(size_t(state.range(0)));
    TMemoryStream src;
    src.WriteBuffer(packed.data(), int64_t(packed.size()));
    for (auto _ : state) {
        src.SetPosition(0);
        TZDecompressionStream z(&src);
        // Row by row, as the layer and TIFF readers take it.
        while (z.Read(row.data(), int64_t(row.size())) > 0) {
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_ZDecompressionStream)->Arg(18000)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ZDecompressBuffer(benchmark::State& state) {
    static const auto packed = Packed();
    for (auto _ : state) {
        void* out = nullptr;
        int64_t size = 0;
        ZDecompress(packed.data(), int64_t(packed.size()), out, size);
        benchmark::DoNotOptimize(out);
        std::free(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_ZDecompressBuffer)->Unit(benchmark::kMillisecond);

// A 6000-pixel 1-bit row moved by an odd number of bits, as a mask translation does.
void BM_CopyBitsRow(benchmark::State& state) {
    std::vector<uint8_t> src(752, 0x5A), dst(752);
    for (auto _ : state) {
        RDCopyBits(dst.data(), src.data(), 3, 5, 6000 - 8, int32_t(src.size()));
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 750);
}
BENCHMARK(BM_CopyBitsRow);

// Red and blue exchanged over a 6000 x 4000 24-bit image, row by row.
void BM_CopySwapRBImage(benchmark::State& state) {
    const int width = 6000, height = 4000;
    std::vector<uint8_t> src(size_t(width) * 3 * height, 7), dst(src.size());
    for (auto _ : state) {
        for (int y = 0; y < height; ++y)
            RDCopySwapRB(dst.data() + size_t(y) * width * 3, src.data() + size_t(y) * width * 3, width);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_CopySwapRBImage)->Unit(benchmark::kMillisecond);

// Grey values of a 6000-pixel row through the shared weights.
void BM_GrayValueRow(benchmark::State& state) {
    std::vector<TRGB> row(6000);
    for (size_t i = 0; i < row.size(); ++i) row[i] = RDMakeRGB(uint8_t(i), uint8_t(i * 3), uint8_t(i * 7));
    std::vector<uint8_t> grey(row.size());
    for (auto _ : state) {
        for (size_t i = 0; i < row.size(); ++i) grey[i] = uint8_t(RDGrayValue(row[i]));
        benchmark::DoNotOptimize(grey.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(row.size()));
}
BENCHMARK(BM_GrayValueRow);

} // namespace
