// Painting vector objects: exact pixels without anti-aliasing, anti-aliased
// coverage against ImageMagick's rendering, transparency, highlighters,
// shadows, zoom and scroll of the view, grips, and records that drawing
// must not change or that must not hang it.
#include "imaging/core/words.h"
#include "imaging/library/startup.h"
#include "imaging/vector/rododuzvect.h"
#include "platform/sys/stream.h"
#include "tests/imaging/vectviewfixture.h"
#include "tests/platform/classlib_fixture.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <vector>

namespace tess {
namespace {

constexpr TColor kBlack = 0, kWhite = 0xFFFFFF, kRed = 0x0000FF, kBlue = 0xFF0000;

TRDVectObject Obj(TRDVectKind Kind, int X1, int Y1, int X2, int Y2) {
    TRDVectObject o;
    o.Kind = Kind;
    o.X1 = X1, o.Y1 = Y1, o.X2 = X2, o.Y2 = Y2;
    o.PenColor = kBlack;
    return o;
}

LOGFONT Font(int Height) {
    LOGFONT lf{};
    lf.lfHeight = Height;
    std::strcpy(lf.lfFaceName, "Arial");
    return lf;
}

std::unique_ptr<TRDBitmap> Canvas(int W, int H, TColor C = kWhite) {
    auto b = std::make_unique<TRDBitmap>(W, H, rd24RGB);
    b->Fill(double(C));
    return b;
}

TColor At(TRDBitmap& B, int X, int Y) {
    const TRGB c = B.GetPixel24(X, Y);
    return TColor(c.R | c.G << 8 | c.B << 16);
}

// Darkness 0..1 of a pixel of a white-and-black drawing.
double Dark(TRDBitmap& B, int X, int Y) { return 1.0 - (B.GetPixel24(X, Y).G / 255.0); }

class VectPaintTest : public test::VectViewFixture {
protected:
    TRododUzVect* NewVect(int IW = 100, int IH = 80) { return PlaceVect(IW, IH, double(kWhite)); }
};

// Without anti-aliasing the shapes land on exact pixels.
TEST_F(VectPaintTest, ShapesWithoutAntialiasingHitExactPixels) {
    TRododUzVect* v = NewVect();
    TRDVectObject box = Obj(vokBox, 10, 10, 20, 15); // clear brush, pen 1
    TRDVectObject filled = Obj(vokBox, 30, 10, 40, 20);
    filled.BrushStyle = bsSolid, filled.BrushColor = kRed;
    TRDVectObject line = Obj(vokLine, 0, 30, 40, 30);
    TRDVectObject ellipse = Obj(vokEllipse, 50, 10, 70, 30);
    ellipse.BrushStyle = bsSolid, ellipse.BrushColor = kBlue;
    TRDVectObject hidden = Obj(vokBox, 80, 10, 90, 20);
    hidden.BrushStyle = bsSolid, hidden.Flags = rdvfSelectable;
    TRDVectObject placeholder = Obj(vokBitmap, 10, 40, 30, 60);
    TRDVectObject arrow = Obj(vokLine, 50, 50, 90, 50);
    arrow.EndShape = vleArrow, arrow.BrushStyle = bsSolid, arrow.BrushColor = kBlack, arrow.ShapeWidth = 10;
    arrow.ShapeLength = 20;
    for (const TRDVectObject& o : {box, filled, line, ellipse, hidden, placeholder, arrow}) v->AddObjectRecord(o);
    v->SetObjBitmap(5, nullptr); // the placeholder has no picture
    auto img = Canvas(100, 80);
    v->DrawObjectsToBitmap(img.get(), false, kVectAll);
    struct Probe {
        int X, Y;
        TColor Want;
        const char* What;
    };
    for (const Probe& p : std::initializer_list<Probe>{
             {10, 10, kBlack, "box top-left"},
             {20, 15, kBlack, "box bottom-right: one past X2 - X1"},
             {21, 15, kWhite, "outside the box"},
             {15, 12, kWhite, "clear brush inside"},
             {35, 15, kRed, "brush fill"},
             {30, 10, kBlack, "filled box outline"},
             {20, 30, kBlack, "line"},
             {20, 31, kWhite, "beside the line"},
             {60, 20, kBlue, "ellipse centre"},
             {50, 10, kWhite, "ellipse box corner"},
             {85, 15, kWhite, "invisible object"},
             {20, 50, kBlack, "placeholder diagonal"},
             {15, 50, kWhite, "placeholder inside, off the diagonals"},
             {90, 50, kBlack, "arrow tip at the end point"},
             {72, 50, kBlack, "arrow body"},
             {72, 54, kBlack, "arrow wing near its base"},
             {91, 50, kWhite, "beyond the tip"},
         }) {
        SCOPED_TRACE(p.What);
        EXPECT_EQ(At(*img, p.X, p.Y), p.Want) << p.X << "," << p.Y;
    }
}

// A Greek system writes rulers and angles in its own character set; others
// in the object font's.
TEST_F(VectPaintTest, MeasuresTakeTheGreekCharsetOnAGreekSystem) {
    TRododUzVect* v = NewVect();
    TRDVectObject ruler = Obj(vokRuler, 10, 40, 90, 40);
    ruler.LogFont = Font(-12);
    v->AddObjectRecord(ruler);
    int charset = -1;
    v->OnAfterDrawObject = [&](TObject*, int, TBitmap* D, TRect, bool, bool&) {
        charset = D->GetCanvas()->GetFont()->GetCharset();
    };
    struct KeepLanguage {
        uint16_t Was = RDSystemLangId();
        ~KeepLanguage() { RDSetSystemLangId(Was); }
    } keep;
    for (const auto& [locale, want] : {std::pair{"el_GR.UTF-8", 161}, std::pair{"ru_RU.UTF-8", 0}}) {
        SCOPED_TRACE(locale);
        test::ScopedEnvironment lang("LC_ALL", locale);
        // The system language is read at start-up: start again under this locale.
        RDSetSystemLangId(RDReadSystemLangId());
        auto img = Canvas(100, 80);
        v->DrawObjectsToBitmap(img.get(), false, kVectAll);
        EXPECT_EQ(charset, want);
    }
}

// Supersampling draws hard-edged shapes at twice the size and reduces them:
// its edges are smooth and lie where the plain path's do. Without
// anti-aliasing it draws at the size itself, with hard edges.
TEST_F(VectPaintTest, SupersampledEdgesMatchThePlainPath) {
    TRDVectObject ellipse = Obj(vokEllipse, 20, 20, 80, 60);
    ellipse.BrushStyle = bsSolid, ellipse.BrushColor = kBlack;
    TRDVectObject line = Obj(vokLine, 10, 10, 90, 70);
    line.PenWidth = 5;
    TRDVectObject translucent = Obj(vokBox, 30, 30, 50, 50);
    translucent.BrushStyle = bsSolid, translucent.BrushColor = kBlack, translucent.PenColor = kBlack;
    translucent.Transparency = 128;
    for (const TRDVectObject& o : {ellipse, line, translucent}) {
        SCOPED_TRACE(int(o.Kind));
        TRododUzVect* v = NewVect();
        v->AddObjectRecord(o);
        auto plain = Canvas(100, 80), super = Canvas(100, 80), hard = Canvas(100, 80);
        v->DrawObjectsToBitmap(plain.get(), true, kVectAll);
        v->SetSupersampleObjects(true);
        EXPECT_TRUE(v->GetSupersampleObjects());
        v->DrawObjectsToBitmap(super.get(), true, kVectAll);
        v->DrawObjectsToBitmap(hard.get(), false, kVectAll);
        // The view draws the same way over its image, at its zoom.
        v->SetZoom(150);
        Application->ProcessMessages();
        EXPECT_GE(v->GetDrawnObjectCount(), 1);
        double sumP = 0, sumS = 0, cxP = 0, cyP = 0, cxS = 0, cyS = 0, diff = 0;
        int partial = 0, hardPartial = 0, differ = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                const double p = Dark(*plain, x, y), q = Dark(*super, x, y), h = Dark(*hard, x, y);
                sumP += p, sumS += q;
                cxP += p * x, cyP += p * y, cxS += q * x, cyS += q * y;
                diff += std::abs(p - q);
                partial += q > 0.05 && q < 0.95;
                hardPartial += h > 0.05 && h < 0.95 && std::abs(h - 0.5) > 0.02;
                differ += p != q;
            }
        if (o.Transparency < 255) {
            // Opacity is kept; the plain path lays the pen over the fill twice.
            EXPECT_NEAR(Dark(*super, 40, 40), Dark(*plain, 40, 40), 0.02);
            EXPECT_NEAR(Dark(*super, 40, 40), 0.5, 0.02);
            EXPECT_GT(Dark(*super, 50, 40), 0.25) << "the last column is drawn";
            continue;
        }
        EXPECT_GT(differ, 0) << "drawn another way";
        EXPECT_GT(partial, 20) << "edges are smoothed";
        EXPECT_EQ(hardPartial, 0) << "without anti-aliasing the edges are hard";
        EXPECT_NEAR(sumS, sumP, 0.06 * sumP) << "covered area";
        EXPECT_LT(diff, 0.12 * sumP) << "pixel by pixel";
        EXPECT_NEAR(cxS / sumS, cxP / sumP, 0.4);
        EXPECT_NEAR(cyS / sumS, cyP / sumP, 0.4);
    }
}

TEST_F(VectPaintTest, BitmapObjectsStretchTheirPictureThroughItsAlpha) {
    TRododUzVect* v = NewVect();
    TRDBitmap pic(2, 2, rd24RGB);
    pic.SetPixel24(0, 0, TRGB{0, 0, 255}); // red
    pic.SetPixel24(1, 0, TRGB{255, 0, 0}); // blue
    pic.SetPixel24(0, 1, TRGB{0, 255, 0});
    pic.SetPixel24(1, 1, TRGB{0, 0, 0});
    TRDBitmap* alpha = pic.GetAlphaChannel();
    alpha->SetPixel8(0, 0, 255), alpha->SetPixel8(1, 0, 255), alpha->SetPixel8(0, 1, 255);
    alpha->SetPixel8(1, 1, 0); // the black corner is transparent
    alpha->FullFlag = false;
    const int h = v->AddObjectRecord(Obj(vokBitmap, 10, 10, 29, 29));
    v->SetObjBitmap(h, &pic);
    auto img = Canvas(60, 60);
    v->DrawObjectsToBitmap(img.get(), false, kVectAll);
    EXPECT_EQ(At(*img, 10, 10), kRed);
    EXPECT_EQ(At(*img, 19, 19), kRed);
    EXPECT_EQ(At(*img, 20, 10), kBlue);
    EXPECT_EQ(At(*img, 29, 10), kBlue);
    EXPECT_EQ(At(*img, 12, 25), TColor(0x00FF00));
    EXPECT_EQ(At(*img, 25, 25), kWhite) << "transparent pixels keep the background";
    EXPECT_EQ(At(*img, 30, 10), kWhite);
}

// A highlighter draws with a pen of 1 but its record keeps its width, and a
// box multiplies what lies under it by its brush.
TEST_F(VectPaintTest, HighlighterMultipliesAndKeepsItsPenWidth) {
    TRododUzVect* v = NewVect();
    TRDVectObject marker = Obj(vokBox, 10, 10, 30, 30);
    marker.Highlight = 1, marker.PenWidth = 7, marker.BrushStyle = bsSolid, marker.BrushColor = 0x00FFFF; // yellow
    TRDVectObject pen = Obj(vokLine, 10, 50, 50, 50);
    pen.Highlight = 1, pen.PenWidth = 9;
    v->AddObjectRecord(marker);
    v->AddObjectRecord(pen);
    auto img = Canvas(60, 60, 0x8040C0); // B 0x80, G 0x40, R 0xC0
    v->DrawObjectsToBitmap(img.get(), false, kVectAll);
    EXPECT_EQ(At(*img, 20, 20), TColor(0x0040C0)) << "the blue channel is masked out";
    EXPECT_EQ(At(*img, 35, 20), TColor(0x8040C0)) << "outside the box";
    EXPECT_EQ(At(*img, 30, 50), kBlack);
    EXPECT_EQ(At(*img, 30, 52), TColor(0x8040C0)) << "the line is one pixel wide";
    EXPECT_EQ(v->GetObjRecord(0)->PenWidth, 7);
    EXPECT_EQ(v->GetObjRecord(1)->PenWidth, 9);
    // Over the view too.
    TRDBitmap dest(200, 160, rd24RGB);
    v->Update();
    v->PaintTo(&dest, nullptr, true);
    EXPECT_EQ(v->GetObjRecord(1)->PenWidth, 9);
}

TEST_F(VectPaintTest, TransparencyBlendsPenAndBrush) {
    TRododUzVect* v = NewVect();
    TRDVectObject box = Obj(vokBox, 10, 10, 30, 30);
    box.BrushStyle = bsSolid, box.BrushColor = kBlack, box.Transparency = 128;
    v->AddObjectRecord(box);
    TRDVectObject text = Obj(vokText, 40, 10, 90, 40);
    text.Text = "MMMM";
    text.BrushStyle = bsSolid, text.BrushColor = kBlack, text.Transparency = 64, text.PenStyle = psClear;
    v->AddObjectRecord(text);
    auto img = Canvas(100, 60);
    v->DrawObjectsToBitmap(img.get(), true, kVectAll);
    EXPECT_NEAR(Dark(*img, 20, 20), 128 / 255.0, 0.03);
    EXPECT_NEAR(Dark(*img, 42, 12), 64 / 255.0, 0.03) << "a translucent text object goes through the layers";
    EXPECT_EQ(At(*img, 5, 5), kWhite);
}

TEST_F(VectPaintTest, SoftShadowFallsBesideTheObject) {
    TRododUzVect* v = NewVect();
    TRDVectObject box = Obj(vokBox, 10, 10, 30, 30);
    box.BrushStyle = bsSolid, box.BrushColor = kRed, box.PenColor = kRed;
    box.SoftShadow.Enabled = 1, box.SoftShadow.ShadowX = 6, box.SoftShadow.ShadowY = 6, box.SoftShadow.Radius = 1;
    v->AddObjectRecord(box);
    auto img = Canvas(60, 60);
    v->DrawObjectsToBitmap(img.get(), true, kVectAll);
    EXPECT_EQ(At(*img, 20, 20), kRed);
    EXPECT_GT(Dark(*img, 34, 34), 0.3) << "shadow below and right";
    EXPECT_EQ(At(*img, 5, 5), kWhite) << "nothing above and left";
}

// The view draws at its zoom and scroll position; selected objects get grips.
TEST_F(VectPaintTest, ViewDrawsAtZoomAndScrollWithGrips) {
    TRododUzVect* v = NewVect(400, 300);
    TRDVectObject box = Obj(vokBox, 100, 100, 120, 110);
    box.BrushStyle = bsSolid, box.BrushColor = kRed;
    v->AddObjectRecord(box);
    v->SetObjAntialias(false);
    v->SetZoom(200);
    v->SetViewXY(120, 150);
    v->Update();
    TRDBitmap dest(200, 160, rd24RGB);
    v->PaintTo(&dest, nullptr, true);
    const int x = v->BitmapToClientX(110), y = v->BitmapToClientY(105);
    ASSERT_TRUE(x > 2 && x < 198 && y > 2 && y < 158) << x << "," << y;
    EXPECT_EQ(At(dest, x, y), kRed);
    EXPECT_EQ(v->BitmapToClientX(101) - v->BitmapToClientX(100), 2);
    EXPECT_EQ(At(dest, v->BitmapToClientX(99), y), kWhite);
    // The zoomed pen: width 1 at 200 % is 2 pixels.
    const int top = v->BitmapToClientY(100);
    EXPECT_EQ(At(dest, x, top), kBlack);
    EXPECT_EQ(At(dest, x, top + 1), kBlack);
    EXPECT_EQ(At(dest, x, top + 2), kRed);
    EXPECT_EQ(v->GetDrawnObjectCount(), 1);

    v->SelectObject(0);
    v->PaintTo(&dest, nullptr, true);
    // Grip fill ($BAFFFF) at 180 of 255 over the corner; the centre pixel of the grip.
    const TColor corner = At(dest, v->BitmapToClientX(100), v->BitmapToClientY(100));
    EXPECT_NE(corner, kBlack);
    EXPECT_NE(corner, kRed);
    const TColor mid = At(dest, v->BitmapToClientX(100), v->BitmapToClientY(105));
    EXPECT_GT(mid & 0xFF, 0x80u) << "an edge grip in the middle of the left edge";

    // Objects scrolled out of sight are culled.
    v->SetViewXY(0, 0);
    v->SetZoom(100);
    v->Update();
    v->UnSelAllObjects();
    v->AddObjectRecord(Obj(vokBox, 5, 5, 10, 10));
    v->PaintTo(&dest, nullptr, true);
    EXPECT_EQ(v->GetDrawnObjectCount(), 2);
    v->SetViewXY(300, 200);
    v->Update();
    v->PaintTo(&dest, nullptr, true);
    EXPECT_EQ(v->GetDrawnObjectCount(), 0);
}

// The grips take their outline's style and mode and their fill's style from
// the view's settings.
TEST_F(VectPaintTest, GripOutlineAndFillStylesReachTheGrips) {
    TRododUzVect* v = NewVect(200, 160);
    EXPECT_EQ(v->GripOutline->GetColor(), TColor(clBlack));
    EXPECT_EQ(v->GripOutline->GetStyle(), psSolid);
    EXPECT_EQ(v->GripOutline->GetMode(), pmCopy);
    EXPECT_EQ(v->GripOutline->GetWidth(), 1);
    EXPECT_EQ(v->GripFill->GetColor(), TColor(0xBAFFFF));
    EXPECT_EQ(v->GripFill->GetStyle(), bsSolid);

    v->AddObjectRecord(Obj(vokLine, 40, 40, 120, 100));
    v->SetObjAntialias(false);
    v->GripRadius = 12;
    v->GripRound = false;
    v->SetViewXY(0, 0);
    v->Update();
    v->SelectObject(0);
    // The square grip around the line's far end, away from the line itself.
    const int gx = v->BitmapToClientX(120), gy = v->BitmapToClientY(100);
    auto grip = [&] {
        TRDBitmap dest(200, 160, rd24RGB);
        v->PaintTo(&dest, nullptr, true);
        std::vector<TColor> px;
        for (int y = gy - 13; y <= gy + 13; ++y)
            for (int x = gx - 13; x <= gx + 13; ++x) px.push_back(At(dest, x, y));
        return px;
    };
    const std::vector<TColor> plain = grip();
    struct Case {
        const char* What;
        std::function<void()> Set, Reset;
    } cases[] = {
        {"psDash", [&] { v->GripOutline->SetStyle(psDash); }, [&] { v->GripOutline->SetStyle(psSolid); }},
        {"bsClear", [&] { v->GripFill->SetStyle(bsClear); }, [&] { v->GripFill->SetStyle(bsSolid); }},
        {"bsCross", [&] { v->GripFill->SetStyle(bsCross); }, [&] { v->GripFill->SetStyle(bsSolid); }},
        {"pmXor", [&] { v->GripOutline->SetMode(pmXor); }, [&] { v->GripOutline->SetMode(pmCopy); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        c.Set();
        EXPECT_NE(grip(), plain);
        c.Reset();
        EXPECT_EQ(grip(), plain);
    }
}

TEST_F(VectPaintTest, PointsOfTheOnePolylineBeingEditedAreMarked) {
    TRododUzVect* v = NewVect(200, 100);
    TRDVectObject poly = Obj(vokPolyline, 20, 20, 80, 60);
    poly.PolyPoints = {{0, 0}, {10, 0}, {10, 10}};
    poly.PolyFrame = TRect{0, 0, 10, 10};
    v->AddObjectRecord(poly);
    v->SetViewXY(0, 0);
    v->Update();
    TRDBitmap dest(200, 160, rd24RGB);
    const int x = v->BitmapToClientX(80), y = v->BitmapToClientY(60);
    v->PaintTo(&dest, nullptr, true);
    EXPECT_NE(At(dest, x - 1, y - 1), kRed);
    v->VectorInteract = RDVi(viEditPolyline);
    v->SelectObject(0);
    v->PaintTo(&dest, nullptr, true);
    const TColor c = At(dest, x - 1, y - 1); // the dot is centred half a pixel up and left
    EXPECT_GT(c & 0xFF, 0xC0u) << std::hex << c;
    EXPECT_LT((c >> 16) & 0xFF, 0x40u) << std::hex << c;

    // A polyline not drawn leaves no marks where it was last drawn.
    struct Case {
        const char* What;
        std::function<void(TRDVectObject&)> Hide;
    } cases[] = {
        {"hidden", [](TRDVectObject& o) { o.Flags &= ~rdvfVisible; }},
        {"outside the picture",
         [](TRDVectObject& o) {
             o.X1 += 300;
             o.X2 += 300;
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.What);
        TRDVectObject* o = v->GetObjRecord(0);
        const TRDVectObject shown = *o;
        k.Hide(*o);
        v->PaintTo(&dest, nullptr, true);
        EXPECT_NE(At(dest, x - 1, y - 1), c) << std::hex << At(dest, x - 1, y - 1);
        *o = shown;
    }
}

// Pen widths follow the zoom, never below one pixel; without the setting they
// stay as stored.
TEST_F(VectPaintTest, PenWidthsFollowTheZoom) {
    struct Case {
        double Zoom;
        bool Follow;
        int PenWidth, Drawn;
    };
    for (const Case& c : {Case{50, true, 1, 1}, Case{50, true, 4, 2}, Case{300, true, 1, 3}, Case{300, false, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << c.Zoom << "% pen " << c.PenWidth << (c.Follow ? "" : " fixed"));
        TRododUzVect* v = NewVect(200, 100);
        TRDVectObject line = Obj(vokLine, 0, 40, 199, 40);
        line.PenWidth = c.PenWidth;
        v->AddObjectRecord(line);
        v->SetObjAntialias(false);
        v->SetZoomObjectsWidth(c.Follow);
        v->SetZoom(c.Zoom);
        v->SetViewXY(0, 0);
        v->Update();
        TRDBitmap dest(200, 160, rd24RGB);
        v->PaintTo(&dest, nullptr, true);
        const int x = v->BitmapToClientX(20);
        int dark = 0;
        for (int y = 0; y < 160; ++y) dark += At(dest, x, y) == kBlack;
        EXPECT_EQ(dark, c.Drawn);
        EXPECT_EQ(v->GetObjRecord(0)->PenWidth, c.PenWidth);
    }
}

TEST_F(VectPaintTest, HandledBeforeDrawSkipsTheDrawingButNotTheAfterEvent) {
    TRododUzVect* v = NewVect();
    TRDVectObject box = Obj(vokBox, 10, 10, 30, 30);
    box.BrushStyle = bsSolid;
    v->AddObjectRecord(box);
    int after = 0;
    v->OnBeforeDrawObject = [](TObject*, int, TBitmap*, TRect, bool, bool& Handled) { Handled = true; };
    v->OnAfterDrawObject = [&](TObject*, int H, TBitmap*, TRect R, bool, bool& Handled) {
        ++after;
        EXPECT_EQ(H, 0);
        EXPECT_TRUE(Handled);
        EXPECT_EQ(R.left, 10);
    };
    auto img = Canvas(40, 40);
    v->DrawObjectsToBitmap(img.get(), false, kVectAll);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(At(*img, 10, 10), kWhite);
}

TEST_F(VectPaintTest, TextAndMemoWriteInsideTheirBoxes) {
    TRododUzVect* v = NewVect(200, 100);
    TRDVectObject text = Obj(vokText, 10, 10, 90, 40);
    text.Text = "Hello";
    text.PenStyle = psClear;
    text.LogFont = Font(-20);
    TRDVectObject memo = Obj(vokMemo, 100, 10, 190, 90);
    memo.Text = "Some words in a memo";
    memo.MemoFixedFormat = 1;
    memo.LogFont = Font(-16);
    for (const TRDVectObject& o : {text, memo}) v->AddObjectRecord(o);
    auto img = Canvas(200, 100);
    v->DrawObjectsToBitmap(img.get(), false, kVectAll);
    auto darkIn = [&](int X1, int Y1, int X2, int Y2) {
        int n = 0;
        for (int y = Y1; y < Y2; ++y)
            for (int x = X1; x < X2; ++x) n += Dark(*img, x, y) > 0.5;
        return n;
    };
    EXPECT_GT(darkIn(10, 10, 91, 41), 20);
    EXPECT_EQ(darkIn(0, 45, 95, 100), 0) << "the text stays in its box";
    EXPECT_GT(darkIn(100, 10, 191, 91), 20);
    EXPECT_EQ(v->GetObjRecord(1)->Text, "Some words in a memo") << "the memo gets its text back";
    // Open in the editor: only a frame one pixel outside the box.
    v->ActivateTextEdit(0);
    ASSERT_EQ(v->GetEditingObject(), 0);
    v->GetObjRecord(0)->PenStyle = psSolid;
    auto framed = Canvas(200, 100);
    v->DrawObjectsToBitmap(framed.get(), false, 0);
    EXPECT_EQ(At(*framed, 9, 20), kBlack);
    EXPECT_EQ(At(*framed, 50, 25), kWhite);
}

// Drawing an object into a transparent image makes it show there, as opaque
// as the object is; the objects keep their own colours after.
TEST_F(VectPaintTest, ObjectsRaiseTheAlphaOfAnImageTheyAreDrawnInto) {
    TRododUzVect* v = NewVect();
    TRDVectObject box = Obj(vokBox, 10, 10, 20, 20);
    box.BrushStyle = bsSolid, box.BrushColor = kRed;
    const int opaque = v->AddObjectRecord(box);
    TRDVectObject faint = Obj(vokBox, 24, 24, 34, 34);
    faint.BrushStyle = bsSolid, faint.BrushColor = kBlue, faint.PenColor = kBlue, faint.Transparency = 100;
    const int translucent = v->AddObjectRecord(faint);
    auto img = Canvas(40, 40);
    img->GetAlphaChannel()->Fill(0);
    img->GetAlphaChannel()->FullFlag = false;
    v->DrawObjectsToBitmap(img.get(), false, kVectAll);
    EXPECT_EQ(img->GetAlphaChannel()->GetPixel8(15, 15), 255);
    EXPECT_EQ(img->GetAlphaChannel()->GetPixel8(10, 10), 255);
    EXPECT_NEAR(img->GetAlphaChannel()->GetPixel8(29, 29), 100, 1);
    EXPECT_EQ(img->GetAlphaChannel()->GetPixel8(37, 37), 0);
    EXPECT_EQ(img->GetAlphaChannel()->GetPixel8(22, 5), 0);
    EXPECT_EQ(At(*img, 15, 15), kRed);
    for (int h : {opaque, translucent}) {
        const TRDVectObject* o = v->GetObjRecord(h);
        EXPECT_EQ(o->BrushColor, h == opaque ? kRed : kBlue);
        EXPECT_EQ(o->Transparency, h == opaque ? 255 : 100);
    }
    EXPECT_EQ(v->GetObjRecord(translucent)->PenColor, kBlue);
}

// A ruler in a unit of many units per pixel would want billions of ticks.
class TinyUnitVect : public TRododUzVect {
public:
    using TRododUzVect::TRododUzVect;
    void GetRulerUnitFactors(uint8_t, double& FX, double& FY, std::string& Name) override {
        FX = FY = 1e9;
        Name = "tiny";
    }
};

TEST_F(VectPaintTest, HostileRecordsDrawInBoundedTime) {
    TForm* f = ShownForm(240, 200);
    auto* v = new TinyUnitVect(f);
    v->SetBounds(0, 0, 200, 160);
    v->SetParent(f);
    ASSERT_TRUE(v->GetRDBitmap()->Allocate(100, 80, rd24RGB));
    TRDVectObject ruler = Obj(vokRuler, 0, 10, 2000000000, 10);
    ruler.RulerType = vrtGraduated;
    TRDVectObject huge = Obj(vokEllipse, -2000000000, -2000000000, 2000000000, 2000000000);
    huge.PenWidth = 2000000000, huge.BrushStyle = bsSolid;
    TRDVectObject poly = Obj(vokPolyline, 0, 0, 50, 50);
    poly.PolyPoints = {{0, 0}, {2000000000, -2000000000}, {-2000000000, 5}};
    poly.PolyFrame = TRect{-2000000000, 0, 1, 1};
    TRDVectObject arc = Obj(vokArc, 0, 0, 40, 40);
    arc.ArcStart = std::nan(""), arc.ArcEnd = 1e308;
    TRDVectObject label = Obj(vokLabelLine, 0, 0, 40, 40);
    label.Text = "x";
    label.LogFont = Font(-2000000000);
    TRDVectObject badStyles = Obj(vokBox, 1, 1, 20, 20);
    badStyles.PenStyle = 200, badStyles.BrushStyle = 200, badStyles.FontQuality = TRDVectFontQuality(200),
    badStyles.LabelShape = TRDVectLabelShape(200);
    TRDVectObject shadow = Obj(vokText, 0, 0, 30, 30);
    shadow.Text = "s";
    shadow.SoftShadow.Enabled = 1, shadow.SoftShadow.Radius = 1e300, shadow.SoftShadow.ShadowX = -2000000000;
    for (const TRDVectObject& o : {ruler, huge, poly, arc, label, badStyles, shadow}) v->AddObjectRecord(o);
    const auto start = std::chrono::steady_clock::now();
    auto img = Canvas(100, 80);
    v->DrawObjectsToBitmap(img.get(), true, kVectAll);
    v->SetZoom(1000);
    v->Update();
    TRDBitmap dest(200, 160, rd24RGB);
    v->PaintTo(&dest, nullptr, true);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

// Values a file may give that no drawing can take: the reader brings each
// to the nearest sound value, and the painter draws even the record as given
// without raising.
TEST_F(VectPaintTest, OddStoredValuesAreMadeSoundAndNeverRaise) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    TRDVectObject shadow = Obj(vokText, 10, 10, 60, 40);
    shadow.Text = "s";
    shadow.LogFont = Font(-12);
    shadow.SoftShadow.Enabled = 1, shadow.SoftShadow.Radius = nan;
    TRDVectObject farShadow = shadow;
    farShadow.SoftShadow.Radius = -inf;
    TRDVectObject memo = Obj(vokMemo, 5, 5, 80, 60);
    memo.Text = "ab";
    memo.LogFont = Font(-12);
    memo.MemoFormats.resize(1);
    memo.MemoMargins = {nan, 1e300, -1e300, inf};
    TRDVectObject arc = Obj(vokArc, 0, 0, 40, 40);
    arc.ArcStart = inf, arc.ArcEnd = nan;
    const struct {
        const char* What;
        TRDVectObject O;
    } cases[] = {{"a shadow radius of NaN", shadow},
                 {"a shadow radius of minus infinity", farShadow},
                 {"memo margins of NaN and 1e300", memo},
                 {"arc angles not a number", arc}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TMemoryStream s;
        {
            TRododUzVect* writer = NewVect();
            writer->AddObjectRecord(c.O);
            writer->SaveToStreamRDV(&s);
        }
        s.SetPosition(0);
        TRododUzVect* v = NewVect();
        ASSERT_TRUE(v->LoadFromStreamRDV(&s)) << v->GetLoadFailReason();
        const TRDVectObject* o = v->GetObjRecord(0);
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(std::isfinite(o->SoftShadow.Radius) && o->SoftShadow.Radius >= 0) << o->SoftShadow.Radius;
        for (double m : o->MemoMargins) EXPECT_TRUE(std::isfinite(m) && std::abs(m) <= 1e6) << m;
        EXPECT_TRUE(std::isfinite(o->ArcStart) && std::isfinite(o->ArcEnd));

        TRododUzVect* raw = NewVect();
        raw->AddObjectRecord(c.O);
        for (TRododUzVect* w : {v, raw}) {
            SCOPED_TRACE(w == v ? "as read" : "as given");
            w->Update();
            TRDBitmap dest(200, 160, rd24RGB);
            EXPECT_NO_THROW(w->PaintTo(&dest, nullptr, true));
            auto img = Canvas(100, 80);
            EXPECT_NO_THROW(w->DrawObjectsToBitmap(img.get(), true, kVectAll));
            EXPECT_NO_THROW(w->DrawObjectsToBitmap(img.get(), false, kVectAll));
        }
    }
}

// Anti-aliased coverage matches ImageMagick's rendering of the same shapes.
TEST_F(VectPaintTest, AntialiasedCoverageMatchesImageMagick) {
    if (!test::HaveProgram("convert")) GTEST_SKIP() << "convert missing";
    test::TempDir dir;
    struct Case {
        const char* What;
        TRDVectObject Object;
        std::string Draw; // ImageMagick -draw primitive of the same shape
    };
    TRDVectObject ellipse = Obj(vokEllipse, 20, 20, 80, 60);
    ellipse.BrushStyle = bsSolid, ellipse.BrushColor = kBlack;
    TRDVectObject line = Obj(vokLine, 10, 10, 90, 70);
    line.PenWidth = 5;
    TRDVectObject polygon = Obj(vokPolyline, 10, 10, 90, 70);
    polygon.PolyPoints = {{10, 10}, {90, 30}, {40, 70}};
    polygon.PolyFrame = TRect{10, 10, 90, 70};
    polygon.PolyClosed = 1, polygon.BrushStyle = bsSolid, polygon.BrushColor = kBlack;
    // ImageMagick draws at eight times the size and averages down, which gives
    // the exact coverage of the shape. Both put pixel centres on integers, so a
    // point u of ours is the centre of its 8 x 8 block there, 8u + 3.5. Our
    // shapes: the ellipse and polygon with a pen of 1 around their fill, the
    // line with round ends.
    const std::vector<Case> cases = {
        {"ellipse", ellipse, "-stroke none -fill black -draw \"ellipse 403.5,323.5 244,164 0,360\""},
        {"thick line", line,
         "-stroke none -fill black -draw \"polygon 71.5,99.5 711.5,579.5 735.5,547.5 95.5,67.5\" "
         "-draw \"circle 83.5,83.5 103.5,83.5\" -draw \"circle 723.5,563.5 743.5,563.5\""},
        {"polygon", polygon,
         "-stroke black -strokewidth 8 -fill black -draw \"polygon 83.5,83.5 723.5,243.5 323.5,563.5\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TRododUzVect* v = NewVect();
        v->AddObjectRecord(c.Object);
        auto ours = Canvas(100, 80);
        v->DrawObjectsToBitmap(ours.get(), true, kVectAll);
        const std::string out = dir / "ref.gray";
        ASSERT_EQ(test::RunCommand("convert -size 800x640 xc:white " + c.Draw +
                                   " -scale 100x80 -depth 8 gray:" + test::ShellQuote(out))
                      .ExitCode,
                  0);
        const std::string ref = test::ReadFile(out);
        ASSERT_EQ(ref.size(), 8000u);
        double sumOurs = 0, sumRef = 0, cxO = 0, cyO = 0, cxR = 0, cyR = 0, diff = 0;
        int partial = 0;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                const double o = Dark(*ours, x, y), r = 1.0 - uint8_t(ref[size_t(y * 100 + x)]) / 255.0;
                sumOurs += o, sumRef += r;
                cxO += o * x, cyO += o * y, cxR += r * x, cyR += r * y;
                partial += o > 0.05 && o < 0.95;
                diff += std::abs(o - r);
            }
        EXPECT_GT(partial, 20) << "edges are anti-aliased";
        EXPECT_NEAR(sumOurs, sumRef, 0.02 * sumRef) << "covered area";
        EXPECT_LT(diff, 0.1 * sumRef) << "pixel by pixel";
        EXPECT_NEAR(cxO / sumOurs, cxR / sumRef, 0.25);
        EXPECT_NEAR(cyO / sumOurs, cyR / sumRef, 0.25);
    }
}

} // namespace
} // namespace tess
