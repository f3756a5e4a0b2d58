// Mouse gestures of the image view on a real X server (run under Xvfb),
// dragged with xdotool and probed on the screen.
#include "imaging/view/rododuzview.h"
#include "tests/imaging/viewscreenshot.h"
#include "tests/platform/x11_fixture.h"

#include <cstdlib>
#include <string>

using namespace tess;

namespace {

class X11GestureTest : public test::X11ViewTest {
protected:
    // The default grip's half side, and a pixel for the anti-aliased rim.
    static constexpr int SideGripReach = 6;
    // A 304 x 304 view showing a grey 240 x 200 image at 100 %.
    TRododUzView* NewView(TForm* F) {
        auto* v = new TRododUzView(F);
        v->SetBounds(10, 10, 304, 304);
        v->SetParent(F);
        v->GetRDBitmap()->Allocate(240, 200, rd24RGB);
        v->GetRDBitmap()->Fill(0x808080);
        v->Update();
        PumpUntil([] { return false; }, 300);
        return v;
    }
    // Presses at (X1, Y1) of V's client area, drags in a few steps and releases at (X2, Y2).
    static void DragOn(TRododUzView* V, int X1, int Y1, int X2, int Y2) {
        auto at = [&](int X, int Y) {
            TPoint p = V->ClientToScreen({X, Y});
            return " mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y);
        };
        std::string cmd = "xdotool" + at(X1, Y1) + " mousedown 1";
        for (int k = 1; k <= 4; ++k) cmd += at(X1 + (X2 - X1) * k / 4, Y1 + (Y2 - Y1) * k / 4);
        RunPumping(cmd + " mouseup 1");
        PumpUntil([] { return false; }, 100);
    }
    static const uint8_t* At(const std::vector<uint8_t>& D, int W, int X, int Y) {
        return &D[(size_t(Y) * W + size_t(X)) * 3];
    }
    static bool IsGrey(const uint8_t* P) { return P[0] == 0x80 && P[1] == 0x80 && P[2] == 0x80; }
    static bool IsAnt(const uint8_t* P) {
        return (P[0] == 0 && P[1] == 0 && P[2] == 0) || (P[0] == 255 && P[1] == 255 && P[2] == 255);
    }
};

TEST_F(X11GestureTest, MarchingAntsSurroundADraggedRectangle) {
    TForm* f = ShownForm("Tess ants", 40, 40, 360, 360);
    TRododUzView* v = NewView(f);
    v->SetMouseInteract(RDMi(miSelect));
    const int ox = v->GetOffsetX(), oy = v->GetOffsetY();
    DragOn(v, ox + 40, oy + 50, ox + 140, oy + 120);
    ASSERT_TRUE(v->HasSelection());
    EXPECT_EQ(v->GetSelectionMask()->X1, 40);
    EXPECT_EQ(v->GetSelectionMask()->Y2, 119);
    PumpUntil([] { return false; }, 500); // a few ticks of the animation
    std::vector<uint8_t> d = ViewScreenshot(v);
    ASSERT_FALSE(d.empty());
    const int w = v->GetViewWidth();
    // Along each side, within a pixel of the edge, nearly every pixel is an ant.
    struct Side {
        const char* Name;
        int X1, Y1, X2, Y2; // the band searched across the side
        bool Horizontal;
    } sides[] = {
        {"top", 50, 49, 130, 51, true},
        {"bottom", 50, 118, 130, 120, true},
        {"left", 39, 60, 41, 110, false},
        {"right", 138, 60, 140, 110, false},
    };
    for (const auto& s : sides) {
        SCOPED_TRACE(s.Name);
        int ants = 0, total = 0;
        for (int a = s.Horizontal ? s.X1 : s.Y1; a <= (s.Horizontal ? s.X2 : s.Y2); ++a) {
            if (std::abs(a - (s.Horizontal ? 89 : 84)) <= SideGripReach) continue; // the side's grip
            bool hit = false;
            for (int b = s.Horizontal ? s.Y1 : s.X1; b <= (s.Horizontal ? s.Y2 : s.X2); ++b)
                hit = hit || IsAnt(s.Horizontal ? At(d, w, ox + a, oy + b) : At(d, w, ox + b, oy + a));
            ants += hit;
            ++total;
        }
        EXPECT_GE(ants * 10, total * 9) << ants << " of " << total;
    }
    // The grips, at the corners and the middles of the sides (the right and
    // bottom edges are the last selected pixels, 139 and 119).
    for (auto [x, y] : {std::pair{42, 52}, {137, 117}, {89, 52}, {137, 84}}) {
        SCOPED_TRACE(testing::Message() << "grip at " << x << "," << y);
        const uint8_t* p = At(d, w, ox + x, oy + y);
        EXPECT_EQ(p[0], 255);
        EXPECT_EQ(p[1], 255);
        EXPECT_EQ(p[2], 0xBA);
    }
    EXPECT_TRUE(IsGrey(At(d, w, ox + 90, oy + 95)));   // inside
    EXPECT_TRUE(IsGrey(At(d, w, ox + 200, oy + 170))); // outside
}

TEST_F(X11GestureTest, WhileDraggingOnlyTheCurrentRectangleShows) {
    TForm* f = ShownForm("Tess drag", 40, 40, 360, 360);
    TRododUzView* v = NewView(f);
    v->SetMouseInteract(RDMi(miSelect));
    const int ox = v->GetOffsetX(), oy = v->GetOffsetY();
    auto at = [&](int X, int Y) {
        TPoint p = v->ClientToScreen({ox + X, oy + Y});
        return " mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y);
    };
    // Out to (140, 120), then back to (80, 80) with the button still held.
    RunPumping("xdotool" + at(40, 50) + " mousedown 1" + at(90, 85) + at(140, 120) + at(110, 100) + at(80, 80));
    PumpUntil([] { return false; }, 300);
    std::vector<uint8_t> d = ViewScreenshot(v);
    RunPumping("xdotool mouseup 1");
    ASSERT_FALSE(d.empty());
    const int w = v->GetViewWidth();
    int stale = 0;
    for (int x = 90; x <= 140; ++x) stale += !IsGrey(At(d, w, ox + x, oy + 119)); // the larger one's bottom
    for (int y = 90; y <= 120; ++y) stale += !IsGrey(At(d, w, ox + 139, oy + y)); // and right side
    EXPECT_EQ(stale, 0);
    int ants = 0;
    for (int x = 45; x <= 75; ++x) ants += IsAnt(At(d, w, ox + x, oy + 79)); // the current bottom
    EXPECT_GE(ants, 25);
}

TEST_F(X11GestureTest, PolygonRubberLineFollowsThePointer) {
    TForm* f = ShownForm("Tess rubber", 40, 40, 360, 360);
    TRododUzView* v = NewView(f);
    v->SetMouseInteract(RDMi(miSelectPolygon));
    const int ox = v->GetOffsetX(), oy = v->GetOffsetY();
    auto at = [&](int X, int Y) {
        TPoint p = v->ClientToScreen({ox + X, oy + Y});
        return " mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y);
    };
    RunPumping("xdotool" + at(40, 40) + " click 1" + at(120, 40) + " click 1" + at(120, 140));
    PumpUntil([] { return false; }, 200);
    RunPumping("xdotool" + at(170, 40) + at(180, 40));
    PumpUntil([] { return false; }, 200);
    std::vector<uint8_t> d = ViewScreenshot(v);
    ASSERT_FALSE(d.empty());
    const int w = v->GetViewWidth();
    // The line from the last point (120, 40) to the pointer, inverted over grey;
    // the one drawn toward (120, 140) before is gone.
    int line = 0, stale = 0;
    for (int x = 130; x <= 170; ++x) line += At(d, w, ox + x, oy + 40)[0] == 0x7F;
    for (int y = 60; y <= 130; ++y) stale += !IsGrey(At(d, w, ox + 120, oy + y));
    EXPECT_GE(line, 38);
    EXPECT_EQ(stale, 0);
    // A repaint of the window in mid-stroke draws the line again over the copy.
    v->Invalidate();
    PumpUntil([] { return false; }, 200);
    d = ViewScreenshot(v);
    ASSERT_FALSE(d.empty());
    line = 0;
    for (int x = 130; x <= 170; ++x) line += At(d, w, ox + x, oy + 40)[0] == 0x7F;
    EXPECT_GE(line, 38);
}

TEST_F(X11GestureTest, ADraggedLayerMovesOnTheScreen) {
    TForm* f = ShownForm("Tess layer", 40, 40, 360, 360);
    TRododUzView* v = NewView(f);
    v->LayersAdd();
    v->GetRDBitmap()->Allocate(40, 40, rd24RGB);
    v->GetRDBitmap()->Fill(0x0000FF); // red
    v->CurrentLayer()->PosX = 20, v->CurrentLayer()->PosY = 20;
    v->SetLayersCurrent(0);
    v->SetMouseInteract(RDMi(miMoveLayers));
    v->Invalidate();
    PumpUntil([] { return false; }, 300);
    const int ox = v->GetOffsetX(), oy = v->GetOffsetY();
    DragOn(v, ox + 30, oy + 30, ox + 90, oy + 60);
    EXPECT_EQ(v->LayersCurrent(), 1);
    EXPECT_EQ(v->Layers(1)->PosX, 80);
    EXPECT_EQ(v->Layers(1)->PosY, 50);
    PumpUntil([] { return false; }, 300);
    std::vector<uint8_t> d = ViewScreenshot(v);
    ASSERT_FALSE(d.empty());
    const int w = v->GetViewWidth();
    for (auto [x, y] : {std::pair{82, 52}, {100, 70}, {117, 87}}) {
        SCOPED_TRACE(testing::Message() << "moved to " << x << "," << y);
        const uint8_t* p = At(d, w, ox + x, oy + y);
        EXPECT_EQ(p[0], 255);
        EXPECT_EQ(p[1], 0);
        EXPECT_EQ(p[2], 0);
    }
    EXPECT_TRUE(IsGrey(At(d, w, ox + 30, oy + 30))); // where it was
}

// A host working in image pixels answers the end of a layer drag by
// selecting the whole layer it dropped: the ants go round the layer's new place.
TEST_F(X11GestureTest, AHostInImagePixelsSelectsTheDroppedLayer) {
    TForm* f = ShownForm("Tess host base", 40, 40, 360, 360);
    TRododUzView* v = NewView(f);
    v->LayersAdd();
    v->GetRDBitmap()->Allocate(40, 40, rd24RGB);
    v->GetRDBitmap()->Fill(0x808080);
    v->CurrentLayer()->PosX = 20, v->CurrentLayer()->PosY = 20;
    v->CurrentLayer()->BoxVisible = false;
    v->SetLayersCurrent(0);
    v->SelectionBase = rdsbBitmap;
    v->SetMouseInteract(RDMi(miMoveLayers));
    v->OnLayerNotify = [v](TObject*, int Layer, TRDLayerEvent E) {
        if (E == rdlMoved && Layer == 1) v->Select(0, 0, 40, 40, 0);
    };
    v->Invalidate();
    PumpUntil([] { return false; }, 300);
    const int ox = v->GetOffsetX(), oy = v->GetOffsetY();
    DragOn(v, ox + 30, oy + 30, ox + 90, oy + 60);
    ASSERT_EQ(v->Layers(1)->PosX, 80);
    ASSERT_TRUE(v->HasSelection());
    EXPECT_EQ(v->SelectionBase, rdsbBitmap);
    // The outline is drawn by the animation timer: wait for it to move on.
    const int phase = v->GetSelectionPhase();
    ASSERT_TRUE(PumpUntil([&] { return v->GetSelectionPhase() != phase; }));
    std::vector<uint8_t> d = ViewScreenshot(v);
    ASSERT_FALSE(d.empty());
    const int w = v->GetViewWidth();
    int ants = 0, total = 0;
    for (int x = 90; x <= 110; ++x, ++total) {
        bool hit = false;
        for (int y = 49; y <= 51; ++y) hit = hit || IsAnt(At(d, w, ox + x, oy + y));
        ants += hit;
    }
    EXPECT_GE(ants * 10, total * 9) << ants << " of " << total; // the layer's top edge, at y 50
    EXPECT_TRUE(IsGrey(At(d, w, ox + 100, oy + 70)));           // inside
}

} // namespace
