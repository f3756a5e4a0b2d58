#include "platform/window/stdclasses/comboboxclass.h"
#include "platform/window/stdclasses/classfont.h"
#include "platform/window/stdclasses/windowstates.h"

#include "platform/gdi/gdi.h"
#include "platform/window/stdclasses/editclass.h"
#include "platform/window/stdclasses/listboxclass.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace tess {

namespace {

enum : DWORD { CBS_KIND = 0x0003 };
constexpr int Edge = 2; // the sunken edge around the field

struct TCombo : TWindowState {
    DWORD Style = 0;
    HWND List = nullptr;
    HWND Edit = nullptr;
    WNDPROC EditProc = nullptr; // the edit's own procedure under ours
    HFONT Font = nullptr;
    bool Dropped = false;
    bool Focused = false;
    int SelAtOpen = -1;
    int MinVisible = 30;
    int DroppedWidth = 0;
    int FieldItemHeight = 15; // the row height of the field's own content
    int Updating = 0;         // field text set by the combo, not the user

    DWORD Kind() const { return Style & CBS_KIND; }
    bool Simple() const { return Kind() == CBS_SIMPLE; }
    bool ListOnly() const { return Kind() == CBS_DROPDOWNLIST; }
    bool OwnerDraw() const { return (Style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
};

TWindowStates<TCombo>& Combos() {
    static auto* m = new TWindowStates<TCombo>; // lives to the end of the process
    return *m;
}

std::shared_ptr<TCombo> FindShared(HWND h) { return Combos().Find(h); }

// The combo an edit window belongs to, for the edit's subclass procedure.
TCombo* FindByEdit(HWND Edit) {
    return Combos().FindIf([Edit](const TCombo& C) { return C.Edit == Edit; });
}

RECT ClientOf(HWND h) {
    RECT r;
    GetClientRect(h, r);
    return r;
}

// The field: the whole client area for the drop-down kinds, the top for the simple one.
RECT FieldRect(const TCombo& C) {
    RECT r = ClientOf(C.Wnd);
    if (C.Simple()) r.bottom = std::min<LONG>(r.bottom, C.FieldItemHeight + 2 * Edge + 4);
    return r;
}

RECT ButtonRect(const TCombo& C) {
    RECT f = FieldRect(C);
    if (C.Simple()) return {f.right, f.top, f.right, f.top};
    return {std::max<LONG>(f.left + Edge, f.right - Edge - ComboButtonWidth()), f.top + Edge, f.right - Edge,
            f.bottom - Edge};
}

// Where the field's content goes: inside the edge, left of the button.
RECT ContentRect(const TCombo& C) {
    RECT f = FieldRect(C), b = ButtonRect(C);
    return {f.left + Edge + 1, f.top + Edge + 1, std::max<LONG>(f.left + Edge + 1, b.left - 1), f.bottom - Edge - 1};
}

void Notify(TCombo& C, WORD Code) {
    HWND parent = GetParent(C.Wnd);
    if (parent == nullptr) return;
    WORD id = WORD(GetWindowLongPtr(C.Wnd, GWLP_ID));
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, Code), reinterpret_cast<LPARAM>(C.Wnd));
}

int CurSel(const TCombo& C) {
    LRESULT r = SendMessage(C.List, LB_GETCURSEL);
    return r < 0 ? -1 : int(r);
}

std::string ItemText(const TCombo& C, int Index) {
    LRESULT len = SendMessage(C.List, LB_GETTEXTLEN, WPARAM(Index));
    if (len < 0 || (C.OwnerDraw() && (C.Style & CBS_HASSTRINGS) == 0)) return {};
    std::string s(size_t(len) + 1, '\0');
    LRESULT got = SendMessage(C.List, LB_GETTEXT, WPARAM(Index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(got < 0 ? 0 : size_t(std::min(got, len)));
    return s;
}

void Invalidate(TCombo& C) { InvalidateRect(C.Wnd, nullptr, false); }

// The field shows the selected item (or nothing), without telling anyone.
void ShowSelection(TCombo& C) {
    int i = CurSel(C);
    std::string text = i >= 0 ? ItemText(C, i) : std::string();
    ++C.Updating;
    if (C.Edit != nullptr) {
        SendMessage(C.Edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (C.Focused) SendMessage(C.Edit, EM_SETSEL, 0, -1);
    } else {
        DefWindowProc(C.Wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    --C.Updating;
    Invalidate(C);
}

int ListHeight(const TCombo& C) {
    int count = int(SendMessage(C.List, LB_GETCOUNT));
    int rows = std::clamp(count, 1, std::max(1, C.MinVisible));
    int h = 0;
    if (C.Style & CBS_OWNERDRAWVARIABLE)
        for (int i = 0; i < rows; ++i) h += int(SendMessage(C.List, LB_GETITEMHEIGHT, WPARAM(i)));
    else h = rows * int(SendMessage(C.List, LB_GETITEMHEIGHT));
    return h + 2; // the border
}

void CloseUp(TCombo& C, bool Accept) {
    if (!C.Dropped) return;
    C.Dropped = false;
    ShowWindow(C.List, SW_HIDE);
    if (GetCapture() == C.List) ReleaseCapture();
    if (C.Gone) return;
    if (!Accept) SendMessage(C.List, LB_SETCURSEL, WPARAM(C.SelAtOpen));
    Notify(C, Accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    if (C.Gone) return;
    Notify(C, CBN_CLOSEUP);
    if (C.Gone) return;
    Invalidate(C);
}

void DropDown(TCombo& C) {
    if (C.Dropped || C.Simple() || !IsWindowEnabled(C.Wnd)) return;
    // The parent may fill the list now, before it is measured.
    Notify(C, CBN_DROPDOWN);
    if (C.Gone) return;
    C.SelAtOpen = CurSel(C);
    RECT wr;
    GetWindowRect(C.Wnd, wr);
    int width = std::max<int>(wr.right - wr.left, C.DroppedWidth);
    int height = ListHeight(C);
    int x = wr.left, y = wr.bottom;
    RECT work = GetWorkArea();
    if (y + height > work.bottom && wr.top - height >= work.top) y = wr.top - height;
    if (x + width > work.right) x = std::max<int>(work.left, work.right - width);
    SetWindowPos(C.List, HWND_TOPMOST, x, y, width, height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    if (C.SelAtOpen >= 0) SendMessage(C.List, LB_SETCURSEL, WPARAM(C.SelAtOpen));
    C.Dropped = true;
    SetCapture(C.List);
    Invalidate(C);
}

void Choose(TCombo& C, int Index) {
    SendMessage(C.List, LB_SETCURSEL, WPARAM(Index));
    ShowSelection(C);
    CloseUp(C, true);
    if (C.Gone) return;
    Notify(C, CBN_SELCHANGE);
}

void PaintField(TCombo& C, HDC dc) {
    RECT f = FieldRect(C);
    bool enabled = IsWindowEnabled(C.Wnd);
    HWND parent = GetParent(C.Wnd);
    SelectObject(dc, ClassFont(C.Font));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    HBRUSH bg = nullptr;
    if (parent != nullptr)
        bg = reinterpret_cast<HBRUSH>(
            SendMessage(parent, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(C.Wnd)));
    if (bg == nullptr) bg = GetSysColorBrush(COLOR_WINDOW);
    if (!enabled) bg = GetSysColorBrush(COLOR_BTNFACE);
    COLORREF text = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    RECT inner = f;
    InflateRect(&inner, -Edge, -Edge);
    FillRect(dc, &inner, bg);
    RECT edge = f;
    DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    if (!C.Simple()) {
        RECT b = ButtonRect(C);
        UINT state = DFCS_SCROLLCOMBOBOX | (C.Dropped ? DFCS_PUSHED | DFCS_FLAT : 0u) | (enabled ? 0u : DFCS_INACTIVE);
        DrawFrameControl(dc, &b, DFC_SCROLL, state);
    }
    if (C.Edit != nullptr) return; // the edit paints the text
    RECT cr = ContentRect(C);
    int sel = CurSel(C);
    if (C.Dropped) sel = C.SelAtOpen;
    bool focus = C.Focused && !C.Dropped && C.ListOnly();
    if (C.OwnerDraw() && parent != nullptr) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_COMBOBOX;
        dis.CtlID = UINT(GetWindowLongPtr(C.Wnd, GWLP_ID));
        dis.itemID = UINT(sel);
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = ODS_COMBOBOXEDIT | (focus ? ODS_SELECTED | ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED);
        dis.hwndItem = C.Wnd;
        dis.hDC = dc;
        dis.rcItem = cr;
        dis.itemData = sel >= 0 ? uintptr_t(SendMessage(C.List, LB_GETITEMDATA, WPARAM(sel))) : 0;
        int s = SaveDC(dc);
        SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
        RestoreDC(dc, s);
        return;
    }
    std::string shown = GetWindowText(C.Wnd);
    if (focus) {
        FillRect(dc, &cr, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
        SetTextColor(dc, text);
    }
    SetBkMode(dc, TRANSPARENT);
    RECT tr{cr.left + 1, cr.top, cr.right, cr.bottom};
    DrawText(dc, shown, &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    if (focus) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        DrawFocusRect(dc, &cr);
    }
}

void Paint(TCombo& C, HDC Given) {
    PAINTSTRUCT ps;
    HDC dc = Given != nullptr ? Given : BeginPaint(C.Wnd, ps);
    int saved = SaveDC(dc);
    PaintField(C, dc);
    RestoreDC(dc, saved);
    if (Given == nullptr) EndPaint(C.Wnd, ps);
}

void Layout(TCombo& C) {
    RECT cr = ClientOf(C.Wnd);
    if (C.Edit != nullptr) {
        RECT e = ContentRect(C);
        MoveWindow(C.Edit, e.left, e.top, e.right - e.left, e.bottom - e.top, true);
    }
    if (C.Simple()) {
        RECT f = FieldRect(C);
        MoveWindow(C.List, 0, f.bottom, cr.right, std::max<LONG>(0, cr.bottom - f.bottom), true);
    }
}

// Keys the combo handles itself; false leaves the key to the caller.
bool OnKey(TCombo& C, WORD Key, bool Alt) {
    if ((Key == VK_F4 && !Alt) || (Alt && (Key == VK_DOWN || Key == VK_UP))) {
        if (C.Dropped) CloseUp(C, true);
        else DropDown(C);
        return true;
    }
    if (C.Dropped && Key == VK_RETURN) {
        int i = CurSel(C);
        if (i >= 0) Choose(C, i);
        else CloseUp(C, true);
        return true;
    }
    if (C.Dropped && Key == VK_ESCAPE) {
        CloseUp(C, false);
        return true;
    }
    switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT: SendMessage(C.List, WM_KEYDOWN, Key, 0); return true;
    case VK_HOME:
    case VK_END:
        if (C.Edit != nullptr && !C.Dropped) return false; // they move the caret
        SendMessage(C.List, WM_KEYDOWN, Key, 0);
        return true;
    default: return false;
    }
}

// Under the field's edit: the keys that belong to the combo go to it.
LRESULT EditSubclassProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    TCombo* c = FindByEdit(hWnd);
    // Once the combo has gone its field is a plain edit to the end.
    if (c == nullptr) return EditWindowProc(hWnd, Msg, wParam, lParam);
    WNDPROC proc = c->EditProc;
    if (Msg == WM_KEYDOWN || Msg == WM_SYSKEYDOWN || Msg == WM_KEYUP || Msg == WM_SYSKEYUP || Msg == WM_CHAR) {
        // The combo's owner sees the key first (its events, the form's dialog keys).
        HWND combo = c->Wnd;
        TComboEditKey k{Msg, wParam, lParam};
        if (SendMessage(combo, CBX_EDITKEY, 0, reinterpret_cast<LPARAM>(&k)) != 0) return 0;
        if ((c = FindByEdit(hWnd)) == nullptr) return IsWindow(hWnd) ? EditWindowProc(hWnd, Msg, k.wParam, lParam) : 0;
        wParam = k.wParam;
    }
    if (Msg == WM_KEYDOWN || Msg == WM_SYSKEYDOWN) {
        bool alt = Msg == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0;
        if (OnKey(*c, WORD(wParam), alt)) return 0;
    }
    if (Msg == WM_CHAR && (wParam == '\r' || wParam == 27) && c->Dropped) return 0;
    if (Msg == WM_GETDLGCODE) {
        LRESULT r = CallWindowProc(proc, hWnd, Msg, wParam, lParam);
        c = FindByEdit(hWnd);
        return r | DLGC_WANTARROWS | (c != nullptr && c->Dropped ? LRESULT(DLGC_WANTALLKEYS) : 0);
    }
    if (Msg == WM_SETFOCUS || Msg == WM_KILLFOCUS) {
        c->Focused = Msg == WM_SETFOCUS;
        if (Msg == WM_KILLFOCUS && c->Dropped) CloseUp(*c, false);
    }
    return CallWindowProc(proc, hWnd, Msg, wParam, lParam);
}

void CreateParts(TCombo& C) {
    HWND h = C.Wnd;
    C.FieldItemHeight = ClassFontHeight(nullptr) + 2;
    DWORD ls = DWORD(LBS_NOTIFY) | DWORD(WS_VSCROLL) | DWORD(WS_BORDER);
    if (C.Style & CBS_SORT) ls |= LBS_SORT;
    if (C.Style & CBS_HASSTRINGS) ls |= LBS_HASSTRINGS;
    if (C.Style & CBS_OWNERDRAWFIXED) ls |= LBS_OWNERDRAWFIXED;
    if (C.Style & CBS_OWNERDRAWVARIABLE) ls |= LBS_OWNERDRAWVARIABLE;
    if (C.Style & CBS_DISABLENOSCROLL) ls |= LBS_DISABLENOSCROLL;
    if (C.Simple()) C.List = CreateWindowEx(0, WC_COMBOLBOX, "", ls | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, h, h);
    else
        C.List = CreateWindowEx(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, WC_COMBOLBOX, "", ls | WS_POPUP, 0,
                                0, 1, 1, GetAncestorTop(h), h);
    WNDCLASS edit;
    if (!C.ListOnly() && GetClassInfo(WC_EDIT, edit)) {
        C.Edit = CreateWindowEx(0, WC_EDIT, GetWindowText(h), WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 0, 0, h);
        if (C.Edit != nullptr) {
            SetWindowLongPtr(C.Edit, GWLP_ID, 1001);
            C.EditProc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(C.Edit, GWLP_WNDPROC));
            SetWindowLongPtr(C.Edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditSubclassProc));
        }
    }
    // Owner-drawn: the parent tells the field's and the rows' heights.
    if ((C.Style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0) {
        HWND parent = GetParent(h);
        for (int id : {-1, 0}) {
            if (parent == nullptr) break;
            if (id == 0 && (C.Style & CBS_OWNERDRAWVARIABLE)) break;
            MEASUREITEMSTRUCT mis;
            mis.CtlType = ODT_COMBOBOX;
            mis.CtlID = UINT(GetWindowLongPtr(h, GWLP_ID));
            mis.itemID = UINT(id);
            mis.itemHeight = UINT(ClassFontHeight(nullptr));
            mis.hwndItem = h;
            SendMessage(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
            if (C.Gone) return;
            if (id < 0) C.FieldItemHeight = std::max(1, int(mis.itemHeight));
            else SendMessage(C.List, LB_SETITEMHEIGHT, 0, LPARAM(std::max(1, int(mis.itemHeight))));
        }
    }
    Layout(C);
}

LRESULT Handle(TCombo& C, UINT Msg, WPARAM wParam, LPARAM lParam) {
    HWND h = C.Wnd;
    switch (Msg) {
    case WM_CREATE: CreateParts(C); return 0;
    case WM_DESTROY:
        if (C.List != nullptr && !C.Simple()) {
            HWND list = C.List;
            C.List = nullptr;
            if (GetCapture() == list) ReleaseCapture();
            DestroyWindow(list);
        }
        return DefWindowProc(h, Msg, wParam, lParam);
    case WM_PAINT: Paint(C, reinterpret_cast<HDC>(wParam)); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
        Layout(C);
        Invalidate(C);
        return 0;
    case WM_SETFONT:
        C.Font = reinterpret_cast<HFONT>(wParam);
        if (!C.OwnerDraw()) C.FieldItemHeight = ClassFontHeight(C.Font) + 2;
        if (C.List != nullptr) SendMessage(C.List, WM_SETFONT, wParam, lParam);
        if (C.Edit != nullptr) SendMessage(C.Edit, WM_SETFONT, wParam, lParam);
        Layout(C);
        if (lParam != 0) Invalidate(C);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(C.Font);
    case WM_ENABLE:
        if (C.Edit != nullptr) EnableWindow(C.Edit, wParam != 0);
        if (wParam == 0) CloseUp(C, false);
        Invalidate(C);
        return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (C.Dropped ? LRESULT(DLGC_WANTALLKEYS) : 0);
    case WM_SETFOCUS:
        if (C.Edit != nullptr) {
            SetFocus(C.Edit);
            SendMessage(C.Edit, EM_SETSEL, 0, -1);
            return 0;
        }
        C.Focused = true;
        Invalidate(C);
        Notify(C, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        C.Focused = false;
        CloseUp(C, false);
        if (C.Gone) return 0;
        Invalidate(C);
        Notify(C, CBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (C.Edit == nullptr && GetFocus() != h) SetFocus(h);
        if (C.Gone || C.Simple()) return 0;
        RECT b = ButtonRect(C);
        if (C.Edit == nullptr || PtInRect(&b, p)) {
            if (C.Dropped) CloseUp(C, true);
            else DropDown(C);
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (!C.Dropped) SendMessage(C.List, WM_KEYDOWN, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? VK_UP : VK_DOWN, 0);
        else SendMessage(C.List, Msg, wParam, lParam);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (OnKey(C, WORD(wParam), Msg == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0)) return 0;
        return DefWindowProc(h, Msg, wParam, lParam);
    case WM_CHAR:
        // First letters choose in a list-only combo.
        if (C.ListOnly() && wParam >= 0x20) SendMessage(C.List, WM_CHAR, wParam, lParam);
        return 0;
    case WM_COMMAND:
        if (reinterpret_cast<HWND>(lParam) == C.Edit && C.Edit != nullptr) {
            WORD code = HIWORD(wParam);
            if (code == EN_CHANGE && C.Updating == 0) {
                Notify(C, CBN_EDITUPDATE);
                if (!C.Gone) Notify(C, CBN_EDITCHANGE);
            }
            return 0;
        }
        return DefWindowProc(h, Msg, wParam, lParam);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX: {
        // The parts take the combo's colours from its parent.
        HWND parent = GetParent(h);
        if (parent == nullptr) return 0;
        return SendMessage(parent, Msg, wParam, reinterpret_cast<LPARAM>(h));
    }
    case WM_SETTEXT:
        if (C.Edit != nullptr) {
            ++C.Updating;
            LRESULT r = SendMessage(C.Edit, WM_SETTEXT, wParam, lParam);
            --C.Updating;
            return r;
        }
        if (C.ListOnly()) {
            // A list-only field shows items only: the text picks the item equal
            // to it; empty text clears the selection, other text is refused.
            const char* t = reinterpret_cast<const char*>(lParam);
            if (t == nullptr || *t == '\0') {
                SendMessage(C.List, LB_SETCURSEL, WPARAM(-1));
            } else {
                LRESULT i = SendMessage(C.List, LB_FINDSTRINGEXACT, WPARAM(-1), lParam);
                if (i < 0) return CB_ERR;
                SendMessage(C.List, LB_SETCURSEL, WPARAM(i));
            }
            ShowSelection(C);
            return 1;
        }
        DefWindowProc(h, Msg, wParam, lParam);
        Invalidate(C);
        return 1;
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        if (C.Edit != nullptr) return SendMessage(C.Edit, Msg, wParam, lParam);
        return DefWindowProc(h, Msg, wParam, lParam);

    case CBX_LISTSELCHANGE:
        if (C.Dropped) return 0; // only shown in the open list until chosen
        ShowSelection(C);
        Notify(C, CBN_SELCHANGE);
        return 0;
    case CBX_LISTCHOOSE: Choose(C, int(wParam)); return 0;
    case CBX_LISTCANCEL: CloseUp(C, false); return 0;

    case CB_ADDSTRING: return SendMessage(C.List, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING: return SendMessage(C.List, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: {
        LRESULT r = SendMessage(C.List, LB_DELETESTRING, wParam, lParam);
        Invalidate(C);
        return r;
    }
    case CB_RESETCONTENT:
        SendMessage(C.List, LB_RESETCONTENT);
        ShowSelection(C);
        return CB_OKAY;
    case CB_GETCOUNT: return SendMessage(C.List, LB_GETCOUNT);
    case CB_GETLBTEXT: return SendMessage(C.List, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return SendMessage(C.List, LB_GETTEXTLEN, wParam, lParam);
    case CB_GETITEMDATA: return SendMessage(C.List, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA: return SendMessage(C.List, LB_SETITEMDATA, wParam, lParam);
    case CB_FINDSTRING: return SendMessage(C.List, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return SendMessage(C.List, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: {
        LRESULT i = SendMessage(C.List, LB_FINDSTRING, wParam, lParam);
        if (i < 0) return CB_ERR;
        SendMessage(C.List, LB_SETCURSEL, WPARAM(i));
        ShowSelection(C);
        return i;
    }
    case CB_SETCURSEL: {
        // Selection and field text together; out of range clears both.
        LRESULT r = SendMessage(C.List, LB_SETCURSEL, wParam);
        if (C.Dropped) C.SelAtOpen = int(r);
        ShowSelection(C);
        return r < 0 ? CB_ERR : r;
    }
    case CB_GETCURSEL: return CurSel(C);
    case CB_SHOWDROPDOWN:
        if (wParam != 0) DropDown(C);
        else CloseUp(C, false);
        return 1;
    case CB_GETDROPPEDSTATE: return C.Dropped ? 1 : 0;
    case CB_SETITEMHEIGHT: {
        int hgt = int(lParam);
        if (hgt <= 0 || hgt > 255) return CB_ERR;
        if (int(intptr_t(wParam)) == -1) {
            C.FieldItemHeight = hgt;
            Layout(C);
            Invalidate(C);
            return CB_OKAY;
        }
        return SendMessage(C.List, LB_SETITEMHEIGHT, wParam, lParam);
    }
    case CB_GETITEMHEIGHT:
        if (int(intptr_t(wParam)) == -1) return C.FieldItemHeight;
        return SendMessage(C.List, LB_GETITEMHEIGHT, wParam);
    case CB_SETDROPPEDWIDTH: C.DroppedWidth = std::max(0, int(wParam)); return C.DroppedWidth;
    case CB_GETDROPPEDWIDTH: {
        RECT wr;
        GetWindowRect(h, wr);
        return std::max<int>(C.DroppedWidth, wr.right - wr.left);
    }
    case CB_GETDROPPEDCONTROLRECT: {
        if (lParam == 0) return CB_ERR;
        RECT wr;
        GetWindowRect(h, wr);
        wr.right = std::max<LONG>(wr.right, wr.left + C.DroppedWidth);
        wr.bottom += ListHeight(C);
        *reinterpret_cast<RECT*>(lParam) = wr;
        return 1;
    }
    case CB_SETMINVISIBLE:
        if (int(wParam) <= 0) return 0;
        C.MinVisible = int(wParam);
        return 1;
    case CB_GETMINVISIBLE: return C.MinVisible;
    case CB_GETCOMBOBOXINFO: {
        auto* info = reinterpret_cast<COMBOBOXINFO*>(lParam);
        if (info == nullptr) return 0;
        info->rcItem = ContentRect(C);
        info->rcButton = ButtonRect(C);
        info->stateButton = C.Dropped ? 0x8 : 0; // STATE_SYSTEM_PRESSED
        info->hwndCombo = h;
        info->hwndItem = C.Edit;
        info->hwndList = C.List;
        return 1;
    }
    case CB_LIMITTEXT: return C.Edit != nullptr ? SendMessage(C.Edit, EM_LIMITTEXT, wParam) : CB_ERR;
    case CB_GETEDITSEL: {
        if (C.Edit == nullptr) return CB_ERR;
        DWORD s = 0, e = 0;
        SendMessage(C.Edit, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = s;
        if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = e;
        return LRESULT(MAKELONG(WORD(s), WORD(e)));
    }
    case CB_SETEDITSEL:
        if (C.Edit == nullptr) return CB_ERR;
        SendMessage(C.Edit, EM_SETSEL, WPARAM(int16_t(LOWORD(uintptr_t(lParam)))),
                    LPARAM(int16_t(HIWORD(uintptr_t(lParam)))));
        return 1;
    default: break;
    }
    return DefWindowProc(h, Msg, wParam, lParam);
}

LRESULT ComboBoxWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (Msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        auto c = std::make_shared<TCombo>();
        c->Wnd = hWnd;
        c->Style = cs->style;
        Combos().Add(hWnd, std::move(c));
        // The scroll styles are the list's: the field itself shows no bars.
        if (cs->style & (WS_VSCROLL | WS_HSCROLL))
            SetWindowLongPtr(hWnd, GWL_STYLE, LONG_PTR(cs->style & ~DWORD(WS_VSCROLL | WS_HSCROLL)));
        return DefWindowProc(hWnd, Msg, wParam, lParam);
    }
    if (Msg == WM_NCDESTROY) {
        std::shared_ptr<TCombo> gone = Combos().Remove(hWnd);
        return DefWindowProc(hWnd, Msg, wParam, lParam);
    }
    std::shared_ptr<TCombo> keep = FindShared(hWnd);
    if (keep == nullptr) return DefWindowProc(hWnd, Msg, wParam, lParam);
    return Handle(*keep, Msg, wParam, lParam);
}

} // namespace

int ComboButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

void RegisterComboBoxClass() {
    WNDCLASS c;
    c.style = CS_DBLCLKS;
    c.lpfnWndProc = &ComboBoxWindowProc;
    c.lpszClassName = WC_COMBOBOX;
    RegisterClass(c);
}

void RegisterComboLBoxClass() {
    WNDCLASS l;
    l.style = CS_DBLCLKS | CS_SAVEBITS;
    l.lpfnWndProc = &ListBoxWindowProc;
    l.hbrBackground = reinterpret_cast<HBRUSH>(uintptr_t(COLOR_WINDOW + 1));
    l.lpszClassName = WC_COMBOLBOX;
    RegisterClass(l);
}

} // namespace tess
