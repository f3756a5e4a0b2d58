// Measuring: unit factors against GNU units, polygon lengths and areas against
// hand computation, the texts shown, the angle of an angle object, and the
// ticks of graduated rulers, which stay few in the smallest units.
#include "imaging/vector/vectmeasure.h"
#include "tests/imaging/vectviewfixture.h"

#include "imaging/library/startup.h"
#include "imaging/vector/rododuzvect.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tess {
namespace {

TEST(VectMeasure, UnitFactorsMatchGnuUnits) {
    if (!test::HaveProgram("units")) GTEST_SKIP() << "units is not installed";
    const struct {
        TRDUnits Unit;
        const char* Target;
    } cases[] = {{rduINCHES, "inch"},    {rduKM, "km"},          {rduMETERS, "m"},     {rduCENTIMETERS, "cm"},
                 {rduMILLIMETERS, "mm"}, {rduMICRONS, "micron"}, {rduNANOMETERS, "nm"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Target);
        auto r = test::RunCommand(std::string("units -t '1 inch' ") + c.Target);
        ASSERT_EQ(r.ExitCode, 0);
        const double perInch = std::stod(r.Output);
        double fx, fy;
        // 300 x 150 DPI, scale 2: units per pixel = per inch / DPI * scale.
        RDGetUnitFactors(c.Unit, 300, 150, 2.0, fx, fy);
        EXPECT_NEAR(fx, perInch / 300 * 2, perInch * 1e-12);
        EXPECT_NEAR(fy, perInch / 150 * 2, perInch * 1e-12);
    }
    double fx, fy;
    RDGetUnitFactors(rduPIXELS, 300, 150, 2.0, fx, fy);
    EXPECT_EQ(fx, 2.0);
    EXPECT_EQ(fy, 2.0);
}

TEST(VectMeasure, UnknownResolutionMeasuresNothing) {
    for (int dpi : {0, -72}) {
        SCOPED_TRACE(dpi);
        double fx = -1, fy = -1;
        RDGetUnitFactors(rduCENTIMETERS, dpi, dpi, 1, fx, fy);
        EXPECT_EQ(fx, 0);
        EXPECT_EQ(fy, 0);
        EXPECT_TRUE(RDRulerTicks(0, 0, 100, 0, fx, fy, 1, 1).empty());
    }
}

TEST(VectMeasure, TextsAndNames) {
    EXPECT_EQ(RDMeasureText(100, 15, 2, rduPIXELS), "100.00 pixels");
    EXPECT_EQ(RDMeasureText(2.54, 15, 2, rduCENTIMETERS), "2.54 cm");
    EXPECT_EQ(RDMeasureText(1.0 / 3, 15, 3, rduMETERS), "0.333 mt");
    EXPECT_STREQ(RDUnitName(rduNANOMETERS), "nanometers");
    EXPECT_STREQ(RDUnitName(8), "");
}

constexpr TRDPoint Sep{RDPolygonSeparator, 0};

TEST(VectMeasure, PolygonLengthAndArea) {
    // A 3-4-5 triangle and, after a separator, a 10 x 2 rectangle.
    const TRDPoint pts[] = {{0, 0}, {3, 0}, {3, 4}, Sep, {10, 10}, {20, 10}, {20, 12}, {10, 12}};
    const int n = int(std::size(pts));
    // Triangle closed at the separator (12), rectangle with its closing side (24).
    EXPECT_DOUBLE_EQ(RDPolygonLength(pts, n, 1, 1, true), 36);
    EXPECT_DOUBLE_EQ(RDPolygonLength(pts, n, 1, 1, false), 34);
    const TRDPoint pointer{10, 15};
    EXPECT_DOUBLE_EQ(RDPolygonLength(pts, n, 1, 1, false, &pointer), 37);
    EXPECT_DOUBLE_EQ(RDPolygonArea(pts, n, 1, 1), 6 + 20);
    // Factors scale lengths along their axis and areas by both.
    EXPECT_DOUBLE_EQ(RDPolygonLength(pts, 3, 2, 2, true), 24);
    EXPECT_DOUBLE_EQ(RDPolygonArea(pts, 3, 2, 3), 36);
    // The area does not depend on the order of the points.
    const TRDPoint rev[] = {{3, 4}, {3, 0}, {0, 0}};
    EXPECT_DOUBLE_EQ(RDPolygonArea(rev, 3, 1, 1), 6);
    EXPECT_EQ(RDPolygonArea(pts, 2, 1, 1), 0);
    EXPECT_EQ(RDPolygonLength(pts, 1, 1, 1, true), 0);
}

TEST(VectMeasure, MaskAreaCountsEveryDepth) {
    for (int bpp : {1, 8}) {
        SCOPED_TRACE(bpp);
        TRDMask m;
        m.AllocateBits(20, 10, bpp);
        EXPECT_EQ(RDMaskArea(m, 1, 1), 0);
        for (int y = 2; y < 5; ++y)
            for (int x = 3; x < 8; ++x) m.SetPixel(x, y, bpp == 1 ? 1 : 200);
        m.SyncRect();
        EXPECT_DOUBLE_EQ(RDMaskArea(m, 0.5, 2), 15);
    }
}

TEST(VectMeasure, DragLengthIsSymmetric) {
    EXPECT_EQ(RDDragLength(0, 0, 1, 1, 1, 1), 0);
    EXPECT_DOUBLE_EQ(RDDragLength(100, 0, 1, 1, 1, 1), 100);
    EXPECT_DOUBLE_EQ(RDDragLength(-100, 0, 1, 1, 1, 1), 100);
    // At 200 % zoom a client pixel is half an image pixel.
    EXPECT_DOUBLE_EQ(RDDragLength(30, -40, 1, 1, 0.5, 0.5), 25);
}

TEST(VectMeasure, AngleDegrees) {
    const struct {
        TPoint P[3];
        bool Below;
        double Want;
    } cases[] = {
        {{{10, 0}, {0, 0}, {0, -10}}, false, 90}, // counter-clockwise on the screen
        {{{0, -10}, {0, 0}, {10, 0}}, false, 270},
        {{{0, -10}, {0, 0}, {10, 0}}, true, 90},
        {{{10, 0}, {0, 0}, {-10, 0}}, true, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Want << " below " << c.Below);
        EXPECT_NEAR(RDVectAngleDegrees(c.P, c.Below), c.Want, 1e-9);
    }
}

TEST(VectMeasure, GraduatedRulerTicks) {
    // Centimetres at 254 DPI: one tenth is 10 pixels; a 100-pixel ruler has ticks 0..9.
    double fx, fy;
    RDGetUnitFactors(rduCENTIMETERS, 254, 254, 1, fx, fy);
    auto t = RDRulerTicks(0, 0, 100, 0, fx, fy, 1, 1);
    ASSERT_EQ(t.size(), 10u);
    EXPECT_NEAR(t[3].FootX, 30, 1e-9);
    EXPECT_TRUE(t[0].Numbered);
    EXPECT_FALSE(t[5].Numbered);
    // 12 pixels each side at whole units, 8 at halves, else 6; across the line.
    EXPECT_NEAR(t[0].Y1 - t[0].Y2, 24, 1e-9);
    EXPECT_NEAR(t[5].Y1 - t[5].Y2, 16, 1e-9);
    EXPECT_NEAR(t[3].Y1 - t[3].Y2, 12, 1e-9);
    EXPECT_NEAR(t[3].X1, 30, 1e-9);
    // A vertical ruler at 200 % zoom: ticks twice as far apart and twice as long.
    t = RDRulerTicks(0, 0, 0, 200, fx, fy, 2, 2);
    ASSERT_EQ(t.size(), 10u);
    EXPECT_NEAR(t[1].FootY, 20, 1e-9);
    EXPECT_NEAR(std::fabs(t[0].X1 - t[0].X2), 48, 1e-9);
    // Both ends the same: nothing.
    EXPECT_TRUE(RDRulerTicks(5, 5, 5, 5, fx, fy, 1, 1).empty());
}

TEST(VectMeasure, RulersInSmallUnitsStayBounded) {
    const struct {
        TRDUnits Unit;
        int Length;
    } cases[] = {
        {rduPIXELS, 1000}, {rduMICRONS, 100}, {rduNANOMETERS, 100}, {rduNANOMETERS, 2000000000}, {rduKM, 2000000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << RDUnitName(c.Unit) << " " << c.Length);
        double fx, fy;
        RDGetUnitFactors(c.Unit, 300, 300, 1, fx, fy);
        auto t = RDRulerTicks(0, 0, c.Length, 0, fx, fy, 1, 1);
        EXPECT_LE(int(t.size()), kRulerMaxTicks);
        for (size_t i = 1; i < t.size(); ++i) ASSERT_GE(t[i].FootX - t[i - 1].FootX, kRulerMinTickSpacing - 1e-6);
        // What is kept is still whole tick levels from the first end on.
        if (!t.empty()) {
            EXPECT_EQ(t[0].Index, 0);
        }
    }
    // Pixels: a tenth is too fine, halves are 5 px apart and kept.
    double fx, fy;
    RDGetUnitFactors(rduPIXELS, 300, 300, 1, fx, fy);
    auto t = RDRulerTicks(0, 0, 100, 0, fx, fy, 10, 10);
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[1].Index, 5);
}

class VectMeasureView : public test::VectViewFixture {
protected:
    TRododUzVect* NewVect() {
        TRododUzVect* v = PlaceVect(100, 100);
        v->Update();
        return v;
    }
};

TEST_F(VectMeasureView, SelectionMeasuresInTheViewUnit) {
    TRododUzVect* v = NewVect();
    v->SetDPI(300, 300);
    TRDSelectionPolygon& p = v->GetSelectionPolygon();
    for (TRDPoint q : {TRDPoint{0, 0}, TRDPoint{300, 0}, TRDPoint{300, 300}}) p.Points.push_back(q);
    v->SetMUnit(rduCENTIMETERS);
    EXPECT_NEAR(v->GetSelectionLength(), 2.54 * (2 + std::sqrt(2.0)), 1e-9);
    EXPECT_NEAR(v->GetSelectionArea(), 2.54 * 2.54 / 2, 1e-9);
    v->SetMeasureScale(2);
    EXPECT_NEAR(v->GetSelectionLength(), 2 * 2.54 * (2 + std::sqrt(2.0)), 1e-9);
    EXPECT_NEAR(v->GetSelectionArea(), 4 * 2.54 * 2.54 / 2, 1e-9);
    v->SetMeasureScale(1);
    // The hint's text, which a handler may rewrite.
    v->VectorInteract = RDVi(viArea);
    double value;
    std::string text;
    ASSERT_TRUE(v->GetMeasureHint(value, text));
    EXPECT_EQ(text, "3.23 cm\xC2\xB2");
    v->OnMeasureHint = [](TObject*, std::string& T, double) { T = "x"; };
    v->VectorInteract = RDVi(viLength);
    ASSERT_TRUE(v->GetMeasureHint(value, text));
    EXPECT_EQ(text, "x");
    // A measure of 0 shows the last value instead, and stays the last value.
    v->OnMeasureHint = nullptr;
    ASSERT_TRUE(v->GetMeasureHint(value, text));
    const double length = value;
    p.Points.clear();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(v->GetMeasureHint(value, text));
        EXPECT_EQ(value, length);
        EXPECT_EQ(text, "8.67 cm");
        EXPECT_EQ(v->GetLastMeasure(), length);
    }
    v->VectorInteract = 0;
    EXPECT_FALSE(v->GetMeasureHint(value, text));
}

TEST_F(VectMeasureView, UnitAppliesToRulersMadeAfterwards) {
    TRododUzVect* v = NewVect();
    TRDVectObject r = *v->GetObjRecord(kVectDefault);
    r.Kind = vokRuler;
    const int before = v->AddObjectRecord(r);
    v->SetMUnit(rduMILLIMETERS);
    EXPECT_EQ(v->GetObjRecord(kVectDefault)->RulerUnit, rduMILLIMETERS);
    EXPECT_EQ(v->GetObjRecord(before)->RulerUnit, rduPIXELS);
}

} // namespace
} // namespace tess
