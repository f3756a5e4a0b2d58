// GDI+ fills: an anti-aliased path and a gradient rectangle over 1000 x 1000.

#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace tess {
namespace {

struct Surface {
    uintptr_t Token = 0;
    std::vector<uint32_t> Px = std::vector<uint32_t>(1000 * 1000, 0xFFFFFFFF);
    HDC Dc = nullptr;
    GpGraphics* G = nullptr;
    Surface() {
        GdiplusStartupInput in;
        GdiplusStartup(&Token, &in, nullptr);
        Dc = CreateDCForBits(Px.data(), 1000, 1000, 4000);
        GdipCreateFromHDC(Dc, &G);
        GdipSetSmoothingMode(G, SmoothingModeAntiAlias);
    }
    ~Surface() {
        GdipDeleteGraphics(G);
        DeleteDC(Dc);
        GdiplusShutdown(Token);
    }
};

void BM_GdiplusFillAntiAliasedPath(benchmark::State& State) {
    Surface s;
    GpPath* path = nullptr;
    GdipCreatePath(FillModeAlternate, &path);
    // A star of curves and lines across the whole surface.
    std::vector<GpPointF> pts;
    for (int i = 0; i < 10; ++i) {
        double a = i * M_PI / 5, r = i % 2 ? 200 : 495;
        pts.push_back({REAL(500 + r * std::cos(a)), REAL(500 + r * std::sin(a))});
    }
    GdipAddPathPolygon(path, pts.data(), int(pts.size()));
    GdipAddPathEllipse(path, 300, 300, 400, 400);
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(0xC0204080, &brush);
    for (auto _ : State) benchmark::DoNotOptimize(GdipFillPath(s.G, brush, path));
    State.SetItemsProcessed(State.iterations() * 1000 * 1000);
    GdipDeleteBrush(brush);
    GdipDeletePath(path);
}
BENCHMARK(BM_GdiplusFillAntiAliasedPath)->Unit(benchmark::kMillisecond);

void BM_GdiplusFillGradientRectangle(benchmark::State& State) {
    Surface s;
    GpRectF r{0, 0, 1000, 1000};
    GpLineGradient* brush = nullptr;
    GdipCreateLineBrushFromRect(&r, 0xFFFF0000, 0xFF0000FF, LinearGradientModeForwardDiagonal, WrapModeTile, &brush);
    GdipSetLineGammaCorrection(brush, State.range(0));
    for (auto _ : State) benchmark::DoNotOptimize(GdipFillRectangle(s.G, brush, 0, 0, 1000, 1000));
    State.SetItemsProcessed(State.iterations() * 1000 * 1000);
    GdipDeleteBrush(brush);
}
BENCHMARK(BM_GdiplusFillGradientRectangle)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tess
