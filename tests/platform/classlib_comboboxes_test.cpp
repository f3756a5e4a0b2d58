#include "platform/classlib/comboboxes.h"
#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"
#include "platform/gdi/gdi.h"
#include "platform/window/stdclasses/comboboxclass.h"
#include "platform/window/windowtest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tess;

namespace {

class ComboBoxTest : public ::testing::Test {
protected:
    void SetUp() override { InitializeForms(); }
    void TearDown() override { FinalizeForms(); }

    TComboBox* NewCombo(TComboBoxStyle Style = csDropDownList, int Rows = 5) {
        Form = new TForm(Application);
        Form->SetBounds(10, 10, 300, 300);
        auto* c = new TComboBox(Form);
        c->SetStyle(Style);
        c->SetBounds(10, 10, 150, 21);
        for (int i = 0; i < Rows; ++i) c->GetItems()->Add("item " + std::to_string(i));
        c->SetParent(Form);
        c->OnChange = [this](TObject*) { Log.push_back("change"); };
        c->OnClick = [this](TObject*) { Log.push_back("click"); };
        c->OnDropDown = [this](TObject*) { Log.push_back("drop"); };
        c->OnCloseUp = [this](TObject*) { Log.push_back("close"); };
        Form->Show();
        Application->ProcessMessages();
        return c;
    }
    void Key(WORD K, char32_t C = 0) {
        InjectKey(K, true, C);
        InjectKey(K, false);
        Application->ProcessMessages();
    }
    void Click(HWND H, int X, int Y) {
        InjectClick(H, X, Y);
        Application->ProcessMessages();
    }
    std::string Events() {
        std::string s;
        for (auto& e : Log) s += (s.empty() ? "" : " ") + e;
        Log.clear();
        return s;
    }
    TForm* Form = nullptr;
    std::vector<std::string> Log;
};

TEST_F(ComboBoxTest, SetCurSelSetsSelectionAndTextQuietly) {
    TComboBox* c = NewCombo();
    HWND h = c->GetHandle();
    EXPECT_EQ(SendMessage(h, CB_SETCURSEL, 2), 2);
    EXPECT_EQ(c->GetItemIndex(), 2);
    EXPECT_EQ(c->GetText(), "item 2");
    EXPECT_EQ(SendMessage(h, CB_SETCURSEL, 9), CB_ERR);
    EXPECT_EQ(c->GetItemIndex(), -1);
    EXPECT_EQ(c->GetText(), "");
    c->SetItemIndex(4);
    EXPECT_EQ(c->GetText(), "item 4");
    c->SetItemIndex(-1);
    EXPECT_EQ(c->GetText(), "");
    // The text of a list-only field can only name an item.
    c->SetText("ITEM 3");
    EXPECT_EQ(c->GetItemIndex(), 3);
    EXPECT_EQ(c->GetText(), "item 3");
    c->SetText("nothing like it");
    EXPECT_EQ(c->GetItemIndex(), 3);
    c->SetText("");
    EXPECT_EQ(c->GetItemIndex(), -1);
    EXPECT_EQ(Events(), "");
}

TEST_F(ComboBoxTest, ItemsAndSelectionBeforeTheWindowAndAcrossANewOne) {
    Form = new TForm(Application);
    auto* c = new TComboBox(Form);
    c->SetStyle(csDropDownList);
    c->SetSorted(true);
    TObject a, b;
    c->GetItems()->AddObject("zeta", &a);
    c->GetItems()->AddObject("Alpha", &b);
    c->SetItemIndex(1);
    EXPECT_EQ(c->GetText(), "zeta");
    c->SetParent(Form);
    Form->Show();
    EXPECT_EQ(c->GetItems()->GetCommaText(), "Alpha,zeta");
    EXPECT_EQ(c->GetItemIndex(), 1);
    EXPECT_EQ(c->GetText(), "zeta");
    EXPECT_EQ(c->GetItems()->GetObject(0), &b);
    c->SetStyle(csOwnerDrawFixed);
    EXPECT_EQ(c->GetItems()->GetObject(1), &a);
    EXPECT_EQ(c->GetItemIndex(), 1);
    // The drop-down kinds have the field's height.
    EXPECT_EQ(c->GetHeight(), int(SendMessage(c->GetHandle(), CB_GETITEMHEIGHT, WPARAM(-1))) + 6);
}

TEST_F(ComboBoxTest, KeysOpenCloseAndChoose) {
    TComboBox* c = NewCombo();
    c->SetFocus();
    c->SetItemIndex(1);
    Key(VK_F4);
    EXPECT_TRUE(c->GetDroppedDown());
    EXPECT_TRUE(IsWindowVisible(c->GetListHandle()));
    EXPECT_EQ(Events(), "drop");
    // Moving in the open list chooses nothing yet; Escape goes back.
    Key(VK_DOWN);
    Key(VK_DOWN);
    EXPECT_EQ(Events(), "");
    Key(VK_ESCAPE);
    EXPECT_FALSE(c->GetDroppedDown());
    EXPECT_FALSE(IsWindowVisible(c->GetListHandle()));
    EXPECT_EQ(c->GetItemIndex(), 1);
    EXPECT_EQ(Events(), "close");
    // Alt+Down opens, Return chooses: closed first, then one change.
    InjectKey(VK_MENU, true);
    Key(VK_DOWN);
    InjectKey(VK_MENU, false);
    EXPECT_TRUE(c->GetDroppedDown());
    Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_FALSE(c->GetDroppedDown());
    EXPECT_EQ(c->GetItemIndex(), 2);
    EXPECT_EQ(c->GetText(), "item 2");
    EXPECT_EQ(Events(), "drop close click change");
    // Closed: arrows change the selection at once.
    Key(VK_UP);
    EXPECT_EQ(c->GetItemIndex(), 1);
    EXPECT_EQ(Events(), "click change");
    Key(VK_UP);
    Key(VK_UP); // already at the top: nothing
    EXPECT_EQ(c->GetItemIndex(), 0);
    EXPECT_EQ(Events(), "click change");
    // First letters in a list-only combo.
    c->GetItems()->Add("other");
    Key('O', 'o');
    EXPECT_EQ(c->GetText(), "other");
    EXPECT_EQ(Events(), "click change");
}

TEST_F(ComboBoxTest, ClicksOpenChooseAndCancel) {
    TComboBox* c = NewCombo();
    int selects = 0;
    c->OnSelect = [&](TObject*) { ++selects; };
    HWND h = c->GetHandle();
    RECT cr;
    GetClientRect(h, cr);
    Click(h, cr.right - 5, cr.bottom / 2); // the button
    ASSERT_TRUE(c->GetDroppedDown());
    EXPECT_TRUE(c->Focused());
    HWND list = c->GetListHandle();
    RECT lr, wr;
    GetWindowRect(list, lr);
    GetWindowRect(h, wr);
    EXPECT_EQ(lr.top, wr.bottom);
    EXPECT_EQ(lr.left, wr.left);
    EXPECT_EQ(lr.right - lr.left, 150);
    int ih = int(SendMessage(list, LB_GETITEMHEIGHT));
    EXPECT_EQ(lr.bottom - lr.top, 5 * ih + 2);
    Click(list, 20, ih * 3 + 2);
    EXPECT_FALSE(c->GetDroppedDown());
    EXPECT_EQ(c->GetItemIndex(), 3);
    EXPECT_EQ(selects, 1);
    // With OnSelect bound it takes the place of OnChange.
    EXPECT_EQ(Events(), "drop close click");
    EXPECT_EQ(GetCapture(), nullptr);
    // A click outside closes without a choice.
    Click(h, 5, 5); // a list-only field opens anywhere
    ASSERT_TRUE(c->GetDroppedDown());
    Click(Form->GetHandle(), 250, 250);
    EXPECT_FALSE(c->GetDroppedDown());
    EXPECT_EQ(c->GetItemIndex(), 3);
    EXPECT_EQ(selects, 1);
    EXPECT_EQ(Events(), "drop close");
    // A click on the button of an open combo closes it too.
    Click(h, cr.right - 5, cr.bottom / 2);
    Click(h, cr.right - 5, cr.bottom / 2);
    EXPECT_FALSE(c->GetDroppedDown());
    EXPECT_EQ(Events(), "drop close");
}

TEST_F(ComboBoxTest, FieldShowsNoScrollBarsOfItsOwn) {
    // The control asks for a vertical bar, as the class library's combos do: it is the list's.
    for (TComboBoxStyle style : {csDropDownList, csDropDown}) {
        SCOPED_TRACE(int(style));
        TComboBox* c = NewCombo(style, 20);
        EXPECT_EQ(GetWindowLongPtr(c->GetHandle(), GWL_STYLE) & LONG_PTR(WS_VSCROLL | WS_HSCROLL), 0);
        EXPECT_EQ(c->GetClientWidth(), c->GetWidth()) << "the field's whole width is its own";
        c->SetDroppedDown(true);
        EXPECT_NE(GetWindowLongPtr(c->GetListHandle(), GWL_STYLE) & LONG_PTR(WS_VSCROLL), 0) << "the list scrolls";
        c->SetDroppedDown(false);
        delete Form;
    }
}

TEST_F(ComboBoxTest, DropDownCountAndWidth) {
    TComboBox* c = NewCombo(csDropDownList, 20);
    c->SetDropDownCount(4);
    c->SetDroppedWidth(220);
    c->SetDroppedDown(true);
    HWND list = c->GetListHandle();
    RECT lr;
    GetWindowRect(list, lr);
    int ih = int(SendMessage(list, LB_GETITEMHEIGHT));
    EXPECT_EQ(lr.bottom - lr.top, 4 * ih + 2);
    EXPECT_EQ(lr.right - lr.left, 220);
    c->SetDroppedDown(false);
    EXPECT_FALSE(IsWindowVisible(list));
    // The list goes with the combo.
    HWND h = c->GetHandle();
    delete c;
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(IsWindow(list));
}

TEST_F(ComboBoxTest, OwnerDrawnFieldAndRows) {
    Form = new TForm(Application);
    Form->SetBounds(10, 10, 300, 300);
    auto* c = new TComboBox(Form);
    c->SetStyle(csOwnerDrawFixed);
    c->SetItemHeight(18);
    c->SetBounds(10, 10, 150, 24);
    for (const char* s : {"a", "b", "c"}) c->GetItems()->Add(s);
    std::vector<std::pair<int, TOwnerDrawState>> calls;
    c->OnDrawItem = [&](TWinControl* w, int i, const TRect& r, TOwnerDrawState s) {
        calls.push_back({i, s});
        static_cast<TComboBox*>(w)->GetCanvas()->FillRect(r);
    };
    c->SetParent(Form);
    c->SetItemIndex(2);
    Form->Show();
    Application->ProcessMessages();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().first, 2);
    EXPECT_TRUE(calls.back().second & odComboBoxEdit);
    EXPECT_EQ(SendMessage(c->GetHandle(), CB_GETITEMHEIGHT, 0), 18);
    calls.clear();
    c->SetDroppedDown(true);
    Application->ProcessMessages();
    int rows = 0;
    for (auto& [i, s] : calls)
        if (!(s & odComboBoxEdit)) {
            ++rows;
            EXPECT_EQ(bool(s & odSelected), i == 2);
        }
    EXPECT_EQ(rows, 3);
}

TEST_F(ComboBoxTest, FieldPaintsIntoAGivenDCWithinItsClip) {
    TComboBox* c = NewCombo();
    c->SetItemIndex(0);
    HWND h = c->GetHandle();
    RECT cr;
    GetClientRect(h, cr);
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = cr.right;
    bi.bmiHeader.biHeight = -cr.bottom;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bmp);
    FillRect(dc, &cr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    int bw = ComboButtonWidth();
    ExcludeClipRect(dc, cr.right - bw - 4, 0, cr.right, cr.bottom);
    SendMessage(h, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    SelectClipRgn(dc, nullptr);
    EXPECT_EQ(GetPixel(dc, cr.right - 3, cr.bottom / 2), RGB(0, 0, 0));   // the button strip untouched
    EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_BTNSHADOW));          // the sunken edge
    EXPECT_EQ(GetPixel(dc, 2, cr.bottom / 2), GetSysColor(COLOR_WINDOW)); // the field inside the edge
    DeleteDC(dc);
    DeleteObject(bmp);
}

} // namespace

namespace {

TEST_F(ComboBoxTest, DropDownFieldIsAnEditThatTellsOfTyping) {
    TComboBox* c = NewCombo(csDropDown, 3);
    auto* next = new TComboBox(Form);
    next->SetBounds(10, 60, 100, 21);
    next->SetParent(Form);
    HWND edit = c->GetEditHandle();
    ASSERT_NE(edit, nullptr);
    int keys = 0;
    c->OnKeyPress = [&](TObject*, char& k) {
        ++keys;
        if (k == 'x') k = 0; // a handler may swallow a key
    };
    c->SetMaxLength(4);
    c->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(GetFocus(), edit);
    for (char ch : std::string("abxcde")) Key(WORD(toupper(ch)), char32_t(ch));
    EXPECT_EQ(c->GetText(), "abcd"); // x swallowed, e beyond the limit
    EXPECT_EQ(keys, 6);
    EXPECT_EQ(Events(), "change change change change");
    // Code sets the text quietly; the selection covers it.
    c->SetItemIndex(1);
    EXPECT_EQ(c->GetText(), "item 1");
    EXPECT_EQ(Events(), "");
    c->SetSelStart(2);
    c->SetSelLength(3);
    EXPECT_EQ(c->GetSelText(), "em ");
    // Keys of the combo work from the edit: arrows choose, F4 opens.
    Key(VK_DOWN);
    EXPECT_EQ(c->GetItemIndex(), 2);
    EXPECT_EQ(c->GetText(), "item 2");
    EXPECT_EQ(Events(), "click change");
    Key(VK_F4);
    EXPECT_TRUE(c->GetDroppedDown());
    Key(VK_UP);
    Key(VK_RETURN);
    EXPECT_FALSE(c->GetDroppedDown());
    EXPECT_EQ(c->GetText(), "item 1");
    EXPECT_EQ(Events(), "drop close click change");
    // Tab leaves the field for the next control.
    Key(VK_TAB);
    EXPECT_EQ(GetFocus(), next->GetEditHandle());
    EXPECT_TRUE(next->Focused()) << "its field's edit has the focus";
    EXPECT_FALSE(c->Focused());
}

} // namespace

namespace {

TEST_F(ComboBoxTest, SimpleComboShowsItsListBelowTheField) {
    Form = new TForm(Application);
    Form->SetBounds(10, 10, 300, 300);
    auto* c = new TComboBox(Form);
    c->SetStyle(csSimple);
    c->SetBounds(10, 10, 150, 120);
    for (const char* s : {"one", "two", "three"}) c->GetItems()->Add(s);
    c->SetParent(Form);
    int changes = 0, dbl = 0;
    c->OnChange = [&](TObject*) { ++changes; };
    c->OnDblClick = [&](TObject*) { ++dbl; };
    Form->Show();
    Application->ProcessMessages();
    EXPECT_EQ(c->GetHeight(), 120);
    HWND list = c->GetListHandle();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(IsChild(c->GetHandle(), list));
    EXPECT_TRUE(IsWindowVisible(list));
    COMBOBOXINFO info;
    SendMessage(c->GetHandle(), CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_TRUE(IsRectEmpty(&info.rcButton));
    int ih = int(SendMessage(list, LB_GETITEMHEIGHT));
    InjectClick(list, 10, ih + 2);
    Application->ProcessMessages();
    EXPECT_EQ(c->GetItemIndex(), 1);
    EXPECT_EQ(c->GetText(), "two");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(GetFocus(), c->GetEditHandle());
    InjectClick(list, 10, ih + 2);
    Application->ProcessMessages();
    EXPECT_EQ(dbl, 1);
    c->SetDroppedDown(true); // a simple combo has nothing to drop
    EXPECT_FALSE(c->GetDroppedDown());
}

} // namespace

namespace {

TEST_F(ComboBoxTest, VariableRowsAreMeasuredByTheControl) {
    Form = new TForm(Application);
    Form->SetBounds(10, 10, 300, 300);
    auto* c = new TComboBox(Form);
    c->SetStyle(csOwnerDrawVariable);
    c->SetBounds(10, 10, 150, 24);
    std::vector<int> asked;
    c->OnMeasureItem = [&](TWinControl*, int i, int& h) {
        asked.push_back(i);
        h = 10 + 2 * i;
    };
    for (const char* s : {"a", "b", "c"}) c->GetItems()->Add(s);
    c->SetParent(Form);
    Form->Show();
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2}));
    c->SetDroppedDown(true);
    RECT lr;
    GetWindowRect(c->GetListHandle(), lr);
    EXPECT_EQ(lr.bottom - lr.top, 10 + 12 + 14 + 2);
    c->SetDroppedDown(false);
}

} // namespace

namespace {

TEST_F(ComboBoxTest, LeavingTheWindowClosesTheDropDown) {
    TComboBox* c = NewCombo();
    InjectFocusChange(Form->GetHandle(), true);
    c->SetFocus();
    Key(VK_F4);
    ASSERT_TRUE(c->GetDroppedDown());
    InjectFocusChange(Form->GetHandle(), false);
    Application->ProcessMessages();
    EXPECT_FALSE(c->GetDroppedDown());
    EXPECT_FALSE(IsWindowVisible(c->GetListHandle()));
}

} // namespace
