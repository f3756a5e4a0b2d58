#include "platform/classlib/listboxes.h"

#include "platform/classlib/graphics.h"
#include "platform/gdi/gdi.h"
#include "platform/sys/exception.h"
#include "platform/sys/rect.h"
#include "platform/window/stdclasses/listboxclass.h"

#include <algorithm>

namespace tess {

TOwnerDrawState OwnerDrawStateFromItemState(UINT ItemState) {
    TOwnerDrawState s = ItemState & 0xFFFF & ~UINT(ODS_COMBOBOXEDIT);
    if (ItemState & ODS_COMBOBOXEDIT) s |= odComboBoxEdit;
    return s;
}

// ---------------------------------------------------------------- TWinItemStrings

bool TWinItemStrings::InWindow() const { return FControl->HandleAllocated(); }
HWND TWinItemStrings::Window() const { return FControl->GetHandle(); }

void TWinItemStrings::CheckIndex(int Index) const {
    if (Index < 0 || Index >= GetCount()) Error("List index out of bounds (%d)", Index);
}

int TWinItemStrings::Add(const std::string& S) { return AddObject(S, nullptr); }

int TWinItemStrings::AddObject(const std::string& S, TObject* AObject) {
    if (InWindow()) {
        LRESULT r = SendMessage(Window(), FMsg.Add, 0, reinterpret_cast<LPARAM>(S.c_str()));
        if (r < 0) throw EOutOfResources("Unable to insert a line");
        SendMessage(Window(), FMsg.SetData, WPARAM(r), reinterpret_cast<LPARAM>(AObject));
        return int(r);
    }
    size_t at = Saved.size();
    if (Sorted) {
        auto it = std::upper_bound(Saved.begin(), Saved.end(), S, [](const std::string& s, const TSavedItem& i) {
            return CompareListBoxText(s, i.S) < 0;
        });
        at = size_t(it - Saved.begin());
    }
    Saved.insert(Saved.begin() + std::ptrdiff_t(at), TSavedItem{S, AObject});
    return int(at);
}

void TWinItemStrings::Insert(int Index, const std::string& S) { InsertObject(Index, S, nullptr); }

void TWinItemStrings::InsertObject(int Index, const std::string& S, TObject* AObject) {
    if (Index < 0 || Index > GetCount()) Error("List index out of bounds (%d)", Index);
    if (InWindow()) {
        LRESULT r = SendMessage(Window(), FMsg.Insert, WPARAM(Index), reinterpret_cast<LPARAM>(S.c_str()));
        if (r < 0) throw EOutOfResources("Unable to insert a line");
        SendMessage(Window(), FMsg.SetData, WPARAM(r), reinterpret_cast<LPARAM>(AObject));
        return;
    }
    Saved.insert(Saved.begin() + Index, TSavedItem{S, AObject});
}

void TWinItemStrings::Clear() {
    if (InWindow()) SendMessage(Window(), FMsg.Reset);
    else Saved.clear();
}

void TWinItemStrings::Delete(int Index) {
    CheckIndex(Index);
    if (InWindow()) SendMessage(Window(), FMsg.Delete, WPARAM(Index));
    else Saved.erase(Saved.begin() + Index);
}

int TWinItemStrings::IndexOf(const std::string& S) const {
    if (!InWindow()) return TStrings::IndexOf(S);
    LRESULT r = SendMessage(Window(), FMsg.FindExact, WPARAM(-1), reinterpret_cast<LPARAM>(S.c_str()));
    return r < 0 ? -1 : int(r);
}

std::string TWinItemStrings::Get(int Index) const {
    if (!InWindow()) {
        CheckIndex(Index);
        return Saved[size_t(Index)].S;
    }
    LRESULT len = SendMessage(Window(), FMsg.GetTextLen, WPARAM(Index));
    if (len < 0) Error("List index out of bounds (%d)", Index);
    std::string s(size_t(len) + 1, '\0');
    LRESULT got = SendMessage(Window(), FMsg.GetText, WPARAM(Index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(got < 0 ? 0 : std::min(size_t(got), size_t(len)));
    return s;
}

void TWinItemStrings::Put(int Index, const std::string& S) {
    CheckIndex(Index);
    if (!InWindow()) {
        Saved[size_t(Index)].S = S;
        return;
    }
    // The window has no replace: the row goes and comes back with its object and
    // the selection it had.
    HWND h = Window();
    UINT getSel = FMsg.Add == LB_ADDSTRING ? UINT(LB_GETCURSEL) : UINT(CB_GETCURSEL);
    UINT setSel = FMsg.Add == LB_ADDSTRING ? UINT(LB_SETCURSEL) : UINT(CB_SETCURSEL);
    LRESULT sel = SendMessage(h, getSel);
    LRESULT data = SendMessage(h, FMsg.GetData, WPARAM(Index));
    SendMessage(h, FMsg.Delete, WPARAM(Index));
    LRESULT r = SendMessage(h, FMsg.Insert, WPARAM(Index), reinterpret_cast<LPARAM>(S.c_str()));
    if (r >= 0) SendMessage(h, FMsg.SetData, WPARAM(r), data);
    if (sel >= 0) SendMessage(h, setSel, WPARAM(sel));
}

int TWinItemStrings::GetCount() const {
    if (!InWindow()) return int(Saved.size());
    LRESULT n = SendMessage(Window(), FMsg.GetCount);
    return n < 0 ? 0 : int(n);
}

TObject* TWinItemStrings::GetObject(int Index) const {
    if (!InWindow()) {
        CheckIndex(Index);
        return Saved[size_t(Index)].Object;
    }
    CheckIndex(Index);
    return reinterpret_cast<TObject*>(SendMessage(Window(), FMsg.GetData, WPARAM(Index)));
}

void TWinItemStrings::PutObject(int Index, TObject* AObject) {
    CheckIndex(Index);
    if (!InWindow()) Saved[size_t(Index)].Object = AObject;
    else SendMessage(Window(), FMsg.SetData, WPARAM(Index), reinterpret_cast<LPARAM>(AObject));
}

void TWinItemStrings::SetUpdateState(bool Updating) {
    if (!InWindow()) return;
    SendMessage(Window(), WM_SETREDRAW, Updating ? 0 : 1);
    if (!Updating) InvalidateRect(Window(), nullptr, true);
}

void TWinItemStrings::MoveToWindow() {
    HWND h = Window();
    SendMessage(h, WM_SETREDRAW, 0);
    for (const TSavedItem& it : Saved) {
        LRESULT r = SendMessage(h, FMsg.Add, 0, reinterpret_cast<LPARAM>(it.S.c_str()));
        if (r >= 0) SendMessage(h, FMsg.SetData, WPARAM(r), reinterpret_cast<LPARAM>(it.Object));
    }
    SendMessage(h, WM_SETREDRAW, 1);
    Saved.clear();
}

void TWinItemStrings::MoveFromWindow() {
    std::vector<TSavedItem> rows;
    int n = GetCount();
    rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i) rows.push_back({Get(i), GetObject(i)});
    Saved = std::move(rows);
}

TListBoxStrings::TListBoxStrings(TWinControl* AListBox)
    : TWinItemStrings(AListBox, {LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_GETTEXT,
                                 LB_GETTEXTLEN, LB_GETCOUNT, LB_GETITEMDATA, LB_SETITEMDATA, LB_FINDSTRINGEXACT}) {}

// ---------------------------------------------------------------- TCustomListBox

TCustomListBox::TCustomListBox(TComponent* AOwner)
    : TWinControl(AOwner), FCanvas(std::make_unique<TCanvas>()), FItems(std::make_unique<TListBoxStrings>(this)) {
    // The window class does its own capturing and tells of clicks by notification.
    ControlStyle = csSetCaption | csDoubleClicks | csOpaque;
    FWidth = 121;
    FHeight = 97;
    FTabStop = true;
    FColor = clWindow;
    FParentColor = false;
}

TCustomListBox::~TCustomListBox() {
    SetComponentState(csDestroying, true);
    DestroyHandle();
}

void TCustomListBox::CreateParams(TCreateParams& Params) {
    TWinControl::CreateParams(Params);
    CreateSubClass(Params, WC_LISTBOX);
    Params.Style |= DWORD(WS_VSCROLL) | DWORD(LBS_HASSTRINGS) | DWORD(LBS_NOTIFY);
    if (FSorted) Params.Style |= LBS_SORT;
    if (FMultiSelect) Params.Style |= FExtendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
    if (FStyle == lbOwnerDrawFixed) Params.Style |= LBS_OWNERDRAWFIXED;
    if (FStyle == lbOwnerDrawVariable) Params.Style |= LBS_OWNERDRAWVARIABLE;
    if (!FIntegralHeight) Params.Style |= LBS_NOINTEGRALHEIGHT;
    if (FBorderStyle == TBorderStyle::bsSingle) {
        if (GetCtl3D()) Params.ExStyle |= WS_EX_CLIENTEDGE;
        else Params.Style |= WS_BORDER;
    }
}

void TCustomListBox::SetBorderStyle(TBorderStyle Value) {
    if (FBorderStyle == Value) return;
    FBorderStyle = Value;
    RecreateWnd();
}

void TCustomListBox::SendFont() {
    if (HandleAllocated()) SendMessage(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(GetFont()->GetHandle()), 1);
}

void TCustomListBox::CreateWnd() {
    TWinControl::CreateWnd();
    SendFont();
    if (FStyle != lbStandard) SendMessage(FHandle, LB_SETITEMHEIGHT, 0, FItemHeight);
    FItems->Sorted = FSorted;
    FItems->MoveToWindow();
    if (FMultiSelect) {
        for (size_t i = 0; i < FSavedSelected.size(); ++i)
            if (FSavedSelected[i]) SendMessage(FHandle, LB_SETSEL, 1, LPARAM(i));
        if (FSavedItemIndex >= 0) SendMessage(FHandle, LB_SETCARETINDEX, WPARAM(FSavedItemIndex));
    } else if (FSavedItemIndex >= 0) {
        SendMessage(FHandle, LB_SETCURSEL, WPARAM(FSavedItemIndex));
    }
    if (FSavedTopIndex > 0) SendMessage(FHandle, LB_SETTOPINDEX, WPARAM(FSavedTopIndex));
    FSavedSelected.clear();
}

void TCustomListBox::DestroyWnd() { TWinControl::DestroyWnd(); }

int TCustomListBox::GetItemIndex() {
    if (!HandleAllocated()) return FSavedItemIndex;
    LRESULT r = SendMessage(FHandle, FMultiSelect ? LB_GETCARETINDEX : LB_GETCURSEL);
    return r < 0 ? -1 : int(r);
}

void TCustomListBox::SetItemIndex(int Value) {
    if (!HandleAllocated()) {
        FSavedItemIndex = Value < 0 || Value >= GetCount() ? -1 : Value;
        return;
    }
    if (GetItemIndex() == Value) return;
    if (FMultiSelect) SendMessage(FHandle, LB_SETCARETINDEX, WPARAM(Value));
    else SendMessage(FHandle, LB_SETCURSEL, WPARAM(Value));
}

bool TCustomListBox::GetSelected(int Index) {
    if (Index < 0 || Index >= GetCount()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    if (!HandleAllocated()) {
        if (FMultiSelect) return size_t(Index) < FSavedSelected.size() && FSavedSelected[size_t(Index)];
        return FSavedItemIndex == Index;
    }
    return SendMessage(FHandle, LB_GETSEL, WPARAM(Index)) > 0;
}

void TCustomListBox::SetSelected(int Index, bool Value) {
    if (Index < 0 || Index >= GetCount()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
    if (!HandleAllocated()) {
        if (FMultiSelect) {
            if (FSavedSelected.size() <= size_t(Index)) FSavedSelected.resize(size_t(Index) + 1);
            FSavedSelected[size_t(Index)] = Value;
        } else if (Value) {
            FSavedItemIndex = Index;
        } else if (FSavedItemIndex == Index) {
            FSavedItemIndex = -1;
        }
        return;
    }
    if (FMultiSelect) SendMessage(FHandle, LB_SETSEL, Value ? 1 : 0, Index);
    else if (Value) SendMessage(FHandle, LB_SETCURSEL, WPARAM(Index));
    else if (GetItemIndex() == Index) SendMessage(FHandle, LB_SETCURSEL, WPARAM(-1));
}

int TCustomListBox::GetSelCount() {
    if (!HandleAllocated()) {
        if (!FMultiSelect) return -1;
        return int(std::count(FSavedSelected.begin(), FSavedSelected.end(), true));
    }
    return int(SendMessage(FHandle, LB_GETSELCOUNT));
}

void TCustomListBox::SetMultiSelect(bool Value) {
    if (FMultiSelect == Value) return;
    FMultiSelect = Value;
    RecreateWnd();
}

void TCustomListBox::SetExtendedSelect(bool Value) {
    if (FExtendedSelect == Value) return;
    FExtendedSelect = Value;
    RecreateWnd();
}

void TCustomListBox::SetSorted(bool Value) {
    if (FSorted == Value) return;
    FSorted = Value;
    FItems->Sorted = Value;
    if (HandleAllocated()) {
        RecreateWnd();
        return;
    }
    if (Value)
        std::stable_sort(FItems->Saved.begin(), FItems->Saved.end(),
                         [](const TWinItemStrings::TSavedItem& a, const TWinItemStrings::TSavedItem& b) {
                             return CompareListBoxText(a.S, b.S) < 0;
                         });
}

void TCustomListBox::SetStyle(TListBoxStyle Value) {
    if (FStyle == Value) return;
    FStyle = Value;
    RecreateWnd();
}

int TCustomListBox::GetItemHeight() {
    if (HandleAllocated() && FStyle == lbStandard) return int(SendMessage(FHandle, LB_GETITEMHEIGHT));
    return FItemHeight;
}

void TCustomListBox::SetItemHeight(int Value) {
    if (Value <= 0 || FItemHeight == Value) return;
    FItemHeight = Value;
    if (FStyle != lbStandard) RecreateWnd();
}

int TCustomListBox::GetTopIndex() {
    if (!HandleAllocated()) return FSavedTopIndex;
    return int(SendMessage(FHandle, LB_GETTOPINDEX));
}

void TCustomListBox::SetTopIndex(int Value) {
    if (!HandleAllocated()) {
        FSavedTopIndex = std::max(0, Value);
        return;
    }
    if (GetTopIndex() != Value) SendMessage(FHandle, LB_SETTOPINDEX, WPARAM(Value));
}

void TCustomListBox::SetIntegralHeight(bool Value) {
    if (FIntegralHeight == Value) return;
    FIntegralHeight = Value;
    RecreateWnd();
}

int TCustomListBox::ItemAtPos(const TPoint& Pos, bool Existing) {
    int count = GetCount();
    if (!HandleAllocated()) return Existing ? -1 : count;
    TRect cr = GetClientRect();
    if (RectContains(cr, Pos)) {
        LRESULT r = SendMessage(FHandle, LB_ITEMFROMPOINT, 0, PackPoint(Pos.x, Pos.y));
        if (HIWORD(uintptr_t(r)) == 0) return LOWORD(uintptr_t(r));
    }
    return Existing ? -1 : count;
}

TRect TCustomListBox::ItemRect(int Index) {
    RECT r{0, 0, 0, 0};
    int count = GetCount();
    if (HandleAllocated() && ((Index >= 0 && Index < count) || (Index == 0 && count == 0))) {
        SendMessage(FHandle, LB_GETITEMRECT, WPARAM(Index), reinterpret_cast<LPARAM>(&r));
    } else if (HandleAllocated() && Index == count) {
        // The row a new item would take, just below the last one.
        int h = GetItemHeight();
        int top = count > 0 ? ItemRect(count - 1).bottom : 0;
        r = {0, top, GetClientRect().right, top + h};
    }
    return r;
}

void TCustomListBox::DrawItem(int Index, const TRect& Rect, TOwnerDrawState State) {
    if (OnDrawItem) {
        OnDrawItem(this, Index, Rect, State);
        return;
    }
    FCanvas->FillRect(Rect);
    if (Index >= 0 && Index < GetCount()) FCanvas->TextOut(Rect.left + 2, Rect.top, FItems->Get(Index));
}

void TCustomListBox::MeasureItem(int Index, int& Height) {
    if (OnMeasureItem) OnMeasureItem(this, Index, Height);
}

void PaintOwnerDrawItem(TCanvas* Canvas, TFont* Font, TColor Color, const DRAWITEMSTRUCT& Item,
                        const std::function<void(int Index, TRect& Rect, TOwnerDrawState State)>& Draw) {
    TOwnerDrawState state = OwnerDrawStateFromItemState(Item.itemState);
    TCanvasDCScope canvas(Canvas, Item.hDC);
    Canvas->SetFont(Font);
    Canvas->GetBrush()->SetStyle(bsSolid);
    Canvas->GetBrush()->SetColor(Color);
    if (int(Item.itemID) >= 0 && (state & odSelected)) {
        Canvas->GetBrush()->SetColor(clHighlight);
        Canvas->GetFont()->SetColor(clHighlightText);
    }
    TRect r = Item.rcItem;
    if (int(Item.itemID) >= 0) Draw(int(Item.itemID), r, state);
    else Canvas->FillRect(r);
    if (state & odFocused) Canvas->DrawFocusRect(r);
}

void TCustomListBox::CNDrawItem(TMessage& Message) {
    PaintOwnerDrawItem(FCanvas.get(), GetFont(), FColor, *reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam),
                       [this](int Index, TRect& Rect, TOwnerDrawState State) { DrawItem(Index, Rect, State); });
    Message.Result = 1;
}

void TCustomListBox::CNMeasureItem(TMessage& Message) {
    auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(Message.LParam);
    int h = FItemHeight;
    if (FStyle == lbOwnerDrawVariable) MeasureItem(int(mis->itemID), h);
    mis->itemHeight = UINT(std::max(1, h));
    Message.Result = 1;
}

void TCustomListBox::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CN_COMMAND:
        switch (HIWORD(Message.WParam)) {
        case LBN_SELCHANGE:
            Changed();
            Click();
            break;
        case LBN_DBLCLK: DblClick(); break;
        default: break;
        }
        return;
    case CN_DRAWITEM: CNDrawItem(Message); return;
    case CN_MEASUREITEM: CNMeasureItem(Message); return;
    case CM_FONTCHANGED:
        TWinControl::WndProc(Message);
        SendFont();
        return;
    case WM_DESTROY:
        // The rows and the selection outlive the window (a new one gets them).
        if (!HasState(csDestroying)) {
            FSavedItemIndex = GetItemIndex();
            FSavedTopIndex = GetTopIndex();
            FSavedSelected.clear();
            if (FMultiSelect) {
                int n = GetCount();
                for (int i = 0; i < n; ++i) FSavedSelected.push_back(SendMessage(FHandle, LB_GETSEL, WPARAM(i)) > 0);
            }
            FItems->MoveFromWindow();
        }
        break;
    default: break;
    }
    TWinControl::WndProc(Message);
}

} // namespace tess
