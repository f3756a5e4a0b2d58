// Selection gestures driven by injected mouse input: strokes, ellipses, the
// magic wand, moving and resizing a selection, zooming to a dragged rectangle.
#include "imaging/view/rododuzview.h"
#include "platform/window/window.h"
#include "tests/imaging/viewmousefixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tess;

namespace {

class StrokeTest : public test::ViewMouseFixture {
protected:
    // A black 100 x 80 image shown at 100 %; (OX, OY) is its first pixel.
    TRododUzView* Open(TRDMouseInteract Interact) {
        TRododUzView* v = NewView(100, 80);
        v->SetMouseInteract(Interact);
        OX = v->GetOffsetX(), OY = v->GetOffsetY();
        return v;
    }
    void Click(int X, int Y, int Button = 0) {
        Press(X, Y, Button);
        Release(X, Y, Button);
    }
    static void ExpectBox(TRDMask* M, int X1, int Y1, int X2, int Y2, int Slack = 0) {
        EXPECT_NEAR(M->X1, X1, Slack);
        EXPECT_NEAR(M->Y1, Y1, Slack);
        EXPECT_NEAR(M->X2, X2, Slack);
        EXPECT_NEAR(M->Y2, Y2, Slack);
    }
    int OX = 0, OY = 0;
};

TEST_F(StrokeTest, PolygonClicksEndWithADoubleClick) {
    TRododUzView* v = Open(RDMi(miSelectPolygon));
    int changes = 0;
    v->OnSelectionChange = [&](TObject*) { ++changes; };
    Click(OX + 10, OY + 10);
    Click(OX + 50, OY + 10);
    Click(OX + 50, OY + 40);
    EXPECT_TRUE(v->HasSelection());
    EXPECT_EQ(changes, 0); // the stroke is still open
    Click(OX + 10, OY + 40);
    Click(OX + 10, OY + 40); // the second press arrives as a double click
    ASSERT_TRUE(v->HasSelection());
    EXPECT_EQ(v->GetSelectionPointCount(), 4); // the double click's own point is dropped
    ExpectBox(v->GetSelectionMask(), 10, 10, 49, 39);
    EXPECT_EQ(changes, 1);

    // With Shift a new stroke adds its polygon to the selection.
    Key(VK_SHIFT, true);
    Click(OX + 70, OY + 50);
    Click(OX + 90, OY + 50);
    Click(OX + 90, OY + 70);
    Click(OX + 70, OY + 70);
    Click(OX + 70, OY + 70);
    Key(VK_SHIFT, false);
    TRDMask* m = v->GetSelectionMask();
    EXPECT_TRUE(m->IsPointInside(20, 20));
    EXPECT_TRUE(m->IsPointInside(80, 60));
    ExpectBox(m, 10, 10, 89, 69);

    // Without it the next stroke replaces the selection.
    Click(OX + 60, OY + 5);
    Click(OX + 70, OY + 5);
    Click(OX + 70, OY + 12);
    Click(OX + 70, OY + 12);
    ExpectBox(v->GetSelectionMask(), 60, 5, 69, 11);
}

// The inverted line from the last point to the pointer survives repaints in
// mid-stroke, whole or of a part of it, and is never inverted back.
TEST_F(StrokeTest, RepaintsKeepThePolygonsRubberLine) {
    TRododUzView* v = Open(RDMi(miSelectPolygon));
    Click(OX + 10, OY + 10);
    Click(OX + 50, OY + 10);
    Move(OX + 90, OY + 10);
    auto lit = [&](int X) { return GetWindowPixel(v->GetHandle(), OX + X, OY + 10) == 0xFFFFFF; };
    EXPECT_TRUE(lit(70) && lit(85)) << "drawn as the pointer moves";
    v->Invalidate();
    Application->ProcessMessages();
    EXPECT_TRUE(lit(70) && lit(85)) << "a whole repaint";
    v->InvalidateRect(TRect{OX + 60, OY, OX + 80, OY + 20});
    Application->ProcessMessages();
    EXPECT_TRUE(lit(70)) << "the repainted part";
    EXPECT_TRUE(lit(85)) << "the part left alone";
    Move(OX + 90, OY + 40);
    EXPECT_FALSE(lit(70)) << "the old line goes when the pointer moves";
}

TEST_F(StrokeTest, RightButtonReleaseFinishesThePolygonWhenAsked) {
    TRododUzView* v = Open(RDMi(miSelectPolygon));
    v->SetSelectionOptions(RDDefaultSelectionOptions | RDSelOpt(rdsoRightButtonTerminatePolySelect));
    Click(OX + 10, OY + 10);
    Click(OX + 30, OY + 10);
    Click(OX + 30, OY + 30);
    Click(OX + 60, OY + 60, 1);
    ASSERT_TRUE(v->HasSelection());
    TRDMask* m = v->GetSelectionMask();
    EXPECT_TRUE(m->IsPointInside(25, 15));
    EXPECT_FALSE(m->IsPointInside(12, 28)); // the triangle's other half
    // The stroke is over: the next click starts a new polygon.
    Click(OX + 80, OY + 70);
    EXPECT_EQ(v->GetSelectionPointCount(), 1);
}

TEST_F(StrokeTest, RightButtonReleaseWithoutAStrokeKeepsTheSelection) {
    // A selection held only in the mask has no polygon to rebuild it from.
    TRododUzView* v = Open(RDMi(miSelectPolygon));
    v->SetSelectionOptions(RDDefaultSelectionOptions | RDSelOpt(rdsoRightButtonTerminatePolySelect));
    v->GetRDBitmap()->FillRect(10, 10, 29, 29, 0xFFFFFF);
    v->MagicWandMode = 1;
    v->SelectMagicWand(OX + 15, OY + 15, false);
    ASSERT_TRUE(v->HasSelection());
    Click(OX + 60, OY + 60, 1);
    ASSERT_TRUE(v->HasSelection());
    ExpectBox(v->GetSelectionMask(), 10, 10, 29, 29);
}

TEST_F(StrokeTest, LassoDrawsFreehandAndAClickRemovesIt) {
    TRododUzView* v = Open(RDMi(miSelectLasso));
    int changes = 0;
    v->OnSelectionChange = [&](TObject*) { ++changes; };
    Press(OX + 20, OY + 20);
    Move(OX + 40, OY + 20);
    Move(OX + 60, OY + 30);
    Move(OX + 40, OY + 50);
    Move(OX + 20, OY + 40);
    Release(OX + 20, OY + 40);
    ASSERT_TRUE(v->HasSelection());
    EXPECT_EQ(v->GetSelectionPointCount(), 5);
    ExpectBox(v->GetSelectionMask(), 20, 20, 59, 49, 1);
    EXPECT_EQ(changes, 1);
    // The stroke ended with the release: moving the pointer adds nothing.
    Move(OX + 90, OY + 70);
    EXPECT_EQ(v->GetSelectionPointCount(), 5);
    Click(OX + 90, OY + 70);
    EXPECT_FALSE(v->HasSelection());
    EXPECT_EQ(changes, 2);
}

TEST_F(StrokeTest, EllipseDragsFromItsCentre) {
    struct Case {
        const char* Name;
        bool Constrained;
        double Ratio;
        int X1, Y1, X2, Y2;
    } cases[] = {
        {"free", false, -1, 30, 30, 69, 49},
        {"circle", true, -1, 30, 20, 69, 59},
        {"ratio 0.5", false, 0.5, 30, 30, 69, 49},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRododUzView* v = Open(RDMi(miSelectCircle));
        v->SelectionConstrained = c.Constrained;
        v->SelectionAspectRatio = c.Ratio;
        Press(OX + 50, OY + 40);
        Move(OX + 60, OY + 45);
        Move(OX + 70, OY + 50);
        Release(OX + 70, OY + 50);
        ASSERT_TRUE(v->HasSelection());
        EXPECT_GE(v->GetSelectionPointCount(), 50);
        ExpectBox(v->GetSelectionMask(), c.X1, c.Y1, c.X2, c.Y2, 1);
    }
}

TEST_F(StrokeTest, MagicWandClicksSelectAndShiftAdds) {
    struct Case {
        int Mode;
        bool BothAtOnce; // the global match takes every pixel of the colour
    } cases[] = {{0, false}, {1, false}, {2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.Mode);
        TRododUzView* v = Open(RDMi(miSelectMagicWand));
        v->MagicWandMode = uint8_t(c.Mode);
        TRDBitmap* b = v->GetRDBitmap();
        b->FillRect(10, 10, 19, 19, 0xFFFFFF);
        b->FillRect(60, 40, 79, 59, 0xFFFFFF);
        v->Update();
        Click(OX + 15, OY + 15);
        ASSERT_TRUE(v->HasSelection());
        TRDMask* m = v->GetSelectionMask();
        EXPECT_TRUE(m->IsPointInside(12, 12));
        EXPECT_EQ(m->IsPointInside(70, 50), c.BothAtOnce);
        EXPECT_FALSE(m->IsPointInside(40, 30));
        Key(VK_SHIFT, true);
        Click(OX + 70, OY + 50);
        Key(VK_SHIFT, false);
        m = v->GetSelectionMask();
        EXPECT_TRUE(m->IsPointInside(12, 12));
        EXPECT_TRUE(m->IsPointInside(70, 50));
        EXPECT_FALSE(m->IsPointInside(40, 30));
    }
}

TEST_F(StrokeTest, DraggingInsideMovesTheSelection) {
    struct Case {
        const char* Name;
        TRDMouseInteract Interact;
        bool Cut;
        int DX, DY;         // pointer movement
        int X1, Y1, X2, Y2; // the mask box afterwards
    } cases[] = {
        {"rectangle", RDMi(miSelect), false, 15, 5, 35, 25, 54, 44},
        {"rectangle against the border", RDMi(miSelect), false, 80, 0, 80, 20, 99, 39},
        {"ellipse", RDMi(miSelectCircle), false, 15, 5, 35, 25, 54, 44},
        {"ellipse cut at the border", RDMi(miSelectCircle), true, 70, 0, 90, 20, 99, 39},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRododUzView* v = Open(c.Interact);
        if (c.Cut) v->SetSelectionOptions(RDDefaultSelectionOptions | RDSelOpt(rdsoCutBorders));
        if (c.Interact == RDMi(miSelect)) {
            Drag(OX + 20, OY + 20, OX + 40, OY + 40);
        } else {
            v->SelectionConstrained = true;
            Drag(OX + 30, OY + 30, OX + 40, OY + 30);
        }
        ASSERT_TRUE(v->HasSelection());
        const int cx = OX + 30, cy = OY + 30;
        Press(cx, cy);
        Move(cx + c.DX / 2, cy + c.DY / 2);
        Move(cx + c.DX, cy + c.DY);
        Release(cx + c.DX, cy + c.DY);
        ASSERT_TRUE(v->HasSelection());
        ExpectBox(v->GetSelectionMask(), c.X1, c.Y1, c.X2, c.Y2, 1);
    }
}

TEST_F(StrokeTest, RectangleGripsResize) {
    struct Case {
        const char* Name;
        int GX, GY; // the grip, in image pixels
        int TX, TY; // where it is dragged to
        bool KeepAspect;
        int X1, Y1, X2, Y2;
    } cases[] = {
        {"bottom-right corner", 30, 30, 50, 40, false, 10, 10, 50, 40},
        {"right side", 30, 20, 40, 25, false, 10, 10, 40, 29},
        {"top side", 20, 10, 25, 4, false, 10, 4, 29, 29},
        {"top-left past the opposite corner", 10, 10, 40, 45, false, 30, 30, 39, 44},
        {"bottom-right keeping the square", 30, 30, 50, 35, true, 10, 10, 50, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRododUzView* v = Open(RDMi(miSelect));
        Drag(OX + 10, OY + 10, OX + 30, OY + 30);
        ExpectBox(v->GetSelectionMask(), 10, 10, 29, 29);
        v->SelectionConstrained = c.KeepAspect;
        Press(OX + c.GX, OY + c.GY);
        Move(OX + (c.GX + c.TX) / 2, OY + (c.GY + c.TY) / 2);
        Move(OX + c.TX, OY + c.TY);
        Release(OX + c.TX, OY + c.TY);
        ASSERT_TRUE(v->HasSelection());
        EXPECT_TRUE(v->GetSelectionPolygon().IsRectangle());
        ExpectBox(v->GetSelectionMask(), c.X1, c.Y1, c.X2, c.Y2);
    }
}

TEST_F(StrokeTest, HoverCursorsFollowGripsAndSelection) {
    TRododUzView* v = Open(RDMi(miSelect));
    Drag(OX + 10, OY + 10, OX + 40, OY + 40);
    int lastGrip = -1;
    v->OnMouseInResizingGrip = [&](TObject*, int G) { lastGrip = G; };
    struct Case {
        int X, Y, Grip;
        TCursor Cursor;
    } cases[] = {
        {10, 10, 1, 1786}, {40, 10, 2, 1788}, {40, 40, 3, 1786}, {10, 40, 4, 1788}, {10, 25, 5, 1789},
        {40, 25, 6, 1789}, {25, 10, 7, 1787}, {25, 40, 8, 1787}, {25, 25, 0, 1790}, {70, 60, 0, 1785},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
        Move(OX + c.X, OY + c.Y);
        EXPECT_EQ(lastGrip, c.Grip);
        EXPECT_EQ(v->GetShownCursor(), c.Cursor);
    }
    // Shift shows the adding cross outside the selection.
    Key(VK_SHIFT, true);
    Move(OX + 71, OY + 60);
    EXPECT_EQ(v->GetShownCursor(), 1791);
    Key(VK_SHIFT, false);
}

TEST_F(StrokeTest, ZoomRectangleZoomsAndKeepsTheSelection) {
    TRododUzView* v = Open(RDMi(miSelectZoom));
    v->SelectionBase = rdsbBitmap;
    v->Select(70, 60, 90, 75, 0);
    v->SelectionBase = rdsbClientArea;
    Drag(OX + 20, OY + 20, OX + 60, OY + 40);
    // 40 x 20 pixels into 200 x 160: the width decides.
    EXPECT_EQ(v->GetZoomX(), 500);
    EXPECT_EQ(v->GetSelectionStackCount(), 0);
    ASSERT_TRUE(v->HasSelection());
    ExpectBox(v->GetSelectionMask(), 70, 60, 89, 74);
    // A click drags no rectangle and leaves the zoom alone.
    Click(10, 10);
    EXPECT_EQ(v->GetZoomX(), 500);
    EXPECT_EQ(v->GetSelectionStackCount(), 0);
    ExpectBox(v->GetSelectionMask(), 70, 60, 89, 74);
    // With click zoom as well, the click zooms and the selection set aside comes back.
    v->SetMouseInteract(RDMi(miZoom) | RDMi(miSelectZoom));
    Click(v->GetOffsetX() + 10, v->GetOffsetY() + 10);
    EXPECT_EQ(v->GetZoomX(), 600);
    EXPECT_EQ(v->GetSelectionStackCount(), 0);
    ExpectBox(v->GetSelectionMask(), 70, 60, 89, 74);
}

} // namespace
