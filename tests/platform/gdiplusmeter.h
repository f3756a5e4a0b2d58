#pragma once
// A GDI+ surface for the drawing-work tests, and the check that the load's
// clock stops a dear call inside it.

#include "platform/gdi/gdi.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/sys/loadmeter.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace tess::test {

// A white Side x Side surface with a DC and an anti-aliased graphics on it.
struct GdipCanvas {
    uintptr_t Token = 0;
    std::vector<uint32_t> Px;
    HDC Dc = nullptr;
    GpGraphics* G = nullptr;
    explicit GdipCanvas(int Side = 200) : Px(size_t(Side) * size_t(Side), 0xFFFFFFFF) {
        GdiplusStartupInput in;
        GdiplusStartup(&Token, &in, nullptr);
        Dc = CreateDCForBits(Px.data(), Side, Side, Side * 4);
        EXPECT_EQ(GdipCreateFromHDC(Dc, &G), Ok);
        GdipSetSmoothingMode(G, SmoothingModeAntiAlias);
    }
    ~GdipCanvas() {
        GdipDeleteGraphics(G);
        DeleteDC(Dc);
        GdiplusShutdown(Token);
    }
};

// Within a load, the clock is read inside a dear call (between the pieces of
// a stroke, the bands of a fill): a call the prices let through is stopped
// once the load's processor time passes its allowance, well before it is
// done, and draws nothing. Draw draws on a Side x Side canvas.
inline void ExpectStoppedByTheClock(int Side, const std::function<GpStatus(GpGraphics*)>& Draw) {
    // What the call costs and is priced at.
    double cost = 0;
    int64_t price = 0;
    {
        GdipCanvas c(Side);
        TRDLoadScope load;
        RDLoadDeliver(INT64_MAX / 4); // room for any drawing
        const double start = ThreadNanoseconds();
        EXPECT_EQ(Draw(c.G), Ok);
        cost = ThreadNanoseconds() - start;
        price = RDLoadWorkDone();
    }
    const int64_t base = RDGetLoadBaseBudget();
    // An allowance the prices let the call through, in any build.
    RDSetLoadBaseBudget(price + price / 4);
    {
        GdipCanvas c(Side);
        const std::vector<uint32_t> before = c.Px;
        TRDLoadScope load;
        const int64_t allowance = RDLoadTimeAllowanceNs();
        // The load spends its time first, by work no price covers, but for
        // an eighth of what the call costs.
        std::vector<uint64_t> churn(4096, 1);
        uint64_t sink = 0;
        while (RDLoadMeasuredNs() < allowance - int64_t(cost / 8) && RDLoadWorkAllowed(TRDLoadWork::Unpriced, 1))
            for (uint64_t& v : churn) sink += v = v * 6364136223846793005u + 1;
        EXPECT_NE(sink, 0u);
        EXPECT_FALSE(RDLoadRefused());
        const double start = ThreadNanoseconds();
        EXPECT_EQ(Draw(c.G), Aborted);
        const double spent = ThreadNanoseconds() - start;
        EXPECT_STREQ(RDLoadRefusal(), "the load's processor time passed what its file and its pictures allow");
        EXPECT_LT(spent, cost / 2);
        EXPECT_EQ(c.Px, before);
    }
    RDSetLoadBaseBudget(base);
}

} // namespace tess::test
