#include "platform/classlib/pagectrls.h"

#include "platform/classlib/edits.h"

#include "tests/platform/classlib_fixture.h"

#include <string>
#include <vector>

using namespace tess;

namespace {

class PageControlTest : public test::ControlsTest {
protected:
    TPageControl* NewPages(TForm* F, int Count) {
        auto* pc = new TPageControl(F);
        pc->SetBounds(10, 10, 280, 150);
        pc->SetParent(F);
        for (int i = 0; i < Count; ++i) {
            auto* s = new TTabSheet(F);
            s->SetCaption("Page " + std::to_string(i));
            s->SetPageControl(pc);
        }
        pc->OnChanging = [this](TObject*, bool& Allow) {
            ++changing;
            Allow = allow;
        };
        pc->OnChange = [this](TObject*) { ++changes; };
        Application->ProcessMessages();
        return pc;
    }
    // A click at a point of the page control, through the form.
    static void Click(TForm* F, TPageControl* P, int X, int Y) {
        HWND h = F->GetHandle();
        InjectMouseMove(h, P->GetLeft() + X, P->GetTop() + Y);
        InjectMouseButton(h, P->GetLeft() + X, P->GetTop() + Y, 0, true);
        InjectMouseButton(h, P->GetLeft() + X, P->GetTop() + Y, 0, false);
        Application->ProcessMessages();
    }
    static void ClickTab(TForm* F, TPageControl* P, int Index) {
        TRect r = P->TabRect(Index);
        Click(F, P, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    int changing = 0, changes = 0;
    bool allow = true;
};

TEST_F(PageControlTest, OneSheetShowsInTheDisplayArea) {
    TForm* f = ShownForm();
    TPageControl* pc = NewPages(f, 3);
    ASSERT_EQ(pc->PageCount(), 3);
    EXPECT_EQ(pc->GetActivePageIndex(), 0) << "the first page added becomes active";
    TRect d = pc->GetDisplayRect();
    EXPECT_GT(d.top, TPageControl::TabHeight);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pc->Pages(i)->GetPageIndex(), i);
        EXPECT_EQ(pc->Pages(i)->GetVisible(), i == 0);
        EXPECT_EQ(pc->Pages(i)->GetLeft(), d.left);
        EXPECT_EQ(pc->Pages(i)->GetTop(), d.top);
        EXPECT_EQ(pc->Pages(i)->GetWidth(), d.right - d.left);
    }
    pc->SetActivePageIndex(2); // in code: no events
    EXPECT_TRUE(pc->Pages(2)->GetVisible());
    EXPECT_FALSE(pc->Pages(0)->GetVisible());
    EXPECT_EQ(changing + changes, 0);
    pc->SetActivePageIndex(7);
    EXPECT_EQ(pc->GetActivePage(), nullptr);
}

TEST_F(PageControlTest, ClickOnATabAsksThenChanges) {
    TForm* f = ShownForm();
    TPageControl* pc = NewPages(f, 3);
    ClickTab(f, pc, 1);
    EXPECT_EQ(pc->GetActivePageIndex(), 1);
    EXPECT_EQ(changing, 1);
    EXPECT_EQ(changes, 1);
    ClickTab(f, pc, 1); // the active tab: nothing
    EXPECT_EQ(changing, 1);
    allow = false;
    ClickTab(f, pc, 2);
    EXPECT_EQ(pc->GetActivePageIndex(), 1) << "refused";
    EXPECT_EQ(changing, 2);
    EXPECT_EQ(changes, 1);
    allow = true;
    Click(f, pc, 200, 100); // on the sheet, not a tab
    EXPECT_EQ(changing, 2);
}

TEST_F(PageControlTest, HiddenTabsTakeNoRoom) {
    TForm* f = ShownForm();
    TPageControl* pc = NewPages(f, 3);
    TRect second = pc->TabRect(1);
    pc->Pages(1)->SetTabVisible(false);
    EXPECT_EQ(pc->TabRect(1).right, 0);
    EXPECT_EQ(pc->TabRect(2).left, second.left) << "the next tab moves into its place";
    EXPECT_EQ(pc->IndexOfTabAt((second.left + second.right) / 2, (second.top + second.bottom) / 2), 2);
    ClickTab(f, pc, 2);
    EXPECT_EQ(pc->GetActivePageIndex(), 2);
}

TEST_F(PageControlTest, FreedSheetsLeaveTheListAndTheControlFreesItsSheets) {
    TForm* f = ShownForm();
    TPageControl* pc = NewPages(f, 3);
    pc->SetActivePageIndex(1);
    TTabSheet* second = pc->Pages(1);
    delete second;
    ASSERT_EQ(pc->PageCount(), 2);
    EXPECT_EQ(pc->GetActivePageIndex(), 1) << "the neighbour takes its place";
    EXPECT_TRUE(pc->Pages(1)->GetVisible());
    // Moving a sheet to another control.
    auto* other = new TPageControl(f);
    other->SetParent(f);
    TTabSheet* moved = pc->Pages(0);
    moved->SetPageControl(other);
    EXPECT_EQ(pc->PageCount(), 1);
    EXPECT_EQ(other->GetActivePage(), moved);
    EXPECT_EQ(moved->GetParent(), other);
    delete pc; // frees the sheet it holds
    delete other;
    Application->ProcessMessages();
}

class UpDownTest : public test::ControlsTest {};

TEST_F(UpDownTest, StepsWithinTheRangeAndShowsThePosition) {
    TForm* f = ShownForm();
    auto* e = new TEdit(f);
    e->SetBounds(20, 20, 60, 21);
    e->SetParent(f);
    auto* ud = new TUpDown(f);
    ud->SetParent(f);
    ud->SetMax(1000);
    ud->SetAssociate(e);
    EXPECT_EQ(ud->GetLeft(), 80);
    EXPECT_EQ(ud->GetTop(), 20);
    EXPECT_EQ(ud->GetHeight(), e->GetHeight());
    EXPECT_EQ(e->GetText(), "0");
    std::vector<TUDBtnType> clicks;
    ud->OnClick = [&](TObject*, TUDBtnType B) { clicks.push_back(B); };
    Application->ProcessMessages();

    auto click = [&](bool Upper) {
        HWND h = f->GetHandle();
        int x = ud->GetLeft() + 7, y = ud->GetTop() + (Upper ? 4 : 17);
        InjectMouseButton(h, x, y, 0, true);
        InjectMouseButton(h, x, y, 0, false);
        Application->ProcessMessages();
    };
    click(true);
    click(true);
    EXPECT_EQ(ud->GetPosition(), 2);
    EXPECT_EQ(e->GetText(), "2");
    click(false);
    EXPECT_EQ(ud->GetPosition(), 1);
    EXPECT_EQ(clicks, (std::vector<TUDBtnType>{TUDBtnType::btNext, TUDBtnType::btNext, TUDBtnType::btPrev}));

    struct Case {
        const char* Typed;
        TUDBtnType Button;
        bool Wrap;
        int Expected;
    } cases[] = {
        {"7", TUDBtnType::btNext, false, 8},       {"abc", TUDBtnType::btNext, false, 9}, // not a number: the position
        {"1000", TUDBtnType::btNext, false, 1000}, {"1000", TUDBtnType::btNext, true, 0},
        {"0", TUDBtnType::btPrev, true, 1000},     {"5000", TUDBtnType::btPrev, false, 999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        ud->Wrap = c.Wrap;
        e->SetText(c.Typed);
        ud->Step(c.Button);
        EXPECT_EQ(ud->GetPosition(), c.Expected);
        EXPECT_EQ(e->GetText(), std::to_string(c.Expected));
    }
    ud->SetPosition(-4);
    EXPECT_EQ(ud->GetPosition(), 0);
    delete e; // the up-down lets go of it
    ud->Step(TUDBtnType::btNext);
    EXPECT_EQ(ud->GetAssociate(), nullptr);
    EXPECT_EQ(ud->GetPosition(), 1);
}

} // namespace
