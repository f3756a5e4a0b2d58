// Objects drawn through work planes (shadows, highlighters, translucent text,
// supersampling) come out as the renders kept in tests/data/vectplanes, made
// when the planes covered the whole picture: the planes now cover only what
// each object reaches, and the pixels must not change by more than the
// rounding of anti-aliased edges. TESS_WRITE_VECT_RENDERS=1 writes them anew.
#include "imaging/core/bitmap.h"
#include "imaging/iocomponent/rododuzio.h"
#include "imaging/vector/rododuzvect.h"
#include "tests/imaging/vectviewfixture.h"
#include "tests/support/drawingsamples.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess {
namespace {

TRDVectObject Obj(TRDVectKind Kind, int X1, int Y1, int X2, int Y2, TColor Pen = 0x202020) {
    TRDVectObject o;
    o.Kind = Kind;
    o.X1 = X1, o.Y1 = Y1, o.X2 = X2, o.Y2 = Y2;
    o.PenColor = Pen;
    return o;
}

void Shadow(TRDVectObject& O, double Radius, int X, int Y, int Intensity = 70) {
    O.SoftShadow.Enabled = 1, O.SoftShadow.Radius = Radius;
    O.SoftShadow.ShadowX = X, O.SoftShadow.ShadowY = Y, O.SoftShadow.Intensity = Intensity;
    O.SoftShadow.Color = TRGB{20, 30, 90};
}

// Shadowed shapes of every kind, hatched and translucent ones, some across the picture's edges.
std::vector<TRDVectObject> ShadowedShapes() {
    std::vector<TRDVectObject> v = test::drawings::ShadowedBoxes(12, 420);
    TRDVectObject e = Obj(vokEllipse, 77, 133, 301, 260, 0x0000C0);
    e.BrushStyle = bsDiagCross, e.BrushColor = 0x00A000, e.PenWidth = 3;
    Shadow(e, 6, 9, -7);
    v.push_back(e);
    TRDVectObject arc = Obj(vokArc, 150, 20, 390, 200, 0x804000);
    arc.ArcStart = 0.3, arc.ArcEnd = 4.0, arc.PenWidth = 5;
    Shadow(arc, 3, -5, 6);
    v.push_back(arc);
    TRDVectObject line = Obj(vokLine, 30, 400, 380, 310, 0x0060FF);
    line.PenWidth = 4, line.StartShape = vleArrow, line.EndShape = vleInwardArrow;
    line.ShapeWidth = 18, line.ShapeLength = 26;
    Shadow(line, 2.5, 4, 4);
    v.push_back(line);
    TRDVectObject poly = Obj(vokPolyline, 200, 250, 410, 420, 0x602060);
    poly.PolyPoints = {{0, 0}, {50, 90}, {100, 10}, {160, 100}, {210, 20}};
    poly.PolyFrame = {0, 0, 210, 100};
    poly.PenWidth = 6, poly.Transparency = 150;
    Shadow(poly, 4, 3, 8);
    v.push_back(poly);
    TRDVectObject edge = Obj(vokBox, -40, 380, 90, 470, 0x000000);
    edge.BrushStyle = bsSolid, edge.BrushColor = 0x40C0C0;
    Shadow(edge, 10, 12, 12);
    v.push_back(edge);
    TRDVectObject corner = Obj(vokEllipse, 380, -30, 470, 60, 0xC00000);
    corner.BrushStyle = bsHorizontal, corner.BrushColor = 0x800080, corner.Transparency = 170;
    Shadow(corner, 5, -10, 10);
    v.push_back(corner);
    return v;
}

// Translucent and shadowed texts, a memo and a label, and highlighters.
std::vector<TRDVectObject> TextsAndHighlighters() {
    std::vector<TRDVectObject> v;
    TRDVectObject caption = Obj(vokText, 40, 300, 400, 372, 0x101080);
    caption.Text = "Caption over the picture";
    caption.LogFont = test::drawings::FontOf(40);
    caption.Transparency = 128, caption.BrushStyle = bsClear;
    v.push_back(caption);
    TRDVectObject shadowed = Obj(vokText, 60, 30, 380, 90, 0x00A0FF);
    shadowed.Text = "Shadowed words";
    shadowed.LogFont = test::drawings::FontOf(34);
    shadowed.BrushStyle = bsSolid, shadowed.BrushColor = 0xF0F0F0, shadowed.Transparency = 200;
    Shadow(shadowed, 4, 5, 5);
    v.push_back(shadowed);
    TRDVectObject memo = test::drawings::Memo(400, 220, 140, 14);
    memo.X1 = 180, memo.Y1 = 120, memo.X2 = 399, memo.Y2 = 259;
    memo.Transparency = 160, memo.BrushStyle = bsSolid, memo.BrushColor = 0xE0FFE0;
    v.push_back(memo);
    TRDVectObject label = Obj(vokLabelLine, 30, 250, 160, 120, 0x004000);
    label.Text = "label", label.LogFont = test::drawings::FontOf(18), label.EndShape = vleArrow;
    label.ShapeWidth = 10, label.ShapeLength = 14;
    Shadow(label, 2, 3, 3);
    v.push_back(label);
    for (int i = 0; i < 3; ++i) {
        TRDVectObject h = Obj(vokBox, 20 + 130 * i, 180 + 20 * i, 110 + 130 * i, 230 + 20 * i, 0);
        h.Highlight = 1, h.BrushStyle = bsSolid, h.BrushColor = TColor(0x00FFFF >> (4 * i) | 0x4040);
        v.push_back(h);
    }
    return v;
}

struct Scene {
    const char* Name;
    std::function<std::vector<TRDVectObject>()> Objects;
    bool Supersample, Antialias;
    int Zoom; // 0: drawn into the picture; else painted on the view at that zoom
};

const Scene kScenes[] = {
    {"shapes", ShadowedShapes, false, true, 0},
    {"shapes-supersampled", ShadowedShapes, true, true, 0},
    {"shapes-aliased", ShadowedShapes, false, false, 0},
    {"shapes-view", ShadowedShapes, false, true, 150},
    {"texts", TextsAndHighlighters, false, true, 0},
    {"texts-supersampled", TextsAndHighlighters, true, true, 0},
    {"texts-view", TextsAndHighlighters, false, true, 70},
};

class WorkPlanes : public test::VectViewFixture {
protected:
    // The scene drawn over a gradient of 440 x 430.
    std::unique_ptr<TRDBitmap> Render(const Scene& S) {
        TRododUzVect* v = PlaceVect(440, 430);
        TRDBitmap* picture = v->GetRDBitmap();
        for (int y = 0; y < picture->GetHeight(); ++y)
            for (int x = 0; x < picture->GetWidth(); ++x)
                picture->SetPixel24(x, y, TRGB{uint8_t(x * 255 / 440), uint8_t(y * 255 / 430), 150});
        for (const TRDVectObject& o : S.Objects()) v->AddObjectRecord(o);
        v->SetSupersampleObjects(S.Supersample);
        v->SetObjAntialias(S.Antialias);
        if (S.Zoom == 0) {
            auto out = std::make_unique<TRDBitmap>();
            out->Assign(picture);
            v->DrawObjectsToBitmap(out.get(), S.Antialias, kVectAll);
            return out;
        }
        v->SetBounds(0, 0, 420, 380);
        v->SetZoom(S.Zoom);
        v->SetViewXY(60, 40);
        v->Update();
        auto out = std::make_unique<TRDBitmap>(420, 380, rd24RGB);
        v->PaintTo(out.get(), nullptr, true);
        return out;
    }
};

std::string KeptRender(const char* Name) { return std::string(TESS_TEST_DATA) + "/vectplanes/" + Name + ".png"; }

TEST_F(WorkPlanes, LayeredObjectsDrawAsOnPlanesOfTheWholePicture) {
    const bool write = std::getenv("TESS_WRITE_VECT_RENDERS") != nullptr;
    for (const Scene& s : kScenes) {
        SCOPED_TRACE(s.Name);
        const std::unique_ptr<TRDBitmap> rendered = Render(s);
        TRDBitmap& drawn = *rendered;
        ASSERT_FALSE(drawn.IsEmpty());
        if (write) {
            std::filesystem::create_directories(std::filesystem::path(KeptRender(s.Name)).parent_path());
            TRododUzIO io(nullptr);
            io.GetRDBitmap()->Assign(&drawn);
            io.SaveToFile(test::Wide(KeptRender(s.Name)));
            continue;
        }
        TRododUzIO io(nullptr);
        io.LoadFromFile(test::Wide(KeptRender(s.Name)));
        ASSERT_FALSE(io.Aborting) << io.GetLoadFailReason();
        TRDBitmap& kept = *io.GetRDBitmap();
        ASSERT_EQ(kept.GetWidth(), drawn.GetWidth());
        ASSERT_EQ(kept.GetHeight(), drawn.GetHeight());
        int worst = 0;
        int64_t differing = 0;
        for (int y = 0; y < drawn.GetHeight(); ++y)
            for (int x = 0; x < drawn.GetWidth(); ++x) {
                const TRGB a = drawn.GetPixel24(x, y), b = kept.GetPixel24(x, y);
                const int d = std::max({std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B)});
                worst = std::max(worst, d);
                differing += d != 0;
            }
        // An edge's coverage rounded the other way here and there, no more.
        std::printf("[ render   ] %s: %lld pixels differ, by %d at most\n", s.Name, static_cast<long long>(differing),
                    worst);
        EXPECT_LE(worst, 4) << differing << " pixels differ";
        EXPECT_LE(differing, int64_t(drawn.GetWidth()) * drawn.GetHeight() / 1000);
    }
}

// A picture too large for one surface of its own is drawn in bands of rows,
// layered objects too: a shadow, a translucent text, a highlighter and a
// hatch across the bands' seams come out as on one surface (which a drawing
// with a before-draw event still gets).
TEST_F(WorkPlanes, LayeredObjectsAcrossBandsDrawAsOnOneSurface) {
    constexpr int kSide = 4200; // bands of 1984 rows
    TRododUzVect* v = PlaceVect(kSide, kSide, double(0xC0E0F0));
    for (const int seam : {1984, 3968}) {
        TRDVectObject box = Obj(vokBox, 300, seam - 150, 900, seam + 120, 0x0000A0);
        box.BrushStyle = bsDiagCross, box.BrushColor = 0x008000, box.PenWidth = 3;
        Shadow(box, 12, 30, 40);
        v->AddObjectRecord(box);
        TRDVectObject caption = Obj(vokText, 1000, seam - 60, 2500, seam + 60, 0x101080);
        caption.Text = "Caption across a seam", caption.LogFont = test::drawings::FontOf(90);
        caption.Transparency = 128, caption.BrushStyle = bsClear;
        v->AddObjectRecord(caption);
        TRDVectObject highlight = Obj(vokBox, 2600, seam - 40, 3200, seam + 40, 0);
        highlight.Highlight = 1, highlight.BrushStyle = bsSolid, highlight.BrushColor = 0x00FFFF;
        v->AddObjectRecord(highlight);
        // Its shadow alone falls over the seam.
        TRDVectObject above = Obj(vokEllipse, 3300, seam - 400, 3900, seam - 90, 0x600000);
        above.BrushStyle = bsSolid, above.BrushColor = 0x4080FF;
        Shadow(above, 20, 0, 100);
        v->AddObjectRecord(above);
    }
    auto draw = [&](bool OneSurface) {
        v->OnBeforeDrawObject = nullptr;
        if (OneSurface) v->OnBeforeDrawObject = [](TObject*, int, TBitmap*, TRect, bool, bool&) {};
        auto out = std::make_unique<TRDBitmap>();
        out->Assign(v->GetRDBitmap());
        v->DrawObjectsToBitmap(out.get(), true, kVectAll);
        return out;
    };
    const std::unique_ptr<TRDBitmap> banded = draw(false), whole = draw(true);
    int64_t differing = 0;
    for (int y = 0; y < kSide; ++y)
        differing += std::memcmp(banded->GetScanline(y), whole->GetScanline(y), size_t(3 * kSide)) != 0;
    EXPECT_EQ(differing, 0) << "rows that differ";
}

} // namespace
} // namespace tess
