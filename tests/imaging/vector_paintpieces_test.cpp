// Long paths after their load: a view that accepted a drawing paints it again
// at any zoom in the pieces its load drew it in, and a fill of a polygon that
// winds over itself is priced by what it costs, or cut into bands of rows.
#include "imaging/io/ioobjects.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/vector/rododuzvect.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/sys/loadmeter.h"
#include "platform/sys/stream.h"
#include "tests/imaging/vectviewfixture.h"
#include "tests/support/drawingsamples.h"
#include "tests/support/meterjudgement.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace tess {
namespace {

namespace drawings = test::drawings;

// The least thread processor time of Runs runs of Work, in seconds.
double BestOf(int Runs, const std::function<void()>& Work) {
    double best = 1e9;
    for (int i = 0; i < Runs; ++i) {
        const double start = test::ThreadSeconds();
        Work();
        best = std::min(best, test::ThreadSeconds() - start);
    }
    return best;
}

// With TESS_FIGURES set, what Work takes with every path drawn in one call,
// printed beside Seconds, what it takes as drawn.
void Figures(const std::string& What, double Seconds, const std::function<void()>& Work) {
    if (!std::getenv("TESS_FIGURES")) return;
    GdipDebugDrawWhole(true);
    const double whole = BestOf(1, Work);
    GdipDebugDrawWhole(false);
    std::printf("%s: %.3f s, %.3f s in one call\n", What.c_str(), Seconds, whole);
}

// One closed polygon of Points points scattered over a Side x Side picture:
// its edges cross each other everywhere, and each row crosses a third of them.
TRDVectObject ScatteredPolygon(int Points, int Side, int BrushStyle) {
    TRDVectObject o = drawings::Covering(vokPolyline, Side);
    o.PenWidth = 1;
    o.BrushStyle = BrushStyle;
    o.PolyClosed = 1;
    o.PolyFrame = {0, 0, Side - 1, Side - 1};
    o.PolyPoints = test::ScatteredPoints<TPoint>(Points, Side);
    return o;
}

class PaintPiecesTest : public test::VectViewFixture {
protected:
    // The objects file a view writes of Objects over a Side x Side picture.
    std::string SavedByAView(const std::vector<TRDVectObject>& Objects, int Side, const char* Name) {
        TRododUzVect* v = PlaceVectView(200, 160);
        EXPECT_TRUE(v->GetRDBitmap()->Allocate(Side, Side, rd24RGB));
        v->GetRDBitmap()->Fill(double(0xFFFFFF));
        for (const TRDVectObject& o : Objects) v->AddObjectRecord(o);
        TMemoryStream s;
        v->SaveToStreamRDV(&s);
        const auto* p = static_cast<const char*>(s.GetMemory());
        const std::string file = Dir / Name;
        test::WriteFile(file, std::string(p, p + s.GetSize()));
        delete v;
        return file;
    }
    // Each paint of the 800 x 600 view V at each of Zooms (0: fitted) ends
    // within two seconds of processor time, the best of three.
    void ExpectPaintsWithinTheBound(TRododUzVect* V, std::initializer_list<double> Zooms) {
        TRDBitmap dest(800, 600, rd24RGB);
        for (const double zoom : Zooms) {
            SCOPED_TRACE(zoom);
            if (zoom == 0) V->Fit();
            else V->SetZoom(zoom);
            const auto work = [&] { V->PaintTo(&dest, nullptr, true); };
            const double paint = BestOf(3, work);
            Figures("paint at zoom " + std::to_string(zoom), paint, work);
            if (test::kOptimised) {
                EXPECT_LT(paint, 2.0);
            }
        }
    }
    test::TempDir Dir;
};

// A polyline of 60,000 points zigzagging over 1000 x 1000 with a 50-pixel
// pen: the view's load accepts it, and each later paint, fitted and at 25,
// 50, 100 and 400 %, ends within two seconds of processor time.
TEST_F(PaintPiecesTest, ALongWideStrokePaintsWithinItsBoundAtEveryZoom) {
    const std::string file = SavedByAView({drawings::Zigzag(60'000)}, 1000, "long-stroke.rdv");
    TRododUzVect* v = PlaceVectView(800, 600);
    const double start = test::ThreadSeconds();
    v->GetIO()->LoadFromFile(test::Wide(file));
    const double load = test::ThreadSeconds() - start;
    if (std::getenv("TESS_FIGURES")) std::printf("load %.3f s\n", load);
    // A sanitized build works slower than the prices it is held to.
    if (!test::kOptimised && v->GetIO()->Aborting) {
        EXPECT_TRUE(test::MeterRefused(v->GetIO()->GetObjectsFailReason()));
        return;
    }
    ASSERT_FALSE(v->GetIO()->Aborting) << v->GetIO()->GetObjectsFailReason();
    ASSERT_EQ(v->GetObjectsCount(), 1);
    ExpectPaintsWithinTheBound(v, {0, 25, 50, 100, 400});
}

// A closed polygon of thousands of points scattered over 3000 x 3000,
// filled solid or hatched: its load ends within two seconds, loaded or
// refused with the meter's reason, and so does each later paint.
TEST_F(PaintPiecesTest, AFillOfAPolygonOverItselfEndsWithinItsBound) {
    for (const int brush : {int(bsSolid), int(bsDiagCross)}) {
        for (const int points : {1500, 6000}) {
            SCOPED_TRACE(std::to_string(points) + (brush == bsSolid ? " solid" : " hatched"));
            const std::string file =
                SavedByAView({ScatteredPolygon(points, 3000, brush)}, 3000, "scattered-polygon.rdv");
            TRododUzVect* v = PlaceVectView(800, 600);
            const double start = test::ThreadSeconds();
            v->GetIO()->LoadFromFile(test::Wide(file));
            const double load = test::ThreadSeconds() - start;
            if (std::getenv("TESS_FIGURES")) {
                std::printf("%d points, %s: load %.3f s, %s\n", points, brush == bsSolid ? "solid" : "hatched", load,
                            v->GetIO()->Aborting ? v->GetIO()->GetObjectsFailReason().c_str() : "loaded");
            }
            if (test::kOptimised) {
                EXPECT_LT(load, 2.0);
            }
            if (v->GetIO()->Aborting) {
                EXPECT_TRUE(test::MeterRefused(v->GetIO()->GetObjectsFailReason()));
                continue;
            }
            ExpectPaintsWithinTheBound(v, {0, 25, 100, 400});
        }
    }
}

// An ALL file of 800 ellipses with an 800-pixel pen over 4000 x 4000, read
// with no view: its objects drawn into the picture end within two seconds,
// loaded or refused with the meter's reason.
TEST_F(PaintPiecesTest, AnAllFileOfWidePensEndsWithinItsBound) {
    TRododUzVect* v = PlaceVectView(200, 160);
    constexpr int side = 4000;
    ASSERT_TRUE(v->GetRDBitmap()->Allocate(side, side, rd24RGB));
    v->GetRDBitmap()->Fill(double(0xFFFFFF));
    uint32_t r = 7;
    auto next = [&](int N) {
        r = r * 1664525u + 1013904223u;
        return int((r >> 8) % uint32_t(N));
    };
    for (int i = 0; i < 800; ++i) {
        TRDVectObject o = drawings::Covering(vokEllipse, side);
        o.BrushStyle = bsClear, o.PenWidth = 800, o.PenColor = TColor(next(0xFFFFFF));
        o.X1 = next(side / 2), o.Y1 = next(side / 2), o.X2 = o.X1 + 200 + next(800), o.Y2 = o.Y1 + 200 + next(800);
        v->AddObjectRecord(o);
    }
    TMemoryStream s;
    v->SaveToStreamAll(&s, -1);
    const auto* p = static_cast<const char*>(s.GetMemory());
    const std::string file = Dir / "wide-ellipses.all";
    test::WriteFile(file, std::string(p, p + s.GetSize()));
    delete v;
    // The best of up to three loads: a busy machine slows one now and then.
    double load = 1e9;
    for (int run = 0; run < 3 && load >= 2.0; ++run) {
        TRododUzIO io(nullptr);
        const double start = test::ThreadSeconds();
        io.LoadObjectsFromFile(test::Wide(file), kRDIOObjectsAll);
        const double seconds = test::ThreadSeconds() - start;
        if (std::getenv("TESS_FIGURES")) {
            std::printf("ALL file: %.3f s, %s\n", seconds, io.Aborting ? io.GetObjectsFailReason().c_str() : "loaded");
        }
        if (io.Aborting) {
            const std::string why =
                io.GetObjectsFailReason().empty() ? io.GetLoadFailReason() : io.GetObjectsFailReason();
            EXPECT_TRUE(test::MeterRefused(why)) << why;
        }
        load = std::min(load, seconds);
    }
    // The clock's allowance is at least 1.9 s for a busy machine, read every
    // couple of milliseconds: a refusal ends just past it, a load well before.
    if (test::kOptimised) {
        EXPECT_LT(load, 2.0);
    }
}

} // namespace
} // namespace tess
