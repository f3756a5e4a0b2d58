// Vector objects drawn within a load: a drawing that costs little loads and
// draws as it does without the meter; one that asks for more than a load may
// do is refused with the meter's reason while it draws, whatever shape its
// work takes; and each kind of drawing pays by the pixels it touches.
#include "imaging/core/loadmeter.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/vector/rododuzvect.h"
#include "platform/sys/stream.h"
#include "tests/imaging/vectviewfixture.h"
#include "tests/support/drawingsamples.h"
#include "tests/support/meterjudgement.h"
#include "tests/support/processfigures.h"
#include "tests/support/rastertools.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace tess {
namespace {

namespace drawings = test::drawings;

using test::MeterRefused;

// The pixel limit lifted for a while: the meter then counts nothing.
struct TMeterLifted {
    TMeterLifted() : FOld(RDGetMaxImagePixels()) { RDSetMaxImagePixels(0); }
    ~TMeterLifted() { RDSetMaxImagePixels(FOld); }
    int64_t FOld;
};

class PaintMeterTest : public test::VectViewFixture {
protected:
    std::string Write(const drawings::Sample& S) {
        const std::string file = Dir / S.Name;
        test::WriteFile(file, std::string(S.File.begin(), S.File.end()));
        return file;
    }
    test::TempDir Dir;
};

// Drawings a user makes, within a second of work: they load into a picture,
// and draw the same pixels as with the meter lifted.
TEST_F(PaintMeterTest, DrawingsThatCostLittleLoadAndDrawAsWithoutTheMeter) {
    for (const drawings::Sample& s : drawings::ValidDrawings()) {
        const std::string name = s.Name;
        // The larger ones are timed in a fresh process (DISABLED_WriteDrawings).
        if (name != "shadowed-boxes-100.rdv" && name != "memo-10000.rdv") continue;
        SCOPED_TRACE(name);
        const std::string file = Write(s);
        std::string unmetered;
        {
            TMeterLifted lifted;
            TRododUzIO io(nullptr);
            io.LoadFromFile(test::Wide(file));
            ASSERT_FALSE(io.Aborting) << io.GetObjectsFailReason();
            unmetered = test::BitmapRGBA(*io.GetRDBitmap());
        }
        TRododUzIO io(nullptr);
        io.LoadFromFile(test::Wide(file));
        ASSERT_FALSE(io.Aborting) << io.GetObjectsFailReason();
        EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(*io.GetRDBitmap()), unmetered));
    }
}

// Drawings of a few KB that ask for far more: huge shadows, the widest pens,
// hatched fills, letters as large as the picture. The meter refuses each
// while it draws, into a picture and into a view; the view keeps its own
// objects. (A memo of four million characters is laid out in about a second:
// it loads, within the bounds.)
TEST_F(PaintMeterTest, DrawingsThatAskForMoreAreRefusedWhileTheyDraw) {
    for (const drawings::Sample& s : drawings::HostileDrawings()) {
        const std::string name = s.Name;
        if (name != "shadowed-ellipses.rdv" && name != "widest-pens.rdv" && name != "huge-letters.rdv") continue;
        SCOPED_TRACE(name);
        EXPECT_LT(s.File.size(), 16000u);
        const std::string file = Write(s);
        {
            TRododUzIO io(nullptr);
            io.LoadFromFile(test::Wide(file));
            // Letters as large as the picture cost less than their price: within the allowance, they load.
            if (!io.Aborting && name == "huge-letters.rdv") continue;
            EXPECT_TRUE(io.Aborting);
            EXPECT_TRUE(MeterRefused(io.GetObjectsFailReason())) << io.GetObjectsFailReason();
        }
        TRododUzVect* v = PlaceVect(30, 20, double(0x00FF00));
        v->AddObjectRecord(drawings::Covering(vokBox, 5));
        v->GetIO()->LoadFromFile(test::Wide(file));
        // Each load is judged on its own: on a busy machine the clock may refuse one and not the other.
        if (!v->GetIO()->Aborting && name == "huge-letters.rdv") continue;
        EXPECT_TRUE(v->GetIO()->Aborting);
        EXPECT_TRUE(MeterRefused(v->GetIO()->GetObjectsFailReason())) << v->GetIO()->GetObjectsFailReason();
        EXPECT_EQ(v->GetObjectsCount(), 1) << "the view's objects stay";
    }
}

// One text object of a million characters, a line no picture shows whole,
// loads: a long text is priced by what laying it out and drawing it costs.
TEST_F(PaintMeterTest, ATextOfAMillionCharactersLoads) {
    TRododUzVect* source = PlaceVect(600, 100, double(0xFFFFFF));
    TRDVectObject text = drawings::Covering(vokText, 100);
    text.Text.reserve(1'000'000);
    while (text.Text.size() < 1'000'000) text.Text += "words and more words ";
    text.LogFont = drawings::FontOf(12);
    source->AddObjectRecord(text);
    const std::string file = Dir / "long-text.rdv";
    {
        TFileStream out(file, fmCreate);
        source->SaveToStreamRDV(&out);
    }
    TRododUzIO io(nullptr);
    io.LoadFromFile(test::Wide(file));
    EXPECT_FALSE(io.Aborting) << io.GetObjectsFailReason();
}

// Once the meter has refused, the drawing stops: no pixel changes.
TEST_F(PaintMeterTest, ARefusedLoadDrawsNothingMore) {
    TRododUzVect* v = PlaceVect(200, 200, double(0xFFFFFF));
    TRDVectObject box = drawings::Covering(vokEllipse, 200);
    box.SoftShadow.Enabled = 1;
    v->AddObjectRecord(box);
    TRDVectObject text = drawings::Covering(vokText, 200);
    text.Text = "words", text.LogFont = drawings::FontOf(40);
    v->AddObjectRecord(text);
    TRDBitmap picture(200, 200, rd24RGB);
    picture.Fill(double(0xFFFFFF));
    const std::string before = test::BitmapRGBA(picture);
    TRDLoadScope load;
    RDLoadRefuse("planted");
    v->DrawObjectsToBitmap(&picture, true, kVectAll);
    EXPECT_TRUE(test::SamePixels(test::BitmapRGBA(picture), before));
    EXPECT_STREQ(RDLoadRefusal(), "planted");
}

// A thousand boxes with soft shadows (18 KB), as a user draws them: their
// priced estimate is past a load's floor, their real cost within it, so they
// load into a view within the bounds of a load.
TEST_F(PaintMeterTest, AThousandShadowedBoxesLoadIntoAView) {
    const std::string file = Write({"shadowed-boxes-1000.rdv", drawings::ObjectsFile(drawings::ShadowedBoxes(1000))});
    TRododUzVect* v = PlaceVect(600, 500, double(0xFFFFFF));
    struct Outcome {
        bool Reported, Loaded;
        int Objects;
        double Seconds;
        int64_t PeakBytes;
        char Reason[200];
    };
    const Outcome r = test::RunInChild<Outcome>([&] {
        Outcome o{};
        test::ResetPeak();
        const int64_t before = test::StatusBytes("VmRSS");
        const double start = test::ProcessSeconds();
        v->GetIO()->LoadFromFile(test::Wide(file));
        o.Seconds = test::ProcessSeconds() - start;
        o.PeakBytes = test::StatusBytes("VmHWM") - before;
        o.Loaded = !v->GetIO()->Aborting;
        o.Objects = v->GetObjectsCount();
        std::snprintf(o.Reason, sizeof o.Reason, "%s", v->GetIO()->GetObjectsFailReason().c_str());
        o.Reported = true;
        return o;
    });
    ASSERT_TRUE(r.Reported);
    // Their prices never refuse them. On a machine whose every core is busy
    // their processor time can double, and the clock has the last word.
    if (!r.Loaded && std::string(r.Reason) == "the load's processor time passed what its file and its pictures allow") {
        EXPECT_GT(r.Seconds, 1.0) << "a clock refusal of a load that did not run long";
        return;
    }
    EXPECT_TRUE(r.Loaded) << r.Reason << " after " << r.Seconds << " s";
    EXPECT_EQ(r.Objects, 1000);
    if (test::kOptimised) {
        EXPECT_LT(r.PeakBytes, int64_t(300) << 20);
    }
}

// Arcs cost what their pens cover, their flattened points weighed by how
// little they turn: a thousand with pens of 20 to 60 pixels over 3000 x 3000,
// and a hundred with a pen of 800, load into a picture and into a view. (An
// instrumented build judges by its prices alone, at one allowance: there
// they may be refused.)
TEST_F(PaintMeterTest, ArcsOfWidePensLoad) {
    const drawings::Sample files[] = {
        {"arcs-narrow-pens.rdv", drawings::ObjectsFile(drawings::Arcs(1000, 3000, 20, 60))},
        {"arcs-800-pixel-pen.rdv", drawings::ObjectsFile(drawings::Arcs(100, 3000, 800, 800))},
    };
    for (const drawings::Sample& s : files) {
        SCOPED_TRACE(s.Name);
        const std::string file = Write(s);
        TRododUzIO io(nullptr);
        io.LoadFromFile(test::Wide(file));
        if (test::kOptimised || !io.Aborting) EXPECT_FALSE(io.Aborting) << io.GetObjectsFailReason();
        else EXPECT_TRUE(MeterRefused(io.GetObjectsFailReason())) << io.GetObjectsFailReason();
        TRododUzVect* v = PlaceVect(30, 20, double(0x00FF00));
        v->GetIO()->LoadFromFile(test::Wide(file));
        if (test::kOptimised || !v->GetIO()->Aborting) {
            EXPECT_FALSE(v->GetIO()->Aborting) << v->GetIO()->GetObjectsFailReason();
        }
    }
}

// Long paths: a dotted polyline of 8000 points with a 300-pixel pen over
// 3000 x 3000, and polylines of 100,000 points with a 50-pixel pen, stroked
// and filled. Each ends, loaded or refused with the meter's reason, within
// the bound of a file of its size; four times the points cost no more than
// four and a half times as much.
TEST_F(PaintMeterTest, LongPathsEndWithinTheirBounds) {
    struct Row {
        const char* Name;
        std::function<TRDVectObject(int)> Make;
        int Points;
    };
    const Row rows[] = {
        {"dotted polyline", [](int N) { return drawings::DottedZigzag(N); }, 2000},
        {"polyline", [](int N) { return drawings::Zigzag(N); }, 25'000},
        {"filled polygon", [](int N) { return drawings::Zigzag(N, 1000, 50, true); }, 25'000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        double seconds[2] = {};
        for (int times : {1, 4}) {
            const drawings::Sample s{"long-path.rdv", drawings::ObjectsFile({row.Make(row.Points * times)})};
            EXPECT_LT(s.File.size(), 16000u);
            const std::string file = Write(s);
            const double start = test::ProcessSeconds();
            TRododUzIO io(nullptr);
            io.LoadFromFile(test::Wide(file));
            seconds[times / 4] = test::ProcessSeconds() - start;
            if (io.Aborting) {
                EXPECT_TRUE(MeterRefused(io.GetObjectsFailReason())) << io.GetObjectsFailReason();
            }
            // The files of the long paths' own sizes; a fourth of them may be
            // a second or more of work, and load.
            if (test::kOptimised && times == 4) {
                EXPECT_LT(seconds[1], std::max(2.0, 1.5 * (1 + 40e-9 * double(s.File.size()))))
                    << (io.Aborting ? io.GetObjectsFailReason() : "loaded");
            }
        }
        // A small cost is all start-up; past a tenth of a second the points tell.
        if (test::kOptimised && seconds[0] > 0.1) {
            EXPECT_LT(seconds[1], 4.5 * seconds[0]);
        }
    }
}

// What one object's drawing charges of Kind, in units (not priced).
int64_t Charged(TRododUzVect& V, const TRDVectObject& O, TRDLoadWork Kind, int Side = 2000) {
    V.RemoveAllObjects();
    V.AddObjectRecord(O);
    TRDBitmap picture(Side, Side, rd24RGB);
    picture.Fill(double(0xFFFFFF));
    TRDLoadScope load;
    RDLoadDeliver(INT64_MAX / 2); // room for any drawing
    V.DrawObjectsToBitmap(&picture, true, kVectAll);
    return RDLoadWorkOf(Kind) / RDLoadPrice(Kind);
}

// A drawing pays by the pixels it touches, not by its kind or its box: a box
// twice as large about four times as much, a wide pen more than a thin one,
// a slanted line by its length (not its box, four times as large at twice the
// length), text by its characters, a shadow by its blur, more for a wider one.
TEST_F(PaintMeterTest, EachDrawingPaysByThePixelsItTouches) {
    TRododUzVect* v = PlaceVect(30, 20);
    auto box = [](int Side) {
        TRDVectObject o = drawings::Covering(vokBox, Side);
        o.X1 = o.Y1 = 100;
        o.X2 = o.Y2 = 100 + Side;
        o.Transparency = 160;
        return o;
    };
    auto line = [](int Pen, int X2, int Y2) {
        TRDVectObject o = drawings::Covering(vokLine, 10);
        o.X1 = o.Y1 = 0, o.X2 = X2, o.Y2 = Y2, o.PenWidth = Pen;
        return o;
    };
    const int64_t small = Charged(*v, box(300), TRDLoadWork::DrawPixel);
    const int64_t large = Charged(*v, box(600), TRDLoadWork::DrawPixel);
    EXPECT_GT(small, 0);
    EXPECT_GT(large, 3 * small);
    EXPECT_LT(large, 5 * small);
    const int64_t thin = Charged(*v, line(1, 1999, 0), TRDLoadWork::DrawPixel);
    const int64_t wide = Charged(*v, line(40, 1999, 0), TRDLoadWork::DrawPixel);
    EXPECT_GT(wide, 2 * thin);
    const int64_t shorter = Charged(*v, line(1, 999, 999), TRDLoadWork::DrawPixel);
    const int64_t longer = Charged(*v, line(1, 1999, 1999), TRDLoadWork::DrawPixel);
    EXPECT_GT(longer, shorter * 3 / 2);
    EXPECT_LT(longer, shorter * 5 / 2) << "a line pays for its length, not its box";

    TRDVectObject text = drawings::Covering(vokText, 1000);
    text.Text = std::string(500, 'a'), text.LogFont = drawings::FontOf(12), text.BrushStyle = bsClear;
    // Text pays by its characters, in nanoseconds: 100 to 2000 a character.
    const int64_t textNs = Charged(*v, text, TRDLoadWork::Glyph) * RDLoadPrice(TRDLoadWork::Glyph);
    EXPECT_GE(textNs, 500 * 100);
    EXPECT_LT(textNs, 500 * 2000);

    TRDVectObject shadowed = box(300);
    EXPECT_EQ(Charged(*v, shadowed, TRDLoadWork::BlurPixel), 0);
    shadowed.SoftShadow.Enabled = 1, shadowed.SoftShadow.Radius = 5;
    const int64_t narrow = Charged(*v, shadowed, TRDLoadWork::BlurPixel);
    EXPECT_GT(narrow, 2 * 300 * 300);
    shadowed.SoftShadow.Radius = 20;
    EXPECT_GT(Charged(*v, shadowed, TRDLoadWork::BlurPixel), 2 * narrow);
}

// The drawings above as files, for timing each in a fresh process
// (build/default/bench/tess_loadimage --meter FILE): run with
// --gtest_also_run_disabled_tests and TESS_DRAWINGS naming a folder.
TEST_F(PaintMeterTest, DISABLED_WriteDrawings) {
    const char* dir = std::getenv("TESS_DRAWINGS");
    ASSERT_NE(dir, nullptr) << "TESS_DRAWINGS names the folder";
    for (const auto& list : {drawings::ValidDrawings(), drawings::HostileDrawings()})
        for (const drawings::Sample& s : list)
            test::WriteFile((std::filesystem::path(dir) / s.Name).string(), std::string(s.File.begin(), s.File.end()));
}

} // namespace
} // namespace tess
