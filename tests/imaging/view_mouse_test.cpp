#include "imaging/view/rododuzview.h"
#include "tests/imaging/viewmousefixture.h"

#include <gtest/gtest.h>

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
    v->OnLayerNotify = [&](TObject*, TRDLayer*, TRDLayerEvent E) { events.push_back(E); };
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

} // namespace
