// Dragging and docking controls inside the program, headless with injected input.
#include "platform/classlib/dragdock.h"
#include "platform/classlib/extctrls.h"
#include "platform/classlib/stdctrls.h"
#include "tests/platform/classlib_fixture.h"

#include <string>
#include <vector>

using namespace tess;
using tess::test::ControlsTest;

namespace {

class DragDockTest : public ControlsTest {
protected:
    TForm* F = nullptr;
    HWND H = nullptr;
    void SetUp() override {
        ControlsTest::SetUp();
        F = ShownForm(400, 300);
        H = F->GetHandle();
    }
    TPanel* Panel(int L, int T, int W, int Hgt, TWinControl* Parent = nullptr) {
        auto* p = new TPanel(F);
        p->SetBounds(L, T, W, Hgt);
        p->SetParent(Parent != nullptr ? Parent : F);
        return p;
    }
    // Points in the form's client area.
    void Press(TPoint P) {
        InjectMouseMove(H, P.x, P.y);
        InjectMouseButton(H, P.x, P.y, 0, true);
        Application->ProcessMessages();
    }
    void Move(TPoint P) {
        InjectMouseMove(H, P.x, P.y);
        Application->ProcessMessages();
    }
    void Release(TPoint P) {
        InjectMouseButton(H, P.x, P.y, 0, false);
        Application->ProcessMessages();
    }
    static std::string StateName(TDragState S) {
        switch (S) {
        case TDragState::dsDragEnter: return "enter";
        case TDragState::dsDragLeave: return "leave";
        default: return "move";
        }
    }
};

TEST_F(DragDockTest, AutomaticDragAsksTargetsShowsCursorsAndDrops) {
    TPanel* src = Panel(10, 10, 60, 40);
    TPanel* taker = Panel(200, 10, 80, 80);
    TPanel* refuser = Panel(200, 150, 80, 80);
    src->DragMode = TDragMode::dmAutomatic;
    src->DragCursor = crHandPoint;
    refuser->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& Accept) { Accept = false; };
    std::vector<std::string> asked;
    taker->OnDragOver = [&](TObject*, TObject* Source, int, int, TDragState State, bool& Accept) {
        asked.push_back(StateName(State));
        Accept = Source == src;
    };
    int starts = 0, clicks = 0;
    TObject* dropSource = nullptr;
    TPoint dropAt{-1, -1};
    TObject* endTarget = src;
    TPoint endAt{-1, -1};
    src->OnStartDrag = [&](TObject*, TDragObject*& O) {
        ++starts;
        EXPECT_EQ(O, nullptr);
    };
    src->OnClick = [&](TObject*) { ++clicks; };
    taker->OnDragDrop = [&](TObject*, TObject* Source, int X, int Y) {
        dropSource = Source;
        dropAt = {X, Y};
    };
    src->OnEndDrag = [&](TObject*, TObject* Target, int X, int Y) {
        endTarget = Target;
        endAt = {X, Y};
    };

    Press({20, 20});
    Move({23, 22}); // inside the threshold: no drag yet
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(src->Dragging());
    Move({40, 20});
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(src->Dragging());
    ASSERT_NE(CurrentDragObject(), nullptr);
    Move({220, 170}); // over the refusing panel
    EXPECT_EQ(CurrentDragCursor(), crNoDrop);
    Move({150, 150}); // over the form, which has no OnDragOver
    EXPECT_EQ(CurrentDragCursor(), crNoDrop);
    Move({210, 20});
    EXPECT_EQ(CurrentDragCursor(), crHandPoint);
    Move({215, 25});
    Move({150, 20}); // out and back in
    Move({230, 35});
    Release({230, 35});

    // The release point is asked once more before the drop.
    EXPECT_EQ(asked, (std::vector<std::string>{"enter", "move", "leave", "enter", "move"}));
    EXPECT_EQ(dropSource, src); // a plain drag hands its control as the source
    EXPECT_EQ(dropAt.x, 30);
    EXPECT_EQ(dropAt.y, 25);
    EXPECT_EQ(endTarget, taker);
    EXPECT_EQ(endAt.x, 30);
    EXPECT_EQ(endAt.y, 25);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(DragActive());
    EXPECT_FALSE(src->GetMouseCapture());
}

TEST_F(DragDockTest, RefusedReleaseEscapeAndPlainClickEndWithoutDrop) {
    TPanel* src = Panel(10, 10, 60, 40);
    TPanel* taker = Panel(200, 10, 80, 80);
    src->DragMode = TDragMode::dmAutomatic;
    std::vector<std::string> asked;
    taker->OnDragOver = [&](TObject*, TObject*, int, int, TDragState State, bool& Accept) {
        asked.push_back(StateName(State));
        Accept = true;
    };
    int drops = 0, ends = 0, starts = 0;
    TObject* endTarget = src;
    taker->OnDragDrop = [&](TObject*, TObject*, int, int) { ++drops; };
    src->OnStartDrag = [&](TObject*, TDragObject*&) { ++starts; };
    src->OnEndDrag = [&](TObject*, TObject* Target, int X, int Y) {
        ++ends;
        endTarget = Target;
        EXPECT_EQ(X, 0);
        EXPECT_EQ(Y, 0);
    };
    struct Case {
        const char* Name;
        bool Escape;
        TPoint ReleaseAt;
    } cases[] = {{"released over nothing that takes it", false, {150, 200}}, {"escape over a taker", true, {220, 20}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        asked.clear();
        ends = 0;
        Press({20, 20});
        Move({40, 20});
        Move(c.ReleaseAt);
        if (c.Escape) Key(VK_ESCAPE);
        EXPECT_EQ(DragActive(), !c.Escape);
        Release(c.ReleaseAt);
        EXPECT_EQ(drops, 0);
        EXPECT_EQ(ends, 1);
        EXPECT_EQ(endTarget, nullptr);
        if (c.Escape) {
            EXPECT_EQ(asked, (std::vector<std::string>{"enter", "leave"}));
        }
        EXPECT_FALSE(DragActive());
    }
    // A press and release without moving is no drag at all.
    starts = ends = 0;
    Press({20, 20});
    Release({20, 20});
    EXPECT_EQ(starts, 0);
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(DragActive());
}

TEST_F(DragDockTest, ManualDragWithOwnObjectFromGraphicControl) {
    auto* label = new TLabel(F);
    label->SetAutoSize(false);
    label->SetBounds(10, 100, 60, 20);
    label->SetParent(F);
    TPanel* taker = Panel(200, 10, 80, 80);
    TDragObject own;
    label->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { label->BeginDrag(true); };
    label->OnStartDrag = [&](TObject*, TDragObject*& O) { O = &own; };
    TObject* seen = nullptr;
    taker->OnDragOver = [&](TObject*, TObject* Source, int, int, TDragState, bool& Accept) {
        seen = Source;
        Accept = true;
    };
    TObject* dropped = nullptr;
    taker->OnDragDrop = [&](TObject*, TObject* Source, int, int) { dropped = Source; };
    Press({20, 110});
    EXPECT_TRUE(label->Dragging()); // immediate: no threshold
    Move({220, 20});
    EXPECT_EQ(CurrentDragCursor(), crDrag);
    Release({220, 20});
    EXPECT_EQ(seen, &own); // an object of the handler's is itself the source
    EXPECT_EQ(dropped, &own);
    EXPECT_TRUE(own.Dropped);
    EXPECT_EQ(own.DragTarget, taker);
}

TEST_F(DragDockTest, TargetFreedByItsDropEndsWithNoTarget) {
    TPanel* src = Panel(10, 10, 60, 40);
    TPanel* taker = Panel(200, 10, 80, 80);
    src->DragMode = TDragMode::dmAutomatic;
    taker->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& Accept) { Accept = true; };
    taker->OnDragDrop = [&](TObject*, TObject*, int, int) { TComponent::Free(taker); };
    TObject* endTarget = src;
    src->OnEndDrag = [&](TObject*, TObject* Target, int, int) { endTarget = Target; };
    Press({20, 20});
    Move({40, 20});
    Move({220, 20});
    Release({220, 20});
    EXPECT_EQ(endTarget, nullptr);
    EXPECT_FALSE(DragActive());
}

TEST_F(DragDockTest, SourceFreedDuringDragEndsIt) {
    TPanel* src = Panel(10, 10, 60, 40);
    TPanel* taker = Panel(200, 10, 80, 80);
    src->DragMode = TDragMode::dmAutomatic;
    taker->OnDragOver = [&](TObject*, TObject*, int, int, TDragState, bool& Accept) {
        Accept = true;
        if (src != nullptr) TComponent::Free(src);
        src = nullptr;
    };
    Press({20, 20});
    Move({40, 20});
    Move({220, 20});
    EXPECT_FALSE(DragActive());
    Release({220, 20});
    EXPECT_FALSE(DragActive());
}

// ---------------------------------------------------------------- docking

TEST_F(DragDockTest, DockManagerTilesDockedControlsAndFloatsOneDraggedOut) {
    TPanel* site = Panel(150, 10, 200, 100);
    site->SetDockSite(true);
    site->SetUseDockManager(true);
    TPanel* a = Panel(10, 10, 50, 40);
    TPanel* b = Panel(10, 150, 50, 40);
    std::vector<std::string> events;
    for (TPanel* p : {a, b}) {
        p->DragMode = TDragMode::dmAutomatic;
        p->DragKind = TDragKind::dkDock;
        p->OnStartDock = [&, p](TObject*, TDragDockObject*& O) {
            EXPECT_EQ(O, nullptr);
            events.push_back(std::string("start ") + (p == a ? "a" : "b"));
        };
        p->OnEndDock = [&, p](TObject*, TObject* Target, int, int) {
            std::string t = Target == site ? "site" : Target == nullptr ? "none" : "host";
            events.push_back(std::string("end ") + (p == a ? "a" : "b") + " " + t);
        };
    }
    TRect client = site->GetClientRect();

    // a onto the empty site: it fills the site.
    Press({20, 20});
    Move({40, 30});
    Move({200, 50});
    auto* o = dynamic_cast<TDragDockObject*>(CurrentDragObject());
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(o->Floating);
    Release({200, 50});
    EXPECT_EQ(a->GetHostDockSite(), site);
    EXPECT_EQ(a->GetParent(), site);
    EXPECT_EQ(a->GetBoundsRect(), client);

    // b onto the right part of a: a keeps the left half, b takes the right.
    TPoint aRight = site->ClientToScreen({client.right - 5, client.bottom / 2});
    aRight = F->ScreenToClient(aRight);
    Press({20, 160});
    Move({40, 160});
    Move(aRight);
    o = dynamic_cast<TDragDockObject*>(CurrentDragObject());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->DropOnControl, a);
    EXPECT_EQ(o->DropAlign, TAlign::alRight);
    Release(aRight);
    int half = client.right / 2;
    EXPECT_EQ(site->DockClientCount(), 2);
    EXPECT_EQ(a->GetBoundsRect(), (TRect{0, 0, half, client.bottom}));
    EXPECT_EQ(b->GetBoundsRect(), (TRect{half, 0, client.right, client.bottom}));

    // b dragged out onto the bare form floats in a host window; a takes the site again.
    TPoint inB = F->ScreenToClient(b->ClientToScreen({10, 10}));
    int forms = Screen->FormCount();
    Press(inB);
    Move({inB.x, inB.y + 10});
    Move({60, 250});
    Release({60, 250});
    EXPECT_TRUE(b->GetFloating());
    auto* host = dynamic_cast<TCustomDockForm*>(b->GetHostDockSite());
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(host->GetVisible());
    EXPECT_EQ(b->GetParent(), host);
    EXPECT_EQ(host->GetClientWidth(), b->GetWidth());
    EXPECT_EQ(Screen->FormCount(), forms + 1);
    EXPECT_EQ(site->DockClientCount(), 1);
    EXPECT_EQ(a->GetBoundsRect(), client);

    // Back from the host onto the site: the empty host goes.
    TPoint siteCentre = F->ScreenToClient(site->ClientToScreen({client.right / 2, client.bottom - 3}));
    TPoint hostPoint{5, 5};
    HWND hh = host->GetHandle();
    InjectMouseMove(hh, hostPoint.x, hostPoint.y);
    InjectMouseButton(hh, hostPoint.x, hostPoint.y, 0, true);
    InjectMouseMove(hh, hostPoint.x + 10, hostPoint.y + 10);
    Application->ProcessMessages();
    Move(siteCentre);
    Release(siteCentre);
    Application->ProcessMessages();
    EXPECT_EQ(b->GetHostDockSite(), site);
    EXPECT_EQ(Screen->FormCount(), forms);
    EXPECT_EQ(b->GetBoundsRect(), (TRect{0, client.bottom / 2, client.right, client.bottom}));

    EXPECT_EQ(events, (std::vector<std::string>{"start a", "end a site", "start b", "end b site", "start b",
                                                "end b host", "start b", "end b site"}));
}

TEST_F(DragDockTest, DockEscapeRefusingSiteAndSiteWithoutManager) {
    TPanel* site = Panel(150, 10, 200, 100);
    site->SetDockSite(true);
    TPanel* a = Panel(10, 10, 50, 40);
    a->DragMode = TDragMode::dmAutomatic;
    a->DragKind = TDragKind::dkDock;
    TObject* endTarget = a;
    a->OnEndDock = [&](TObject*, TObject* Target, int, int) { endTarget = Target; };

    // Escape: nothing moves.
    Press({20, 20});
    Move({40, 30});
    Move({200, 50});
    Key(VK_ESCAPE);
    Release({200, 50});
    EXPECT_EQ(endTarget, nullptr);
    EXPECT_EQ(a->GetParent(), F);
    EXPECT_EQ(a->GetHostDockSite(), nullptr);

    // Without a dock manager the control lands where it is dropped, its size kept.
    Press({20, 20});
    Move({40, 30});
    Move({200, 50});
    Release({200, 50});
    EXPECT_EQ(endTarget, site);
    EXPECT_EQ(a->GetParent(), site);
    TPoint where = site->ClientToScreen({a->GetLeft(), a->GetTop()});
    EXPECT_EQ(F->ScreenToClient(where), (TPoint{200 - 10, 50 - 10}));
    EXPECT_EQ(a->GetWidth(), 50);

    // A site whose OnDockOver refuses: released over it, the control floats.
    TPanel* b = Panel(10, 150, 50, 40);
    b->DragMode = TDragMode::dmAutomatic;
    b->DragKind = TDragKind::dkDock;
    site->OnDockOver = [](TObject*, TDragDockObject*, int, int, TDragState, bool& Accept) { Accept = false; };
    Press({20, 160});
    Move({40, 160});
    Move({300, 80});
    Release({300, 80});
    EXPECT_TRUE(b->GetFloating());
}

} // namespace
