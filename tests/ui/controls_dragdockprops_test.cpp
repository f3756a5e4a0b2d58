// The class library's drag, dock and help properties on every control of the
// pack (and the view controls) that publishes them: each name is there and
// does what it does on any control.

#include "imaging/library/startup.h"
#include "imaging/view/histogrambox.h"
#include "imaging/view/rododuzview.h"
#include "platform/classlib/dragdock.h"
#include "platform/classlib/extctrls.h"
#include "platform/classlib/help.h"
#include "platform/classlib/stdctrls.h"
#include "tests/platform/classlib_fixture.h"
#include "ui/controls/htmllabel.h"
#include "ui/controls/kitedit.h"
#include "ui/controls/kiteditbtn.h"
#include "ui/controls/kitgroupbox.h"
#include "ui/controls/kitofficecheckbox.h"
#include "ui/controls/kitofficeradiobutton.h"
#include "ui/controls/kitofficeradiogroup.h"
#include "ui/controls/kitpanel.h"
#include "ui/controls/kitreflectionlabel.h"
#include "ui/controls/kitsmoothpanel.h"
#include "ui/controls/kittrackbar.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tess {
namespace {

// What a control publishes of these names.
enum TPublishes : unsigned {
    pDrag = 1,   // DragMode, DragCursor, OnStartDrag, OnEndDrag (as a source)
    pTarget = 2, // OnDragOver, OnDragDrop (as a target)
    pDock = 4,   // DragKind, OnStartDock, OnEndDock
    pSite = 8,   // DockSite, UseDockManager
    pHelp = 16,  // HelpContext
};

struct TRow {
    const char* Name;
    std::function<TControl*(TComponent*)> Make;
    unsigned Publishes;
};

template <class T>
TControl* Make(TComponent* O) {
    return new T(O);
}

// The button's holder is filled by its speed button, which takes the mouse
// while enabled, as any graphic child does; disabled, the holder gets it.
TControl* MakeEditButton(TComponent* O) {
    auto* b = new kitedit::TEditButton(O);
    b->GetButton()->SetEnabled(false);
    return b;
}

const TRow kRows[] = {
    {"TRododUzView", Make<TRododUzView>, pDrag | pTarget},
    {"THistogramBox", Make<THistogramBox>, pDrag | pTarget},
    {"TKitSmoothPanel", Make<TKitSmoothPanel>, pDrag | pTarget | pDock},
    {"TKitPanel", Make<TKitPanel>, pDrag | pTarget | pDock | pSite | pHelp},
    {"TKitGroupBox", Make<TKitGroupBox>, pDrag | pTarget | pDock | pSite},
    {"TKitOfficeCheckBox", Make<TKitOfficeCheckBox>, pDrag | pTarget | pDock},
    {"TKitOfficeRadioButton", Make<TKitOfficeRadioButton>, pDrag | pTarget | pDock},
    {"TKitOfficeRadioGroup", Make<TKitOfficeRadioGroup>, pDrag | pTarget | pDock},
    {"THTMLTextLabel", Make<htmllabel::THTMLTextLabel>, pDrag | pTarget | pDock},
    {"TKitReflectionLabel", Make<kitreflection::TKitReflectionLabel>, pDrag | pTarget | pDock},
    {"TKitEdit", Make<kitedit::TKitEdit>, pDrag | pTarget | pDock},
    {"TEditButton", MakeEditButton, pDrag | pTarget},
    {"TKitTrackBar", Make<kittrackbar::TKitTrackBar>, pDrag | pTarget | pDock | pHelp},
};

class DragDockProps : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        RDInitialize();
        F = ShownForm(480, 360);
        H = F->GetHandle();
    }
    void TearDown() override {
        Application->OnHelp = nullptr;
        ControlsTest::TearDown();
        RDFinalize();
    }
    TControl* Place(const TRow& Row, int L, int T) {
        TControl* c = Row.Make(F);
        c->SetBounds(L, T, 120, 40);
        c->SetParent(F);
        c->SetVisible(true);
        Application->ProcessMessages();
        return c;
    }
    TPanel* Panel(int L, int T, int W, int Hgt) {
        auto* p = new TPanel(F);
        p->SetBounds(L, T, W, Hgt);
        p->SetParent(F);
        return p;
    }
    // A press at From, a move past the threshold, then to To and a release; form coordinates.
    void DragAcross(TPoint From, TPoint To) {
        InjectMouseMove(H, From.x, From.y);
        InjectMouseButton(H, From.x, From.y, 0, true);
        Application->ProcessMessages();
        InjectMouseMove(H, From.x + 12, From.y);
        Application->ProcessMessages();
        InjectMouseMove(H, To.x, To.y);
        Application->ProcessMessages();
        Cursor = CurrentDragCursor();
        InjectMouseButton(H, To.x, To.y, 0, false);
        Application->ProcessMessages();
    }
    static TPoint Centre(TControl* C) { return {C->GetLeft() + C->GetWidth() / 2, C->GetTop() + C->GetHeight() / 2}; }
    TForm* F = nullptr;
    HWND H = nullptr;
    TCursor Cursor = crDefault;
};

TEST_F(DragDockProps, EveryPublishingControlDragsDocksAndAsksForHelp) {
    for (const TRow& row : kRows) {
        SCOPED_TRACE(row.Name);
        if (row.Publishes & pDrag) {
            TControl* c = Place(row, 20, 20);
            TPanel* taker = Panel(300, 20, 100, 100);
            c->DragMode = TDragMode::dmAutomatic;
            c->DragCursor = crHandPoint;
            int starts = 0;
            TObject* dropped = nullptr;
            TObject* ended = nullptr;
            c->OnStartDrag = [&](TObject*, TDragObject*&) { ++starts; };
            c->OnEndDrag = [&](TObject*, TObject* Target, int, int) { ended = Target; };
            taker->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& Accept) { Accept = true; };
            taker->OnDragDrop = [&](TObject*, TObject* Source, int, int) { dropped = Source; };
            DragAcross({30, 25}, Centre(taker));
            EXPECT_EQ(starts, 1) << "DragMode";
            EXPECT_EQ(Cursor, crHandPoint) << "DragCursor";
            EXPECT_EQ(dropped, c) << "OnDragDrop of the target";
            EXPECT_EQ(ended, taker) << "OnEndDrag";
            TComponent::Free(taker);
            TComponent::Free(c);
        }
        if (row.Publishes & pTarget) {
            TControl* c = Place(row, 20, 20);
            TPanel* src = Panel(300, 20, 60, 40);
            src->DragMode = TDragMode::dmAutomatic;
            int asked = 0;
            TObject* dropped = nullptr;
            c->OnDragOver = [&](TObject*, TObject* Source, int, int, TDragState, bool& Accept) {
                ++asked;
                Accept = Source == src;
            };
            c->OnDragDrop = [&](TObject*, TObject* Source, int, int) { dropped = Source; };
            DragAcross({310, 30}, {30, 25});
            EXPECT_GT(asked, 0) << "OnDragOver";
            EXPECT_EQ(dropped, src) << "OnDragDrop";
            TComponent::Free(src);
            TComponent::Free(c);
        }
        if (row.Publishes & pDock) {
            TControl* c = Place(row, 20, 20);
            TPanel* site = Panel(300, 150, 120, 100);
            site->SetDockSite(true);
            site->SetUseDockManager(true);
            c->DragMode = TDragMode::dmAutomatic;
            c->DragKind = TDragKind::dkDock;
            int starts = 0;
            TObject* ended = nullptr;
            c->OnStartDock = [&](TObject*, TDragDockObject*&) { ++starts; };
            c->OnEndDock = [&](TObject*, TObject* Target, int, int) { ended = Target; };
            DragAcross({30, 25}, Centre(site));
            EXPECT_EQ(starts, 1) << "OnStartDock";
            EXPECT_EQ(ended, site) << "OnEndDock";
            EXPECT_EQ(c->GetHostDockSite(), site) << "DragKind";
            TComponent::Free(site); // frees the docked control with it
        }
        if (row.Publishes & pSite) {
            auto* c = dynamic_cast<TWinControl*>(Place(row, 20, 20));
            ASSERT_NE(c, nullptr);
            c->SetBounds(20, 20, 160, 120);
            c->SetDockSite(true);
            c->SetUseDockManager(true);
            TPanel* guest = Panel(300, 20, 60, 40);
            guest->DragMode = TDragMode::dmAutomatic;
            guest->DragKind = TDragKind::dkDock;
            DragAcross({310, 30}, Centre(c));
            EXPECT_EQ(guest->GetHostDockSite(), c) << "DockSite";
            EXPECT_EQ(guest->GetBoundsRect(), c->GetClientRect()) << "UseDockManager";
            TComponent::Free(c);
        }
        if (row.Publishes & pHelp) {
            auto* c = dynamic_cast<TWinControl*>(Place(row, 20, 20));
            ASSERT_NE(c, nullptr);
            c->HelpContext = 5;
            TWinControl* focus = c;
            if (!c->CanFocus() || (c->SetFocus(), Application->ProcessMessages(), !c->Focused())) {
                auto* inner = new TButton(F);
                inner->SetBounds(2, 2, 40, 20);
                inner->SetParent(c);
                inner->SetFocus();
                focus = inner;
            }
            Application->ProcessMessages();
            ASSERT_TRUE(focus->Focused());
            intptr_t context = 0;
            Application->OnHelp = [&](WORD, intptr_t Data, bool&) {
                context = Data;
                return true;
            };
            Key(VK_F1);
            EXPECT_EQ(context, 5) << "HelpContext";
            Application->OnHelp = nullptr;
            TComponent::Free(c);
        }
    }
}

} // namespace
} // namespace tess
