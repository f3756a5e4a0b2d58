// A fill of a polygon that winds over itself: priced within twice what it
// costs, and within a load drawn in bands of rows with the clock read between
// them, so that the load's clock stops it inside the call.

#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/sys/loadmeter.h"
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

// A white Side x Side surface with a DC and an anti-aliased graphics on it.
struct Canvas {
    uintptr_t Token = 0;
    std::vector<uint32_t> Px;
    HDC Dc = nullptr;
    GpGraphics* G = nullptr;
    explicit Canvas(int Side) : Px(size_t(Side) * size_t(Side), 0xFFFFFFFF) {
        GdiplusStartupInput in;
        GdiplusStartup(&Token, &in, nullptr);
        Dc = CreateDCForBits(Px.data(), Side, Side, Side * 4);
        EXPECT_EQ(GdipCreateFromHDC(Dc, &G), Ok);
        GdipSetSmoothingMode(G, SmoothingModeAntiAlias);
    }
    ~Canvas() {
        GdipDeleteGraphics(G);
        DeleteDC(Dc);
        GdiplusShutdown(Token);
    }
};

// Points points scattered over a Side x Side surface: as one closed polygon,
// its edges cross each other everywhere, and each row crosses a third of them.
std::vector<GpPoint> Scattered(int Points, int Side) {
    std::vector<GpPoint> p;
    uint32_t r = 12345;
    auto next = [&] {
        r = r * 1664525u + 1013904223u;
        return int((r >> 8) % uint32_t(Side));
    };
    for (int i = 0; i < Points; ++i) {
        const int x = next();
        p.push_back({x, next()});
    }
    return p;
}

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
    const std::vector<GpPoint> points = Scattered(3000, kSide);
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
        const std::vector<GpPoint> points = Scattered(n, kSide);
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

// Within a load, the clock is read between the bands of a dear fill: a fill
// the prices let through is stopped inside the call once the load's
// processor time passes its allowance, and draws nothing.
TEST(GdiplusFillBands, ADearFillIsStoppedByTheClockWithinTheCall) {
    constexpr int kSide = 1500;
    const std::vector<GpPoint> points = Scattered(3000, kSide);
    const BrushShape& brush = kBrushes[0];
    double cost = 0;
    int64_t price = 0;
    {
        Canvas c(kSide);
        TRDLoadScope load;
        RDLoadDeliver(INT64_MAX / 4);
        const double start = test::ThreadNanoseconds();
        EXPECT_EQ(Fill(c.G, brush, points), Ok);
        cost = test::ThreadNanoseconds() - start;
        price = RDLoadWorkDone();
    }
    const int64_t base = RDGetLoadBaseBudget();
    // An allowance the prices let the fill through, in any build.
    RDSetLoadBaseBudget(price + price / 4);
    {
        Canvas c(kSide);
        const std::vector<uint32_t> before = c.Px;
        TRDLoadScope load;
        const int64_t allowance = RDLoadTimeAllowanceNs();
        // The load spends its time first, by work no price covers, but for
        // an eighth of what the fill costs.
        std::vector<uint64_t> churn(4096, 1);
        uint64_t sink = 0;
        while (RDLoadMeasuredNs() < allowance - int64_t(cost / 8) && RDLoadWorkAllowed(TRDLoadWork::Unpriced, 1))
            for (uint64_t& v : churn) sink += v = v * 6364136223846793005u + 1;
        EXPECT_NE(sink, 0u);
        ASSERT_FALSE(RDLoadRefused());
        const double start = test::ThreadNanoseconds();
        EXPECT_EQ(Fill(c.G, brush, points), Aborted);
        const double spent = test::ThreadNanoseconds() - start;
        EXPECT_STREQ(RDLoadRefusal(), "the load's processor time passed what its file and its pictures allow");
        // Stopped well before the whole fill was done, with nothing drawn.
        EXPECT_LT(spent, cost / 2);
        EXPECT_EQ(c.Px, before);
    }
    RDSetLoadBaseBudget(base);
}

} // namespace
} // namespace tess
