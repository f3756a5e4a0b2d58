#include "platform/classlib/menus.h"

#include "platform/classlib/extctrls.h"
#include "platform/classlib/forms.h"
#include "platform/classlib/stdctrls.h"
#include "platform/gdi/syscolors.h"
#include "platform/window/windowtest.h"

#include <gtest/gtest.h>

#include <map>

using namespace tess;

namespace {

TEST(ShortCuts, TextAndHotkeys) {
    EXPECT_EQ(ShortCutToText(ShortCut('C', ssCtrl)), "Ctrl+C");
    EXPECT_EQ(ShortCutToText(ShortCut(VK_DELETE, ssShift)), "Shift+Del");
    EXPECT_EQ(ShortCutToText(ShortCut(VK_F2, 0)), "F2");
    EXPECT_EQ(ShortCutToText(ShortCut(VK_INSERT, ssCtrl | ssAlt)), "Ctrl+Alt+Ins");
    EXPECT_EQ(ShortCutToText(scNone), "");
    WORD key = 0;
    TShiftState shift = 0;
    ShortCutToKey(ShortCut('V', ssCtrl | ssShift), key, shift);
    EXPECT_EQ(key, 'V');
    EXPECT_EQ(shift, ssCtrl | ssShift);

    struct Case {
        const char* Caption;
        char Hotkey;
        const char* Shown;
    } cases[] = {
        {"&Open", 'O', "Open"},  {"E&xit", 'X', "Exit"},       {"Save && &quit", 'Q', "Save & quit"},
        {"No key", 0, "No key"}, {"Trailing&", 0, "Trailing"}, {"&&Only", 0, "&Only"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetHotkey(c.Caption), c.Hotkey) << c.Caption;
        EXPECT_EQ(StripHotkey(c.Caption), c.Shown) << c.Caption;
    }
}

TEST(MenuItems, ParentsOwnTheirItems) {
    TMenuItem root(nullptr);
    auto* a = NewItem(nullptr, "&A", scNone, nullptr);
    auto* b = NewItem(nullptr, "&B", scNone, nullptr);
    auto* sub = NewItem(nullptr, "Sub", scNone, nullptr);
    root.Add(a);
    root.Insert(0, b);
    b->Add(sub);
    EXPECT_EQ(root.Count(), 2);
    EXPECT_EQ(root.IndexOf(b), 0);
    EXPECT_EQ(root.Find("A"), a);
    EXPECT_EQ(sub->GetParent(), b);
    // Moving an item takes it out of its old parent.
    root.Add(sub);
    EXPECT_EQ(b->Count(), 0);
    EXPECT_EQ(root.Count(), 3);
    root.Delete(0);
    EXPECT_EQ(root.Count(), 2);
    EXPECT_EQ(root.Items(0), a);
    // A disabled item does not click.
    int clicks = 0;
    a->OnClick = [&](TObject*) { ++clicks; };
    a->Enabled = false;
    a->Click();
    EXPECT_EQ(clicks, 0);
}

class MenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeForms();
        Form = new TForm(Application);
        Form->SetBounds(20, 20, 300, 200);
        Button = new TButton(Form);
        Button->SetBounds(10, 10, 80, 25);
        Button->SetParent(Form);
        Button->OnKeyDown = [this](TObject*, WORD&, TShiftState) { ++ButtonKeys; };
        Form->Show();
        PumpPendingMessages();
        Button->SetFocus();
        PumpPendingMessages();

        Menu = new TPopupMenu(Form);
        auto add = [&](TMenuItem* Parent, const std::string& Caption, bool Enabled = true) {
            TMenuItem* it = NewItem(
                Form, Caption, scNone, [this, Caption](TObject*) { ++Clicks[Caption]; }, Enabled);
            Parent->Add(it);
            return it;
        };
        add(Menu->GetItems(), "&Open");
        Menu->GetItems()->Add(NewLine(Form));
        add(Menu->GetItems(), "&Save", false);
        TMenuItem* more = add(Menu->GetItems(), "&More");
        add(more, "&First");
        add(more, "Se&cond");
        add(Menu->GetItems(), "E&xit")->ShortCut = ShortCut('Q', ssCtrl);
    }
    void TearDown() override { FinalizeForms(); }

    void Key(int Vk, char32_t Ch = 0) {
        InjectKey(Vk, true, Ch);
        InjectKey(Vk, false);
        PumpPendingMessages();
    }
    int TotalClicks() const {
        int n = 0;
        for (auto& [k, v] : Clicks) n += v;
        return n;
    }

    TForm* Form = nullptr;
    TButton* Button = nullptr;
    TPopupMenu* Menu = nullptr;
    std::map<std::string, int> Clicks;
    int ButtonKeys = 0;
};

TEST_F(MenusTest, KeyboardChoiceSkipsSeparatorsAndDisabledItems) {
    bool popped = false;
    Menu->OnPopup = [&](TObject*) { popped = true; };
    Menu->Popup(100, 100);
    ASSERT_TRUE(Menu->IsOpen());
    EXPECT_TRUE(popped);
    // The focus stays where it was; the menu window does not activate.
    EXPECT_EQ(GetFocus(), Button->GetHandle());
    EXPECT_EQ(Menu->GetHighlighted(), nullptr);
    Key(VK_DOWN);
    EXPECT_EQ(Menu->GetHighlighted()->GetCaption(), "&Open");
    Key(VK_DOWN); // over the line and the disabled "Save"
    EXPECT_EQ(Menu->GetHighlighted()->GetCaption(), "&More");
    Key(VK_DOWN);
    Key(VK_DOWN); // wraps
    EXPECT_EQ(Menu->GetHighlighted()->GetCaption(), "&Open");
    Key(VK_UP);
    EXPECT_EQ(Menu->GetHighlighted()->GetCaption(), "E&xit");
    Key(VK_RETURN, 13);
    EXPECT_FALSE(Menu->IsOpen());
    EXPECT_EQ(Clicks["E&xit"], 1);
    EXPECT_EQ(TotalClicks(), 1);
    // The control saw none of the menu's keys, and gets its own back.
    EXPECT_EQ(ButtonKeys, 0);
    Key('A', 'a');
    EXPECT_EQ(ButtonKeys, 1);
    EXPECT_EQ(TotalClicks(), 1);
}

TEST_F(MenusTest, AcceleratorsAndSubMenus) {
    Menu->Popup(100, 100);
    Key('S', 's'); // disabled: nothing happens
    EXPECT_TRUE(Menu->IsOpen());
    EXPECT_EQ(TotalClicks(), 0);
    Key('M', 'm'); // opens the sub-menu with its first item highlighted
    ASSERT_TRUE(Menu->IsOpen());
    EXPECT_EQ(Menu->GetHighlighted()->GetCaption(), "&First");
    Key(VK_ESCAPE, 27); // back to the first level
    ASSERT_TRUE(Menu->IsOpen());
    EXPECT_EQ(Menu->GetHighlighted()->GetCaption(), "&More");
    Key(VK_RIGHT);
    Key('c', 'c');
    EXPECT_FALSE(Menu->IsOpen());
    EXPECT_EQ(Clicks["Se&cond"], 1);
    EXPECT_EQ(TotalClicks(), 1);
    EXPECT_EQ(ButtonKeys, 0);

    Menu->Popup(100, 100);
    Key('x', 'x');
    EXPECT_EQ(Clicks["E&xit"], 1);
    EXPECT_EQ(TotalClicks(), 2);
}

TEST_F(MenusTest, ClickChoosesOnceAndClickOutsideCloses) {
    int closes = 0;
    Menu->OnClose = [&](TObject*) { ++closes; };
    Menu->Popup(100, 100);
    HWND w = Menu->GetWindowHandle();
    ASSERT_NE(w, nullptr);
    RECT r;
    GetWindowRect(w, r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);
    // The first item is at the top, inside the edge.
    InjectMouseMove(w, 30, 8);
    PumpPendingMessages();
    ASSERT_NE(Menu->GetHighlighted(), nullptr);
    EXPECT_EQ(Menu->GetHighlighted()->GetCaption(), "&Open");
    // Drawn highlighted.
    EXPECT_EQ(GetWindowPixel(w, 30, 5), int64_t(GetSysColor(COLOR_HIGHLIGHT)));
    InjectMouseButton(w, 30, 8, 0, true);
    InjectMouseButton(w, 30, 8, 0, false);
    PumpPendingMessages();
    EXPECT_FALSE(Menu->IsOpen());
    EXPECT_EQ(Clicks["&Open"], 1);
    EXPECT_EQ(TotalClicks(), 1);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(GetCapture(), nullptr);

    // A press outside closes without a choice.
    Menu->Popup(100, 100);
    InjectMouseButton(Form->GetHandle(), 5, 5, 0, true);
    InjectMouseButton(Form->GetHandle(), 5, 5, 0, false);
    PumpPendingMessages();
    EXPECT_FALSE(Menu->IsOpen());
    EXPECT_EQ(TotalClicks(), 1);
    EXPECT_EQ(closes, 2);
}

TEST_F(MenusTest, FocusLossClosesAndEmptyMenusDoNotOpen) {
    auto* other = new TButton(Form);
    other->SetBounds(100, 10, 80, 25);
    other->SetParent(Form);
    Menu->Popup(50, 50);
    ASSERT_TRUE(Menu->IsOpen());
    other->SetFocus();
    PumpPendingMessages();
    EXPECT_FALSE(Menu->IsOpen());
    // So does the program losing the focus to another.
    InjectFocusChange(Form->GetHandle(), true);
    PumpPendingMessages();
    Menu->Popup(50, 50);
    ASSERT_TRUE(Menu->IsOpen());
    InjectFocusChange(Form->GetHandle(), false);
    PumpPendingMessages();
    EXPECT_FALSE(Menu->IsOpen());
    // The control's window works as before.
    Button->SetFocus();
    Key('A', 'a');
    EXPECT_EQ(ButtonKeys, 1);

    // Opening another menu closes the first; one without visible items stays shut.
    TPopupMenu second(nullptr);
    Menu->Popup(50, 50);
    second.Popup(60, 60);
    EXPECT_FALSE(Menu->IsOpen());
    EXPECT_FALSE(second.IsOpen());
    // OnPopup may fill the menu.
    second.OnPopup = [&](TObject*) {
        if (second.GetItems()->Count() == 0) second.GetItems()->Add(NewItem(nullptr, "&Late", scNone, nullptr));
    };
    EXPECT_TRUE(ShowControlPopupMenu(Button, &second, {60, 60}));
    EXPECT_TRUE(second.IsOpen());
    EXPECT_EQ(second.PopupComponent, Button);
    second.AutoPopup = false;
    EXPECT_FALSE(ShowControlPopupMenu(Button, &second, {60, 60}));
    EXPECT_FALSE(ShowControlPopupMenu(Button, nullptr, {60, 60}));
}

TEST_F(MenusTest, ShortCutsClickTheirItemWithoutOpening) {
    TMenuItem* inner = Menu->GetItems()->Find("More")->Find("First");
    inner->ShortCut = ShortCut(VK_F2, 0);
    EXPECT_TRUE(Menu->IsShortCut('Q', ssCtrl | ssLeft)); // mouse buttons do not count
    EXPECT_TRUE(Menu->IsShortCut(VK_F2, 0));
    EXPECT_FALSE(Menu->IsShortCut('Q', 0));
    EXPECT_FALSE(Menu->IsShortCut('Q', ssCtrl | ssShift));
    EXPECT_EQ(Clicks["E&xit"], 1);
    EXPECT_EQ(Clicks["&First"], 1);
    EXPECT_FALSE(Menu->IsOpen());
    // Disabled items keep their shortcut to themselves.
    Menu->GetItems()->Find("Exit")->Enabled = false;
    EXPECT_FALSE(Menu->IsShortCut('Q', ssCtrl));
    EXPECT_EQ(TotalClicks(), 2);
}

TEST_F(MenusTest, MenuNearTheScreenEdgeOpensInward) {
    RECT area = GetWorkArea();
    Menu->Popup(area.right - 2, area.bottom - 2);
    RECT r;
    GetWindowRect(Menu->GetWindowHandle(), r);
    EXPECT_EQ(r.right, area.right - 2);
    EXPECT_EQ(r.bottom, area.bottom - 2);
    // Freeing an open menu closes it.
    delete Menu;
    PumpPendingMessages();
    EXPECT_EQ(GetCapture(), nullptr);
    Key('A', 'a');
    EXPECT_EQ(ButtonKeys, 1);
}

// A right click or the menu key opens the PopupMenu of the control under it: a
// graphic control's own, else the nearest windowed control's up the parents;
// OnContextPopup may take the request instead.
TEST_F(MenusTest, ContextMenusFollowTheControlUnderTheClick) {
    auto* panel = new TPanel(Form);
    panel->SetBounds(100, 10, 150, 120);
    panel->SetParent(Form);
    auto* label = new TLabel(Form);
    label->SetCaption("label");
    label->SetBounds(10, 10, 60, 20);
    label->SetParent(panel);
    auto* inner = new TPanel(Form);
    inner->SetBounds(10, 60, 100, 40);
    inner->SetParent(panel);
    auto* labelMenu = new TPopupMenu(Form);
    int panelPops = 0, labelPops = 0;
    TComponent* opener = nullptr;
    Menu->OnPopup = [&](TObject*) { ++panelPops, opener = Menu->PopupComponent; };
    labelMenu->OnPopup = [&](TObject*) { ++labelPops; };
    panel->SetPopupMenu(Menu);
    label->SetPopupMenu(labelMenu);
    PumpPendingMessages();
    auto rightClick = [](TControl* C, int X, int Y) {
        TPoint p = C->ClientToScreen({X, Y});
        HWND h = C->IsWindowed() ? static_cast<TWinControl*>(C)->GetHandle() : C->GetParent()->GetHandle();
        POINT q{p.x, p.y};
        ScreenToClient(h, q);
        InjectClick(h, q.x, q.y, 1);
        PumpPendingMessages();
    };
    rightClick(label, 5, 5);
    EXPECT_EQ(labelPops, 1);
    EXPECT_EQ(panelPops, 0);
    labelMenu->CloseMenu();
    rightClick(inner, 5, 5);
    EXPECT_EQ(panelPops, 1) << "a control without a menu leaves it to its parent";
    EXPECT_EQ(opener, panel);
    Menu->CloseMenu();

    bool take = true;
    TPoint asked{0, 0};
    panel->OnContextPopup = [&](TObject*, TPoint MousePos, bool& Handled) {
        asked = MousePos;
        Handled = take;
    };
    rightClick(panel, 40, 50);
    EXPECT_EQ(panelPops, 1) << "the handler took it";
    EXPECT_EQ(asked.x, 40);
    EXPECT_EQ(asked.y, 50);

    take = false;
    panel->SetTabStop(true);
    panel->SetFocus();
    PumpPendingMessages();
    InjectKey(VK_APPS, true);
    InjectKey(VK_APPS, false);
    PumpPendingMessages();
    EXPECT_EQ(panelPops, 2) << "the menu key";
    EXPECT_EQ(asked.x, -1);
    Menu->CloseMenu();

    TComponent::Free(labelMenu);
    EXPECT_EQ(label->GetPopupMenu(), nullptr);
}

} // namespace
