#include "imaging/view/rododuzview.h"

#include "imaging/proc/rododuzproc.h"

#include "platform/classlib/forms.h"
#include "platform/classlib/timer.h"
#include "platform/sys/stream.h"
#include "tests/imaging/viewfixture.h"
#include "tests/platform/classlib_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tess {
static bool operator==(const TRDPoint& A, const TRDPoint& B) { return A.X == B.X && A.Y == B.Y; }
} // namespace tess

using namespace tess;

namespace {

class SelectionTest : public test::ViewFixture {
protected:
    TRododUzView* NewView(int IW, int IH, int W = 200, int H = 160) {
        TRododUzView* v = PlaceImageView(IW, IH, W, H);
        v->GetRDBitmap()->Fill(0);
        v->Update();
        Application->ProcessMessages();
        return v;
    }
    static std::vector<TRDPoint> Points(TRododUzView* V) {
        const TRDPoint* p = V->GetSelectionPoints();
        return p ? std::vector<TRDPoint>(p, p + V->GetSelectionPointCount()) : std::vector<TRDPoint>{};
    }
    static int Selected(TRDMask* M) {
        int n = 0;
        for (int y = 0; y < M->Height; ++y)
            for (int x = 0; x < M->Width; ++x) n += M->GetPixel(x, y) != 0;
        return n;
    }
};

TEST_F(SelectionTest, SelectOrdersClampsAndAdds) {
    struct Case {
        int X1, Y1, X2, Y2;
        std::vector<TRDPoint> Want;
        int Pixels;
    } cases[] = {
        {50, 40, 10, 10, {{10, 10}, {50, 10}, {50, 40}, {10, 40}}, 40 * 30},
        {-5, -5, 500, 500, {{0, 0}, {100, 0}, {100, 80}, {0, 80}}, 100 * 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X1 << "," << c.Y1 << " " << c.X2 << "," << c.Y2);
        TRododUzView* v = NewView(100, 80);
        v->SelectionBase = rdsbBitmap;
        v->Select(c.X1, c.Y1, c.X2, c.Y2, 0);
        EXPECT_TRUE(v->HasSelection());
        EXPECT_EQ(Points(v), c.Want);
        EXPECT_EQ(Selected(v->GetSelectionMask()), c.Pixels);
    }
    // Op 1 adds a sub-polygon after a separator; the mask holds both.
    TRododUzView* v = NewView(100, 80);
    v->SelectionBase = rdsbBitmap;
    v->Select(0, 0, 10, 10, 0);
    v->Select(20, 20, 30, 30, 1);
    auto pts = Points(v);
    ASSERT_EQ(pts.size(), 9u);
    EXPECT_TRUE(RDIsSeparator(pts[4]));
    EXPECT_EQ(Selected(v->GetSelectionMask()), 200);
    EXPECT_TRUE(v->GetSelectionPolygon().X1 == 0 && v->GetSelectionPolygon().X2 == 30);
}

TEST_F(SelectionTest, DegenerateReplaceKeepsASelectionMadeInTheMask) {
    TRododUzView* v = NewView(40, 30);
    v->SelectionBase = rdsbBitmap;
    v->MagicWandMode = 1; // flood fill straight into the mask: no polygon
    v->SelectMagicWand(5, 5, false);
    ASSERT_TRUE(v->HasSelection());
    ASSERT_EQ(v->GetSelectionPointCount(), 0);
    const int before = Selected(v->GetSelectionMask());
    ASSERT_EQ(before, 40 * 30);
    v->Select(10, 10, 10, 50, 0);
    v->Select(10, 10, 50, 10, 0);
    EXPECT_TRUE(v->HasSelection());
    EXPECT_EQ(Selected(v->GetSelectionMask()), before);
}

// Outside a gesture the selection's box is the mask's, which holds every
// part: a wand fill (no polygon) and a rectangle added to it.
TEST_F(SelectionTest, TheBoxOfAMixedSelectionIsTheMasks) {
    TRododUzView* v = NewView(100, 80);
    v->SelectionBase = rdsbBitmap;
    v->GetRDBitmap()->FillRect(10, 10, 29, 29, 0xFFFFFF);
    v->MagicWandMode = 1;
    v->SelectMagicWand(15, 15, false);
    v->Select(60, 40, 80, 60, 1);
    ASSERT_EQ(Selected(v->GetSelectionMask()), 20 * 20 * 2);
    EXPECT_EQ(v->SelX1(), 10);
    EXPECT_EQ(v->SelY1(), 10);
    EXPECT_EQ(v->SelX2(), 79);
    EXPECT_EQ(v->SelY2(), 59);
    // Zooming to the selection takes in both parts, 70 x 50 pixels.
    v->ZoomSelection(true, false);
    EXPECT_DOUBLE_EQ(v->GetZoomX(), std::min(v->GetHeight() / 0.5, v->GetWidth() / 0.7));
}

// When the image changes size the mask keeps what was selected (cut to the
// new size), and an operation limited to the selection still keeps to it.
TEST_F(SelectionTest, AResizedImageKeepsItsSelection) {
    const TRGB red{200, 30, 40};
    TRododUzView* v = NewView(100, 80);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) v->GetRDBitmap()->SetPixel24(x, y, red);
    v->SelectionBase = rdsbBitmap;
    v->Select(10, 10, 30, 30, 0);
    TRododUzProc* proc = v->GetProc();
    proc->ImageResize(120, 100, 0, 0, 255); // more canvas right and below
    TRDMask* m = v->GetSelectionMask();
    ASSERT_TRUE(v->HasSelection());
    EXPECT_EQ(m->Width, 120);
    EXPECT_EQ(m->Height, 100);
    EXPECT_EQ(Selected(m), 20 * 20);
    EXPECT_TRUE(m->X1 == 10 && m->Y1 == 10 && m->X2 == 29 && m->Y2 == 29);
    proc->ConvertToGray();
    auto grey = [&](int X, int Y) {
        const TRGB c = v->GetRDBitmap()->GetPixel24(X, Y);
        return c.R == c.G && c.G == c.B;
    };
    EXPECT_TRUE(grey(20, 20));
    EXPECT_FALSE(grey(50, 50));
    EXPECT_FALSE(grey(5, 20));
    // Smaller than the selection: what is left of it stays selected.
    proc->ImageResize(25, 20, 0, 0, 255);
    m = v->GetSelectionMask();
    EXPECT_EQ(Selected(m), 15 * 10);
    EXPECT_TRUE(m->X1 == 10 && m->Y1 == 10 && m->X2 == 24 && m->Y2 == 19);
    EXPECT_FALSE(m->Full);
}

TEST_F(SelectionTest, AddSelPointClampsClientPointsAndEllipsesHaveEnoughPoints) {
    TRododUzView* v = NewView(50, 40); // shown at 100 % in a larger client area, centred
    v->AddSelPoint(-100, -100);
    v->AddSelPoint(1000, 1000);
    auto pts = Points(v);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0], (TRDPoint{0, 0}));
    EXPECT_EQ(pts[1], (TRDPoint{50, 40}));
    EXPECT_TRUE(v->HasSelection());

    EXPECT_EQ(RDEllipsePoints(10, 10, 3, 3, 100, 100).size(), 50u);
    auto big = RDEllipsePoints(50, 50, 40, 30, 100, 70);
    EXPECT_EQ(big.size(), size_t(30 * 2 * 3.14159265358979));
    for (const auto& p : big) EXPECT_TRUE(p.X >= 0 && p.X <= 100 && p.Y >= 0 && p.Y <= 70);
}

TEST_F(SelectionTest, MovingFlattensAgainstTheBorder) {
    TRododUzView* v = NewView(100, 80);
    v->SelectionBase = rdsbBitmap;
    v->Select(10, 10, 30, 20, 0);
    v->MoveSelection(-50, 5); // limited so the box stays inside
    auto pts = Points(v);
    EXPECT_EQ(pts[0], (TRDPoint{0, 15}));
    EXPECT_EQ(pts[2], (TRDPoint{20, 25}));
    EXPECT_EQ(Selected(v->GetSelectionMask()), 20 * 10);
    EXPECT_EQ(v->GetSelectionMask()->GetPixel(0, 15), 1);
}

TEST_F(SelectionTest, StreamSizeRoundTripAndStack) {
    TRododUzView* v = NewView(1, 1);
    TMemoryStream s;
    v->SaveSelectionToStream(&s);
    EXPECT_EQ(s.GetSize(), 58 + 4);

    TRododUzView* w = NewView(100, 80);
    w->SelectionBase = rdsbBitmap;
    w->Select(60, 10, 90, 30, 0);
    w->PushSelection();
    w->DeSelect();
    EXPECT_FALSE(w->HasSelection());
    ASSERT_TRUE(w->PopSelection(true, 0));
    EXPECT_EQ(w->GetSelectionStackCount(), 0);
    EXPECT_TRUE(w->HasSelection());
    EXPECT_EQ(Selected(w->GetSelectionMask()), 30 * 20);
    EXPECT_FALSE(w->PopSelection(true, 0));

    // Mode 1 into a narrower image moves a selection that reached x = 90 to end at column 59.
    TMemoryStream saved;
    w->SaveSelectionToStream(&saved);
    TRododUzView* narrow = NewView(60, 80);
    saved.SetPosition(0);
    ASSERT_TRUE(narrow->LoadSelectionFromStream(&saved, 1));
    TRDMask* m = narrow->GetSelectionMask();
    EXPECT_EQ(m->Width, 60);
    EXPECT_EQ(m->X2, 59);
    EXPECT_EQ(Selected(m), 30 * 20);

    // An empty stored mask ends with no selection.
    TRododUzView* e = NewView(10, 10);
    TMemoryStream empty;
    e->SaveSelectionToStream(&empty);
    w->SaveSelectionToStream(&empty); // (ignored tail)
    empty.SetPosition(0);
    narrow->LoadSelectionFromStream(&empty, 0);
    EXPECT_FALSE(narrow->HasSelection());
}

TEST_F(SelectionTest, DamagedStreamsFailAndKeepTheSelection) {
    TRododUzView* v = NewView(100, 80);
    v->SelectionBase = rdsbBitmap;
    v->Select(10, 10, 30, 20, 0);
    TMemoryStream good;
    v->SaveSelectionToStream(&good);
    const auto* bytes = static_cast<const uint8_t*>(good.GetMemory());
    const int64_t size = good.GetSize();
    auto patched = [&](int64_t At, int32_t Value) {
        std::vector<uint8_t> b(bytes, bytes + size);
        std::memcpy(b.data() + At, &Value, 4);
        return b;
    };
    std::vector<std::vector<uint8_t>> bad;
    for (int64_t cut : {int64_t(0), int64_t(11), int64_t(40), size - 1}) bad.emplace_back(bytes, bytes + cut);
    bad.push_back(patched(0, 0x7FFFFFFF)); // width
    bad.push_back(patched(4, -3));         // height
    bad.push_back(patched(8, 0x10000000)); // point count
    bad.push_back(patched(8, -1));
    bad.push_back(patched(12 + 8 * 4 + 25, 4)); // depth
    for (size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        TMemoryStream s;
        if (!bad[i].empty()) s.WriteBuffer(bad[i].data(), int64_t(bad[i].size()));
        s.SetPosition(0);
        EXPECT_FALSE(v->LoadSelectionFromStream(&s, 0));
        EXPECT_EQ(s.GetPosition(), 0);
        EXPECT_TRUE(v->HasSelection());
        EXPECT_EQ(Selected(v->GetSelectionMask()), 20 * 10);
        EXPECT_EQ(v->GetSelectionPointCount(), 4);
    }
}

TEST_F(SelectionTest, AntsAdvanceOnTheTimerWhileASelectionExists) {
    TRododUzView* v = NewView(40, 30, 40, 30);
    v->SelectionBase = rdsbBitmap;
    v->Select(5, 5, 20, 15, 0);
    ASSERT_NE(v->GetSelectionTimer(), nullptr);
    EXPECT_TRUE(v->GetSelectionTimer()->GetEnabled());
    const int phase = v->GetOutlinePhase();
    v->DrawSelection(true, true);
    EXPECT_EQ(v->GetOutlinePhase(), phase + 1);
    EXPECT_EQ(v->GetSelectionPhase(), 1);
    v->DeSelect();
    v->DrawSelection(true, true);
    EXPECT_FALSE(v->GetSelectionTimer()->GetEnabled());
}

} // namespace
