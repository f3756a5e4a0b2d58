// Mouse and keyboard editing of vector objects, driven by injected input on a
// headless display: the records each gesture leaves, the events on the way,
// grips, selection rules, polyline point editing, and the undo copies made
// around presses.
#include "imaging/vector/rododuzvect.h"

#include "imaging/library/startup.h"
#include "imaging/proc/rododuzproc.h"
#include "platform/classlib/forms.h"
#include "platform/sys/stream.h"
#include "platform/window/messages.h"
#include "platform/window/windowtest.h"
#include "tests/imaging/vectviewfixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace tess {
namespace {

class VectInteract : public test::VectInputFixture {
protected:
    // A black 100 x 80 image at 100 % in a 200 x 160 view.
    TRododUzVect* NewVect() {
        PlaceInputVect(100, 80, 0);
        V->OnNewObject = [this](TObject*, int h) { Log += "new" + std::to_string(h) + " "; };
        V->OnVectorialChanged = [this](TObject*) { Log += "changed "; };
        return V;
    }
    // Points are image pixels (the image is shown at 100 %).
    void Press(int X, int Y) {
        InjectMouseMove(Form->GetHandle(), X + DX, Y + DY);
        InjectMouseButton(Form->GetHandle(), X + DX, Y + DY, 0, true);
        Application->ProcessMessages();
    }
    void Move(int X, int Y) {
        InjectMouseMove(Form->GetHandle(), X + DX, Y + DY);
        Application->ProcessMessages();
    }
    void Release(int X, int Y) {
        InjectMouseButton(Form->GetHandle(), X + DX, Y + DY, 0, false);
        Application->ProcessMessages();
        Clock->Advance(1000); // the next press is no double click
    }
    void DragTo(int X1, int Y1, int X2, int Y2) {
        Press(X1, Y1);
        Move((X1 + X2) / 2, (Y1 + Y2) / 2);
        Move(X2, Y2);
        Release(X2, Y2);
    }
    void Click(int X, int Y) {
        Press(X, Y);
        Release(X, Y);
    }
    // A second click at once: the pair is a double click.
    void DoubleClick(int X, int Y) {
        Press(X, Y);
        InjectMouseButton(Form->GetHandle(), X + DX, Y + DY, 0, false);
        Application->ProcessMessages();
        Press(X, Y);
        Release(X, Y);
    }
    static void Hold(int VK, bool Down) {
        InjectKey(VK, Down);
        Application->ProcessMessages();
    }
    int AddBox(int X1, int Y1, int X2, int Y2, TRDVectKind Kind = vokBox) {
        TRDVectObject o = *V->GetObjRecord(kVectDefault);
        o.Kind = Kind;
        o.X1 = X1, o.Y1 = Y1, o.X2 = X2, o.Y2 = Y2;
        o.BrushStyle = 0; // filled: a press inside hits it
        return V->AddObjectRecord(o);
    }
    static TRect Box(const TRDVectObject* O) { return TRect{O->X1, O->Y1, O->X2, O->Y2}; }
};

TEST_F(VectInteract, DragCreatesEveryKind) {
    const struct {
        TRDVectInteractItem Item;
        TRDVectKind Kind;
        TRect Want; // from a drag (50, 40) to (10, 20)
    } cases[] = {
        {viLine, vokLine, {50, 40, 10, 20}},           {viLabelLine, vokLabelLine, {50, 40, 10, 20}},
        {viRuler, vokRuler, {50, 40, 10, 20}},         {viBox, vokBox, {10, 20, 50, 40}},
        {viEllipse, vokEllipse, {10, 20, 50, 40}},     {viBitmap, vokBitmap, {10, 20, 50, 40}},
        {viText, vokText, {10, 20, 50, 40}},           {viMemo, vokMemo, {10, 20, 50, 40}},
        {viExtension, vokExtension, {10, 20, 50, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Kind));
        NewVect();
        V->EditTextOnCreate = false;
        V->VectorInteract = RDVi(c.Item);
        DragTo(50, 40, 10, 20);
        ASSERT_EQ(V->GetObjectsCount(), 1);
        const TRDVectObject* o = V->GetObjRecord(0);
        EXPECT_EQ(o->Kind, c.Kind);
        EXPECT_EQ(Box(o), c.Want);
        EXPECT_EQ(V->GetSelObjectCount(), 1);
        EXPECT_TRUE(V->IsSelObject(0));
        EXPECT_EQ(Log, "new0 changed ");
        EXPECT_EQ(V->GetVectorAction(), vokNone);
        Log.clear();
    }
}

TEST_F(VectInteract, DistanceByKind) {
    NewVect();
    auto rec = [&](TRDVectKind K, int X1, int Y1, int X2, int Y2, uint8_t Brush) {
        TRDVectObject o = *V->GetObjRecord(kVectDefault);
        o.Kind = K;
        o.X1 = X1, o.Y1 = Y1, o.X2 = X2, o.Y2 = Y2;
        o.BrushStyle = Brush;
        return o;
    };
    TRDVectObject poly = rec(vokPolyline, 0, 0, 0, 0, 0);
    poly.PolyClosed = 1;
    // Points in a frame twice the box: mapped at half size.
    poly.PolyPoints = {{0, 0}, {80, 0}, {80, 80}, {0, 80}};
    poly.PolyFrame = TRect{0, 0, 80, 80};
    poly.X1 = 10, poly.Y1 = 10, poly.X2 = 50, poly.Y2 = 50;
    TRDVectObject angle = rec(vokAngle, 0, 0, 0, 0, 1);
    angle.AnglePoints = {TPoint{40, 10}, TPoint{10, 10}, TPoint{10, 40}};
    TRDVectObject wide = rec(vokLine, 0, 0, 40, 0, 1);
    wide.PenWidth = 6;
    const struct {
        const char* Name;
        TRDVectObject O;
        TPoint P;
        double Want;
    } cases[] = {
        {"line", rec(vokLine, 0, 0, 40, 0, 1), {20, 5}, 5},
        {"wide line", wide, {20, 5}, 2},
        {"ruler", rec(vokRuler, 0, 0, 0, 40, 1), {3, 50}, std::hypot(3, 10)},
        {"clear box inside", rec(vokBox, 0, 0, 40, 40, 1), {20, 10}, 10},
        {"filled box inside", rec(vokBox, 0, 0, 40, 40, 0), {20, 10}, 0},
        {"text inside", rec(vokText, 0, 0, 40, 40, 1), {20, 10}, 0},
        {"filled polygon inside", poly, {30, 30}, 0},
        {"polygon outside", poly, {30, 60}, 10},
        {"angle arm", angle, {25, 13}, 3},
        {"no kind", rec(vokNone, 0, 0, 40, 40, 0), {20, 20}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The record needs no place in the view's list.
        EXPECT_NEAR(V->ObjectDistance(c.O, c.P.x, c.P.y), c.Want, 0.5);
    }
}

TEST_F(VectInteract, ClickPlacesTheSizeOfTheLastObject) {
    NewVect();
    V->VectorInteract = RDVi(viBox);
    Click(10, 10);
    EXPECT_EQ(Box(V->GetObjRecord(0)), (TRect{10, 10, 73, 73}));
    DragTo(5, 5, 25, 15);
    Click(50, 50);
    EXPECT_EQ(Box(V->GetObjRecord(2)), (TRect{50, 50, 70, 60}));
    V->PlaceCentred = true;
    Click(50, 50);
    EXPECT_EQ(Box(V->GetObjRecord(3)), (TRect{40, 45, 60, 55}));
    V->VectorInteract |= RDVi(viNoClickPlace);
    Click(30, 30);
    EXPECT_EQ(V->GetObjectsCount(), 4);
    DragTo(30, 30, 40, 40);
    EXPECT_EQ(V->GetObjectsCount(), 5);
}

TEST_F(VectInteract, CtrlDrawsSquaresAndConstrainsLines) {
    NewVect();
    V->VectorInteract = RDVi(viBox);
    Hold(VK_CONTROL, true);
    DragTo(0, 0, 50, -10);
    V->VectorInteract = RDVi(viLine);
    DragTo(10, 10, 60, 12);
    Hold(VK_CONTROL, false);
    EXPECT_EQ(Box(V->GetObjRecord(0)), (TRect{0, 0, 50, 50}));
    EXPECT_EQ(Box(V->GetObjRecord(1)), (TRect{10, 10, 60, 10}));
}

TEST_F(VectInteract, PolylineByClicksEndsOnDoubleClick) {
    NewVect();
    V->VectorInteract = RDVi(viPolyline);
    Click(10, 10);
    Click(40, 10);
    EXPECT_EQ(V->GetObjectsCount(), 1);
    EXPECT_EQ(Log, "");
    DoubleClick(40, 50);
    const TRDVectObject* o = V->GetObjRecord(0);
    EXPECT_EQ(o->Kind, vokPolyline);
    const std::vector<TPoint> want{{10, 10}, {40, 10}, {40, 50}};
    EXPECT_EQ(V->GetPolylineImagePoints(0), want);
    EXPECT_EQ(Box(o), (TRect{10, 10, 40, 50}));
    EXPECT_TRUE(V->IsSelObject(0));
    EXPECT_EQ(Log, "new0 changed ");
    // The next click starts another polyline.
    Click(5, 5);
    EXPECT_EQ(V->GetObjectsCount(), 2);
}

TEST_F(VectInteract, AngleByThreeClicks) {
    NewVect();
    V->VectorInteract = RDVi(viAngle);
    Click(60, 40);
    Click(40, 40);
    EXPECT_EQ(Log, "");
    Click(40, 20);
    const TRDVectObject* o = V->GetObjRecord(0);
    EXPECT_EQ(o->Kind, vokAngle);
    EXPECT_EQ(o->AnglePoints[0], (TPoint{60, 40}));
    EXPECT_EQ(o->AnglePoints[1], (TPoint{40, 40}));
    EXPECT_EQ(o->AnglePoints[2], (TPoint{40, 20}));
    EXPECT_EQ(Box(o), (TRect{20, 40, 60, 40}));
    EXPECT_TRUE(V->IsSelObject(0));
    EXPECT_EQ(Log, "new0 changed ");
}

// What a gesture shows while it runs, inverted over the black image; image
// points. Lit must turn white, Dark must stay black.
TEST_F(VectInteract, RunningGesturesShowTheirShapeInverted) {
    struct Probe {
        int X, Y;
    };
    struct Step {
        char What; // press, move (no button change) or click
        int X, Y;
    };
    const struct {
        const char* Name;
        TRDVectInteractItem Item;
        std::vector<Step> Gesture;
        std::vector<Probe> Lit, Dark;
        TRDVectRulerType RulerType = vrtTextCentred;
    } cases[] = {
        {"box", viBox, {{'p', 10, 10}, {'m', 50, 40}}, {{30, 10}, {10, 10}, {50, 40}, {10, 25}}, {{30, 25}, {30, 45}}},
        {"line", viLine, {{'p', 10, 10}, {'m', 50, 50}}, {{30, 30}, {10, 10}}, {{30, 10}, {10, 30}}},
        {"ellipse",
         viEllipse,
         {{'p', 10, 10}, {'m', 50, 40}},
         {{30, 10}, {10, 25}, {50, 25}, {30, 40}},
         {{10, 10}, {30, 25}}},
        {"ruler with its end bars",
         viRuler,
         {{'p', 10, 40}, {'m', 60, 40}},
         {{30, 40}, {10, 32}, {60, 48}},
         {{10, 28}, {30, 30}}},
        // Graduated in pixels: the tenths thin out to a tick every 5 pixels,
        // every tenth reaching 12 pixels to each side.
        {"graduated ruler with its ticks",
         viRuler,
         {{'p', 10, 40}, {'m', 60, 40}},
         {{30, 40}, {10, 30}, {10, 50}},
         {{30, 55}, {12, 30}},
         vrtGraduated},
        {"polyline to the pointer", viPolyline, {{'c', 10, 10}, {'m', 50, 10}}, {{30, 10}}, {{30, 20}}},
        {"angle arm to the pointer",
         viAngle,
         {{'c', 60, 40}, {'c', 40, 40}, {'m', 40, 20}},
         {{50, 40}, {40, 30}},
         {{50, 30}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        NewVect();
        V->SetObjAntialias(false);
        V->VectorInteract = RDVi(c.Item);
        V->GetObjRecord(kVectDefault)->RulerType = c.RulerType;
        for (const Step& g : c.Gesture) {
            if (g.What == 'p') Press(g.X, g.Y);
            else if (g.What == 'm') Move(g.X, g.Y);
            else Click(g.X, g.Y);
        }
        TRDBitmap dest(200, 160, rd24RGB);
        V->PaintTo(&dest, nullptr, true);
        auto at = [&](Probe P) {
            const uint8_t* p = dest.GetScanline(V->BitmapToClientY(P.Y)) + 3 * V->BitmapToClientX(P.X);
            return int(p[0]) + p[1] + p[2];
        };
        for (Probe p : c.Lit) EXPECT_EQ(at(p), 3 * 255) << p.X << "," << p.Y;
        for (Probe p : c.Dark) EXPECT_EQ(at(p), 0) << p.X << "," << p.Y;
        if (c.Gesture.front().What == 'p') Release(c.Gesture.back().X, c.Gesture.back().Y);
    }
}

// A host's vector view that logs the overridable operations; its rubber
// drawings draw nothing.
class TLoggingVect : public TRododUzVect {
public:
    using TRododUzVect::TRododUzVect;
    std::string Log;

protected:
    void DrawRubberLine(TRDBitmap&, TPoint, TPoint) override { Log += "line "; }
    void DrawRubberBox(TRDBitmap&, TPoint, TPoint) override { Log += "box "; }
    void DrawRubberEllipse(TRDBitmap&, TPoint, TPoint) override { Log += "ellipse "; }
    void DrawRulerPreview(TRDBitmap&, TPoint, TPoint) override { Log += "ruler "; }
    void DrawAnglePreview(TRDBitmap&, TPoint) override { Log += "angle "; }
    void DoObjectClick(int hobj) override { Log += "click" + std::to_string(hobj) + " "; }
    void DoObjectDblClick(int hobj) override { Log += "dblclick" + std::to_string(hobj) + " "; }
    void DoObjectOver(int hobj) override { Log += "over" + std::to_string(hobj) + " "; }
    void UpdateTextEditor() override {
        if (IsEditingText()) Log += "editor ";
        TRododUzVect::UpdateTextEditor();
    }
};

class VectOverrides : public VectInteract {
protected:
    TLoggingVect* NewLoggingVect() {
        Form = ShownForm(240, 200);
        auto* v = new TLoggingVect(Form);
        v->SetBounds(0, 0, 200, 160);
        v->SetParent(Form);
        EXPECT_TRUE(v->GetRDBitmap()->Allocate(100, 80, rd24RGB));
        v->GetRDBitmap()->Fill(0);
        v->Update();
        Application->ProcessMessages();
        const TPoint a = v->ClientToScreen(TPoint{0, 0}), b = Form->ClientToScreen(TPoint{0, 0});
        DX = a.x - b.x + v->GetOffsetX(), DY = a.y - b.y + v->GetOffsetY();
        V = v;
        return v;
    }
    // Whether any pixel of the painted view lit up (the image is black).
    bool AnythingLit() {
        TRDBitmap dest(V->GetViewWidth(), V->GetViewHeight(), rd24RGB);
        V->PaintTo(&dest, nullptr, true);
        const TRect r = V->GetVisibleImageRect();
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (dest.GetPixel24(x, y) != TRGB{0, 0, 0}) return true;
        return false;
    }
};

// The rubber drawings of the gestures go through the overridable operations:
// a host that draws nothing sees nothing drawn.
TEST_F(VectOverrides, RubberDrawingsGoThroughTheOverridableOperations) {
    // Each gesture starts at (10, 10), pressed and held or clicked, and the
    // pointer moves on to (50, 40). A selecting drag shows its rectangle.
    const struct {
        TRDVectInteractItem Item;
        bool Held;
        const char* Want;
    } cases[] = {
        {viLine, true, "line "},  {viLabelLine, true, "line "},  {viBox, true, "box "},
        {viText, true, "box "},   {viEllipse, true, "ellipse "}, {viRuler, true, "ruler "},
        {viSelect, true, "box "}, {viPolyline, false, "line "},  {viAngle, false, "angle "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Item));
        TLoggingVect* v = NewLoggingVect();
        v->SetObjAntialias(false);
        v->VectorInteract = RDVi(c.Item);
        if (c.Held) Press(10, 10);
        else Click(10, 10);
        Move(50, 40);
        v->Log.clear();
        EXPECT_FALSE(AnythingLit());
        EXPECT_EQ(v->Log, c.Want);
        if (c.Held) Release(50, 40);
        TComponent::Free(Form);
    }
}

TEST_F(VectOverrides, ObjectEventsAndTheEditorGoThroughTheOverridableOperations) {
    TLoggingVect* v = NewLoggingVect();
    v->VectorInteract = RDVi(viSelect);
    int events = 0;
    v->OnObjectClick = v->OnObjectDblClick = v->OnObjectOver = [&](TObject*, int) { ++events; };
    const int box = AddBox(10, 10, 30, 30);
    TRDVectObject t = *v->GetObjRecord(kVectDefault);
    t.Kind = vokText;
    t.X1 = 50, t.Y1 = 10, t.X2 = 90, t.Y2 = 30;
    t.Text = "abc";
    const int text = v->AddObjectRecord(t);
    v->Log.clear();
    Move(20, 20);
    Click(20, 20);
    DoubleClick(70, 20); // opens the text's editor
    EXPECT_EQ(v->Log.rfind("over" + std::to_string(box) + " ", 0), 0u) << v->Log;
    EXPECT_NE(v->Log.find("click" + std::to_string(box)), std::string::npos) << v->Log;
    EXPECT_NE(v->Log.find("dblclick" + std::to_string(text)), std::string::npos) << v->Log;
    EXPECT_NE(v->Log.find("editor"), std::string::npos) << v->Log;
    EXPECT_TRUE(v->IsEditingText());
    EXPECT_EQ(events, 0) << "an override that does not call the inherited one fires no event";
}

// While the view scrolls under a drag past its edge, what is dragged or drawn
// keeps to the image point it was pressed on.
TEST_F(VectInteract, AutoScrollKeepsTheDragOnTheImage) {
    PlaceInputVect(400, 300, 0);
    V->VectorInteract = RDVi(viSelect);
    const int h = AddBox(150, 50, 170, 70);
    V->SelectObject(h);
    const int edge = V->GetVisibleImageRect().right;
    Press(160, 60);
    Move(180, 60);
    Move(edge + 30, 60); // past the edge: the view scrolls
    ASSERT_GT(V->GetViewX(), 0);
    // Moved as far as the pointer moved over the image.
    EXPECT_EQ(V->GetObjRecord(h)->X1 - 150, edge + 30 + V->GetViewX() - 160);
    Release(edge + 30, 60);

    V->SetViewXY(0, 0);
    V->UnSelAllObjects();
    V->VectorInteract = RDVi(viLine);
    Press(20, 100);
    Move(100, 100);
    Move(edge + 30, 100);
    ASSERT_GT(V->GetViewX(), 0);
    Release(edge + 30, 100);
    const TRDVectObject* line = V->GetObjRecord(kVectLast);
    ASSERT_EQ(line->Kind, vokLine);
    EXPECT_EQ(line->X1, 20) << "the line starts where it was pressed";
    EXPECT_EQ(line->Y1, 100);
    EXPECT_EQ(line->X2, V->ClientToBitmapX(edge - 1)) << "and ends at the image's last shown column";
}

TEST_F(VectInteract, DragLengthMeasuresWithoutAnObject) {
    NewVect();
    V->VectorInteract = RDVi(viDragLength);
    double got = -1;
    V->OnDragLenEnd = [&](TObject*, double L) { got = L; };
    DragTo(10, 10, 40, 50);
    EXPECT_EQ(V->GetObjectsCount(), 0);
    EXPECT_DOUBLE_EQ(got, 50);
    // Back at its start the drag measures 0: the hint and the event keep the last length.
    std::vector<std::string> texts;
    V->OnMeasureHint = [&](TObject*, std::string& T, double) { texts.push_back(T); };
    Press(10, 10);
    Move(13, 14);
    Move(10, 10);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "5.00 pixels");
    Release(10, 10);
    EXPECT_DOUBLE_EQ(got, 5);
    EXPECT_DOUBLE_EQ(V->GetLastMeasure(), 5);
}

TEST_F(VectInteract, GripsMoveAndResize) {
    NewVect();
    V->VectorInteract = RDVi(viSelect);
    const int h = AddBox(20, 20, 40, 40);
    const struct {
        TPoint From, To;
        TRect Want;
    } cases[] = {
        {{30, 30}, {35, 35}, {25, 25, 45, 45}}, // body: moves
        {{45, 45}, {50, 50}, {25, 25, 50, 50}}, // corner 2
        {{25, 25}, {20, 30}, {20, 30, 50, 50}}, // corner 1
        {{50, 40}, {60, 20}, {20, 30, 60, 50}}, // right edge: X2 only
    };
    V->SelectObject(h);
    int lastGrip = 0;
    V->OnObjectMoveResize = [&](TObject*, int, int G, int&, int&) { lastGrip = G; };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.From.x << "," << c.From.y);
        DragTo(c.From.x, c.From.y, c.To.x, c.To.y);
        EXPECT_EQ(Box(V->GetObjRecord(h)), c.Want);
        EXPECT_TRUE(V->IsSelObject(h));
    }
    EXPECT_EQ(lastGrip, 7);
    // A corner dragged past the other is normalised on release.
    DragTo(20, 30, 70, 60);
    EXPECT_EQ(Box(V->GetObjRecord(h)), (TRect{60, 50, 70, 60}));
}

// A selected object outside the shown part of the image is not drawn: the
// pointer over the empty view there finds no grip, and a drag leaves it alone.
TEST_F(VectInteract, SelectedObjectsOutOfSightHaveNoGrips) {
    NewVect();
    V->VectorInteract = RDVi(viSelect);
    V->SelectOnMouseDown = false;
    const int seen = AddBox(20, 20, 40, 40), unseen = AddBox(110, 10, 130, 30);
    V->SelectObject(seen);
    V->SelectObject(unseen);
    ASSERT_GT(V->BitmapToClientX(130), V->BitmapToClientX(99)); // the view shows grey right of the image
    ASSERT_LT(V->BitmapToClientX(130), V->GetClientWidth());
    const struct {
        int X, Y, Object, Grip;
    } cases[] = {
        {30, 30, seen, 3}, {40, 40, seen, 2}, {120, 20, kVectNone, 0}, {110, 10, kVectNone, 0}, {130, 30, kVectNone, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
        int grip = -1;
        EXPECT_EQ(V->GetGripAt(V->BitmapToClientX(c.X), V->BitmapToClientY(c.Y), grip), c.Object);
        EXPECT_EQ(grip, c.Grip);
    }
    DragTo(120, 20, 125, 25);
    EXPECT_EQ(Box(V->GetObjRecord(unseen)), (TRect{110, 10, 130, 30}));
}

// What the view draws is what the pointer finds: an object in the grey margin
// beyond the image's edge is neither drawn nor found, and its grips are neither
// drawn nor grabbed; one that reaches into the image is drawn and found, and
// its grip in the margin is drawn and grabbed.
TEST_F(VectInteract, TheObjectsAndGripsDrawnAreTheOnesThePointerFinds) {
    NewVect();
    V->SetBackground(0x808080);
    V->SelectDistanceLimit = 3; // a point finds only what lies under it
    const int beyond = AddBox(-40, 10, -20, 30), across = AddBox(-20, 40, 20, 60);
    const int under = AddBox(30, 81, 60, 100); // below the image's last row
    ASSERT_GT(V->BitmapToClientX(-40), 5) << "the view shows grey left of the image";
    ASSERT_LT(V->BitmapToClientY(100), V->GetClientHeight() - 5) << "and below it";
    auto client = [this](int X, int Y) { return TPoint{V->BitmapToClientX(X), V->BitmapToClientY(Y)}; };
    TRDBitmap plain(V->GetClientWidth(), V->GetClientHeight(), rd24RGB);
    V->PaintTo(&plain, nullptr, true);
    EXPECT_EQ(V->GetDrawnObjectCount(), 1) << "only the object that reaches into the image";
    for (int h : {beyond, across, under}) V->SelectObject(h);
    TRDBitmap gripped(plain.GetWidth(), plain.GetHeight(), rd24RGB);
    V->PaintTo(&gripped, nullptr, true);
    auto drawn = [&](TPoint P) {
        const TRGB a = plain.GetPixel24(P.x, P.y), b = gripped.GetPixel24(P.x, P.y);
        return a.R != b.R || a.G != b.G || a.B != b.B;
    };
    const struct {
        const char* What;
        int X, Y;   // an image point
        int Object; // found there
        int Grip;   // grabbed there
        bool GripDrawn;
    } cases[] = {
        {"inside the object beyond the left edge", -30, 20, kVectAll, 0, false},
        {"its corner grip", -40, 10, kVectNone, 0, false},
        {"inside the object below the image", 45, 90, kVectAll, 0, false},
        {"its corner grip", 60, 100, kVectNone, 0, false},
        {"the grip of the object across the edge, in the margin", -20, 40, across, 1, true},
        {"its grip inside the image", 20, 60, across, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const TPoint p = client(c.X, c.Y);
        EXPECT_EQ(V->FindObjectAtClient(p.x, p.y), c.Object == kVectNone ? kVectAll : c.Object);
        int grip = -1;
        EXPECT_EQ(V->GetGripAt(p.x, p.y, grip), c.Object == kVectAll ? kVectNone : c.Object);
        EXPECT_EQ(grip, c.Grip);
        EXPECT_EQ(drawn(p), c.GripDrawn) << "grip drawn";
    }
}

TEST_F(VectInteract, MoveBeyondImageOffRefusesAndDoesNotDrift) {
    NewVect();
    V->VectorInteract = RDVi(viSelect);
    V->MoveBeyondImage = false;
    const int h = AddBox(80, 10, 95, 40);
    V->SelectObject(h);
    Press(85, 25);
    Move(90, 25); // would reach x = 100: refused
    Move(85, 25); // back where it was pressed
    Move(80, 25);
    Release(80, 25);
    EXPECT_EQ(Box(V->GetObjRecord(h)), (TRect{75, 10, 90, 40}));
}

TEST_F(VectInteract, PressOnASelectedObjectDefersTheSelection) {
    NewVect();
    V->VectorInteract = RDVi(viSelect);
    const int a = AddBox(10, 10, 30, 30), b = AddBox(50, 10, 70, 30);
    std::string events;
    V->OnUserSelectObject = [&](TObject*, int h) { events += "+" + std::to_string(h); };
    V->OnUserDeselectObject = [&](TObject*, int h) { events += "-" + std::to_string(h); };
    Click(20, 20);
    Hold(VK_SHIFT, true);
    Click(60, 20);
    Hold(VK_SHIFT, false);
    EXPECT_EQ(V->GetSelObjectCount(), 2);
    Press(20, 20);
    EXPECT_EQ(V->GetSelObjectCount(), 2);
    Release(20, 20);
    EXPECT_EQ(V->GetSelObjectCount(), 1);
    EXPECT_TRUE(V->IsSelObject(a));
    EXPECT_FALSE(V->IsSelObject(b));
    EXPECT_EQ(events, "+0+1-1");
    // Far from every object the nearest is still found with no distance limit.
    Click(90, 70);
    EXPECT_TRUE(V->IsSelObject(b));
    V->SelectDistanceLimit = 5;
    Click(90, 70);
    EXPECT_EQ(V->GetSelObjectCount(), 0);
}

TEST_F(VectInteract, RubberBandSelects) {
    NewVect();
    V->VectorInteract = RDVi(viSelect);
    const int a = AddBox(10, 10, 20, 20);
    AddBox(50, 50, 60, 60);
    DragTo(3, 3, 30, 30);
    EXPECT_EQ(V->GetSelObjectCount(), 1);
    EXPECT_TRUE(V->IsSelObject(a));
}

TEST_F(VectInteract, EditPolylinePoints) {
    NewVect();
    TRDVectObject o = *V->GetObjRecord(kVectDefault);
    o.Kind = vokPolyline;
    const int h = V->AddObjectRecord(o);
    for (TPoint p : {TPoint{10, 10}, TPoint{50, 10}, TPoint{50, 50}}) V->AddPolylinePoint(h, p.x, p.y);
    V->SelectObject(h);
    V->VectorInteract = RDVi(viEditPolyline);
    // A drag moves one point; the box follows.
    DragTo(50, 50, 60, 70);
    std::vector<TPoint> want{{10, 10}, {50, 10}, {60, 70}};
    EXPECT_EQ(V->GetPolylineImagePoints(h), want);
    EXPECT_EQ(Box(V->GetObjRecord(h)), (TRect{10, 10, 60, 70}));
    Hold(VK_CONTROL, true);
    Click(30, 10); // on the first segment: a point goes in
    want = {{10, 10}, {30, 10}, {50, 10}, {60, 70}};
    EXPECT_EQ(V->GetPolylineImagePoints(h), want);
    Click(50, 10);
    Click(30, 10);
    want = {{10, 10}, {60, 70}};
    EXPECT_EQ(V->GetPolylineImagePoints(h), want);
    Click(10, 10); // two points: nothing is removed
    Hold(VK_CONTROL, false);
    EXPECT_EQ(V->GetPolylineImagePoints(h), want);
    // The pointer over a point, a segment and elsewhere shows what a press does there.
    struct Over {
        int X, Y;
        bool Ctrl;
        TCursor Want;
    };
    const TCursor own = V->GetShownCursor();
    for (const Over& c :
         {Over{9, 11, false, 1790}, Over{11, 12, true, 1792}, Over{35, 40, false, 1791}, Over{80, 20, false, own}}) {
        SCOPED_TRACE(c.X);
        if (c.Ctrl) Hold(VK_CONTROL, true);
        Move(c.X, c.Y);
        EXPECT_EQ(V->GetShownCursor(), c.Want);
        if (c.Ctrl) Hold(VK_CONTROL, false);
    }
}

TEST_F(VectInteract, EscapeAndF2DriveTheEditor) {
    NewVect();
    V->VectorInteract = RDVi(viSelect);
    const int t = AddBox(10, 10, 60, 30, vokText);
    V->GetObjRecord(t)->Text = "abc";
    V->SelectObject(t);
    V->SetFocus();
    Key(VK_F2);
    ASSERT_TRUE(V->IsEditingText());
    EXPECT_EQ(V->GetEditingObject(), t);
    V->GetObjRecord(t)->Editable = 0;
    Click(80, 70); // a press commits and closes
    EXPECT_FALSE(V->IsEditingText());
    ASSERT_TRUE(V->IsSelObject(t));
    V->SetFocus();
    Key(VK_F2);
    EXPECT_FALSE(V->IsEditingText());
    EXPECT_EQ(V->GetEditingObject(), -1);
}

TEST_F(VectInteract, ViewInteractionDropsDrawingModes) {
    NewVect();
    V->VectorInteract = RDVi(viBox) | RDVi(viLength) | RDVi(viNoClickPlace) | RDVi(viSelect) | RDVi(viExtension);
    V->SetMouseInteract(RDMi(miZoom));
    EXPECT_EQ(V->VectorInteract, RDVi(viLength) | RDVi(viNoClickPlace));
}

// ---- undo copies around presses

std::string Bytes(TMemoryStream* S) {
    return std::string(static_cast<const char*>(S->GetMemory()), size_t(S->GetSize()));
}

TEST_F(VectInteract, UnusedUndoCopyLeavesTheListAsItWas) {
    NewVect();
    V->SetObjAutoUndo(true);
    V->VectorInteract = RDVi(viSelect);
    const int h = AddBox(10, 10, 30, 30);
    V->SelectObject(h);
    int saves = 0;
    V->OnSaveUndo = [&](TObject*, TRDUndoSource S) { saves += S == rduObject; };
    DragTo(20, 20, 25, 25); // a move: its copy stays
    ASSERT_EQ(V->GetObjUndoCount(), 1);
    const std::string before = Bytes(V->GetObjUndo(0));
    Click(20, 20);          // no change
    DragTo(60, 60, 61, 61); // a rubber band that selects nothing changes nothing
    ASSERT_EQ(V->GetObjUndoCount(), 1);
    EXPECT_EQ(Bytes(V->GetObjUndo(0)), before);
    EXPECT_EQ(saves, 3);
    // Two edits with a limit of 1: the copy from before the second.
    DragTo(25, 25, 30, 30);
    ASSERT_EQ(V->GetObjUndoCount(), 1);
    EXPECT_NE(Bytes(V->GetObjUndo(0)), before);
    // A limit of 0 keeps no copy, fires nothing and drops nothing older.
    V->ObjUndoLimit = 0;
    saves = 0;
    Click(50, 70);
    DragTo(30, 30, 35, 35);
    EXPECT_EQ(V->GetObjUndoCount(), 1);
    EXPECT_EQ(saves, 0);
}

TEST_F(VectInteract, SharedUndoDropsOnlyItsOwnEntry) {
    NewVect();
    V->SetObjAutoUndo(true);
    V->ObjUndoMode = rdumShared;
    V->VectorInteract = RDVi(viSelect);
    TRododUzProc* proc = V->GetProc();
    proc->SetUndoLimit(5);
    AddBox(10, 10, 30, 30);
    proc->SaveUndo(rduObject); // an older entry of the objects
    ASSERT_EQ(proc->GetUndoCount(), 1);
    Click(80, 70);
    EXPECT_EQ(proc->GetUndoCount(), 1); // its own copy came and went
    // The processing list keeps nothing now: the press adds no entry, so the
    // release must not take the older one.
    proc->SetUndoLimit(0);
    Click(80, 70);
    EXPECT_EQ(proc->GetUndoCount(), 1);
    proc->SetUndoLimit(5);
    ASSERT_TRUE(V->IsSelObject(0));
    DragTo(20, 20, 22, 22);
    EXPECT_EQ(proc->GetUndoCount(), 2);
}

TEST_F(VectInteract, SharedUndoCopyDroppedFromAFullListGivesBackTheEntryItPushedOut) {
    NewVect();
    V->SetObjAutoUndo(true);
    V->ObjUndoMode = rdumShared;
    V->VectorInteract = RDVi(viSelect);
    TRododUzProc* proc = V->GetProc();
    proc->SetUndoLimit(2);
    AddBox(10, 10, 30, 30);
    // The oldest entry is told apart by its source.
    proc->SaveUndo(rduObjectsAndLayers);
    proc->SaveUndo(rduObject);
    ASSERT_EQ(proc->GetUndoCount(), 2);
    auto sources = [&] {
        std::vector<int> s;
        for (int i = 0; i < proc->GetUndoCount(); ++i) s.push_back(proc->GetUndoSource(i));
        return s;
    };
    const std::vector<int> full = {rduObjectsAndLayers, rduObject};
    Click(80, 70); // changes nothing
    EXPECT_EQ(sources(), full);
    DragTo(60, 60, 61, 61); // an empty rubber band changes nothing either
    EXPECT_EQ(sources(), full);
    // A copy that is used pushes the oldest out for good.
    V->SelectObject(0);
    DragTo(20, 20, 22, 22);
    EXPECT_EQ(sources(), (std::vector<int>{rduObject, rduObject}));
    EXPECT_FALSE(proc->TakeBackUndo(proc->GetUndoPushes())); // and what it pushed out is let go
}

// ---- the measure hint during a drag-length line

class VectMeasureHint : public VectInteract {
protected:
    // The hint box's fill, just inside its frame, for the pointer sent to (X, Y)
    // (image pixels at 100 %, before any zoom).
    int64_t HintPixel(int X, int Y) { return GetWindowPixel(V->GetHandle(), X + OX + 7, Y + OY + 7); }
    void NewHintVect() {
        NewVect();
        V->VectorInteract = RDVi(viDragLength);
        OX = V->GetOffsetX(), OY = V->GetOffsetY();
    }
    int OX = 0, OY = 0;
    void Repaint() {
        V->Invalidate();
        Application->ProcessMessages();
    }
    const int64_t Fill = int64_t(ColorToRGB(0x60FFFF));
};

TEST_F(VectMeasureHint, DrawnAgainAtThePointerAfterEveryRepaint) {
    NewHintVect();
    std::string text;
    V->OnMeasureHint = [&](TObject*, std::string& T, double) { text = T; };
    Press(10, 10);
    Move(40, 30);
    Move(60, 40);
    Repaint();
    ASSERT_TRUE(V->GetMeasureHintOn());
    EXPECT_EQ(HintPixel(60, 40), Fill);
    EXPECT_EQ(HintPixel(40, 30), 0) << "the hint left its old place";
    for (int i = 0; i < 2; ++i) {
        Repaint();
        EXPECT_EQ(HintPixel(60, 40), Fill) << i;
    }
    // The text follows the settings that shape it.
    V->SetFloatDigits(0);
    EXPECT_EQ(text.find('.'), std::string::npos) << text;
    V->SetFloatDigits(3);
    EXPECT_NE(text.find('.'), std::string::npos) << text;
    V->SetMUnit(rduINCHES);
    EXPECT_NE(text.find("inches"), std::string::npos) << text;
    EXPECT_EQ(HintPixel(60, 40), Fill);
    Release(60, 40);
    Repaint();
    EXPECT_FALSE(V->GetMeasureHintOn());
    EXPECT_EQ(HintPixel(60, 40), 0) << "switched off and erased at the release";
}

TEST_F(VectMeasureHint, NotDrawnWhileADelayedFilterRepaintIsPending) {
    for (bool delay : {false, true}) {
        SCOPED_TRACE(delay);
        NewHintVect();
        V->SetZoomFilter(rfBilinear);
        V->DelayZoomFilter = delay;
        V->FilterDelayTicks = 100; // every paint counts one down: pending through this test's paints
        V->SetZoom(200);
        V->SetZoom(300); // from a zoom other than 100 %: the filter waits when delayed
        Press(10, 10);
        Move(30, 20);
        Repaint();
        EXPECT_EQ(HintPixel(30, 20) == Fill, !delay);
        Release(30, 20);
        TComponent::Free(Form); // the next form takes its place on the screen
    }
}

} // namespace
} // namespace tess
