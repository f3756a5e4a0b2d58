// A fill of a polygon that winds over itself: priced within twice what it
// costs, and within a load drawn in bands of rows with the clock read between
// them, so that the load's clock stops it inside the call.

#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/sys/loadmeter.h"
#include "tests/platform/gdiplusmeter.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace tess {
namespace {

using Canvas = test::GdipCanvas;

struct BrushShape {
    const char* Name;
    bool Hatched;
    ARGB Colour;
    int FillMode;
};

GpStatus Fill(GpGraphics* G, const BrushShape& B, const std::vector<GpPoint>& Points) {
    GpBrush* brush = nullptr;
    if (B.Hatched) {
        GpHatch* h = nullptr;
        GdipCreateHatchBrush(HatchStyleDiagonalCross, B.Colour, 0x00000000, &h);
        brush = h;
    } else {
        GpSolidFill* s = nullptr;
        GdipCreateSolidFill(B.Colour, &s);
        brush = s;
    }
    const GpStatus status = GdipFillPolygonI(G, brush, Points.data(), int(Points.size()), B.FillMode);
    GdipDeleteBrush(brush);
    return status;
}

const BrushShape kBrushes[] = {
    {"translucent, alternate", false, 0x80204080, FillModeAlternate},
    {"opaque, winding", false, 0xFF802040, FillModeWinding},
    {"hatched, alternate", true, 0xFF2020C0, FillModeAlternate},
};

// Within a load a dear fill is drawn in bands of rows into a coverage mask,
// composed once: the picture is the one a single call draws outside a load.
TEST(GdiplusFillBands, AFillInBandsDrawsWhatOneCallDraws) {
    constexpr int kSide = 400;
    const std::vector<GpPoint> points = test::ScatteredPoints<GpPoint>(3000, kSide);
    for (const BrushShape& b : kBrushes) {
        SCOPED_TRACE(b.Name);
        Canvas one(kSide), bands(kSide);
        EXPECT_EQ(Fill(one.G, b, points), Ok);
        {
            TRDLoadScope load;
            RDLoadDeliver(INT64_MAX / 4); // room for any drawing
            EXPECT_EQ(Fill(bands.G, b, points), Ok);
            // Dear enough to be cut into bands.
            EXPECT_GT(RDLoadWorkOf(TRDLoadWork::DrawPixel) / RDLoadPrice(TRDLoadWork::DrawPixel), 10'000'000);
        }
        size_t differ = 0;
        for (size_t i = 0; i < one.Px.size(); ++i) {
            int most = 0;
            for (int k = 0; k < 24; k += 8)
                most = std::max(most, std::abs(int((one.Px[i] >> k) & 255) - int((bands.Px[i] >> k) & 255)));
            differ += most > 1;
        }
        EXPECT_EQ(differ, 0u);
    }
}

// A fill of such a polygon, solid or hatched, is priced within twice what it
// costs as drawn, from hundreds of crossings a row to thousands.
TEST(GdiplusFillBands, APolygonOverItselfIsPricedWithinTwiceItsCost) {
    if (!test::kOptimised) GTEST_SKIP() << "timed in the optimised build";
    constexpr int kSide = 3000;
    for (const int n : {1500, 4500}) {
        const std::vector<GpPoint> points = test::ScatteredPoints<GpPoint>(n, kSide);
        std::vector<std::pair<std::string, std::function<void(GpGraphics*)>>> draws;
        for (const BrushShape& b : kBrushes)
            draws.push_back({b.Name, [&](GpGraphics* G) { EXPECT_EQ(Fill(G, b, points), Ok); }});
        for (const auto& [name, draw] : draws) {
            SCOPED_TRACE(std::to_string(n) + " points, " + name);
            double cost = 1e30, price = 0;
            for (int run = 0; run < 2; ++run) {
                Canvas c(kSide);
                TRDLoadScope load;
                RDLoadDeliver(INT64_MAX / 4); // room for any drawing
                const double start = test::ThreadNanoseconds();
                draw(c.G);
                cost = std::min(cost, test::ThreadNanoseconds() - start);
                price = double(RDLoadWorkDone());
            }
            EXPECT_GT(price, cost / 2);
            EXPECT_LT(price, cost * 2);
        }
    }
}

// Within a load, the clock is read between the bands of a dear fill.
TEST(GdiplusFillBands, ADearFillIsStoppedByTheClockWithinTheCall) {
    const std::vector<GpPoint> points = test::ScatteredPoints<GpPoint>(3000, 1500);
    test::ExpectStoppedByTheClock(1500, [&](GpGraphics* G) { return Fill(G, kBrushes[0], points); });
}

} // namespace
} // namespace tess
