// GDI+ fills: an anti-aliased path and a gradient rectangle over 1000 x 1000;
// and what each kind of drawing costs against what the load's meter charges
// for it (BM_GdiplusDrawWork): "ns_per_unit" is the time of a call per unit of
// its kind charged, DrawPixel for the shapes, DrawCall for the tiny ones.

#include "bench/meteredrounds.h"
#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/sys/loadmeter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace tess {
namespace {

struct Surface {
    uintptr_t Token = 0;
    std::vector<uint32_t> Px;
    HDC Dc = nullptr;
    GpGraphics* G = nullptr;
    explicit Surface(int Side = 1000) : Px(size_t(Side) * Side, 0xFFFFFFFF) {
        GdiplusStartupInput in;
        GdiplusStartup(&Token, &in, nullptr);
        Dc = CreateDCForBits(Px.data(), Side, Side, 4 * Side);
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

// ---- what each kind of drawing costs per unit the meter charges for it

struct TDrawCase {
    TRDLoadWork Kind; // the kind whose units the time is divided by
    std::function<void(GpGraphics*)> Draw;
};

// The shapes below are drawn three times their size onto 3000 x 3000, as a
// load's picture is larger than the processor's caches; pens keep their widths.
constexpr REAL kScale = 3;

void DrawWork(benchmark::State& State, const TDrawCase& C) {
    Surface s(3000);
    GdipScaleWorldTransform(s.G, kScale, kScale, 0);
    int64_t units = 0;
    const double best = bench::FastestMeteredRound(
        State, [&] { C.Draw(s.G); }, [&] { units = bench::UnitsOf(C.Kind); });
    bench::SetUnitCounters(State, units, best);
}

GpPen* Pen(REAL Width, int Dash = DashStyleSolid, ARGB Colour = 0xC0204080) {
    GpPen* p = nullptr;
    GdipCreatePen1(Colour, Width / kScale, UnitPixel, &p);
    GdipSetPenDashStyle(p, Dash);
    return p;
}

void Stroke(GpGraphics* G, REAL Width, int Dash, const std::function<void(GpGraphics*, GpPen*)>& Path) {
    GpPen* p = Pen(Width, Dash);
    Path(G, p);
    GdipDeletePen(p);
}

void Fill(GpGraphics* G, GpBrush* Brush, const std::function<void(GpGraphics*, GpBrush*)>& Shape) {
    Shape(G, Brush);
    GdipDeleteBrush(Brush);
}

GpBrush* Solid(ARGB Colour) {
    GpSolidFill* b = nullptr;
    GdipCreateSolidFill(Colour, &b);
    return b;
}

GpBrush* Hatch() {
    GpHatch* b = nullptr;
    GdipCreateHatchBrush(HatchStyleDiagonalCross, 0xFF204080, 0x80FFFFFF, &b);
    return b;
}

GpBrush* Linear() {
    GpRectF r{0, 0, 1000, 1000};
    GpLineGradient* b = nullptr;
    GdipCreateLineBrushFromRect(&r, 0xFFFF0000, 0x800000FF, LinearGradientModeForwardDiagonal, WrapModeTile, &b);
    return b;
}

GpBrush* Radial() {
    GpPath* path = nullptr;
    GdipCreatePath(FillModeAlternate, &path);
    GdipAddPathEllipse(path, 0, 0, 1000, 1000);
    GpPathGradient* b = nullptr;
    GdipCreatePathGradientFromPath(path, &b);
    GdipSetPathGradientCenterColor(b, 0xFFFFFFFF);
    ARGB surround = 0xFF2040C0;
    int n = 1;
    GdipSetPathGradientSurroundColorsWithCount(b, &surround, &n);
    GdipDeletePath(path);
    return b;
}

GpBrush* Texture() {
    GpBitmap* image = nullptr;
    GdipCreateBitmapFromScan0(64, 64, 0, PixelFormat32bppARGB, nullptr, &image);
    for (int i = 0; i < 64 * 64; ++i)
        GdipBitmapSetPixel(image, i % 64, i / 64, 0xFF000000 | uint32_t(i * 2654435761u >> 8));
    GpTexture* b = nullptr;
    GdipCreateTexture(image, WrapModeTile, &b);
    GdipDisposeImage(image);
    return b;
}

// A zigzag of N points across the surface: every segment crosses Step rows.
std::vector<GpPointF> Zigzag(int N, int Step) {
    std::vector<GpPointF> p;
    for (int k = 0; k < N; ++k) p.push_back({REAL((k * 7) % 1000), REAL((k * Step) % 1000)});
    return p;
}

// A hand's stroke: N points each a few pixels from the last.
std::vector<GpPointF> Freehand(int N) {
    std::vector<GpPointF> p{{500, 500}};
    uint32_t r = 5;
    for (int k = 1; k < N; ++k) {
        r = r * 1664525u + 1013904223u;
        const GpPointF& q = p.back();
        p.push_back({std::clamp(q.X + REAL(int(r >> 28) - 8), REAL(0), REAL(999)),
                     std::clamp(q.Y + REAL(int(r >> 24 & 15) - 8), REAL(0), REAL(999))});
    }
    return p;
}

#define DRAW_WORK(Name, Kind, ...)                                                                                     \
    BENCHMARK_CAPTURE(DrawWork, Name, TDrawCase{TRDLoadWork::Kind, __VA_ARGS__})->Unit(benchmark::kMillisecond)

DRAW_WORK(OpaqueFill, DrawPixel, [](GpGraphics* G) {
    Fill(G, Solid(0xFF204080), [](auto G, auto B) { GdipFillRectangle(G, B, 0, 0, 999, 999); });
});
DRAW_WORK(TranslucentFill, DrawPixel, [](GpGraphics* G) {
    Fill(G, Solid(0x80204080), [](auto G, auto B) { GdipFillRectangle(G, B, 0, 0, 999, 999); });
});
DRAW_WORK(TranslucentEllipse, DrawPixel, [](GpGraphics* G) {
    Fill(G, Solid(0x80204080), [](auto G, auto B) { GdipFillEllipse(G, B, 0, 0, 999, 999); });
});
DRAW_WORK(HatchFill, DrawPixel,
          [](GpGraphics* G) { Fill(G, Hatch(), [](auto G, auto B) { GdipFillRectangle(G, B, 0, 0, 999, 999); }); });
DRAW_WORK(LinearGradientFill, DrawPixel,
          [](GpGraphics* G) { Fill(G, Linear(), [](auto G, auto B) { GdipFillRectangle(G, B, 0, 0, 999, 999); }); });
DRAW_WORK(PathGradientFill, DrawPixel,
          [](GpGraphics* G) { Fill(G, Radial(), [](auto G, auto B) { GdipFillEllipse(G, B, 0, 0, 999, 999); }); });
DRAW_WORK(TextureFill, DrawPixel,
          [](GpGraphics* G) { Fill(G, Texture(), [](auto G, auto B) { GdipFillRectangle(G, B, 0, 0, 999, 999); }); });
DRAW_WORK(ZigzagPolygon, DrawPixel, [](GpGraphics* G) {
    const std::vector<GpPointF> p = Zigzag(2000, 397);
    Fill(G, Solid(0x80204080),
         [&](auto G, auto B) { GdipFillPolygon(G, B, p.data(), int(p.size()), FillModeAlternate); });
});
DRAW_WORK(ThinLines, DrawPixel, [](GpGraphics* G) {
    Stroke(G, 1, DashStyleSolid, [](auto G, auto P) {
        for (int i = 0; i < 100; ++i) GdipDrawLine(G, P, REAL(i * 10), 0, REAL(999 - i * 10), 999);
    });
});
DRAW_WORK(WideLines, DrawPixel, [](GpGraphics* G) {
    Stroke(G, 40, DashStyleSolid, [](auto G, auto P) {
        for (int i = 0; i < 20; ++i) GdipDrawLine(G, P, REAL(i * 50), 0, REAL(999 - i * 50), 999);
    });
});
DRAW_WORK(DottedLines, DrawPixel, [](GpGraphics* G) {
    Stroke(G, 2, DashStyleDot, [](auto G, auto P) {
        for (int i = 0; i < 100; ++i) GdipDrawLine(G, P, REAL(i * 10), 0, REAL(999 - i * 10), 999);
    });
});
DRAW_WORK(ZigzagPolyline, DrawPixel, [](GpGraphics* G) {
    const std::vector<GpPointF> p = Zigzag(2000, 397);
    Stroke(G, 3, DashStyleSolid, [&](auto G, auto P) { GdipDrawLines(G, P, p.data(), int(p.size())); });
});
// A long zigzag of a wide translucent pen with round joins: dear enough to
// be stroked in pieces into a mask, composed once.
DRAW_WORK(LongWideZigzagInPieces, DrawPixel, [](GpGraphics* G) {
    const std::vector<GpPointF> p = Zigzag(20000, 397);
    Stroke(G, 50, DashStyleSolid, [&](auto G, auto P) {
        GdipSetPenLineJoin(P, LineJoinRound);
        GdipDrawLines(G, P, p.data(), int(p.size()));
    });
});
// Arcs of a mitred pen: their flattened points hardly turn.
DRAW_WORK(WideArcs, DrawPixel, [](GpGraphics* G) {
    Stroke(G, 40, DashStyleSolid, [](auto G, auto P) {
        for (int i = 0; i < 20; ++i) GdipDrawArc(G, P, REAL(i * 10), REAL(i * 20), 900, 700, REAL(i * 17), 300);
    });
});
// A dotted zigzag of a wide pen: each dot a square as wide as the pen.
DRAW_WORK(WideDottedZigzag, DrawPixel, [](GpGraphics* G) {
    const std::vector<GpPointF> p = Zigzag(200, 397);
    Stroke(G, 100, DashStyleDot, [&](auto G, auto P) { GdipDrawLines(G, P, p.data(), int(p.size())); });
});
DRAW_WORK(FreehandPolyline, DrawPixel, [](GpGraphics* G) {
    const std::vector<GpPointF> p = Freehand(2000);
    Stroke(G, 3, DashStyleSolid, [&](auto G, auto P) { GdipDrawLines(G, P, p.data(), int(p.size())); });
});
DRAW_WORK(EllipseOutlines, DrawPixel, [](GpGraphics* G) {
    Stroke(G, 3, DashStyleSolid, [](auto G, auto P) {
        for (int i = 0; i < 50; ++i)
            GdipDrawEllipse(G, P, REAL(i * 10), REAL(i * 10), REAL(999 - i * 20), 999 - REAL(i * 20));
    });
});
DRAW_WORK(BoxOutlines, DrawPixel, [](GpGraphics* G) {
    Stroke(G, 1, DashStyleSolid, [](auto G, auto P) {
        for (int i = 0; i < 100; ++i) GdipDrawRectangle(G, P, REAL(i), REAL(i), REAL(999 - 2 * i), REAL(999 - 2 * i));
    });
});
DRAW_WORK(OpaqueBoxOutlines, DrawPixel, [](GpGraphics* G) {
    GpPen* p = Pen(1, DashStyleSolid, 0xFF204080);
    for (int i = 0; i < 100; ++i) GdipDrawRectangle(G, p, REAL(i), REAL(i), REAL(999 - 2 * i), REAL(999 - 2 * i));
    GdipDeletePen(p);
});
DRAW_WORK(FarEllipses, DrawPixel, [](GpGraphics* G) {
    Stroke(G, 40, DashStyleSolid, [](auto G, auto P) {
        for (int i = 0; i < 4; ++i) GdipDrawEllipse(G, P, -4e6f, -4e6f, 8e6f, 8e6f + REAL(i));
    });
});
DRAW_WORK(TinyShapes, DrawCall, [](GpGraphics* G) {
    Fill(G, Solid(0x80204080), [](auto G, auto B) {
        for (int i = 0; i < 10000; ++i) GdipFillRectangle(G, B, REAL(i % 1000), REAL(i / 10), 1, 1);
    });
});

// ---- pieces and bands against one call

// A long zigzag of a wide translucent pen over 1000 x 1000, outside a load:
// drawn in pieces into a mask (0), or in one cairo stroke (1).
void BM_GdiplusLongWideStroke(benchmark::State& State) {
    Surface s;
    std::vector<GpPointF> p;
    for (int i = 0; i < 60'000; ++i) p.push_back({REAL(i % 2 ? 999 : 0), REAL(int64_t(i) * 999 / 59'999)});
    GpPen* pen = nullptr;
    GdipCreatePen1(0x80204080, 50, UnitPixel, &pen);
    GdipSetPenLineJoin(pen, LineJoinRound);
    GdipDebugDrawWhole(State.range(0) != 0);
    for (auto _ : State) benchmark::DoNotOptimize(GdipDrawLines(s.G, pen, p.data(), int(p.size())));
    GdipDebugDrawWhole(false);
    GdipDeletePen(pen);
}
BENCHMARK(BM_GdiplusLongWideStroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A dashed wave of 2000 short unsteady segments with a one-pixel pen, as a
// drawing's polylines have them, over 4000 x 4000: by the thin pen's own
// coverage (0), or in one cairo stroke (1).
void BM_GdiplusThinDashedWave(benchmark::State& State) {
    Surface s(4000);
    std::vector<GpPointF> p;
    uint32_t r = 95;
    for (int k = 0; k < 2000; ++k) {
        r = r * 1664525u + 1013904223u;
        p.push_back({REAL(1000 + k * 0.2), REAL(2000 + 160 * std::sin(k / 150.0) + (r >> 29) * 0.2)});
    }
    GpPen* pen = nullptr;
    GdipCreatePen1(0xFF204080, 1, UnitPixel, &pen);
    GdipSetPenDashStyle(pen, DashStyleDash);
    GdipDebugDrawWhole(State.range(0) != 0);
    for (auto _ : State) benchmark::DoNotOptimize(GdipDrawLines(s.G, pen, p.data(), int(p.size())));
    GdipDebugDrawWhole(false);
    GdipDeletePen(pen);
}
BENCHMARK(BM_GdiplusThinDashedWave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A closed polygon of 3000 points scattered over 2000 x 2000, filled with a
// translucent colour within a load: in bands of rows into a mask (0), or in
// one cairo fill (1).
void BM_GdiplusSelfIntersectingFill(benchmark::State& State) {
    Surface s(2000);
    std::vector<GpPoint> p;
    uint32_t r = 12345;
    for (int i = 0; i < 2 * 3000; ++i) {
        r = r * 1664525u + 1013904223u;
        if (i % 2) p.back().Y = int((r >> 8) % 2000);
        else p.push_back({int((r >> 8) % 2000), 0});
    }
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(0x80204080, &brush);
    GdipDebugDrawWhole(State.range(0) != 0);
    for (auto _ : State) {
        TRDLoadScope load;
        RDLoadDeliver(INT64_MAX / 4); // room for any drawing
        benchmark::DoNotOptimize(GdipFillPolygonI(s.G, brush, p.data(), int(p.size()), FillModeAlternate));
    }
    GdipDebugDrawWhole(false);
    GdipDeleteBrush(brush);
}
BENCHMARK(BM_GdiplusSelfIntersectingFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tess
