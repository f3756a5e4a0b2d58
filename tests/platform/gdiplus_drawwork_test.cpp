// What GDI+ drawing pays the load's meter: each call before it writes, by what
// it touches and the brush it fills with; a refused load draws nothing more;
// outside a load nothing is counted.

#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/sys/loadmeter.h"
#include "tests/platform/gdiplusmeter.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace tess {
namespace {

using Canvas = test::GdipCanvas;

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

// A drawing's calls tell the clock their price as work the file asks for,
// but no more in all than 1.5 microseconds a byte the load has read past
// what the budget's floor pays for: a file of a few bytes cannot buy seconds
// whatever its calls are priced at.
TEST(GdiplusDrawWork, TheClockAllowsADrawingAsFarAsItsBytesPay) {
    Canvas c;
    TRDLoadScope load;
    RDLoadDeliver(INT64_MAX / 4);
    const int64_t floor = RDGetLoadBaseBudget() / 1500;
    Line(c.G, 1, DashStyleDash, 190, 150); // nothing read: nothing told
    RDLoadConsumed(floor);
    Line(c.G, 1, DashStyleDash, 190, 150); // the floor's bytes
    EXPECT_EQ(RDLoadExpectedNs(), 0);
    RDLoadConsumed(floor + 2000);
    Line(c.G, 1, DashStyleDash, 190, 150);
    const int64_t told = RDLoadExpectedNs();
    EXPECT_GT(told, 0);
    EXPECT_LE(told, 2000 * 1500);
    GdipLoadExpectDrawing(1e15); // a drawing priced far past its bytes
    EXPECT_EQ(RDLoadExpectedNs(), 2000 * 1500);
    Line(c.G, 1, DashStyleDash, 190, 150);
    GdipLoadExpectDrawing(-1);
    GdipLoadExpectDrawing(std::nan(""));
    EXPECT_EQ(RDLoadExpectedNs(), 2000 * 1500);
}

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

// A polyline of Points points zigzagging across a Side x Side surface, each
// segment climbing a little.
std::vector<GpPointF> Zigzag(int Points, int Side) {
    std::vector<GpPointF> p;
    for (int i = 0; i < Points; ++i)
        p.push_back({REAL(i % 2 ? Side - 1 : 0), REAL(int64_t(i) * (Side - 1) / (Points - 1))});
    return p;
}

// A pen as the objects and metafiles draw with.
struct PenShape {
    const char* Name;
    ARGB Colour;
    REAL Width;
    int Join, Cap, Dash;
};

void DrawZigzag(GpGraphics* G, const PenShape& S, const std::vector<GpPointF>& Points, bool Closed = false) {
    GpPen* p = nullptr;
    GdipCreatePen1(S.Colour, S.Width, UnitPixel, &p);
    GdipSetPenLineJoin(p, S.Join);
    GdipSetPenStartCap(p, S.Cap);
    GdipSetPenEndCap(p, S.Cap);
    GdipSetPenDashStyle(p, S.Dash);
    if (Closed) EXPECT_EQ(GdipDrawPolygon(G, p, Points.data(), int(Points.size())), Ok);
    else EXPECT_EQ(GdipDrawLines(G, p, Points.data(), int(Points.size())), Ok);
    GdipDeletePen(p);
}

// A stroke dear enough to outlast a load's clock between two checkpoints is
// drawn in pieces within a load, composed once: the picture is the one a
// single call draws outside a load, translucent pens, dashes, mitres and caps
// included. Pieces overlap where they are cut, and their smoothed edges meet
// where two pieces' segments cross: a pixel there may differ by a little.
TEST(GdiplusDrawWork, AStrokeInPiecesDrawsWhatOneCallDraws) {
    const PenShape pens[] = {
        {"translucent, round joins", 0x80204080, 24, LineJoinRound, LineCapFlat, DashStyleSolid},
        {"opaque, mitred, square caps", 0xFF802040, 9, LineJoinMiter, LineCapSquare, DashStyleSolid},
        {"translucent, bevelled, round caps", 0x60C02020, 15, LineJoinBevel, LineCapRound, DashStyleSolid},
        {"translucent, dotted, round caps", 0x90208020, 20, LineJoinRound, LineCapRound, DashStyleDot},
        {"opaque, dash-dot, round joins", 0xFF2020C0, 12, LineJoinRound, LineCapFlat, DashStyleDashDot},
    };
    constexpr int kSide = 400;
    for (bool closed : {false, true}) {
        for (const PenShape& s : pens) {
            SCOPED_TRACE(std::string(s.Name) + (closed ? ", closed" : ""));
            const std::vector<GpPointF> points = Zigzag(2000, kSide);
            Canvas one(kSide), pieces(kSide);
            DrawZigzag(one.G, s, points, closed);
            {
                TRDLoadScope load;
                RDLoadDeliver(INT64_MAX / 4); // room for any drawing
                DrawZigzag(pieces.G, s, points, closed);
                // Dear enough to be cut: its price is several pieces'.
                EXPECT_GT(RDLoadWorkOf(TRDLoadWork::DrawPixel) / RDLoadPrice(TRDLoadWork::DrawPixel), 10'000'000);
            }
            size_t differ = 0, far = 0;
            for (size_t i = 0; i < one.Px.size(); ++i) {
                int most = 0;
                for (int k = 0; k < 24; k += 8)
                    most = std::max(most, std::abs(int((one.Px[i] >> k) & 255) - int((pieces.Px[i] >> k) & 255)));
                differ += most > 2;
                far += most > 64;
            }
            EXPECT_LT(differ, one.Px.size() / 200) << differ << " pixels differ";
            EXPECT_EQ(far, 0u);
        }
    }
}

// Within a load, the clock is read between the pieces of a long stroke: a
// stroke the prices let through is stopped inside the call once the load's
// processor time passes its allowance, and draws nothing.
TEST(GdiplusDrawWork, ALongStrokeIsStoppedByTheClockWithinTheCall) {
    const std::vector<GpPointF> points = Zigzag(6000, 1000);
    test::ExpectStoppedByTheClock(1000, [&](GpGraphics* G) {
        GpPen* p = nullptr;
        GdipCreatePen1(0x80204080, 50, UnitPixel, &p);
        GdipSetPenLineJoin(p, LineJoinRound);
        const GpStatus status = GdipDrawLines(G, p, points.data(), int(points.size()));
        GdipDeletePen(p);
        return status;
    });
}

} // namespace
} // namespace tess
