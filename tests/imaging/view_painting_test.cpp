// Painting several layers: masks, rotation, lenses, the marks outside layer
// 0, boxes and grips, the selection overlays, the pixel grid, wallpaper and
// the navigator's dimming; probed in the back buffer and on the window.
#include "imaging/view/rododuzview.h"
#include "imaging/view/viewunit.h"

#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"
#include "platform/window/window.h"
#include "tests/imaging/viewfixture.h"

#include <gtest/gtest.h>

using namespace tess;

namespace {

class PaintingTest : public test::ViewFixture {
protected:
    // Layer 0: R = x, G = y, B = 1 over IW x IH, at 100 % centred in 200 x 160.
    TRododUzView* NewView(int IW, int IH) {
        TRododUzView* v = PlaceImageView(IW, IH);
        TRDBitmap* b = v->GetRDBitmap();
        for (int y = 0; y < IH; ++y)
            for (int x = 0; x < IW; ++x) b->SetPixel24(x, y, TRGB{1, uint8_t(y), uint8_t(x)});
        v->Update();
        return v;
    }
    // A plain W x H layer of red Tag at (X, Y); it stays current.
    static TRDLayer* AddLayer(TRododUzView* V, int W, int H, int X, int Y, uint8_t Tag) {
        V->LayersAdd();
        EXPECT_TRUE(V->GetRDBitmap()->Allocate(W, H, rd24RGB));
        V->GetRDBitmap()->Fill(double(Tag)); // a TColor: red Tag
        V->CurrentLayer()->PosX = X;
        V->CurrentLayer()->PosY = Y;
        return V->CurrentLayer();
    }
    static TRGB At(TRododUzView* V, int ImageX, int ImageY) {
        return V->GetBackBuffer()->GetPixel24(V->GetOffsetX() + ImageX, V->GetOffsetY() + ImageY);
    }
    // A full re-rendering of the back buffer at the view's size.
    static void Repaint(TRododUzView* V) {
        V->Update();
        V->PaintBuffer(TRect{0, 0, V->GetViewWidth(), V->GetViewHeight()});
    }
};

TEST_F(PaintingTest, AMaskLayerLimitsTheLayerBelowItAndItsOwnAlphaComesBack) {
    TRododUzView* v = NewView(40, 30);
    TRDLayer* top = AddLayer(v, 20, 20, 0, 0, 200);
    v->LayersAdd();
    TRDBitmap* m = v->GetRDBitmap();
    ASSERT_TRUE(m->Allocate(20, 20, rd8g));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) m->GetScanline(y)[x] = x < 10 ? 255 : 0;
    v->CurrentLayer()->IsMask = true;
    v->SetLayersCurrent(0);
    Repaint(v);
    EXPECT_EQ(At(v, 5, 5).R, 200); // under the mask's opaque half
    EXPECT_EQ(At(v, 15, 5).R, 15); // under its clear half: layer 0
    EXPECT_EQ(At(v, 25, 5).R, 25); // beside the layer
    EXPECT_FALSE(top->Bitmap->HasAlphaChannel());
    ASSERT_TRUE(top->AlphaCache);
    // A second paint draws from the cache; Update drops it.
    v->PaintTo(v->GetBackBuffer(), nullptr, true);
    EXPECT_EQ(At(v, 15, 5).R, 15);
    v->Update();
    EXPECT_FALSE(top->AlphaCache);
    // An empty mask layer masks nothing and breaks nothing.
    v->Layers(2)->Bitmap->Allocate(0, 0, rd8g);
    Repaint(v);
    EXPECT_EQ(At(v, 15, 5).R, 200);
}

// With LayersSameSize a smaller layer grows to the layers' extent: its grown
// band is clear, so the layer below shows there, not the background.
TEST_F(PaintingTest, ALayerGrownToTheSameSizeShowsTheLayerBelowInItsNewBand) {
    TRododUzView* v = NewView(40, 30);
    TRDLayer* top = AddLayer(v, 20, 10, 0, 0, 200);
    ASSERT_TRUE(top->Bitmap->GetAlphaChannel()); // opaque all over
    v->SetBackground(0x00FF00);
    v->LayersSameSize = true;
    v->SetLayersCurrent(0);
    Repaint(v);
    ASSERT_EQ(top->Bitmap->GetWidth(), 40);
    ASSERT_EQ(top->Bitmap->GetHeight(), 30);
    EXPECT_EQ(top->Bitmap->GetAlphaChannel()->GetPixel8(25, 20), 0);
    EXPECT_EQ(At(v, 5, 5).R, 200);             // the layer itself
    EXPECT_EQ(At(v, 25, 5), (TRGB{1, 5, 25})); // beside it: layer 0
    EXPECT_EQ(At(v, 5, 20), (TRGB{1, 20, 5})); // below it
}

TEST_F(PaintingTest, OutsideAreaModes) {
    TRododUzView* v = NewView(40, 30);
    AddLayer(v, 20, 10, 30, 5, 200); // half of it hangs past layer 0's right edge
    v->SetLayersCurrent(0);
    v->SetBackground(0x000000);
    const int ox = v->GetOffsetX(), oy = v->GetOffsetY();
    struct Case {
        uint8_t Mode;
        int X, Y;  // client point
        uint8_t R; // expected red
    } cases[] = {
        {0, ox + 45, oy + 8, 200},            // no mode: the layer as it is
        {1, ox + 35, oy + 8, 200},            // fade: over layer 0 untouched
        {1, ox + 45, oy + 8, 200 * 60 / 255}, // past layer 0: at the outside value
        {2, 0, 0, 128},                       // dots where row + column is even
        {2, 1, 0, 0},
        {2, ox + 40, oy + 8, 200}, // the column just past counts as inside
        {3, 0, 1, 60},             // brightened by the outside value
        {3, ox + 40, oy + 8, 255}, // here the column just past is outside
        {3, ox + 3, oy + 3, 3},    // inside: untouched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Mode) << " at " << c.X << "," << c.Y);
        v->OutsideAreaMode = c.Mode;
        Repaint(v);
        EXPECT_NEAR(v->GetBackBuffer()->GetPixel24(c.X, c.Y).R, c.R, 1);
    }
}

TEST_F(PaintingTest, ARotatedLayerIsDrawnTurnedAndKeepsItsSettings) {
    TRododUzView* v = NewView(40, 30);
    TRDLayer* l = AddLayer(v, 20, 10, 10, 10, 200);
    l->SetRotate(90);
    v->SetLayersCurrent(0);
    Repaint(v);
    // Turned about its centre (20, 15): 10 wide from x 15, 20 high from y 5.
    EXPECT_EQ(At(v, 20, 6).R, 200);
    EXPECT_EQ(At(v, 20, 24).R, 200);
    EXPECT_EQ(At(v, 12, 15).R, 12); // the unturned layer's place: layer 0
    EXPECT_EQ(At(v, 27, 15).R, 27);
    EXPECT_EQ(l->PosX, 10);
    EXPECT_EQ(l->Width, 0);
    EXPECT_EQ(l->GetRotate(), 90);
    int minX = 1 << 30, maxY = -(1 << 30);
    for (const TPoint& p : l->RotatedCorners) minX = std::min(minX, p.x), maxY = std::max(maxY, p.y);
    EXPECT_EQ(minX, v->GetOffsetX() + 15);
    EXPECT_EQ(maxY, v->GetOffsetY() + 25);
}

TEST_F(PaintingTest, ALensMagnifiesLayerZeroAndAnEllipticLensShowsItsCorners) {
    TRododUzView* v = NewView(40, 30);
    TRDLayer* l = AddLayer(v, 10, 10, 10, 10, 200);
    l->Magnify.Enabled = true;
    l->Magnify.Rate = 2;
    l->Magnify.Source = 0;
    v->SetLayersCurrent(0);
    Repaint(v);
    // Centre 15: a 5-pixel source from 13, twice as large.
    EXPECT_EQ(At(v, 10, 15).R, 13);
    EXPECT_EQ(At(v, 11, 15).R, 13);
    EXPECT_EQ(At(v, 12, 15).R, 14);
    EXPECT_EQ(At(v, 15, 12).G, 14);
    l->Magnify.Style = 1;
    Repaint(v);
    EXPECT_EQ(At(v, 10, 10).R, 10); // outside the ellipse: layer 0 itself
    EXPECT_EQ(At(v, 15, 15).R, 16); // inside: the lens as before
    EXPECT_EQ(At(v, 11, 15).R, 13);
    // What is drawn below, with its source partly off the buffer: no crash, black there.
    l->Magnify.Source = 1;
    l->PosX = -8;
    Repaint(v);
    EXPECT_EQ(l->Bitmap->GetWidth(), 10);
}

// Sizes as a damaged layers stream may hold them: the view draws what it
// can and neither crashes nor takes the memory a huge size asks for.
TEST_F(PaintingTest, HostileLayerSizesPaintWithoutHarm) {
    TRododUzView* v = NewView(40, 30);
    TRDLayer* l = AddLayer(v, 10, 10, 5, 5, 200);
    v->LayersAdd();
    ASSERT_TRUE(v->GetRDBitmap()->Allocate(10, 10, rd8g));
    TRDLayer* mask = v->CurrentLayer();
    mask->PosX = mask->PosY = 20; // shown as a plain layer while it is no mask
    v->SetLayersCurrent(0);
    struct Case {
        int32_t W, H;
        double Rotate;
        bool Lens, Mask;
    } cases[] = {
        {1 << 20, 1 << 20, 30, false, false},
        {-7, 5, 30, false, false},
        {1 << 20, 1 << 20, 0, true, false},
        {-3, -3, 0, true, false},
        {5, 5, 0, false, true},
        {1 << 30, 2, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " rotate " << c.Rotate << " lens " << c.Lens);
        l->Width = c.W, l->Height = c.H;
        l->SetRotate(c.Rotate);
        l->Magnify.Enabled = c.Lens;
        mask->IsMask = c.Mask;
        mask->Width = c.Mask ? -c.W : 0;
        Repaint(v);
        EXPECT_EQ(At(v, 1, 1).R, 1); // layer 0 still drawn
        EXPECT_EQ(l->Bitmap->GetWidth(), 10);
    }
}

TEST_F(PaintingTest, PixelGridInvertsItsLinesOnlyFrom400Percent) {
    TRododUzView* v = NewView(4, 4);
    v->ShowPixelGrid = true;
    struct Case {
        double Zoom;
        bool Grid;
    } cases[] = {{300, false}, {400, true}, {800, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Zoom);
        v->SetZoom(c.Zoom);
        Repaint(v);
        const int cell = int(c.Zoom / 100);
        // A line pixel inside row 1 (G = 1) on the column line of pixel 1.
        const TRGB line = At(v, cell, cell + 1);
        const TRGB inner = At(v, cell + 1, cell + 1);
        EXPECT_EQ(inner.R, 1);
        EXPECT_EQ(line.R, c.Grid ? 254 : 1);
        // Where a row line crosses a column line the pixel is inverted twice.
        EXPECT_EQ(At(v, cell, cell).R, 1);
    }
}

TEST_F(PaintingTest, BoxAndGripsOfTheCurrentLayerOnlyWhileLayersCanBeEdited) {
    TRododUzView* v = NewView(60, 50);
    AddLayer(v, 40, 40, 10, 5, 200);
    v->LayersGripBrushColor = 0x00FF00;                            // green
    const int gx = v->GetOffsetX() + 10, gy = v->GetOffsetY() + 5; // the top-left grip's centre
    Repaint(v);
    EXPECT_EQ(v->GetBackBuffer()->GetPixel24(gx, gy).R, 200);
    v->SetMouseInteract(RDMi(miMoveLayers) | RDMi(miResizeLayers));
    Repaint(v);
    const TRGB grip = v->GetBackBuffer()->GetPixel24(gx, gy);
    EXPECT_EQ(grip.G, 255);
    EXPECT_EQ(grip.R, 0);
    // The box: an inverting dotted line along the top edge, between the grips.
    int inverted = 0;
    for (int x = gx + 6; x < gx + 14; ++x) inverted += v->GetBackBuffer()->GetPixel24(x, gy).R == 255 - 200;
    EXPECT_GE(inverted, 3);
    // Flattening draws no gadgets.
    v->PaintTo(v->GetBackBuffer(), nullptr, true, false);
    EXPECT_EQ(v->GetBackBuffer()->GetPixel24(gx, gy).R, 200);
}

TEST_F(PaintingTest, TheWindowShowsTheBackBufferWhereverItsRowsAreHeld) {
    // Pixels of the view's window that differ from its back buffer.
    auto stale = [](TRododUzView* V) {
        int n = 0;
        for (int y = 0; y < V->GetViewHeight(); ++y)
            for (int x = 0; x < V->GetViewWidth(); ++x) {
                const TRGB b = V->GetBackBuffer()->GetPixel24(x, y);
                n += GetWindowPixel(V->GetHandle(), x, y) != int64_t(b.R | b.G << 8 | b.B << 16);
            }
        return n;
    };
    struct Case {
        const char* Name;
        TRDLocation Location;
        bool Gadgets; // the current layer's box is drawn into the buffer
    } cases[] = {
        {"heap block", rdMemory, false},
        {"layer box drawn", rdMemory, true},
        {"class-library bitmap", rdTBitmap, false},
        {"file", rdFile, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRododUzView* v = NewView(60, 50);
        AddLayer(v, 20, 20, 10, 5, 200);
        if (c.Gadgets) v->SetMouseInteract(RDMi(miMoveLayers));
        TRDBitmap* buf = v->GetBackBuffer();
        if (c.Location == rdFile) buf->FileThreshold = 0; // a file whatever the size
        buf->SetLocation(c.Location);
        ASSERT_EQ(buf->GetLocation(), c.Location);
        Repaint(v);
        EXPECT_EQ(stale(v), 0);
        // A mark put straight into the buffer reaches the window by the copy alone.
        for (int y = 20; y < 30; ++y)
            for (int x = 20; x < 40; ++x) buf->SetPixel24(x, y, TRGB{1, 2, 3});
        v->PaintBuffer(TRect{0, 0, v->GetViewWidth(), v->GetViewHeight()});
        EXPECT_EQ(GetWindowPixel(v->GetHandle(), 25, 25), 0x010203);
        EXPECT_EQ(stale(v), 0);
    }
}

TEST_F(PaintingTest, SelectionOverlays) {
    TRododUzView* v = NewView(40, 30);
    v->SelectionBase = rdsbBitmap;
    v->Select(10, 10, 20, 20, 0);
    ASSERT_TRUE(v->HasSelection());
    v->SetSelectionOptions(v->GetSelectionOptions() | RDSelOpt(rdsoFilled));
    Repaint(v);
    EXPECT_EQ(At(v, 15, 15).R, 255 - 15); // inverted inside
    EXPECT_EQ(At(v, 5, 5).R, 5);
    v->SetSelectionOptions((v->GetSelectionOptions() & ~RDSelOpt(rdsoFilled)) | RDSelOpt(rdsoMarkOuter));
    Repaint(v);
    EXPECT_EQ(At(v, 15, 15).R, 15);
    int changed = 0;
    for (int x = 0; x < 4; ++x) changed += At(v, x, 2).R != x;
    EXPECT_GT(changed, 0); // the half-tone outside
    EXPECT_LT(changed, 4);
    v->ShowSelectionOverlays = false;
    Repaint(v);
    EXPECT_EQ(At(v, 1, 2).R, 1);
}

TEST_F(PaintingTest, TiledWallPaperCoversTheViewAndAHandledBackgroundReplacesIt) {
    TRododUzView* v = PlaceView(250, 120);
    TBitmap tile;
    tile.SetPixelFormat(pf24bit);
    tile.SetSize(100, 50);
    tile.GetCanvas()->GetBrush()->SetColor(0x0000FF);
    tile.GetCanvas()->FillRect(TRect{0, 0, 100, 50});
    tile.GetCanvas()->GetBrush()->SetColor(0x00FF00);
    tile.GetCanvas()->FillRect(TRect{0, 0, 10, 10});
    TPicture pic;
    pic.SetGraphic(&tile);
    v->SetWallPaper(&pic);
    v->SetWallPaperStyle(rdwoTile);
    Repaint(v);
    TRDBitmap* buf = v->GetBackBuffer();
    for (int ty = 0; ty < 3; ++ty)
        for (int tx = 0; tx < 3; ++tx) {
            SCOPED_TRACE(testing::Message() << tx << "," << ty);
            EXPECT_EQ(buf->GetPixel24(tx * 100 + 5, ty * 50 + 5).G, 255);
            if (tx < 2 && ty < 2) {
                EXPECT_EQ(buf->GetPixel24(tx * 100 + 50, ty * 50 + 30).R, 255);
            }
        }
    v->OnDrawBackground = [](TObject*, TCanvas* C, const TRect& R, bool& Handled) {
        C->GetBrush()->SetColor(0xFF0000);
        C->FillRect(R);
        Handled = true;
    };
    Repaint(v);
    EXPECT_EQ(buf->GetPixel24(5, 5).B, 255);
    EXPECT_EQ(buf->GetPixel24(5, 5).G, 0);
}

TEST_F(PaintingTest, TheNavigatorDimsItsImageOutsideTheFrameOnly) {
    TRododUzView* main = NewView(400, 300);
    TRododUzView* nav = PlaceView(100, 80);
    main->SetZoom(100);
    main->SetNavigator(nav, 2);
    nav->Update();
    Application->ProcessMessages();
    nav->PaintBuffer(TRect{0, 0, 100, 80});
    const TRect f = nav->NavigatorFrame;
    ASSERT_LT(f.left, f.right);
    ASSERT_LT(f.top, f.bottom);
    // The frame: the selection's box in client pixels.
    EXPECT_EQ(f.left, nav->CurrentLayer()->LayerToClientX(nav->SelX1()));
    EXPECT_EQ(f.right, nav->CurrentLayer()->LayerToClientX(nav->SelX2() + 1) - 1);
    HWND h = nav->GetHandle();
    auto red = [&](int X, int Y) { return int(GetWindowPixel(h, X, Y) & 0xFF); };
    const TRGB inside = nav->GetBackBuffer()->GetPixel24(f.left + 2, f.top + 2);
    EXPECT_EQ(red(f.left + 2, f.top + 2), inside.R);
    EXPECT_EQ(red(f.left, f.top), nav->GetBackBuffer()->GetPixel24(f.left, f.top).R); // its edge stays bright
    const int32_t* d = nav->CurrentLayer()->DrawnRect;
    const int ox = d[0] + d[2] - 2, oy = d[1] + d[3] - 2; // far from the frame, inside the image
    const TRGB back = nav->GetBackBuffer()->GetPixel24(ox, oy);
    EXPECT_EQ(red(ox, oy), (back.R * 105 + 127) / 255);
}

// However the screen wants the buffer copied, the window shows the buffer.
TEST_F(PaintingTest, EveryCopyRouteShowsTheBackBuffer) {
    struct Case {
        const char* Name;
        int Bits;
        bool Remote, DrawDibAlways;
    } cases[] = {
        {"true colour", 32, false, false},     {"DrawDib always", 32, false, true}, {"8-bit screen", 8, false, false},
        {"16-bit halftone", 16, false, false}, {"8-bit remote", 8, true, true},
    };
    const TRDViewUnitValues saved = RDViewUnit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        RDViewUnit.ScreenBitsPerPixel = c.Bits;
        RDViewUnit.RemoteSession = c.Remote;
        TRododUzView* v = NewView(60, 50);
        v->UseDrawDibAlways = c.DrawDibAlways;
        Repaint(v);
        TRDBitmap* buf = v->GetBackBuffer();
        for (int y = 20; y < 30; ++y)
            for (int x = 20; x < 40; ++x) buf->SetPixel24(x, y, TRGB{1, 2, 3});
        v->PaintBuffer(TRect{15, 18, 45, 33}); // a part, off the buffer's edges
        int stale = 0;
        for (int y = 0; y < v->GetViewHeight(); ++y)
            for (int x = 0; x < v->GetViewWidth(); ++x) {
                const TRGB b = buf->GetPixel24(x, y);
                stale += GetWindowPixel(v->GetHandle(), x, y) != int64_t(b.R | b.G << 8 | b.B << 16);
            }
        EXPECT_EQ(stale, 0);
    }
    RDViewUnit = saved;
}

// A changed part of the image reaches the window through a freshly rendered
// buffer when only its rectangle is invalidated; the rest of the window waits.
TEST_F(PaintingTest, InvalidateRectRendersAndRepaintsThatRectangle) {
    TRododUzView* v = NewView(60, 50);
    Application->ProcessMessages();
    v->GetRDBitmap()->FillRect(0, 0, 59, 49, 0x00FF00); // no Update
    const int ox = v->GetOffsetX(), oy = v->GetOffsetY();
    v->InvalidateRect(TRect{ox + 5, oy + 5, ox + 25, oy + 25});
    Application->ProcessMessages();
    EXPECT_EQ(GetWindowPixel(v->GetHandle(), ox + 10, oy + 10), 0x00FF00);
    EXPECT_EQ(GetWindowPixel(v->GetHandle(), ox + 40, oy + 40), int64_t(1 << 16 | 40 << 8 | 40));
}

// OnDrawCanvas draws over what the copy put on the window, not into the buffer.
TEST_F(PaintingTest, OnDrawCanvasDrawsOverTheCopiedBuffer) {
    TRododUzView* v = NewView(60, 50);
    TRect got{};
    int calls = 0;
    v->OnDrawCanvas = [&](TObject*, TCanvas* C, const TRect& R) {
        ++calls;
        got = R;
        C->GetBrush()->SetColor(0x00FF00);
        C->FillRect(TRect{0, 0, 10, 10});
    };
    v->Invalidate();
    Application->ProcessMessages();
    EXPECT_GT(calls, 0);
    EXPECT_EQ(got, (TRect{0, 0, v->GetViewWidth(), v->GetViewHeight()}));
    EXPECT_EQ(GetWindowPixel(v->GetHandle(), 5, 5), 0x00FF00);
    const TRGB b = v->GetBackBuffer()->GetPixel24(5, 5);
    EXPECT_NE(int64_t(b.R | b.G << 8 | b.B << 16), 0x00FF00);
}

} // namespace
