// Layer gestures driven by injected mouse input: resizing by grips, rotating
// and moving the rotation centre, the hover cursors, the moving scroll.
#include "imaging/proc/rododuzproc.h"
#include "imaging/view/rododuzview.h"
#include "tests/imaging/viewmousefixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tess;

namespace {

class GripTest : public test::ViewMouseFixture {
protected:
    // Layer 1, current, holds a Size x Size image at (PosX, PosY) over a
    // black 100 x 80 layer 0 shown at 100 %.
    TRododUzView* OpenWithLayer(TRDMouseInteract Interact, int PosX, int PosY, int Size = 20) {
        TRododUzView* v = NewView(100, 80);
        v->LayersAdd();
        EXPECT_TRUE(v->GetRDBitmap()->Allocate(Size, Size, rd24RGB));
        v->GetRDBitmap()->Fill(0xFFFFFF);
        v->CurrentLayer()->PosX = PosX, v->CurrentLayer()->PosY = PosY;
        v->SetMouseInteract(Interact);
        Placed(v);
        OX = v->GetOffsetX(), OY = v->GetOffsetY();
        return v;
    }
    // A paint places the layers on the client area.
    void Placed(TRododUzView* V) {
        V->Update();
        V->Invalidate();
        Application->ProcessMessages();
    }
    int OX = 0, OY = 0;
};

TEST_F(GripTest, LayerGripsResize) {
    struct Case {
        const char* Name;
        int GX, GY, TX, TY; // grip and target, in pixels of layer 0
        bool KeepAspect;
        int PosX, PosY, W, H;
    } cases[] = {
        {"bottom-right", 30, 30, 50, 40, false, 10, 10, 40, 30},
        {"bottom-right keeping the aspect", 30, 30, 50, 40, true, 10, 10, 40, 40},
        {"top-left", 10, 10, 5, 2, false, 5, 2, 25, 28},
        {"left side", 10, 20, 4, 23, false, 4, 10, 26, 20},
        {"bottom side", 20, 30, 26, 45, false, 10, 10, 20, 35},
        {"right side past the left one", 30, 20, 2, 20, false, 10, 10, 1, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRododUzView* v = OpenWithLayer(RDMi(miMoveLayers) | RDMi(miResizeLayers), 10, 10);
        v->SelectionConstrained = c.KeepAspect;
        std::vector<TRDLayerEvent> events;
        v->OnLayerNotify = [&](TObject*, int, TRDLayerEvent E) { events.push_back(E); };
        Press(OX + c.GX, OY + c.GY);
        Move(OX + (c.GX + c.TX) / 2, OY + (c.GY + c.TY) / 2);
        Placed(v);
        Move(OX + c.TX, OY + c.TY);
        Release(OX + c.TX, OY + c.TY);
        TRDLayer* l = v->Layers(1);
        EXPECT_EQ(l->PosX, c.PosX);
        EXPECT_EQ(l->PosY, c.PosY);
        EXPECT_EQ(l->GetWidth(), c.W);
        EXPECT_EQ(l->GetHeight(), c.H);
        EXPECT_EQ(events, (std::vector<TRDLayerEvent>{rdlResizing, rdlResizing, rdlResized}));
    }
}

TEST_F(GripTest, LockedLayerKeepsItsSizeAndThePressOnTheCentreMovesTheLayer) {
    TRododUzView* v = OpenWithLayer(RDMi(miMoveLayers) | RDMi(miResizeLayers), 10, 10);
    v->CurrentLayer()->Locked = true;
    Drag(OX + 30, OY + 30, OX + 60, OY + 60);
    EXPECT_EQ(v->Layers(1)->GetWidth(), 20);
    EXPECT_EQ(v->Layers(1)->GetHeight(), 20);
    // The rotation centre resizes nothing; a press there picks the layer.
    v->CurrentLayer()->Locked = false;
    Drag(OX + 20, OY + 20, OX + 30, OY + 25);
    EXPECT_EQ(v->Layers(1)->PosX, 20);
    EXPECT_EQ(v->Layers(1)->PosY, 15);
    EXPECT_EQ(v->Layers(1)->GetWidth(), 20);
}

TEST_F(GripTest, DraggingOutsideTheLayerRotatesIt) {
    struct Case {
        bool Shift;
        int Step;
        double Want;
    } cases[] = {{false, 45, 100}, {true, 45, 90}, {true, 30, 90}, {true, 0, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "shift " << c.Shift << " step " << c.Step);
        // At 50 % each client pixel is two image pixels: 100 + 100 client
        // pixels turn the layer by (200 + 200) / 4 degrees.
        TRododUzView* v = NewView(360, 280);
        v->SetZoom(50);
        v->LayersAdd();
        ASSERT_TRUE(v->GetRDBitmap()->Allocate(40, 40, rd24RGB));
        v->CurrentLayer()->PosX = 280, v->CurrentLayer()->PosY = 20;
        v->LayersRotationStep = c.Step;
        v->LayersCropOnRotate = false;
        v->SetMouseInteract(RDMi(miMoveLayers) | RDMi(miRotateLayers));
        Placed(v);
        std::vector<TRDLayerEvent> events;
        v->OnLayerNotify = [&](TObject*, int, TRDLayerEvent E) { events.push_back(E); };
        const int ox = v->GetOffsetX(), oy = v->GetOffsetY();
        // Left of and below the centre (client 150, 20): moving right and down turns it forward.
        if (c.Shift) Key(VK_SHIFT, true);
        Press(ox + 10, oy + 30);
        Move(ox + 60, oy + 80);
        Move(ox + 110, oy + 130);
        Release(ox + 110, oy + 130);
        if (c.Shift) Key(VK_SHIFT, false);
        EXPECT_EQ(v->Layers(1)->GetRotate(), c.Want);
        EXPECT_EQ(events, (std::vector<TRDLayerEvent>{rdlRotating, rdlRotating, rdlRotated}));
    }
}

TEST_F(GripTest, RotationCentreFollowsTheDrag) {
    TRododUzView* v = OpenWithLayer(RDMi(miMoveLayers) | RDMi(miRotateLayers), 10, 10);
    v->LayersCropOnRotate = false;
    Drag(OX + 20, OY + 20, OX + 15, OY + 25);
    EXPECT_DOUBLE_EQ(v->Layers(1)->RotateCenterX, 0.25);
    EXPECT_DOUBLE_EQ(v->Layers(1)->RotateCenterY, 0.75);
    EXPECT_EQ(v->Layers(1)->PosX, 10); // the layer stays
    EXPECT_EQ(v->Layers(1)->GetRotate(), 0);
}

TEST_F(GripTest, HoverCursorsOverLayers) {
    struct Case {
        const char* Name;
        TRDMouseInteract Interact;
        bool Locked;
        int X, Y;
        TCursor Want;
    } cases[] = {
        {"top-left grip", RDMi(miMoveLayers) | RDMi(miResizeLayers), false, 10, 10, 1786},
        {"top-right grip", RDMi(miMoveLayers) | RDMi(miResizeLayers), false, 30, 10, 1788},
        {"right grip", RDMi(miMoveLayers) | RDMi(miResizeLayers), false, 30, 20, 1789},
        {"bottom grip", RDMi(miMoveLayers) | RDMi(miResizeLayers), false, 20, 30, 1787},
        {"on the rotation centre, which resizes nothing", RDMi(miMoveLayers) | RDMi(miResizeLayers), false, 20, 20,
         1790},
        {"inside, locked", RDMi(miMoveLayers) | RDMi(miResizeLayers), true, 20, 20, 1785},
        {"grip, locked", RDMi(miMoveLayers) | RDMi(miResizeLayers), true, 30, 30, 1785},
        {"outside: the background layer is locked", RDMi(miMoveLayers), false, 60, 60, 1785},
        {"rotation, left and above", RDMi(miMoveLayers) | RDMi(miRotateLayers), false, 5, 5, 1814},
        {"rotation, left and below", RDMi(miMoveLayers) | RDMi(miRotateLayers), false, 5, 50, 1811},
        {"rotation, right and above", RDMi(miMoveLayers) | RDMi(miRotateLayers), false, 60, 5, 1812},
        {"rotation, right and below", RDMi(miMoveLayers) | RDMi(miRotateLayers), false, 60, 50, 1813},
        {"rotation, inside", RDMi(miMoveLayers) | RDMi(miRotateLayers), false, 25, 15, 1785},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRododUzView* v = OpenWithLayer(c.Interact, 10, 10);
        v->LayersCropOnRotate = false;
        v->CurrentLayer()->Locked = c.Locked;
        Move(OX + c.X, OY + c.Y);
        EXPECT_EQ(v->GetShownCursor(), c.Want);
    }
}

TEST_F(GripTest, EachLayerGestureSavesOneUndoEntry) {
    TRododUzView* v = OpenWithLayer(RDMi(miMoveLayers) | RDMi(miResizeLayers), 10, 10);
    v->LayerEditUndo = true;
    TRododUzProc* proc = v->GetProc();
    proc->SetUndoLimit(10);
    const int before = proc->GetUndoCount();
    Drag(OX + 30, OY + 30, OX + 50, OY + 50); // resize
    EXPECT_EQ(proc->GetUndoCount(), before + 1);
    Placed(v);
    Drag(OX + 15, OY + 22, OX + 25, OY + 30); // move
    EXPECT_EQ(proc->GetUndoCount(), before + 2);
    Press(OX + 15, OY + 22); // a click changes nothing and saves nothing
    Release(OX + 15, OY + 22);
    EXPECT_EQ(proc->GetUndoCount(), before + 2);
}

TEST_F(GripTest, RightButtonLayerMoveEndsWithItsRelease) {
    TRododUzView* v = OpenWithLayer(RDMi(miMoveLayers), 10, 10);
    v->SetSelectionOptions(RDDefaultSelectionOptions | RDSelOpt(rdsoRightButtonSelectLayers));
    std::vector<TRDLayerEvent> events;
    v->OnLayerNotify = [&](TObject*, int, TRDLayerEvent E) { events.push_back(E); };
    Press(OX + 15, OY + 15, 1);
    Move(OX + 20, OY + 18);
    Release(OX + 20, OY + 18, 1);
    EXPECT_EQ(v->Layers(1)->PosX, 15);
    EXPECT_EQ(events, (std::vector<TRDLayerEvent>{rdlSelected, rdlMoving, rdlMoved}));
    // The layer is let go: a later move without a button leaves it where it is.
    Move(OX + 60, OY + 60);
    EXPECT_EQ(v->Layers(1)->PosX, 15);
    EXPECT_EQ(v->GetShownCursor(), 1785);
}

TEST_F(GripTest, MovingScrollFollowsThePointer) {
    TRododUzView* v = NewView(1000, 1000);
    v->SmoothScrollDivisor = 0;
    v->SetMouseInteract(RDMi(miMovingScroll));
    int mx = 0, my = 0;
    v->GetMaxViewXY(mx, my);
    ASSERT_GT(mx, 0);
    Move(v->GetViewWidth() - 1, v->GetViewHeight() - 1);
    EXPECT_EQ(v->GetViewX(), mx);
    EXPECT_EQ(v->GetViewY(), my);
    Move(v->GetViewWidth() / 2, v->GetViewHeight() / 2);
    EXPECT_NEAR(v->GetViewX(), mx / 2, mx / 20);
    EXPECT_NEAR(v->GetViewY(), my / 2, my / 20);
    Move(1, 1);
    EXPECT_EQ(v->GetViewX(), 0);
    EXPECT_EQ(v->GetViewY(), 0);
}

} // namespace
