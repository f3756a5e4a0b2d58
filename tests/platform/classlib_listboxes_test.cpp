#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"
#include "platform/classlib/listboxes.h"
#include "platform/gdi/gdi.h"
#include "platform/window/windowtest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tess;

namespace {

class ListBoxTest : public ::testing::Test {
protected:
    void SetUp() override { InitializeForms(); }
    void TearDown() override { FinalizeForms(); }

    TListBox* NewList(int Rows = 0) {
        Form = new TForm(Application);
        Form->SetBounds(10, 10, 300, 300);
        auto* l = new TListBox(Form);
        l->SetBounds(10, 10, 150, 120);
        for (int i = 0; i < Rows; ++i) l->GetItems()->Add("item " + std::to_string(i));
        l->SetParent(Form);
        Form->Show();
        Application->ProcessMessages();
        return l;
    }
    void Key(WORD K, char32_t C = 0) {
        InjectKey(K, true, C);
        InjectKey(K, false);
        Application->ProcessMessages();
    }
    void Click(TWinControl* C, int X, int Y) {
        InjectClick(C->GetHandle(), X, Y);
        Application->ProcessMessages();
    }
    TForm* Form = nullptr;
};

struct Obj : TObject {
    explicit Obj(int V) : Value(V) {}
    int Value;
};

TEST_F(ListBoxTest, SortedItemsKeepTheirObjectsBeforeAndAfterTheWindow) {
    Form = new TForm(Application);
    auto* l = new TListBox(Form);
    Obj a(1), b(2), c(3);
    l->SetSorted(true);
    l->GetItems()->AddObject("pear", &a);
    l->GetItems()->AddObject("Apple", &b);
    l->GetItems()->AddObject("fig", &c);
    l->SetItemIndex(1);
    EXPECT_EQ(l->GetItems()->GetCommaText(), "Apple,fig,pear");
    l->SetParent(Form);
    Form->Show();
    ASSERT_TRUE(l->HandleAllocated());
    EXPECT_EQ(SendMessage(l->GetHandle(), LB_GETCOUNT), 3);
    EXPECT_EQ(l->GetItemIndex(), 1);
    // Added while the window exists: at the sorted place, with its object.
    Obj d(4);
    EXPECT_EQ(l->GetItems()->AddObject("banana", &d), 1);
    EXPECT_EQ(l->GetItems()->GetCommaText(), "Apple,banana,fig,pear");
    EXPECT_EQ(static_cast<Obj*>(l->GetItems()->GetObject(0))->Value, 2);
    EXPECT_EQ(static_cast<Obj*>(l->GetItems()->GetObject(1))->Value, 4);
    EXPECT_EQ(l->GetItemIndex(), 2); // the selection moved with its row
    // A new window gets the rows, objects and selection.
    l->SetStyle(lbOwnerDrawFixed);
    EXPECT_EQ(l->GetItems()->GetCommaText(), "Apple,banana,fig,pear");
    EXPECT_EQ(static_cast<Obj*>(l->GetItems()->GetObject(3))->Value, 1);
    EXPECT_EQ(l->GetItemIndex(), 2);
    // Replacing a row keeps its object and the selection.
    l->GetItems()->Put(2, "kiwi");
    EXPECT_EQ(static_cast<Obj*>(l->GetItems()->GetObject(2))->Value, 3);
    EXPECT_EQ(l->GetItemIndex(), 2);
    EXPECT_THROW(l->GetItems()->Get(4), EStringListError);
    EXPECT_EQ(l->GetItems()->IndexOf("KIWI"), 2);
    // The parent's new window takes the rows along too.
    l->SetItemIndex(3);
    Form->RecreateWnd();
    ASSERT_TRUE(l->HandleAllocated());
    EXPECT_EQ(SendMessage(l->GetHandle(), LB_GETCOUNT), 4);
    EXPECT_EQ(l->GetItemIndex(), 3);
    EXPECT_EQ(static_cast<Obj*>(l->GetItems()->GetObject(3))->Value, 1);
    // Without a border the rows start at the window's corner.
    l->SetBorderStyle(TBorderStyle::bsNone);
    RECT wr;
    GetWindowRect(l->GetHandle(), wr);
    EXPECT_EQ(l->ClientToScreen({0, 0}).x, wr.left);
    EXPECT_EQ(l->GetItems()->GetCount(), 4);
    l->Clear();
    EXPECT_EQ(l->GetCount(), 0);
    EXPECT_EQ(l->GetItemIndex(), -1);
}

TEST_F(ListBoxTest, ClicksAndKeysNotifyButCodeDoesNot) {
    TListBox* l = NewList(30);
    int clicks = 0, dbl = 0;
    l->OnClick = [&](TObject*) { ++clicks; };
    l->OnDblClick = [&](TObject*) { ++dbl; };
    l->SetItemIndex(3);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(l->GetItemIndex(), 3);
    int h = l->GetItemHeight();
    ASSERT_GT(h, 0);
    Click(l, 20, h * 5 + 2);
    EXPECT_EQ(l->GetItemIndex(), 5);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(l->Focused());
    // The same row again changes nothing.
    TManualClock clock;
    clock.Advance(2000);
    Click(l, 20, h * 5 + 2);
    EXPECT_EQ(clicks, 1);
    // Double click.
    InjectClick(l->GetHandle(), 20, h * 5 + 2);
    InjectClick(l->GetHandle(), 20, h * 5 + 2);
    Application->ProcessMessages();
    EXPECT_EQ(dbl, 1);
    Key(VK_DOWN);
    EXPECT_EQ(l->GetItemIndex(), 6);
    EXPECT_EQ(clicks, 2);
    Key(VK_END);
    EXPECT_EQ(l->GetItemIndex(), 29);
    EXPECT_GT(l->GetTopIndex(), 0); // scrolled into view
    Key(VK_END);
    EXPECT_EQ(clicks, 3);
    Key(VK_HOME);
    EXPECT_EQ(l->GetItemIndex(), 0);
    EXPECT_EQ(l->GetTopIndex(), 0);
    Key(VK_UP);
    EXPECT_EQ(clicks, 4);
    Key(VK_NEXT);
    EXPECT_GT(l->GetItemIndex(), 3);
}

TEST_F(ListBoxTest, FirstLettersSelect) {
    TListBox* l = NewList();
    for (const char* s : {"alpha", "beta", "bravo", "Brown", "charlie", "bz"}) l->GetItems()->Add(s);
    l->SetFocus();
    TManualClock clock;
    Key('B', 'b');
    EXPECT_EQ(l->GetItemIndex(), 1);
    Key('B', 'b'); // the same letter again moves on
    EXPECT_EQ(l->GetItemIndex(), 2);
    Key('B', 'b');
    EXPECT_EQ(l->GetItemIndex(), 3);
    clock.Advance(2000);
    Key('B', 'b');
    Key('Z', 'z'); // typed quickly: a prefix
    EXPECT_EQ(l->GetItemIndex(), 5);
    clock.Advance(2000);
    Key('Q', 'q'); // nothing starts so: the selection stays
    EXPECT_EQ(l->GetItemIndex(), 5);
}

TEST_F(ListBoxTest, ItemFromPointAndItemRect) {
    TListBox* l = NewList(3);
    HWND h = l->GetHandle();
    int ih = l->GetItemHeight();
    EXPECT_EQ(SendMessage(h, LB_ITEMFROMPOINT, 0, PackPoint(5, ih + 1)), MAKELONG(1, 0));
    // Below the last row: the last row, marked outside.
    EXPECT_EQ(HIWORD(uintptr_t(SendMessage(h, LB_ITEMFROMPOINT, 0, PackPoint(5, ih * 3 + 5)))), 1);
    EXPECT_EQ(LOWORD(uintptr_t(SendMessage(h, LB_ITEMFROMPOINT, 0, PackPoint(5, ih * 3 + 5)))), 2);
    EXPECT_EQ(l->ItemAtPos({5, ih * 3 + 5}, true), -1);
    EXPECT_EQ(l->ItemAtPos({5, ih * 3 + 5}, false), 3);
    EXPECT_EQ(l->ItemAtPos({5, ih * 2 + 1}, true), 2);
    TRect r = l->ItemRect(2);
    EXPECT_EQ(r.top, ih * 2);
    EXPECT_EQ(r.bottom, ih * 3);
    EXPECT_EQ(r.right, l->GetClientWidth());
    RECT bad;
    EXPECT_EQ(SendMessage(h, LB_GETITEMRECT, 7, reinterpret_cast<LPARAM>(&bad)), LB_ERR);
}

TEST_F(ListBoxTest, OwnerDrawGetsStateAndCanvasColours) {
    Form = new TForm(Application);
    Form->SetBounds(10, 10, 300, 300);
    auto* l = new TListBox(Form);
    l->SetStyle(lbOwnerDrawFixed);
    l->SetItemHeight(20);
    l->SetBounds(10, 10, 150, 100);
    for (const char* s : {"a", "b", "c"}) l->GetItems()->Add(s);
    struct Call {
        int Index;
        TRect Rect;
        TOwnerDrawState State;
        TColor Brush;
    };
    std::vector<Call> calls;
    l->OnDrawItem = [&](TWinControl* c, int i, const TRect& r, TOwnerDrawState s) {
        auto* lb = static_cast<TListBox*>(c);
        calls.push_back({i, r, s, lb->GetCanvas()->GetBrush()->GetColor()});
        lb->GetCanvas()->FillRect(r);
    };
    l->SetParent(Form);
    l->SetItemIndex(1);
    Form->Show();
    Application->ProcessMessages();
    EXPECT_EQ(l->GetItemHeight(), 20);
    EXPECT_EQ(SendMessage(l->GetHandle(), LB_GETITEMHEIGHT), 20);
    ASSERT_GE(calls.size(), 3u);
    for (const Call& c : calls) {
        EXPECT_EQ(c.Rect.top, c.Index * 20);
        EXPECT_EQ(c.Rect.bottom - c.Rect.top, 20);
        if (c.Index == 1) {
            EXPECT_TRUE(c.State & odSelected);
            EXPECT_EQ(c.Brush, clHighlight);
        } else {
            EXPECT_FALSE(c.State & odSelected);
            EXPECT_EQ(c.Brush, clWindow);
        }
    }
    // The selected row is painted in the highlight colour.
    EXPECT_EQ(GetWindowPixel(l->GetHandle(), 50, 30), int64_t(GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_EQ(GetWindowPixel(l->GetHandle(), 50, 50), int64_t(GetSysColor(COLOR_WINDOW)));
}

TEST_F(ListBoxTest, VariableRowsAreMeasured) {
    Form = new TForm(Application);
    Form->SetBounds(10, 10, 300, 300);
    auto* l = new TListBox(Form);
    l->SetStyle(lbOwnerDrawVariable);
    l->SetBounds(10, 10, 150, 100);
    l->OnMeasureItem = [](TWinControl*, int i, int& h) { h = 10 + i * 5; };
    for (const char* s : {"a", "b", "c"}) l->GetItems()->Add(s);
    l->SetParent(Form);
    Form->Show();
    EXPECT_EQ(l->ItemRect(2).top, 10 + 15);
    EXPECT_EQ(l->ItemRect(2).bottom, 10 + 15 + 20);
    EXPECT_EQ(l->ItemAtPos({5, 12}, true), 1);
}

TEST_F(ListBoxTest, MultiSelectWithShiftAndCtrl) {
    TListBox* l = NewList(10);
    l->SetMultiSelect(true);
    ASSERT_TRUE(l->GetExtendedSelect());
    int h = l->GetItemHeight();
    int clicks = 0;
    l->OnClick = [&](TObject*) { ++clicks; };
    Click(l, 10, h * 2 + 1);
    InjectKey(VK_SHIFT, true);
    Click(l, 10, h * 4 + 1);
    InjectKey(VK_SHIFT, false);
    EXPECT_EQ(l->GetSelCount(), 3);
    EXPECT_TRUE(l->GetSelected(3));
    InjectKey(VK_CONTROL, true);
    Click(l, 10, h * 7 + 1);
    InjectKey(VK_CONTROL, false);
    Application->ProcessMessages();
    EXPECT_EQ(l->GetSelCount(), 4);
    EXPECT_EQ(l->GetItemIndex(), 7);
    EXPECT_EQ(clicks, 3);
    // Code changes selection quietly; the window keeps it across a new one.
    l->SetSelected(0, true);
    EXPECT_EQ(clicks, 3);
    l->SetSorted(true);
    EXPECT_EQ(l->GetSelCount(), 5);
    EXPECT_TRUE(l->GetSelected(0));
}

TEST_F(ListBoxTest, DraggingMovesTheSelectionAndPaintsIntoAGivenDC) {
    TListBox* l = NewList(5);
    HWND h = l->GetHandle();
    int ih = l->GetItemHeight();
    int clicks = 0;
    l->OnClick = [&](TObject*) { ++clicks; };
    POINT o{0, 0};
    RECT tr;
    GetWindowRect(GetAncestorTop(h), tr);
    ClientToScreen(h, o);
    int bx = o.x - tr.left, by = o.y - tr.top;
    InjectMouseButton(GetAncestorTop(h), bx + 10, by + 2, 0, true);
    InjectMouseMove(GetAncestorTop(h), bx + 10, by + ih * 3 + 2);
    InjectMouseButton(GetAncestorTop(h), bx + 10, by + ih * 3 + 2, 0, false);
    Application->ProcessMessages();
    EXPECT_EQ(l->GetItemIndex(), 3);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(GetCapture(), nullptr);
    // Painting into a memory DC honours its clip.
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 150;
    bi.bmiHeader.biHeight = -120;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bmp);
    RECT all{0, 0, 150, 120};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ExcludeClipRect(dc, 0, 0, 150, ih * 3);
    SendMessage(h, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    EXPECT_EQ(GetPixel(dc, 60, ih * 3 + ih / 2), GetSysColor(COLOR_HIGHLIGHT));
    SelectClipRgn(dc, nullptr);
    EXPECT_EQ(GetPixel(dc, 60, 1), RGB(0, 0, 0));
    DeleteDC(dc);
    DeleteObject(bmp);
}

} // namespace

namespace {

TEST_F(ListBoxTest, ScrollBarFollowsTheRows) {
    TListBox* l = NewList(3);
    HWND h = l->GetHandle();
    int w = l->GetClientWidth();
    for (int i = 3; i < 40; ++i) l->GetItems()->Add("row " + std::to_string(i));
    // The bar appeared and took its width from the client area.
    EXPECT_LT(l->GetClientWidth(), w);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(h, SB_VERT, si));
    EXPECT_EQ(si.nMax, 39);
    int rows = l->GetClientHeight() / l->GetItemHeight();
    EXPECT_EQ(int(si.nPage), rows);
    SendMessage(h, WM_VSCROLL, SB_PAGEDOWN);
    EXPECT_EQ(l->GetTopIndex(), rows - 1);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), rows - 1);
    SendMessage(h, WM_VSCROLL, SB_BOTTOM);
    EXPECT_EQ(l->GetTopIndex(), 40 - rows); // the last page stays full
    l->SetTopIndex(2);
    EXPECT_EQ(l->GetTopIndex(), 2);
    // Deleting rows pulls the top back.
    for (int i = 0; i < 36; ++i) l->GetItems()->Delete(0);
    EXPECT_EQ(l->GetTopIndex(), 0);
}

} // namespace

namespace {

TEST_F(ListBoxTest, BackgroundAndTextComeFromTheControlsColours) {
    TListBox* l = NewList(2);
    l->SetColor(clYellow);
    l->GetFont()->SetColor(clRed);
    l->Repaint();
    Application->ProcessMessages();
    HWND h = l->GetHandle();
    int ih = l->GetItemHeight();
    EXPECT_EQ(GetWindowPixel(h, 100, ih * 4), int64_t(ColorToRGB(clYellow))); // below the rows
    bool red = false;
    for (int x = 2; x < 40 && !red; ++x)
        for (int y = 0; y < ih && !red; ++y) red = GetWindowPixel(h, x, y + ih) == int64_t(ColorToRGB(clRed));
    EXPECT_TRUE(red);
}

} // namespace
