// Block transfers of a full-HD 32-bit image: a straight copy, and a stretch to
// half size (nearest pixel and halftone averaging). The "MP/s" counter is
// destination megapixels per second.
#include "platform/gdi/gdi.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace tess;

constexpr int kW = 1920, kH = 1080;

struct Surface {
    Surface(int w, int h) : px(size_t(w) * size_t(h)) {
        for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
        dc = CreateDCForBits(px.data(), w, h, w * 4);
    }
    ~Surface() { DeleteDC(dc); }
    std::vector<uint32_t> px;
    HDC dc;
};

void BM_BitBlt1080p(benchmark::State& state) {
    Surface src(kW, kH), dst(kW, kH);
    for (auto _ : state) {
        BitBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, SRCCOPY);
        benchmark::DoNotOptimize(dst.px.data());
    }
    state.counters["MP/s"] =
        benchmark::Counter(double(kW) * kH / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BitBlt1080p)->Unit(benchmark::kMillisecond);

void BM_BitBltSrcInvert1080p(benchmark::State& state) {
    Surface src(kW, kH), dst(kW, kH);
    for (auto _ : state) {
        BitBlt(dst.dc, 0, 0, kW, kH, src.dc, 0, 0, SRCINVERT);
        benchmark::DoNotOptimize(dst.px.data());
    }
    state.counters["MP/s"] =
        benchmark::Counter(double(kW) * kH / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BitBltSrcInvert1080p)->Unit(benchmark::kMillisecond);

void StretchHalf(benchmark::State& state, int mode) {
    Surface src(kW, kH), dst(kW / 2, kH / 2);
    SetStretchBltMode(dst.dc, mode);
    for (auto _ : state) {
        StretchBlt(dst.dc, 0, 0, kW / 2, kH / 2, src.dc, 0, 0, kW, kH, SRCCOPY);
        benchmark::DoNotOptimize(dst.px.data());
    }
    state.counters["MP/s"] =
        benchmark::Counter(double(kW / 2) * (kH / 2) / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_StretchBltHalf1080p(benchmark::State& state) { StretchHalf(state, COLORONCOLOR); }
BENCHMARK(BM_StretchBltHalf1080p)->Unit(benchmark::kMillisecond);

void BM_StretchBltHalftoneHalf1080p(benchmark::State& state) { StretchHalf(state, HALFTONE); }
BENCHMARK(BM_StretchBltHalftoneHalf1080p)->Unit(benchmark::kMillisecond);

} // namespace
