// The panel group headless: rows and columns, invisible panels, the scroll
// bar appearing exactly when the panels do not fit, collapse re-arranging,
// and freeing through ownership alone.

#include "ui/controls/kitpanelgroup.h"

#include "platform/classlib/extctrls.h"
#include "platform/classlib/stdctrls.h"
#include "tests/platform/classlib_fixture.h"

#include <gtest/gtest.h>

namespace tess {
namespace {

class KitPanelGroupTest : public test::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        F = ShownForm(400, 400);
        G = new TKitPanelGroup(F);
        G->SetBounds(0, 0, 300, 300);
        G->SetParent(F);
        int top = 0;
        for (int h : {50, 60, 70}) {
            auto* p = new TKitPanel(F);
            p->SetBounds(0, top++, 10, h);
            p->SetParent(G);
            P.push_back(p);
        }
        G->Arrange();
    }
    std::vector<int> Tops() const {
        std::vector<int> t;
        for (TKitPanel* p : P) t.push_back(p->GetTop());
        return t;
    }
    TForm* F = nullptr;
    TKitPanelGroup* G = nullptr;
    std::vector<TKitPanel*> P;
};

TEST_F(KitPanelGroupTest, RowsAndColumns) {
    EXPECT_EQ(Tops(), (std::vector<int>{8, 66, 134}));
    for (TKitPanel* p : P) EXPECT_EQ(p->GetWidth(), 300 - 16);
    EXPECT_EQ(G->GetPanelsHeight(), 8 + 58 + 68 + 78) << "the scroll bar takes no row";

    G->SetColumns(2);
    EXPECT_EQ(Tops(), (std::vector<int>{8, 8, 76})) << "the row is as high as its second panel";
    EXPECT_EQ(P[0]->GetLeft(), 8);
    EXPECT_EQ(P[1]->GetLeft(), 8 + (300 - 8) / 2);
    EXPECT_EQ(P[0]->GetWidth(), (300 - 16) / 2);
    for (int bad : {0, -1}) {
        G->SetColumns(bad);
        EXPECT_EQ(G->GetColumns(), 2);
    }

    G->SetColumns(1);
    P[1]->SetVisible(false);
    G->Arrange();
    EXPECT_EQ(Tops(), (std::vector<int>{8, 66, 66})) << "an invisible panel takes no space";
}

TEST_F(KitPanelGroupTest, ArrangingRealignsWhatThePanelsHold) {
    auto* inner = new TPanel(F);
    inner->SetBounds(2, 2, 40, 20);
    inner->SetParent(P[0]);
    auto* label = new TLabel(F);
    label->SetParent(P[1]);
    int innerResized = 0, labelResized = 0;
    inner->OnResize = [&](TObject*) { ++innerResized; };
    label->OnResize = [&](TObject*) { ++labelResized; };
    int width = inner->GetWidth();
    G->ScrollSmooth = true;
    G->Arrange();
    EXPECT_GE(innerResized, 2) << "nudged one wider and back";
    EXPECT_GE(labelResized, 2);
    EXPECT_EQ(inner->GetWidth(), width);
    EXPECT_EQ(Tops(), (std::vector<int>{8, 66, 134})) << "smooth scrolling arranges the same";
}

TEST_F(KitPanelGroupTest, TheScrollBarShowsExactlyWhenThePanelsDoNotFit) {
    struct Case {
        int GroupHeight;
        bool Bar;
    } cases[] = {{300, false}, {212, false}, {211, true}, {100, true}, {400, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.GroupHeight);
        G->SetHeight(c.GroupHeight);
        G->Rearrange();
        EXPECT_EQ(G->GetScrollBar()->GetVisible(), c.Bar);
        if (c.Bar) {
            EXPECT_EQ(G->GetScrollBar()->GetMax(), 212);
            EXPECT_EQ(P[0]->GetWidth(), 300 - 16 - 16) << "the bar's width is left free";
        }
    }
}

TEST_F(KitPanelGroupTest, ACollapsingMemberRearrangesTheGroup) {
    P[0]->GetCaptionBar()->SetVisible(true);
    P[0]->SetCollaps(true);
    EXPECT_EQ(P[0]->GetHeight(), 18);
    EXPECT_EQ(Tops(), (std::vector<int>{8, 34, 102}));
    P[0]->SetCollaps(false);
    EXPECT_EQ(Tops(), (std::vector<int>{8, 66, 134}));
}

TEST_F(KitPanelGroupTest, FreesThroughOwnershipOnly) {
    // A member freed first, then the group with the others inside it, then
    // the form that owned them all: each once (AddressSanitizer reports a
    // second free).
    TComponent::Free(P[1]);
    P.erase(P.begin() + 1);
    G->Arrange();
    EXPECT_EQ(Tops(), (std::vector<int>{8, 66}));
    int before = F->GetComponentCount();
    TComponent::Free(G);
    EXPECT_EQ(F->GetComponentCount(), before - 3) << "the group and its two panels left their owner";
    P.clear();
    TComponent::Free(F);
}

} // namespace
} // namespace tess
