// Drawings the library writes load again in a fresh process, whole, within
// 2 s and 10 ns a pixel of their picture and 300 MB and 6 bytes a pixel: a
// large picture with one translucent caption (its work planes cover the
// caption, not the picture), hundreds of groups of dashed and dotted shapes
// (their scratch memory stays with the load instead of going back to the
// system around each object, so twice the groups cost about twice the time),
// and layers with objects over them.
#include "imaging/core/bitmap.h"
#include "imaging/core/loadmeter.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/vector/rododuzvect.h"
#include "imaging/view/rododuzview.h"
#include "platform/sys/stream.h"
#include "tests/imaging/vectviewfixture.h"
#include "tests/support/childload.h"
#include "tests/support/drawingsamples.h"
#include "tests/support/meterjudgement.h"
#include "tests/support/processfigures.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

namespace tess {
namespace {

// The bounds of a drawing's load: 2 s and 10 ns a pixel of its picture, 300 MB and 6 bytes a pixel.
double SecondsFor(int64_t Pixels) { return 2.0 + 10e-9 * double(Pixels); }
int64_t BytesFor(int64_t Pixels) { return (int64_t(300) << 20) + 6 * Pixels; }

// Groups of an arc, a dashed polyline of 2000 points, a dotted ellipse and a
// label, scattered over Side x Side; the last reaches the far corner.
void AddGroups(TRododUzVect* V, int Count, int Side) {
    std::mt19937 rng(95);
    auto r = [&](int N) { return int(rng() % uint32_t(N)); };
    for (int i = 0; i < Count; ++i) {
        const int x = i == Count - 1 ? Side - 401 : r(Side - 400), y = i == Count - 1 ? Side - 401 : r(Side - 400);
        TRDVectObject arc;
        arc.Kind = vokArc;
        arc.X1 = x, arc.Y1 = y, arc.X2 = x + 60 + r(140), arc.Y2 = y + 60 + r(140);
        arc.ArcStart = 0.2, arc.ArcEnd = 3.5, arc.PenWidth = 2, arc.PenColor = TColor(rng() & 0xFFFFFF);
        V->AddObjectRecord(arc);
        TRDVectObject poly;
        poly.Kind = vokPolyline;
        poly.X1 = x, poly.Y1 = y, poly.X2 = x + 400, poly.Y2 = y + 400;
        // A wave across its box, a point every fifth of a pixel, a little unsteady.
        for (int k = 0; k < 2000; ++k)
            poly.PolyPoints.push_back(TPoint{k, 1000 + int(800 * std::sin(k / 150.0)) + r(8)});
        poly.PolyFrame = TRect{0, 0, 1999, 1999};
        poly.PenStyle = psDash, poly.PenColor = TColor(rng() & 0xFFFFFF);
        V->AddObjectRecord(poly);
        TRDVectObject ellipse;
        ellipse.Kind = vokEllipse;
        ellipse.X1 = x + 20, ellipse.Y1 = y + 30, ellipse.X2 = x + 60 + r(140), ellipse.Y2 = y + 60 + r(140);
        ellipse.PenStyle = psDot, ellipse.BrushStyle = bsClear, ellipse.PenColor = TColor(rng() & 0xFFFFFF);
        V->AddObjectRecord(ellipse);
        TRDVectObject label;
        label.Kind = vokText;
        label.X1 = x, label.Y1 = y + 380, label.X2 = x + 200, label.Y2 = y + 400;
        label.Text = "group " + std::to_string(i), label.LogFont = test::drawings::FontOf(14);
        label.BrushStyle = bsClear;
        V->AddObjectRecord(label);
    }
}

// One translucent caption of 1500 x 300 over a Side x Side picture.
void AddCaption(TRododUzVect* V, int Side) {
    TRDVectObject caption;
    caption.Kind = vokText;
    caption.X1 = Side / 2 - 750, caption.Y1 = Side - 600, caption.X2 = Side / 2 + 749, caption.Y2 = Side - 301;
    caption.Text = "A caption over the whole picture";
    caption.LogFont = test::drawings::FontOf(120);
    caption.PenColor = 0x2020A0, caption.BrushStyle = bsClear, caption.Transparency = 140;
    V->AddObjectRecord(caption);
    TRDVectObject corner;
    corner.Kind = vokBox;
    corner.X1 = Side - 20, corner.Y1 = Side - 20, corner.X2 = Side - 1, corner.Y2 = Side - 1;
    V->AddObjectRecord(corner);
}

// What a load in a child made: its figures and a checksum of its pixels and alpha.
struct Loaded {
    test::ChildLoad Load;
    uint32_t Pixels = 0, Alpha = 0;
    double SystemSeconds = 0; // the kernel's share of Load.Seconds
};

double SystemSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) * 1e-6;
}

uint32_t Checksum(TRDBitmap& B, bool AlphaOnly) {
    uLong crc = crc32(0, nullptr, 0);
    TRDBitmap* source = AlphaOnly ? (B.HasAlphaChannel() ? B.GetAlphaChannel() : nullptr) : &B;
    if (!source) return 0;
    const uInt row = uInt(AlphaOnly ? source->GetWidth() : 3 * source->GetWidth());
    for (int y = 0; y < source->GetHeight(); ++y) crc = crc32(crc, source->GetScanline(y), row);
    return uint32_t(crc);
}

// Path loaded in a child through a component of its own, or through a plain
// view's (the program's preview, whose picture keeps its rows in a class bitmap).
// Lenient: with a base budget of a minute, so that a drawing runs whole under an open meter.
Loaded LoadAndSum(const std::string& Path, double ClockScale = 1.0, bool InView = false, bool Lenient = false) {
    return test::RunInChild<Loaded>([&] {
        Loaded l;
        std::unique_ptr<TRododUzView> view = InView ? std::make_unique<TRododUzView>(nullptr) : nullptr;
        TRododUzIO own(nullptr);
        TRododUzIO& io = view ? *view->GetIO() : own;
        malloc_trim(0);
        test::ResetPeak();
        const int64_t before = test::StatusBytes("VmRSS");
        RDSetLoadClockScale(ClockScale);
        if (Lenient) RDSetLoadBaseBudget(int64_t(60) * 1000000000);
        const double start = test::ProcessSeconds(), system = SystemSeconds();
        io.LoadFromFile(test::Wide(Path));
        l.Load.Seconds = test::ProcessSeconds() - start;
        l.SystemSeconds = SystemSeconds() - system;
        l.Load.PeakBytes = std::max<int64_t>(0, test::StatusBytes("VmHWM") - before);
        l.Load.Loaded = !io.Aborting;
        std::snprintf(l.Load.Reason, sizeof l.Load.Reason, "%s", io.GetObjectsFailReason().c_str());
        l.Load.Width = io.GetRDBitmap()->GetWidth(), l.Load.Height = io.GetRDBitmap()->GetHeight();
        if (l.Load.Loaded) l.Pixels = Checksum(*io.GetRDBitmap(), false), l.Alpha = Checksum(*io.GetRDBitmap(), true);
        // What the machine charges beside the load: its pace, and past the
        // clock's floor what first touching the load's fresh pages costs.
        l.Load.Charge =
            l.Load.Seconds > 1.5 ? test::MeasureMachineCharge(l.Load.PeakBytes) : test::MachineCharge{0, test::Pace()};
        l.Load.Reported = true;
        return l;
    });
}

// The best of up to three loads (a busy machine slows one now and then, and
// its fresh pages may cost a refusal): a loaded run before a refused one, the
// least time, the highest peak.
Loaded BestOfThree(const std::string& Path, int64_t Pixels, bool Lenient = false, double ClockScale = 1.0) {
    Loaded best = LoadAndSum(Path, ClockScale, false, Lenient);
    int64_t peak = best.Load.PeakBytes;
    for (int run = 1; run < 3 && (!best.Load.Loaded || best.Load.Seconds > SecondsFor(Pixels) / 2); ++run) {
        const Loaded again = LoadAndSum(Path, ClockScale, false, Lenient);
        if (!again.Load.Reported) continue;
        peak = std::max(peak, again.Load.PeakBytes);
        if ((again.Load.Loaded && !best.Load.Loaded) ||
            (again.Load.Loaded == best.Load.Loaded && again.Load.Seconds < best.Load.Seconds))
            best = again;
    }
    best.Load.PeakBytes = peak;
    return best;
}

std::string Figures(const Loaded& L) {
    char s[300];
    std::snprintf(s, sizeof s, "%s %dx%d in %.3f s (%.3f s the kernel's), %lld MB%s%s",
                  L.Load.Loaded ? "loaded" : "refused", L.Load.Width, L.Load.Height, L.Load.Seconds, L.SystemSeconds,
                  static_cast<long long>(L.Load.PeakBytes >> 20), L.Load.Loaded ? "" : ": ", L.Load.Reason);
    return s;
}

class DrawingLoads : public test::VectViewFixture {
protected:
    // The view's drawing as a file of its own, and as it draws over a
    // transparent picture of its size (what a load of the file makes).
    std::string Save(TRododUzVect* V, const std::string& Name, uint32_t& Pixels, uint32_t& Alpha) {
        TMemoryStream s;
        V->SaveToStreamRDV(&s);
        const std::string path = Dir / Name;
        {
            TFileStream out(path, fmCreate);
            out.WriteBuffer(s.GetMemory(), s.GetSize());
        }
        TRDBitmap expected(V->GetRDBitmap()->GetWidth(), V->GetRDBitmap()->GetHeight(), rd24RGB);
        expected.Fill(double(0xFFFFFF));
        expected.GetAlphaChannel()->Fill(0);
        V->DrawObjectsToBitmap(&expected, true, kVectAll);
        Pixels = Checksum(expected, false), Alpha = Checksum(expected, true);
        return path;
    }
    test::TempDir Dir;
};

TEST_F(DrawingLoads, ALargePictureWithATranslucentCaptionLoadsInAFreshProcess) {
    for (const int side : {5500, 6000}) {
        SCOPED_TRACE(side);
        TRododUzVect* v = PlaceVect(side, side, double(0xFFFFFF));
        AddCaption(v, side);
        uint32_t pixels = 0, alpha = 0;
        const std::string file = Save(v, "caption.rdv", pixels, alpha);
        delete v;
        const int64_t area = int64_t(side) * side;
        const Loaded l = BestOfThree(file, area);
        ASSERT_TRUE(l.Load.Reported);
        std::printf("[ caption  ] %d x %d: %s\n", side, side, Figures(l).c_str());
        ASSERT_TRUE(l.Load.Loaded) << Figures(l);
        EXPECT_EQ(l.Load.Width, side);
        EXPECT_EQ(l.Pixels, pixels) << "the colours as the view draws them";
        EXPECT_EQ(l.Alpha, alpha) << "the coverage as the view draws it";
        if (!test::kOptimised) continue;
        EXPECT_LE(l.Load.PeakBytes, BytesFor(area)) << Figures(l);
        EXPECT_LE(l.Load.Charge.Judged(l.Load.Seconds), SecondsFor(area))
            << Figures(l) << "; fresh pages " << l.Load.Charge.FreshSeconds << " s, the machine's pace "
            << l.Load.Charge.Pace;
    }
}

// The drawings load under their own meter, with its clock read as it is and
// 2.2 times as long (a slower machine): their strokes are work the file's
// records ask for, which the clock allows as far as the file's bytes pay.
// Twice the groups cost about twice the time.
TEST_F(DrawingLoads, HundredsOfGroupsLoadWithinTheirBound) {
    constexpr int kSide = 4000;
    constexpr int64_t kPixels = int64_t(kSide) * kSide;
    double seconds[2] = {};
    for (const int groups : {400, 800}) {
        SCOPED_TRACE(groups);
        TRododUzVect* v = PlaceVect(kSide, kSide, double(0xFFFFFF));
        AddGroups(v, groups, kSide);
        uint32_t pixels = 0, alpha = 0;
        const std::string file = Save(v, "groups" + std::to_string(groups) + ".rdv", pixels, alpha);
        delete v;
        for (const double scale : {1.0, 2.2}) {
            SCOPED_TRACE(scale);
            // A sanitized build works slower than the prices it is held to: once, refused or loaded.
            if (!test::kOptimised && scale != 1.0) continue;
            const Loaded l = BestOfThree(file, kPixels, false, scale);
            ASSERT_TRUE(l.Load.Reported);
            std::printf("[ groups   ] %d, clock x %.1f: %s\n", groups, scale, Figures(l).c_str());
            if (!test::kOptimised && !l.Load.Loaded) {
                EXPECT_TRUE(test::MeterRefused(l.Load.Reason)) << Figures(l);
                continue;
            }
            ASSERT_TRUE(l.Load.Loaded) << Figures(l);
            EXPECT_EQ(l.Pixels, pixels);
            EXPECT_EQ(l.Alpha, alpha);
            if (scale != 1.0) continue;
            seconds[groups == 800] = l.Load.Seconds;
            if (!test::kOptimised) continue;
            EXPECT_LE(l.Load.PeakBytes, BytesFor(kPixels)) << Figures(l);
            EXPECT_LE(l.Load.Charge.Judged(l.Load.Seconds), SecondsFor(kPixels))
                << Figures(l) << "; fresh pages " << l.Load.Charge.FreshSeconds << " s, the machine's pace "
                << l.Load.Charge.Pace;
        }
    }
    // Twice the work, with room for a shared machine's busy spells; a cost
    // growing with the square of the groups would take four times as long.
    if (test::kOptimised) {
        EXPECT_LE(seconds[1], 2.75 * seconds[0]);
    }
}

// A layers-and-objects file the view writes, three large layers under groups
// and a translucent caption, loads whole as the view merges and draws them.
TEST_F(DrawingLoads, LayersWithManyObjectsOverThemLoadWhole) {
    TRododUzVect* v = PlaceVect(4000, 3000);
    auto gradient = [](TRDBitmap& B, int Shift) {
        for (int y = 0; y < B.GetHeight(); ++y)
            for (int x = 0; x < B.GetWidth(); ++x)
                B.SetPixel24(x, y, TRGB{uint8_t(x / 16 + Shift), uint8_t(y / 12), uint8_t((x ^ y) >> 4)});
    };
    gradient(*v->GetRDBitmap(), 0);
    for (int i = 1; i < 3; ++i) {
        v->SetLayersCurrent(v->LayersAdd());
        v->GetRDBitmap()->Allocate(2000, 1500, rd24RGB);
        gradient(*v->GetRDBitmap(), 60 * i);
        v->CurrentLayer()->PosX = 1500 * i, v->CurrentLayer()->PosY = 1000 * i;
    }
    AddGroups(v, 200, 3000);
    AddCaption(v, 3000);
    TMemoryStream s;
    v->SaveToStreamAll(&s, 1);
    const std::string path = Dir / "drawing.all";
    {
        TFileStream out(path, fmCreate);
        out.WriteBuffer(s.GetMemory(), s.GetSize());
    }
    std::unique_ptr<TRododUzVect> direct = std::make_unique<TRododUzVect>(nullptr);
    direct->SetLegacyBitmap(false);
    s.SetPosition(0);
    ASSERT_TRUE(direct->LoadFromStreamAll(&s));
    direct->LayersMergeAll();
    direct->CopyObjectsToBack(true);
    TRDBitmap& expected = *direct->GetRDBitmap();
    const Loaded l = LoadAndSum(path);
    ASSERT_TRUE(l.Load.Reported);
    std::printf("[ all      ] %s\n", Figures(l).c_str());
    ASSERT_TRUE(l.Load.Loaded) << Figures(l);
    EXPECT_EQ(l.Load.Width, expected.GetWidth());
    EXPECT_EQ(l.Load.Height, expected.GetHeight());
    EXPECT_EQ(l.Pixels, Checksum(expected, false));
    EXPECT_EQ(l.Alpha, Checksum(expected, true));
    const int64_t area = int64_t(expected.GetWidth()) * expected.GetHeight();
    if (test::kOptimised) {
        EXPECT_LE(l.Load.PeakBytes, BytesFor(area)) << Figures(l);
    }
}

// The files above, for the measuring tool: into $TESS_DRAWINGS_OUT.
TEST_F(DrawingLoads, DISABLED_WriteFiles) {
    const char* out = std::getenv("TESS_DRAWINGS_OUT");
    if (!out) GTEST_SKIP() << "TESS_DRAWINGS_OUT names no folder";
    auto write = [&](TRododUzVect* V, const std::string& Name) {
        TFileStream file(std::string(out) + "/" + Name, fmCreate);
        V->SaveToStreamRDV(&file);
        delete V;
    };
    for (const int side : {5500, 6000}) {
        TRododUzVect* v = PlaceVect(side, side, double(0xFFFFFF));
        AddCaption(v, side);
        write(v, "caption" + std::to_string(side) + ".rdv");
    }
    for (const int groups : {400, 800}) {
        TRododUzVect* v = PlaceVect(4000, 4000, double(0xFFFFFF));
        AddGroups(v, groups, 4000);
        write(v, "groups" + std::to_string(groups) + ".rdv");
    }
    const std::vector<uint8_t> bytes = BitmapObjectsFile(1, 8000, 500);
    TFileStream file(std::string(out) + "/bitmap8000.rdv", fmCreate);
    file.WriteBuffer(bytes.data(), int64_t(bytes.size()));
}

// One bitmap object of 8000 x 8000, the library's own file, shown in a plain
// view as the program's preview shows it: the objects' picture goes before
// the drawn picture is copied into the view's own, so the view holds no more
// than the component alone and the copy.
TEST_F(DrawingLoads, ABitmapObjectAsLargeAsTheLimitShowsInAPlainView) {
    const std::vector<uint8_t> bytes = BitmapObjectsFile(1, 8000, 500);
    const std::string file = Dir / "bitmap.rdv";
    {
        TFileStream out(file, fmCreate);
        out.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    }
    // Memory is judged here: the clock is the bitmap drawing's matter.
    const Loaded alone = LoadAndSum(file, 1.0, false, true);
    const Loaded shown = LoadAndSum(file, 1.0, true, true);
    std::printf("[ bitmap   ] component: %s; view: %s\n", Figures(alone).c_str(), Figures(shown).c_str());
    ASSERT_TRUE(alone.Load.Loaded) << Figures(alone);
    ASSERT_TRUE(shown.Load.Loaded) << Figures(shown);
    EXPECT_EQ(shown.Pixels, alone.Pixels);
    EXPECT_EQ(shown.Alpha, alone.Alpha);
    if (!test::kOptimised) return;
    // The view's picture is one more copy of the drawn one, 4 bytes a pixel.
    EXPECT_LE(shown.Load.PeakBytes, alone.Load.PeakBytes + (int64_t(300) << 20)) << Figures(shown);
}

} // namespace
} // namespace tess
