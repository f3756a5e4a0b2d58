// Block transfers of a full-HD 32-bit image: a straight copy, and a stretch to
// half size (nearest pixel and halftone averaging). The "MP/s" counter is
// destination megapixels per second. Then what a window's first paint repeats:
// a panel's paint buffer made and dropped, and a control's font made and measured.
#include "platform/gdi/gdi.h"

#include <benchmark/benchmark.h>

#include <cstring>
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

// A panel's paint buffer: a DIB section of a panel's size made, filled white
// and dropped, as a buffered control does on every paint. Freed pixel blocks
// are kept for the next one, so this measures clearing, not faulting in pages.
void BM_PanelBufferMakeFillDrop(benchmark::State& state) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = 682;
    bi.bmiHeader.biHeight = 575;
    bi.bmiHeader.biBitCount = 32;
    HDC dc = CreateCompatibleDC(nullptr);
    for (auto _ : state) {
        void* bits = nullptr;
        HBITMAP h = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(dc, h);
        PatBlt(dc, 0, 0, 682, 575, WHITENESS);
        benchmark::DoNotOptimize(bits);
        SelectObject(dc, old);
        DeleteObject(h);
    }
    DeleteDC(dc);
}
BENCHMARK(BM_PanelBufferMakeFillDrop)->Unit(benchmark::kMicrosecond);

// A control's font: made from its request, measured once and dropped, as
// every control that creates its own font object does. Equal requests share
// one font, so this is the look-up, not fontconfig and cairo each time.
void BM_FontMakeMeasureDrop(benchmark::State& state) {
    std::vector<uint32_t> px(64 * 64, 0xFFFFFF);
    HDC dc = CreateDCForBits(px.data(), 64, 64, 64 * 4);
    LOGFONT lf;
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    std::strncpy(lf.lfFaceName, "MS Sans Serif", LF_FACESIZE - 1);
    for (auto _ : state) {
        HFONT f = CreateFontIndirect(&lf);
        HGDIOBJ old = SelectObject(dc, f);
        TEXTMETRIC tm;
        GetTextMetrics(dc, &tm);
        benchmark::DoNotOptimize(tm.tmHeight);
        SelectObject(dc, old);
        DeleteObject(f);
    }
    DeleteDC(dc);
}
BENCHMARK(BM_FontMakeMeasureDrop)->Unit(benchmark::kMicrosecond);

} // namespace
