#include "imaging/view/rododuzview.h"
#include "tests/imaging/viewmousefixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace tess;

namespace {

using MouseTest = test::ViewMouseFixture;

TEST_F(MouseTest, InteractionSetsAreTrimmed) {
    struct Case {
        TRDMouseInteract From, To, Want;
    } cases[] = {
        {0, RDMi(miZoom) | RDMi(miSelectPolygon), RDMi(miSelectPolygon)},
        {RDMi(miSelect), RDMi(miSelect) | RDMi(miZoom), RDMi(miSelect) | RDMi(miZoom)},
        {0, RDMi(miMoveLayers) | RDMi(miRotateLayers) | RDMi(miResizeLayers),
         RDMi(miMoveLayers) | RDMi(miRotateLayers)},
        {0, RDMi(miScroll) | RDMi(miSelect) | RDMi(miMovingScroll), RDMi(miScroll) | RDMi(miMovingScroll)},
        {RDMi(miZoom), RDMi(miZoom) | RDMi(miSelectMagicWand), RDMi(miSelectMagicWand)},
    };
    TRododUzView* v = NewView(10, 10);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " -> " << c.To);
        v->SetMouseInteract(c.From);
        v->SetMouseInteract(c.To);
        EXPECT_EQ(v->GetMouseInteract(), c.Want);
    }
}

TEST_F(MouseTest, ClickZoomSteps) {
    struct Case {
        double From;
        int Button;
        double Want;
    } cases[] = {{100, 0, 200}, {33, 0, 50}, {1, 0, 2}, {250, 1, 150}, {150, 1, 100}, {2, 1, 2}, {1.5, 1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " button " << c.Button);
        TRododUzView* v = NewView(100, 80);
        v->SetMouseInteract(RDMi(miZoom));
        v->SetZoom(c.From);
        // The image's first pixel: at 1 % it is all there is of it.
        const int x = v->GetOffsetX(), y = v->GetOffsetY();
        Press(x, y, c.Button);
        Release(x, y, c.Button);
        EXPECT_EQ(v->GetZoomX(), c.Want);
    }
    // A click that moved one pixel does not zoom.
    TRododUzView* v = NewView(100, 80);
    v->SetMouseInteract(RDMi(miZoom));
    const int x = v->GetOffsetX() + 3, y = v->GetOffsetY() + 3;
    Press(x, y);
    Move(x + 1, y);
    Release(x + 1, y);
    EXPECT_EQ(v->GetZoomX(), 100);
}

TEST_F(MouseTest, DragScrollFollowsTheRate) {
    TRododUzView* v = NewView(1000, 1000);
    v->SetMouseInteract(RDMi(miScroll));
    v->MouseScrollRate = 2;
    v->SetViewXY(300, 300);
    Press(100, 100);
    Move(90, 95);
    Move(80, 90);
    EXPECT_EQ(v->GetViewX(), 300 + 2 * 20);
    EXPECT_EQ(v->GetViewY(), 300 + 2 * 10);
    Release(80, 90);
}

TEST_F(MouseTest, RectangleDragSelectsAndAClickDeselects) {
    TRododUzView* v = NewView(100, 80);
    v->SetMouseInteract(RDMi(miSelect));
    int changes = 0;
    v->OnSelectionChange = [&](TObject*) { ++changes; };
    const int ox = v->GetOffsetX(), oy = v->GetOffsetY();
    Press(ox + 10, oy + 10);
    Move(ox + 20, oy + 15);
    Move(ox + 30, oy + 20);
    Release(ox + 30, oy + 20);
    ASSERT_TRUE(v->HasSelection());
    TRDMask* m = v->GetSelectionMask();
    EXPECT_EQ(m->X1, 10);
    EXPECT_EQ(m->Y1, 10);
    EXPECT_EQ(m->X2, 29);
    EXPECT_EQ(m->Y2, 19);
    EXPECT_EQ(changes, 1);
    Press(ox + 50, oy + 50);
    Release(ox + 50, oy + 50);
    EXPECT_FALSE(v->HasSelection());
    EXPECT_EQ(changes, 2);
}

TEST_F(MouseTest, LayersArePickedAndMoved) {
    TRododUzView* v = NewView(100, 80);
    v->LayersAdd();
    v->CurrentLayer()->Width = 20;
    v->CurrentLayer()->Height = 20;
    v->SetLayersCurrent(0);
    v->SetMouseInteract(RDMi(miMoveLayers));
    v->Invalidate();
    Application->ProcessMessages(); // paints, placing the layers
    std::vector<TRDLayerEvent> events;
    v->OnLayerNotify = [&](TObject*, int, TRDLayerEvent E) { events.push_back(E); };
    const int ox = v->GetOffsetX(), oy = v->GetOffsetY();
    Press(ox + 5, oy + 5);
    EXPECT_EQ(v->LayersCurrent(), 1);
    Move(ox + 10, oy + 7);
    Move(ox + 15, oy + 9);
    Release(ox + 15, oy + 9);
    EXPECT_EQ(v->Layers(1)->PosX, 10);
    EXPECT_EQ(v->Layers(1)->PosY, 4);
    EXPECT_EQ(events, (std::vector<TRDLayerEvent>{rdlSelected, rdlMoving, rdlMoving, rdlMoved}));

    // A locked layer becomes current but stays where it is.
    v->Layers(1)->Locked = true;
    events.clear();
    Press(ox + 15, oy + 9);
    Move(ox + 30, oy + 30);
    Release(ox + 30, oy + 30);
    EXPECT_EQ(v->Layers(1)->PosX, 10);
    EXPECT_EQ(events, (std::vector<TRDLayerEvent>{rdlSelected}));
}

// A drag with the filter delayed draws without it and gives the press-time
// filter back on release, unless the host chose another one meanwhile.
TEST_F(MouseTest, ReleaseKeepsAFilterTheHostSetDuringTheDrag) {
    TRododUzView* v = NewView(100, 80);
    v->SetMouseInteract(RDMi(miSelect));
    v->DelayZoomFilter = true;
    v->SetZoomFilter(rfTriangle);
    const int ox = v->GetOffsetX(), oy = v->GetOffsetY();
    Press(ox + 10, oy + 10);
    EXPECT_EQ(v->GetZoomFilter(), rfNone) << "no filter while dragging";
    Move(ox + 20, oy + 20);
    Release(ox + 20, oy + 20);
    EXPECT_EQ(v->GetZoomFilter(), rfTriangle);

    Press(ox + 10, oy + 10);
    v->SetZoomFilter(rfLanczos3);
    Move(ox + 20, oy + 20);
    Release(ox + 20, oy + 20);
    EXPECT_EQ(v->GetZoomFilter(), rfLanczos3);

    // Setting the filter in force still updates the one restored.
    Press(ox + 10, oy + 10);
    v->SetZoomFilter(rfNone);
    Release(ox + 10, oy + 10);
    EXPECT_EQ(v->GetZoomFilter(), rfNone);
}

// A host that works in image pixels answers each gesture event with a
// selection call: it must find its own base in force, not the gesture's.
TEST_F(MouseTest, GestureEventsRunInTheHostsSelectionBase) {
    TRect want;
    {
        TRododUzView* v = NewView(100, 80);
        v->SelectionBase = rdsbBitmap;
        v->Select(10, 10, 30, 20, 0);
        want = TRect{v->SelX1(), v->SelY1(), v->SelX2(), v->SelY2()};
        ASSERT_EQ(want.left, 10);
    }
    struct Seen {
        int Calls = 0;
        bool BitmapBase = true;
        TRect Box{};
    };
    auto answer = [](TRododUzView* v, Seen& s) {
        ++s.Calls;
        s.BitmapBase = s.BitmapBase && v->SelectionBase == rdsbBitmap;
        v->Select(10, 10, 30, 20, 0);
        s.Box = TRect{v->SelX1(), v->SelY1(), v->SelX2(), v->SelY2()};
    };
    struct Case {
        const char* Event;
        TRDMouseInteract Interact;
        std::function<void(TRododUzView*, Seen&)> Hook;
        std::function<void(int OX, int OY)> Gesture;
    } cases[] = {
        {"OnBeforeSelectionChange", RDMi(miSelect),
         [&](TRododUzView* v, Seen& s) { v->OnBeforeSelectionChange = [&, v](TObject*) { answer(v, s); }; },
         [this](int OX, int OY) { Drag(OX + 50, OY + 50, OX + 70, OY + 60); }},
        {"OnSelectionChanging", RDMi(miSelect),
         [&](TRododUzView* v, Seen& s) { v->OnSelectionChanging = [&, v](TObject*) { answer(v, s); }; },
         [this](int OX, int OY) { Drag(OX + 50, OY + 50, OX + 70, OY + 60); }},
        {"OnZoomIn", RDMi(miZoom),
         [&](TRododUzView* v, Seen& s) { v->OnZoomIn = [&, v](TObject*, double&) { answer(v, s); }; },
         [this](int OX, int OY) {
             Press(OX + 5, OY + 5);
             Release(OX + 5, OY + 5);
         }},
        {"OnZoomOut", RDMi(miZoom),
         [&](TRododUzView* v, Seen& s) { v->OnZoomOut = [&, v](TObject*, double&) { answer(v, s); }; },
         [this](int OX, int OY) {
             Press(OX + 5, OY + 5, 1);
             Release(OX + 5, OY + 5, 1);
         }},
        {"OnMouseInResizingGrip", RDMi(miSelect),
         [&](TRododUzView* v, Seen& s) { v->OnMouseInResizingGrip = [&, v](TObject*, TRDGrip) { answer(v, s); }; },
         [this](int OX, int OY) { Move(OX + 60, OY + 50); }},
        {"OnMouseInSel", RDMi(miSelect),
         [&](TRododUzView* v, Seen& s) {
             v->Select(0, 0, 100, 80, 0);
             v->OnMouseInSel = [&, v](TObject*) { answer(v, s); };
         },
         [this](int OX, int OY) { Move(OX + 60, OY + 50); }},
        {"OnLayerNotify", RDMi(miMoveLayers),
         [&](TRododUzView* v, Seen& s) {
             v->LayersAdd();
             v->GetRDBitmap()->Allocate(100, 80, rd24RGB);
             v->CurrentLayer()->Width = 40;
             v->CurrentLayer()->Height = 40;
             v->SetLayersCurrent(0);
             v->Invalidate();
             Application->ProcessMessages(); // places the layers
             v->OnLayerNotify = [&, v](TObject*, int, TRDLayerEvent) { answer(v, s); };
         },
         [this](int OX, int OY) { Drag(OX + 5, OY + 5, OX + 9, OY + 8); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Event);
        TRododUzView* v = NewView(100, 80); // centred: client and image pixels differ
        ASSERT_GT(v->GetOffsetX(), 0);
        v->SelectionBase = rdsbBitmap;
        v->SetMouseInteract(c.Interact);
        Seen seen;
        c.Hook(v, seen);
        c.Gesture(v->GetOffsetX(), v->GetOffsetY());
        EXPECT_GT(seen.Calls, 0);
        EXPECT_TRUE(seen.BitmapBase);
        EXPECT_EQ(seen.Box, want);
        EXPECT_EQ(v->SelectionBase, rdsbBitmap);
    }
}

} // namespace
