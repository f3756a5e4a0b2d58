// What GDI+ drawing pays the load's meter: each call before it writes, by what
// it touches and the brush it fills with; a refused load draws nothing more;
// outside a load nothing is counted.

#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/sys/loadmeter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tess {
namespace {

// A white 200 x 200 surface with a DC and an anti-aliased graphics on it.
struct Canvas {
    uintptr_t Token = 0;
    std::vector<uint32_t> Px = std::vector<uint32_t>(200 * 200, 0xFFFFFFFF);
    HDC Dc = nullptr;
    GpGraphics* G = nullptr;
    Canvas() {
        GdiplusStartupInput in;
        GdiplusStartup(&Token, &in, nullptr);
        Dc = CreateDCForBits(Px.data(), 200, 200, 200 * 4);
        EXPECT_EQ(GdipCreateFromHDC(Dc, &G), Ok);
        GdipSetSmoothingMode(G, SmoothingModeAntiAlias);
    }
    ~Canvas() {
        GdipDeleteGraphics(G);
        DeleteDC(Dc);
        GdiplusShutdown(Token);
    }
};

// The units of Kind (not priced) that Draw charges within a load of its own.
int64_t Charged(const std::function<void(GpGraphics*)>& Draw, TRDLoadWork Kind = TRDLoadWork::DrawPixel) {
    Canvas c;
    TRDLoadScope load;
    RDLoadDeliver(INT64_MAX / 4); // room for any drawing
    Draw(c.G);
    return RDLoadWorkOf(Kind) / RDLoadPrice(Kind);
}

void FillBox(GpGraphics* G, ARGB Colour, REAL Side) {
    GpSolidFill* b = nullptr;
    GdipCreateSolidFill(Colour, &b);
    GdipFillRectangle(G, b, 10, 10, Side, Side);
    GdipDeleteBrush(b);
}

void Line(GpGraphics* G, REAL Width, int Dash, REAL X2, REAL Y2) {
    GpPen* p = nullptr;
    GdipCreatePen1(0xC0204080, Width, UnitPixel, &p);
    GdipSetPenDashStyle(p, Dash);
    GdipDrawLine(G, p, 0, 0, X2, Y2);
    GdipDeletePen(p);
}

TEST(GdiplusDrawWork, OutsideALoadNothingIsCounted) {
    Canvas c;
    FillBox(c.G, 0x80FF0000, 100);
    EXPECT_EQ(RDLoadWorkDone(), 0);
    EXPECT_NE(c.Px[50 * 200 + 50], 0xFFFFFFFFu);
}

// Each call pays its setup and what it touches: a box twice as large about
// four times as much, a wide pen more than a thin one, a slanted line more
// than a level one of its length (its edges are stepped row by row), a dotted
// pen more than a solid one, and a brush by what its pixel costs.
TEST(GdiplusDrawWork, ACallPaysForWhatItTouchesAndItsBrush) {
    EXPECT_EQ(Charged([](GpGraphics* G) { FillBox(G, 0x80FF0000, 40); }, TRDLoadWork::DrawCall), 1);
    const int64_t small = Charged([](GpGraphics* G) { FillBox(G, 0x80FF0000, 80); });
    const int64_t large = Charged([](GpGraphics* G) { FillBox(G, 0x80FF0000, 160); });
    EXPECT_GT(large, 3 * small);
    EXPECT_LT(large, 5 * small);
    const int64_t thin = Charged([](GpGraphics* G) { Line(G, 1, DashStyleSolid, 199, 0); });
    EXPECT_GT(Charged([](GpGraphics* G) { Line(G, 30, DashStyleSolid, 199, 0); }), 2 * thin);
    EXPECT_GT(Charged([](GpGraphics* G) { Line(G, 1, DashStyleSolid, 141, 141); }), 2 * thin);
    EXPECT_GT(Charged([](GpGraphics* G) { Line(G, 1, DashStyleDot, 199, 0); }), 2 * thin);

    auto fill = [](GpBrush* Brush) {
        return Charged([&](GpGraphics* G) { GdipFillRectangle(G, Brush, 0, 0, 199, 199); });
    };
    GpSolidFill* solid = nullptr;
    GdipCreateSolidFill(0x80FF0000, &solid);
    GpHatch* hatch = nullptr;
    GdipCreateHatchBrush(HatchStyleCross, 0xFF000000, 0xFFFFFFFF, &hatch);
    GpRectF r{0, 0, 200, 200};
    GpLineGradient* linear = nullptr;
    GdipCreateLineBrushFromRect(&r, 0xFFFF0000, 0xFF0000FF, LinearGradientModeHorizontal, WrapModeTile, &linear);
    const int64_t solidUnits = fill(solid), hatchUnits = fill(hatch), linearUnits = fill(linear);
    EXPECT_LT(solidUnits, hatchUnits);
    EXPECT_LT(hatchUnits, linearUnits);
    for (GpBrush* b : std::initializer_list<GpBrush*>{solid, hatch, linear}) GdipDeleteBrush(b);
}

// Once the load's meter has refused, every call draws nothing and says so.
TEST(GdiplusDrawWork, ARefusedLoadDrawsNothingMore) {
    Canvas c;
    const std::vector<uint32_t> before = c.Px;
    TRDLoadScope load;
    RDLoadRefuse("planted");
    GpSolidFill* b = nullptr;
    GdipCreateSolidFill(0xFFFF0000, &b);
    GpPen* p = nullptr;
    GdipCreatePen1(0xFF0000FF, 5, UnitPixel, &p);
    EXPECT_EQ(GdipFillRectangle(c.G, b, 0, 0, 100, 100), Aborted);
    EXPECT_EQ(GdipFillEllipse(c.G, b, 0, 0, 100, 100), Aborted);
    EXPECT_EQ(GdipDrawLine(c.G, p, 0, 0, 199, 199), Aborted);
    EXPECT_EQ(GdipGraphicsClear(c.G, 0xFF00FF00), Aborted);
    EXPECT_EQ(c.Px, before);
    GdipDeletePen(p);
    GdipDeleteBrush(b);
}

} // namespace
} // namespace tess
