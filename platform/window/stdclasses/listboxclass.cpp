#include "platform/window/stdclasses/listboxclass.h"
#include "platform/window/stdclasses/classfont.h"
#include "platform/window/stdclasses/windowstates.h"

#include "platform/gdi/gdi.h"
#include "platform/sys/rect.h"
#include "platform/window/windowtest.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace tess {

namespace {

struct TItem {
    std::string Text;
    uintptr_t Data = 0;
    bool Sel = false;
    int Height = 0; // variable owner draw only
};

struct TListBox : TWindowState {
    DWORD Style = 0;
    std::vector<TItem> Items;
    int Cur = -1;    // the selection of a single-selection list
    int Caret = 0;   // the row with the focus
    int Anchor = -1; // where an extended selection starts
    int Top = 0;
    int ItemHeight = 13;
    HFONT Font = nullptr;
    bool Focused = false;
    bool Tracking = false;
    int PressRow = -1; // the row the last press chose
    bool Redraw = true;
    HWND Combo = nullptr; // the combo box this list drops down for
    std::string Typed;    // type-ahead prefix
    uint64_t TypedAt = 0;

    bool Multi() const { return (Style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
    bool Extended() const { return (Style & LBS_EXTENDEDSEL) != 0; }
    bool OwnerDraw() const { return (Style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
    bool Variable() const { return (Style & LBS_OWNERDRAWVARIABLE) != 0; }
    bool HasStrings() const { return !OwnerDraw() || (Style & LBS_HASSTRINGS) != 0; }
    bool Popup() const { return (Style & WS_POPUP) != 0; }
    int Count() const { return int(Items.size()); }
    bool Valid(int i) const { return i >= 0 && i < Count(); }
    int RowHeight(int i) const { return Variable() && Valid(i) ? Items[size_t(i)].Height : ItemHeight; }
};

TWindowStates<TListBox>& Lists() {
    static auto* m = new TWindowStates<TListBox>; // lives to the end of the process
    return *m;
}

std::shared_ptr<TListBox> FindShared(HWND h) { return Lists().Find(h); }

char Fold(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

bool StartsWithFolded(const std::string& S, const std::string& Prefix) {
    if (Prefix.size() > S.size()) return false;
    for (size_t i = 0; i < Prefix.size(); ++i)
        if (Fold(S[i]) != Fold(Prefix[i])) return false;
    return true;
}

bool EqualFolded(const std::string& A, const std::string& B) { return A.size() == B.size() && StartsWithFolded(A, B); }

RECT Client(const TListBox& L) {
    RECT r;
    GetClientRect(L.Wnd, r);
    return r;
}

// The window that hears about the list: its combo's parent for a combo's list.
HWND Listener(const TListBox& L) { return GetParent(L.Combo != nullptr ? L.Combo : L.Wnd); }
HWND Speaker(const TListBox& L) { return L.Combo != nullptr ? L.Combo : L.Wnd; }

int VisibleRows(const TListBox& L) {
    int h = Client(L).bottom;
    if (!L.Variable()) return std::max(1, h / std::max(1, L.ItemHeight));
    int n = 0, y = 0;
    for (int i = L.Top; i < L.Count(); ++i) {
        y += L.RowHeight(i);
        if (y > h) break;
        ++n;
    }
    return std::max(1, n);
}

// The highest top row that still fills the client area.
int MaxTop(const TListBox& L) {
    int h = Client(L).bottom;
    if (!L.Variable()) return std::max(0, L.Count() - std::max(1, h / std::max(1, L.ItemHeight)));
    int y = 0, i = L.Count();
    while (i > 0 && y + L.RowHeight(i - 1) <= h) y += L.RowHeight(--i);
    return std::min(i, std::max(0, L.Count() - 1));
}

int RowTop(const TListBox& L, int Index) {
    if (!L.Variable()) return (Index - L.Top) * L.ItemHeight;
    int y = 0;
    if (Index >= L.Top)
        for (int i = L.Top; i < Index; ++i) y += L.RowHeight(i);
    else
        for (int i = Index; i < L.Top; ++i) y -= L.RowHeight(i);
    return y;
}

RECT RowRect(const TListBox& L, int Index) {
    int t = RowTop(L, Index);
    return {0, t, Client(L).right, t + L.RowHeight(Index)};
}

// The row at a client y; -1 above the first shown row's top when nothing is there.
int RowAtY(const TListBox& L, int Y) {
    if (L.Count() == 0) return -1;
    if (!L.Variable()) {
        int i = L.Top + (Y >= 0 ? Y / std::max(1, L.ItemHeight) : -1 - (-Y - 1) / std::max(1, L.ItemHeight));
        return i;
    }
    int y = 0, i = L.Top;
    if (Y < 0) return L.Top - 1;
    while (i < L.Count() && y + L.RowHeight(i) <= Y) y += L.RowHeight(i++);
    return i;
}

void Invalidate(TListBox& L) {
    if (L.Redraw) InvalidateRect(L.Wnd, nullptr, true);
}

void UpdateScroll(TListBox& L) {
    if (!L.Redraw || (L.Style & WS_VSCROLL) == 0) return;
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | ((L.Style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0u);
    si.nMin = 0;
    si.nMax = std::max(0, L.Count() - 1);
    si.nPage = UINT(L.Count() == 0 ? 1 : VisibleRows(L));
    si.nPos = L.Top;
    SetScrollInfo(L.Wnd, SB_VERT, si, true);
}

void SetTop(TListBox& L, int Top) {
    Top = std::clamp(Top, 0, MaxTop(L));
    if (Top == L.Top) return;
    L.Top = Top;
    UpdateScroll(L);
    Invalidate(L);
}

void MakeVisible(TListBox& L, int Index) {
    if (!L.Valid(Index)) return;
    if (Index < L.Top) {
        SetTop(L, Index);
        return;
    }
    int h = Client(L).bottom;
    if (RowTop(L, Index) + L.RowHeight(Index) <= h) return;
    // Scroll so the row ends at the bottom.
    int top = Index, y = L.RowHeight(Index);
    while (top > 0 && y + L.RowHeight(top - 1) <= h) y += L.RowHeight(--top);
    SetTop(L, top);
}

void Notify(TListBox& L, WORD Code) {
    if (L.Combo != nullptr) {
        // The combo hears of selections through its own messages; a double click
        // in a simple combo's list is the combo's.
        HWND parent = GetParent(L.Combo);
        if (Code == LBN_DBLCLK && parent != nullptr)
            SendMessage(parent, WM_COMMAND, MAKEWPARAM(WORD(GetWindowLongPtr(L.Combo, GWLP_ID)), CBN_DBLCLK),
                        reinterpret_cast<LPARAM>(L.Combo));
        return;
    }
    if (Code == LBN_SELCHANGE || Code == LBN_DBLCLK || Code == LBN_SELCANCEL) {
        if ((L.Style & LBS_NOTIFY) == 0) return;
    }
    HWND parent = GetParent(L.Wnd);
    if (parent == nullptr) return;
    WORD id = WORD(GetWindowLongPtr(L.Wnd, GWLP_ID));
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, Code), reinterpret_cast<LPARAM>(L.Wnd));
}

// What is selected, to tell whether a user action changed it.
std::vector<int> Selection(const TListBox& L) {
    std::vector<int> s;
    if (!L.Multi()) {
        if (L.Valid(L.Cur)) s.push_back(L.Cur);
        return s;
    }
    for (int i = 0; i < L.Count(); ++i)
        if (L.Items[size_t(i)].Sel) s.push_back(i);
    return s;
}

// After a user action: the selection change goes out once, when there was one.
void UserChanged(TListBox& L, const std::vector<int>& Before) {
    if (Selection(L) == Before) return;
    if (L.Combo != nullptr) SendMessage(L.Combo, CBX_LISTSELCHANGE, WPARAM(L.Cur), 0);
    else Notify(L, LBN_SELCHANGE);
}

void SetCaret(TListBox& L, int Index) {
    if (L.Caret == Index) return;
    L.Caret = Index;
    Invalidate(L);
}

void SelectOnly(TListBox& L, int Index) {
    if (!L.Multi()) {
        if (L.Cur != Index) {
            L.Cur = Index;
            Invalidate(L);
        }
    } else {
        for (int i = 0; i < L.Count(); ++i) L.Items[size_t(i)].Sel = i == Index;
        Invalidate(L);
    }
    if (L.Valid(Index)) L.Caret = Index;
}

void SelectRange(TListBox& L, int From, int To, bool Value, bool Others) {
    if (From > To) std::swap(From, To);
    for (int i = 0; i < L.Count(); ++i) {
        bool in = i >= From && i <= To;
        if (in) L.Items[size_t(i)].Sel = Value;
        else if (Others) L.Items[size_t(i)].Sel = false;
    }
    Invalidate(L);
}

void MeasureRow(TListBox& L, int Index) {
    TItem& it = L.Items[size_t(Index)];
    it.Height = L.ItemHeight;
    HWND parent = Listener(L);
    if (parent == nullptr) return;
    MEASUREITEMSTRUCT mis;
    mis.CtlType = L.Combo != nullptr ? ODT_COMBOBOX : ODT_LISTBOX;
    mis.CtlID = UINT(GetWindowLongPtr(Speaker(L), GWLP_ID));
    mis.itemID = UINT(Index);
    mis.itemHeight = UINT(L.ItemHeight);
    mis.itemData = it.Data;
    mis.hwndItem = Speaker(L);
    SendMessage(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    it.Height = std::max(1, int(mis.itemHeight));
}

int InsertAt(TListBox& L, int Index, LPARAM lParam) {
    TItem it;
    if (L.HasStrings()) it.Text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
    else it.Data = uintptr_t(lParam);
    if (Index < 0 || Index > L.Count()) Index = L.Count();
    L.Items.insert(L.Items.begin() + Index, std::move(it));
    if (L.Cur >= Index) ++L.Cur;
    if (L.Anchor >= Index) ++L.Anchor;
    if (L.Caret >= Index && L.Count() > 1) ++L.Caret;
    if (L.Variable()) MeasureRow(L, Index);
    UpdateScroll(L);
    Invalidate(L);
    return Index;
}

int SortedPlace(const TListBox& L, const std::string& S) {
    auto it = std::upper_bound(L.Items.begin(), L.Items.end(), S,
                               [](const std::string& s, const TItem& i) { return CompareListBoxText(s, i.Text) < 0; });
    return int(it - L.Items.begin());
}

LRESULT DeleteAt(TListBox& L, int Index) {
    if (!L.Valid(Index)) return LB_ERR;
    L.Items.erase(L.Items.begin() + Index);
    if (L.Cur == Index) L.Cur = -1;
    else if (L.Cur > Index) --L.Cur;
    if (L.Anchor == Index) L.Anchor = -1;
    else if (L.Anchor > Index) --L.Anchor;
    if (L.Caret > Index || L.Caret >= L.Count()) L.Caret = std::max(0, L.Caret - 1);
    L.Top = std::clamp(L.Top, 0, MaxTop(L));
    UpdateScroll(L);
    Invalidate(L);
    return L.Count();
}

// Search from the row after Start, wrapping; -1 when nothing matches.
int FindFrom(const TListBox& L, int Start, const std::string& S, bool Exact) {
    int n = L.Count();
    if (n == 0 || !L.HasStrings()) return -1;
    if (Start < -1 || Start >= n) Start = -1;
    for (int k = 1; k <= n; ++k) {
        int i = (Start + k) % n;
        const std::string& t = L.Items[size_t(i)].Text;
        if (Exact ? EqualFolded(t, S) : StartsWithFolded(t, S)) return i;
    }
    return -1;
}

void Paint(TListBox& L, HDC Given) {
    PAINTSTRUCT ps;
    HDC dc = Given != nullptr ? Given : BeginPaint(L.Wnd, ps);
    int saved = SaveDC(dc);
    RECT cr = Client(L);
    HWND listener = Listener(L);
    HWND speaker = Speaker(L);
    bool enabled = IsWindowEnabled(speaker);
    SelectObject(dc, ClassFont(L.Font));
    SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    HBRUSH bg = nullptr;
    if (listener != nullptr)
        bg = reinterpret_cast<HBRUSH>(
            SendMessage(listener, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(speaker)));
    if (bg == nullptr) bg = GetSysColorBrush(COLOR_WINDOW);
    if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    COLORREF text = GetTextColor(dc), back = GetBkColor(dc);
    int y = 0;
    int i = L.Top;
    for (; i < L.Count() && y < cr.bottom; ++i) {
        RECT r{0, y, cr.right, y + L.RowHeight(i)};
        y = r.bottom;
        bool sel = L.Multi() ? L.Items[size_t(i)].Sel : i == L.Cur;
        bool focus = L.Focused && i == L.Caret;
        if (L.OwnerDraw() && listener != nullptr) {
            DRAWITEMSTRUCT dis;
            dis.CtlType = L.Combo != nullptr ? ODT_COMBOBOX : ODT_LISTBOX;
            dis.CtlID = UINT(GetWindowLongPtr(speaker, GWLP_ID));
            dis.itemID = UINT(i);
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = (sel ? ODS_SELECTED : 0u) | (focus ? ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED);
            dis.hwndItem = speaker;
            dis.hDC = dc;
            dis.rcItem = r;
            dis.itemData = L.Items[size_t(i)].Data;
            int s = SaveDC(dc);
            SendMessage(listener, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
            RestoreDC(dc, s);
            continue;
        }
        if (sel) {
            FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        } else {
            FillRect(dc, &r, bg);
            SetTextColor(dc, text);
        }
        SetBkMode(dc, TRANSPARENT);
        RECT tr{r.left + 2, r.top, r.right, r.bottom};
        DrawText(dc, L.Items[size_t(i)].Text, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
        if (focus) {
            SetTextColor(dc, text);
            SetBkColor(dc, back);
            DrawFocusRect(dc, &r);
        }
    }
    if (y < cr.bottom) {
        RECT rest{0, y, cr.right, cr.bottom};
        FillRect(dc, &rest, bg);
    }
    // An empty list with the focus still shows where it is.
    if (L.Count() == 0 && L.Focused && !L.OwnerDraw()) {
        RECT r{0, 0, cr.right, L.ItemHeight};
        SetTextColor(dc, text);
        SetBkColor(dc, back);
        DrawFocusRect(dc, &r);
    }
    RestoreDC(dc, saved);
    if (Given == nullptr) EndPaint(L.Wnd, ps);
}

bool KeyDown(WORD Key) { return GetKeyState(Key) < 0; }

// Moves the focus row the way a key does, selecting as the list's kind wants.
void MoveTo(TListBox& L, int Index) {
    if (L.Count() == 0) return;
    Index = std::clamp(Index, 0, L.Count() - 1);
    auto before = Selection(L);
    if (!L.Multi()) {
        SelectOnly(L, Index);
    } else if (L.Extended() && KeyDown(VK_SHIFT)) {
        if (!L.Valid(L.Anchor)) L.Anchor = L.Caret;
        SelectRange(L, L.Anchor, Index, true, !KeyDown(VK_CONTROL));
        L.Caret = Index;
    } else if (L.Extended() && !KeyDown(VK_CONTROL)) {
        SelectOnly(L, Index);
        L.Anchor = Index;
    } else {
        SetCaret(L, Index); // the multiple kind and Ctrl only move the focus
    }
    MakeVisible(L, Index);
    Invalidate(L);
    UserChanged(L, before);
}

void OnKey(TListBox& L, WORD Key) {
    int page = std::max(1, VisibleRows(L) - 1);
    int from = L.Multi() ? L.Caret : (L.Valid(L.Cur) ? L.Cur : -1);
    switch (Key) {
    case VK_UP: MoveTo(L, from < 0 ? 0 : from - 1); break;
    case VK_DOWN: MoveTo(L, from + 1); break;
    case VK_PRIOR: MoveTo(L, from < 0 ? 0 : from - page); break;
    case VK_NEXT: MoveTo(L, from < 0 ? page : from + page); break;
    case VK_HOME: MoveTo(L, 0); break;
    case VK_END: MoveTo(L, L.Count() - 1); break;
    case VK_SPACE:
        if (L.Multi() && L.Valid(L.Caret)) {
            auto before = Selection(L);
            if (L.Extended() && !KeyDown(VK_CONTROL)) SelectOnly(L, L.Caret);
            else L.Items[size_t(L.Caret)].Sel = !L.Items[size_t(L.Caret)].Sel;
            L.Anchor = L.Caret;
            Invalidate(L);
            UserChanged(L, before);
        }
        break;
    default: break;
    }
}

// First letters select: typed quickly one after another they make a prefix;
// the same letter again moves on to the next row starting with it.
void OnChar(TListBox& L, char C) {
    if (!L.HasStrings() || static_cast<unsigned char>(C) < 0x20 || L.Count() == 0) return;
    uint64_t now = WindowClockNow();
    if (now - L.TypedAt > 1000) L.Typed.clear();
    L.TypedAt = now;
    L.Typed += C;
    int from = L.Multi() ? L.Caret : L.Cur;
    bool repeat = std::all_of(L.Typed.begin(), L.Typed.end(), [&](char c) { return Fold(c) == Fold(C); });
    int found = -1;
    if (repeat) found = FindFrom(L, from, std::string(1, C), false);
    if (found < 0) found = FindFrom(L, from - 1, L.Typed, false);
    if (found >= 0) MoveTo(L, found);
}

// Selection by a press or a drag to a row.
void PointAt(TListBox& L, int Row, bool Press, WPARAM Keys) {
    if (L.Count() == 0) return;
    Row = std::clamp(Row, 0, L.Count() - 1);
    auto before = Selection(L);
    if (!L.Multi()) {
        SelectOnly(L, Row);
    } else if (L.Extended()) {
        bool shift = (Keys & MK_SHIFT) != 0, ctrl = (Keys & MK_CONTROL) != 0;
        if (Press && ctrl && !shift) {
            L.Items[size_t(Row)].Sel = !L.Items[size_t(Row)].Sel;
            L.Anchor = Row;
        } else if (shift || !Press) {
            if (!L.Valid(L.Anchor)) L.Anchor = Row;
            SelectRange(L, L.Anchor, Row, true, !ctrl);
        } else {
            SelectOnly(L, Row);
            L.Anchor = Row;
        }
        L.Caret = Row;
    } else if (Press) {
        L.Items[size_t(Row)].Sel = !L.Items[size_t(Row)].Sel;
        L.Caret = Row;
    }
    MakeVisible(L, Row);
    Invalidate(L);
    if (L.Combo == nullptr || !L.Popup()) UserChanged(L, before);
}

bool InsideWindow(const TListBox& L, int X, int Y) {
    RECT wr;
    GetWindowRect(L.Wnd, wr);
    POINT p{X, Y};
    ClientToScreen(L.Wnd, p);
    return RectContains(wr, p);
}

void OnVScroll(TListBox& L, int Code) {
    int page = std::max(1, VisibleRows(L) - 1);
    switch (Code) {
    case SB_LINEUP: SetTop(L, L.Top - 1); break;
    case SB_LINEDOWN: SetTop(L, L.Top + 1); break;
    case SB_PAGEUP: SetTop(L, L.Top - page); break;
    case SB_PAGEDOWN: SetTop(L, L.Top + page); break;
    case SB_TOP: SetTop(L, 0); break;
    case SB_BOTTOM: SetTop(L, L.Count()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO si;
        si.fMask = SIF_TRACKPOS;
        GetScrollInfo(L.Wnd, SB_VERT, si);
        SetTop(L, si.nTrackPos);
        break;
    }
    default: break;
    }
}

// A press in the scroll bar strip of a pop-up list that holds the mouse: the
// bar is reached through the client coordinates the capture gives.
bool ScrollBarPress(TListBox& L, int X, int Y) {
    RECT cr = Client(L);
    if (X < cr.right || Y < 0 || Y >= cr.bottom || !InsideWindow(L, X, Y)) return false;
    int arrow = GetSystemMetrics(SM_CYVSCROLL);
    if (Y < arrow) OnVScroll(L, SB_LINEUP);
    else if (Y >= cr.bottom - arrow) OnVScroll(L, SB_LINEDOWN);
    else OnVScroll(L, Y < cr.bottom / 2 ? SB_PAGEUP : SB_PAGEDOWN);
    return true;
}

LRESULT ItemFromPoint(const TListBox& L, LPARAM Pt) {
    int x = GET_X_LPARAM(Pt), y = GET_Y_LPARAM(Pt);
    RECT cr = Client(L);
    if (L.Count() == 0) return MAKELONG(0, 1);
    int row = RowAtY(L, y);
    bool outside = x < 0 || x >= cr.right || y < 0 || y >= cr.bottom || row < 0 || row >= L.Count();
    row = std::clamp(row, 0, L.Count() - 1);
    return LRESULT(MAKELONG(WORD(row), WORD(outside ? 1 : 0)));
}

LRESULT Handle(TListBox& L, UINT Msg, WPARAM wParam, LPARAM lParam) {
    HWND h = L.Wnd;
    switch (Msg) {
    case WM_PAINT: Paint(L, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_ERASEBKGND: return 1; // the paint fills every pixel
    case WM_SIZE:
        L.Top = std::clamp(L.Top, 0, MaxTop(L));
        UpdateScroll(L);
        Invalidate(L);
        return 0;
    case WM_SETFONT:
        L.Font = reinterpret_cast<HFONT>(wParam);
        if (!L.OwnerDraw()) L.ItemHeight = ClassFontHeight(L.Font);
        UpdateScroll(L);
        if (lParam != 0) Invalidate(L);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(L.Font);
    case WM_SETREDRAW:
        L.Redraw = wParam != 0;
        if (L.Redraw) {
            UpdateScroll(L);
            Invalidate(L);
        }
        return 0;
    case WM_ENABLE: Invalidate(L); return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        L.Focused = true;
        Invalidate(L);
        Notify(L, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        L.Focused = false;
        L.Tracking = false;
        Invalidate(L);
        Notify(L, LBN_KILLFOCUS);
        return 0;
    case WM_MOUSEACTIVATE: return L.Popup() ? MA_NOACTIVATE : MA_ACTIVATE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        if (L.Combo != nullptr && L.Popup()) {
            if (ScrollBarPress(L, x, y)) return 0;
            RECT cr = Client(L);
            if (x < 0 || y < 0 || x >= cr.right || y >= cr.bottom) {
                SendMessage(L.Combo, CBX_LISTCANCEL, 0, 0);
                return 0;
            }
            L.Tracking = true;
            PointAt(L, RowAtY(L, y), true, wParam);
            return 0;
        }
        if (L.Combo == nullptr && GetFocus() != h) SetFocus(h);
        else if (L.Combo != nullptr && GetFocus() != L.Combo && !IsChild(L.Combo, GetFocus())) SetFocus(L.Combo);
        if (L.Gone || L.Count() == 0) return 0;
        SetCapture(h);
        L.Tracking = true;
        int row = RowAtY(L, y);
        // The first press may have scrolled a half-shown row into view: the
        // double click is on the row that press chose, not the one now under it.
        if (Msg == WM_LBUTTONDBLCLK && L.Valid(L.PressRow)) row = L.PressRow;
        L.PressRow = row;
        if (row >= 0 && row < L.Count()) PointAt(L, row, true, wParam);
        if (Msg == WM_LBUTTONDBLCLK && !L.Gone) Notify(L, LBN_DBLCLK);
        return 0;
    }
    case WM_MOUSEMOVE: {
        int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        RECT cr = Client(L);
        if (L.Combo != nullptr && L.Popup()) {
            // The row under the pointer is shown selected while the list is open.
            if (x >= 0 && x < cr.right && y >= 0 && y < cr.bottom) {
                int row = RowAtY(L, y);
                if (L.Valid(row)) PointAt(L, row, false, 0);
            } else if (L.Tracking) {
                if (y < 0) PointAt(L, L.Top - 1, false, 0);
                else if (y >= cr.bottom) PointAt(L, RowAtY(L, cr.bottom - 1) + 1, false, 0);
            }
            return 0;
        }
        if (!L.Tracking || GetCapture() != h) return 0;
        int row = y < 0 ? L.Top - 1 : (y >= cr.bottom ? RowAtY(L, cr.bottom - 1) + 1 : RowAtY(L, y));
        PointAt(L, row, false, wParam);
        return 0;
    }
    case WM_LBUTTONUP: {
        bool was = L.Tracking;
        L.Tracking = false;
        if (L.Combo != nullptr && L.Popup()) {
            int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
            RECT cr = Client(L);
            (void)was;
            if (x >= 0 && x < cr.right && y >= 0 && y < cr.bottom && L.Valid(RowAtY(L, y)))
                SendMessage(L.Combo, CBX_LISTCHOOSE, WPARAM(RowAtY(L, y)), 0);
            return 0;
        }
        if (GetCapture() == h) ReleaseCapture();
        return 0;
    }
    case WM_ACTIVATEAPP:
        // The program lost the focus to another one: an open drop-down closes.
        if (wParam == 0 && L.Combo != nullptr && L.Popup() && IsWindowVisible(h))
            SendMessage(L.Combo, CBX_LISTCANCEL, 0, 0);
        return 0;
    case WM_CAPTURECHANGED:
        L.Tracking = false;
        // An open drop-down that loses the mouse closes.
        if (L.Combo != nullptr && L.Popup() && IsWindowVisible(h)) SendMessage(L.Combo, CBX_LISTCANCEL, 0, 0);
        return 0;
    case WM_MOUSEWHEEL: {
        int d = GET_WHEEL_DELTA_WPARAM(wParam);
        SetTop(L, L.Top - d / WHEEL_DELTA * 3);
        return 0;
    }
    case WM_VSCROLL: OnVScroll(L, LOWORD(wParam)); return 0;
    case WM_KEYDOWN: OnKey(L, WORD(wParam)); return 0;
    case WM_CHAR: OnChar(L, char(wParam)); return 0;

    case LBX_SETCOMBO: L.Combo = reinterpret_cast<HWND>(wParam); return 0;

    case LB_ADDSTRING: {
        int at = L.Count();
        if ((L.Style & LBS_SORT) && L.HasStrings())
            at = SortedPlace(L, lParam != 0 ? reinterpret_cast<const char*>(lParam) : "");
        return InsertAt(L, at, lParam);
    }
    case LB_INSERTSTRING: {
        int at = int(intptr_t(wParam));
        if (at > L.Count()) return LB_ERR;
        return InsertAt(L, at, lParam);
    }
    case LB_DELETESTRING: return DeleteAt(L, int(intptr_t(wParam)));
    case LB_RESETCONTENT:
        L.Items.clear();
        L.Cur = -1;
        L.PressRow = -1; // a press on the old rows chose none of the new
        L.Anchor = -1;
        L.Caret = 0;
        L.Top = 0;
        UpdateScroll(L);
        Invalidate(L);
        return 0;
    case LB_GETCOUNT: return L.Count();
    case LB_GETTEXT: {
        int i = int(intptr_t(wParam));
        if (!L.Valid(i) || lParam == 0) return LB_ERR;
        const TItem& it = L.Items[size_t(i)];
        if (!L.HasStrings()) {
            std::memcpy(reinterpret_cast<void*>(lParam), &it.Data, sizeof it.Data);
            return sizeof it.Data;
        }
        std::memcpy(reinterpret_cast<char*>(lParam), it.Text.c_str(), it.Text.size() + 1);
        return LRESULT(it.Text.size());
    }
    case LB_GETTEXTLEN: {
        int i = int(intptr_t(wParam));
        if (!L.Valid(i)) return LB_ERR;
        return L.HasStrings() ? LRESULT(L.Items[size_t(i)].Text.size()) : LRESULT(sizeof(uintptr_t));
    }
    case LB_GETITEMDATA: {
        int i = int(intptr_t(wParam));
        return L.Valid(i) ? LRESULT(L.Items[size_t(i)].Data) : LB_ERR;
    }
    case LB_SETITEMDATA: {
        int i = int(intptr_t(wParam));
        if (!L.Valid(i)) return LB_ERR;
        L.Items[size_t(i)].Data = uintptr_t(lParam);
        return LB_OKAY;
    }
    case LB_SETCURSEL: {
        if (L.Multi()) return LB_ERR;
        int i = int(intptr_t(wParam));
        if (!L.Valid(i)) {
            if (L.Cur != -1) {
                L.Cur = -1;
                Invalidate(L);
            }
            return LB_ERR;
        }
        SelectOnly(L, i);
        MakeVisible(L, i);
        return i;
    }
    case LB_GETCURSEL:
        if (L.Multi()) return L.Count() == 0 ? LRESULT(LB_ERR) : LRESULT(L.Caret);
        return L.Valid(L.Cur) ? LRESULT(L.Cur) : LRESULT(LB_ERR);
    case LB_SETSEL: {
        if (!L.Multi()) return LB_ERR;
        int i = int(lParam);
        if (i == -1) {
            for (auto& it : L.Items) it.Sel = wParam != 0;
        } else {
            if (!L.Valid(i)) return LB_ERR;
            L.Items[size_t(i)].Sel = wParam != 0;
            L.Caret = i;
        }
        Invalidate(L);
        return LB_OKAY;
    }
    case LB_GETSEL: {
        int i = int(intptr_t(wParam));
        if (!L.Valid(i)) return LB_ERR;
        return L.Multi() ? (L.Items[size_t(i)].Sel ? 1 : 0) : (i == L.Cur ? 1 : 0);
    }
    case LB_GETSELCOUNT: return L.Multi() ? LRESULT(Selection(L).size()) : LB_ERR;
    case LB_GETSELITEMS: {
        if (!L.Multi()) return LB_ERR;
        auto s = Selection(L);
        int n = std::min(int(wParam), int(s.size()));
        auto* out = reinterpret_cast<int*>(lParam);
        for (int k = 0; k < n && out != nullptr; ++k) out[k] = s[size_t(k)];
        return n;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
        if (!L.Multi()) return LB_ERR;
        int a, b;
        bool on;
        if (Msg == LB_SELITEMRANGE) {
            a = LOWORD(uintptr_t(lParam));
            b = HIWORD(uintptr_t(lParam));
            on = wParam != 0;
        } else {
            a = int(intptr_t(wParam));
            b = int(lParam);
            on = a <= b;
        }
        a = std::clamp(a, 0, std::max(0, L.Count() - 1));
        b = std::clamp(b, 0, std::max(0, L.Count() - 1));
        if (L.Count() > 0) SelectRange(L, a, b, on, false);
        return LB_OKAY;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
        if (lParam == 0) return LB_ERR;
        int i = FindFrom(L, int(intptr_t(wParam)), reinterpret_cast<const char*>(lParam), Msg == LB_FINDSTRINGEXACT);
        return i < 0 ? LRESULT(LB_ERR) : LRESULT(i);
    }
    case LB_SELECTSTRING: {
        if (lParam == 0 || L.Multi()) return LB_ERR;
        int i = FindFrom(L, int(intptr_t(wParam)), reinterpret_cast<const char*>(lParam), false);
        if (i < 0) return LB_ERR;
        SelectOnly(L, i);
        MakeVisible(L, i);
        return i;
    }
    case LB_GETTOPINDEX: return L.Top;
    case LB_SETTOPINDEX: {
        int i = int(intptr_t(wParam));
        if (i < 0 || (i >= L.Count() && L.Count() > 0)) return LB_ERR;
        SetTop(L, i);
        return LB_OKAY;
    }
    case LB_GETITEMRECT: {
        int i = int(intptr_t(wParam));
        if (lParam == 0 || (!L.Valid(i) && !(i == 0 && L.Count() == 0))) return LB_ERR;
        *reinterpret_cast<RECT*>(lParam) = RowRect(L, i);
        return LB_OKAY;
    }
    case LB_SETANCHORINDEX:
        if (!L.Valid(int(intptr_t(wParam)))) return LB_ERR;
        L.Anchor = int(intptr_t(wParam));
        return LB_OKAY;
    case LB_GETANCHORINDEX: return L.Anchor;
    case LB_SETCARETINDEX: {
        int i = int(intptr_t(wParam));
        if (!L.Valid(i)) return LB_ERR;
        SetCaret(L, i);
        MakeVisible(L, i);
        return LB_OKAY;
    }
    case LB_GETCARETINDEX: return L.Caret;
    case LB_SETITEMHEIGHT: {
        int hgt = std::clamp(int(LOWORD(uintptr_t(lParam))), 1, 255);
        if (L.Variable()) {
            int i = int(intptr_t(wParam));
            if (!L.Valid(i)) return LB_ERR;
            L.Items[size_t(i)].Height = hgt;
        } else {
            L.ItemHeight = hgt;
        }
        L.Top = std::clamp(L.Top, 0, MaxTop(L));
        UpdateScroll(L);
        Invalidate(L);
        return LB_OKAY;
    }
    case LB_GETITEMHEIGHT:
        return L.Variable() && L.Valid(int(intptr_t(wParam))) ? L.RowHeight(int(wParam)) : L.ItemHeight;
    case LB_ITEMFROMPOINT: return ItemFromPoint(L, lParam);
    case LB_SETCOUNT: return LB_ERR; // no data-less lists
    default: break;
    }
    return DefWindowProc(h, Msg, wParam, lParam);
}

} // namespace

int CompareListBoxText(const std::string& A, const std::string& B) {
    size_t n = std::min(A.size(), B.size());
    for (size_t i = 0; i < n; ++i) {
        char a = Fold(A[i]), b = Fold(B[i]);
        if (a != b) return static_cast<unsigned char>(a) < static_cast<unsigned char>(b) ? -1 : 1;
    }
    if (A.size() != B.size()) return A.size() < B.size() ? -1 : 1;
    return A.compare(B) < 0 ? -1 : (A == B ? 0 : 1);
}

LRESULT ListBoxWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (Msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        auto l = std::make_shared<TListBox>();
        l->Wnd = hWnd;
        l->Style = cs->style;
        l->ItemHeight = ClassFontHeight(nullptr);
        // A combo box makes its list with itself as the creation parameter.
        if (cs->lpszClass != nullptr && std::strcmp(cs->lpszClass, WC_COMBOLBOX) == 0)
            l->Combo = static_cast<HWND>(cs->lpCreateParams);
        Lists().Add(hWnd, std::move(l));
        return DefWindowProc(hWnd, Msg, wParam, lParam);
    }
    if (Msg == WM_NCDESTROY) {
        std::shared_ptr<TListBox> gone = Lists().Remove(hWnd);
        return DefWindowProc(hWnd, Msg, wParam, lParam);
    }
    std::shared_ptr<TListBox> keep = FindShared(hWnd);
    TListBox* l = keep.get();
    if (l == nullptr) return DefWindowProc(hWnd, Msg, wParam, lParam);
    if (Msg == WM_CREATE && (l->Style & LBS_OWNERDRAWFIXED) != 0 && l->Combo == nullptr) {
        // The parent tells the row height of a fixed owner-drawn list once.
        HWND parent = GetParent(hWnd);
        if (parent != nullptr) {
            MEASUREITEMSTRUCT mis;
            mis.CtlType = ODT_LISTBOX;
            mis.CtlID = UINT(GetWindowLongPtr(hWnd, GWLP_ID));
            mis.itemID = 0;
            mis.itemHeight = UINT(l->ItemHeight);
            mis.hwndItem = hWnd;
            SendMessage(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
            if (l->Gone) return 0;
            l->ItemHeight = std::max(1, int(mis.itemHeight));
        }
        return 0;
    }
    return Handle(*l, Msg, wParam, lParam);
}

void RegisterListBoxClass() {
    WNDCLASS c;
    c.style = CS_DBLCLKS;
    c.lpfnWndProc = &ListBoxWindowProc;
    c.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOW + 1));
    c.lpszClassName = WC_LISTBOX;
    RegisterClass(c);
}

} // namespace tess
