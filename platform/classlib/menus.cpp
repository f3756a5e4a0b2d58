// Menu items and pop-up menus drawn in the classic menu look.

#include "platform/classlib/menus.h"

#include "platform/classlib/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace tess {

// ------------------------------------------------------------------ shortcuts

TShortCut ShortCut(WORD Key, TShiftState Shift) {
    if ((Key & 0xFF00) != 0) return scNone;
    TShortCut r = Key;
    if (Shift & ssShift) r |= scShift;
    if (Shift & ssCtrl) r |= scCtrl;
    if (Shift & ssAlt) r |= scAlt;
    return r;
}

void ShortCutToKey(TShortCut Value, WORD& Key, TShiftState& Shift) {
    Key = Value & 0xFF;
    Shift = 0;
    if (Value & scShift) Shift |= ssShift;
    if (Value & scCtrl) Shift |= ssCtrl;
    if (Value & scAlt) Shift |= ssAlt;
}

namespace {

std::string KeyName(WORD Key) {
    if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return std::string(1, char(Key));
    if (Key >= VK_F1 && Key <= VK_F1 + 23) return "F" + std::to_string(Key - VK_F1 + 1);
    if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD0 + 9) return "Num " + std::to_string(Key - VK_NUMPAD0);
    switch (Key) {
    case VK_BACK: return "BkSp";
    case VK_TAB: return "Tab";
    case VK_RETURN: return "Enter";
    case VK_ESCAPE: return "Esc";
    case VK_SPACE: return "Space";
    case VK_PRIOR: return "PgUp";
    case VK_NEXT: return "PgDn";
    case VK_END: return "End";
    case VK_HOME: return "Home";
    case VK_LEFT: return "Left";
    case VK_UP: return "Up";
    case VK_RIGHT: return "Right";
    case VK_DOWN: return "Down";
    case VK_INSERT: return "Ins";
    case VK_DELETE: return "Del";
    case 0xBA: return ";";
    case 0xBB: return "=";
    case 0xBC: return ",";
    case 0xBD: return "-";
    case 0xBE: return ".";
    case 0xBF: return "/";
    case 0xC0: return "`";
    case 0xDB: return "[";
    case 0xDC: return "\\";
    case 0xDD: return "]";
    case 0xDE: return "'";
    default: return {};
    }
}

} // namespace

std::string ShortCutToText(TShortCut Value) {
    std::string name = KeyName(WORD(Value & 0xFF));
    if (name.empty()) return {};
    std::string r;
    if (Value & scShift) r += "Shift+";
    if (Value & scCtrl) r += "Ctrl+";
    if (Value & scAlt) r += "Alt+";
    return r + name;
}

char GetHotkey(const std::string& Caption) {
    for (size_t i = 0; i + 1 < Caption.size(); ++i) {
        if (Caption[i] != '&') continue;
        if (Caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return char(std::toupper(static_cast<unsigned char>(Caption[i + 1])));
    }
    return 0;
}

std::string StripHotkey(const std::string& Caption) {
    std::string r;
    r.reserve(Caption.size());
    for (size_t i = 0; i < Caption.size(); ++i) {
        if (Caption[i] == '&') {
            if (i + 1 < Caption.size() && Caption[i + 1] == '&') ++i;
            else continue;
        }
        r += Caption[i];
    }
    return r;
}

// ------------------------------------------------------------------ the open menu

namespace {

struct TLevel {
    HWND Wnd = nullptr;
    TMenuItem* Parent = nullptr;
    std::vector<TMenuItem*> Shown; // the visible items, top to bottom
    std::vector<RECT> Rects;       // their places in the window's client area
    int Hot = -1;
    RECT Screen{};
};

struct TTracker {
    TPopupMenu* Menu = nullptr;
    std::vector<TLevel> Levels;
    HWND KeyWnd = nullptr; // the window whose keys the menu takes
};

thread_local std::unique_ptr<TTracker> GTracker;
// Windows whose procedure the menu replaced, with the one it replaced; kept
// while another procedure sits on top of ours.
thread_local std::map<HWND, WNDPROC> GHooked;

const char* const MenuClassName = "TessPopupMenu";
constexpr int Border = 3;      // raised edge and a pixel of space
constexpr int CheckWidth = 18; // room for a check mark left of the text
constexpr int ArrowWidth = 18; // room for a sub-menu arrow right of the text
constexpr int LineHeight = 9;

LRESULT MenuWndProc(HWND, UINT, WPARAM, LPARAM);
LRESULT KeyHookProc(HWND, UINT, WPARAM, LPARAM);
void CloseAll();

bool HasSubItems(TMenuItem* Item) {
    for (int i = 0; i < Item->Count(); ++i)
        if (Item->Items(i)->Visible) return true;
    return false;
}

bool Selectable(TMenuItem* Item) { return Item->Enabled && !Item->IsLine(); }

HFONT MenuFont(bool Bold) {
    thread_local HFONT normal = nullptr, bold = nullptr;
    if (normal == nullptr) {
        normal = HFONT(GetStockObject(DEFAULT_GUI_FONT));
        LOGFONT lf{};
        GetObject(normal, sizeof lf, &lf);
        lf.lfWeight = FW_BOLD;
        bold = CreateFontIndirect(&lf);
        if (bold == nullptr) bold = normal;
    }
    return Bold ? bold : normal;
}

// Places the items and gives the window's size.
SIZE Layout(TLevel& L) {
    HDC dc = CreateCompatibleDC(nullptr);
    TEXTMETRIC tm{};
    SelectObject(dc, MenuFont(false));
    GetTextMetrics(dc, &tm);
    int itemH = std::max<int>(tm.tmHeight + 5, 16);
    int textW = 0, keyW = 0;
    for (TMenuItem* it : L.Shown) {
        if (it->IsLine()) continue;
        SIZE s{};
        SelectObject(dc, MenuFont(it->Default));
        std::string text = StripHotkey(it->GetCaption());
        GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &s);
        textW = std::max<int>(textW, s.cx);
        std::string key = ShortCutToText(it->ShortCut);
        if (!key.empty()) {
            GetTextExtentPoint32(dc, key.c_str(), int(key.size()), &s);
            keyW = std::max<int>(keyW, s.cx);
        }
    }
    DeleteDC(dc);
    int inner = CheckWidth + textW + (keyW > 0 ? 20 + keyW : 0) + ArrowWidth;
    L.Rects.clear();
    int y = Border;
    for (TMenuItem* it : L.Shown) {
        int h = it->IsLine() ? LineHeight : itemH;
        L.Rects.push_back({Border, y, Border + inner, y + h});
        y += h;
    }
    return {inner + 2 * Border, y + Border};
}

void EnsureClass() {
    static bool done = false;
    if (done) return;
    WNDCLASS c;
    c.style = CS_SAVEBITS;
    c.lpfnWndProc = &MenuWndProc;
    c.hCursor = LoadCursor(nullptr, IDC_ARROW);
    c.lpszClassName = MenuClassName;
    RegisterClass(c);
    done = true;
}

// Opens a level showing Parent's items at Y, its left edge at X (its right
// edge or its middle for the other alignments); one that does not fit on the
// right ends at AltX instead.
bool OpenLevel(TTracker& T, TMenuItem* Parent, int X, int Y, int AltX, TPopupAlignment Align) {
    TLevel L;
    L.Parent = Parent;
    for (int i = 0; i < Parent->Count(); ++i)
        if (Parent->Items(i)->Visible) L.Shown.push_back(Parent->Items(i));
    if (L.Shown.empty()) return false;
    SIZE s = Layout(L);
    RECT area = GetWorkArea();
    int x = Align == TPopupAlignment::paRight ? X - s.cx : Align == TPopupAlignment::paCenter ? X - s.cx / 2 : X;
    int y = Y;
    if (x + s.cx > area.right) x = AltX - s.cx;
    if (y + s.cy > area.bottom) y = std::max<int>(area.top, Y - s.cy);
    x = std::max<int>(area.left, std::min<int>(x, area.right - s.cx));
    y = std::max<int>(area.top, y);
    EnsureClass();
    L.Wnd = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, MenuClassName, "", WS_POPUP, x, y, s.cx,
                           s.cy, nullptr);
    if (L.Wnd == nullptr) return false;
    L.Screen = {x, y, x + s.cx, y + s.cy};
    T.Levels.push_back(std::move(L));
    SetWindowPos(T.Levels.back().Wnd, HWND_TOPMOST, x, y, s.cx, s.cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    return true;
}

// Menu windows whose procedure is running on this thread.
thread_local int GInMenuProc = 0;

void DropWindow(HWND Wnd) {
    if (GInMenuProc == 0) {
        DestroyWindow(Wnd);
        return;
    }
    ShowWindow(Wnd, SW_HIDE);
    // Not from inside a menu window's procedure: the loop frees it a moment later.
    PostThreadCall(GetCurrentThreadIdForWindows(), [Wnd] {
        if (IsWindow(Wnd)) DestroyWindow(Wnd);
    });
}

void CloseLevelsAfter(TTracker& T, size_t Keep) {
    while (T.Levels.size() > Keep) {
        DropWindow(T.Levels.back().Wnd);
        T.Levels.pop_back();
    }
}

void SetHot(TLevel& L, int Index) {
    if (L.Hot == Index) return;
    auto redraw = [&](int i) {
        if (i >= 0 && size_t(i) < L.Rects.size()) InvalidateRect(L.Wnd, &L.Rects[size_t(i)], false);
    };
    redraw(L.Hot);
    L.Hot = Index;
    redraw(L.Hot);
}

// Opens the sub-menu of the level's highlighted item.
void OpenSub(TTracker& T, size_t Level, bool SelectFirst) {
    CloseLevelsAfter(T, Level + 1);
    TLevel& L = T.Levels[Level];
    if (L.Hot < 0) return;
    TMenuItem* it = L.Shown[size_t(L.Hot)];
    if (!it->Enabled || !HasSubItems(it)) return;
    RECT r = L.Rects[size_t(L.Hot)];
    RECT scr = L.Screen;
    if (!OpenLevel(T, it, scr.right - Border, scr.top + r.top - Border, scr.left + Border, TPopupAlignment::paLeft))
        return;
    if (SelectFirst) {
        TLevel& S = T.Levels.back();
        for (size_t i = 0; i < S.Shown.size(); ++i)
            if (Selectable(S.Shown[i])) {
                SetHot(S, int(i));
                break;
            }
    }
}

void Choose(TMenuItem* Item) {
    std::shared_ptr<bool> alive = Item->Alive;
    CloseAll();
    // The click runs from the loop, once the menu is gone, as a posted command would.
    PostThreadCall(GetCurrentThreadIdForWindows(), [alive, Item] {
        if (*alive) Item->Click();
    });
}

// Acts on the highlighted item as Return does.
void Activate(TTracker& T) {
    size_t d = T.Levels.size() - 1;
    TLevel& L = T.Levels[d];
    int hot = L.Hot;
    if (hot < 0)
        for (size_t i = 0; i < L.Shown.size(); ++i)
            if (L.Shown[i]->Default) hot = int(i);
    if (hot < 0) return;
    TMenuItem* it = L.Shown[size_t(hot)];
    if (!Selectable(it)) return;
    SetHot(L, hot);
    if (HasSubItems(it)) OpenSub(T, d, true);
    else Choose(it);
}

void MoveHot(TLevel& L, int Step) {
    int n = int(L.Shown.size());
    int i = L.Hot;
    for (int k = 0; k < n; ++k) {
        i = i < 0 ? (Step > 0 ? 0 : n - 1) : (i + Step + n) % n;
        if (Selectable(L.Shown[size_t(i)])) {
            SetHot(L, i);
            return;
        }
    }
}

// Drops the character messages a key that closed the menu has left in the queue.
void EatChars(HWND Wnd) {
    MSG m;
    while (PeekMessage(m, Wnd, WM_CHAR, WM_CHAR, PM_REMOVE)) {
    }
    while (PeekMessage(m, Wnd, WM_SYSCHAR, WM_SYSCHAR, PM_REMOVE)) {
    }
}

// A key for the open menu; true when the menu used or swallowed it.
bool MenuKey(UINT Msg, WPARAM Key) {
    TTracker* T = GTracker.get();
    if (T == nullptr || T->Levels.empty()) return false;
    HWND keyWnd = T->KeyWnd;
    size_t d = T->Levels.size() - 1;
    TLevel& L = T->Levels[d];
    if (Msg == WM_KEYDOWN || Msg == WM_SYSKEYDOWN) {
        switch (Key) {
        case VK_DOWN: MoveHot(L, 1); break;
        case VK_UP: MoveHot(L, -1); break;
        case VK_HOME:
            L.Hot = -1;
            MoveHot(L, 1);
            break;
        case VK_END:
            L.Hot = -1;
            MoveHot(L, -1);
            break;
        case VK_RIGHT: OpenSub(*T, d, true); break;
        case VK_LEFT:
            if (d > 0) CloseLevelsAfter(*T, d);
            break;
        case VK_ESCAPE:
            if (d > 0) CloseLevelsAfter(*T, d);
            else CloseAll();
            EatChars(keyWnd);
            break;
        case VK_RETURN:
            Activate(*T);
            if (GTracker == nullptr) EatChars(keyWnd);
            break;
        case VK_MENU:
        case VK_F10: CloseAll(); break;
        default: break;
        }
        return true;
    }
    if (Msg == WM_CHAR || Msg == WM_SYSCHAR) {
        char c = char(std::toupper(int(Key & 0xFF)));
        if (Key < 32 || Key > 255) return true;
        std::vector<int> matches;
        for (size_t i = 0; i < L.Shown.size(); ++i)
            if (Selectable(L.Shown[i]) && GetHotkey(L.Shown[i]->GetCaption()) == c) matches.push_back(int(i));
        if (matches.size() == 1) {
            SetHot(L, matches[0]);
            Activate(*T);
        } else if (matches.size() > 1) {
            auto next = std::upper_bound(matches.begin(), matches.end(), L.Hot);
            SetHot(L, next == matches.end() ? matches[0] : *next);
        }
        return true;
    }
    return Msg == WM_KEYUP || Msg == WM_SYSKEYUP;
}

bool IsKeyMessage(UINT Msg) {
    return Msg == WM_KEYDOWN || Msg == WM_KEYUP || Msg == WM_CHAR || Msg == WM_SYSKEYDOWN || Msg == WM_SYSKEYUP ||
           Msg == WM_SYSCHAR;
}

WNDPROC Original(HWND Wnd) {
    auto it = GHooked.find(Wnd);
    return it == GHooked.end() ? &DefWindowProc : it->second;
}

LRESULT KeyHookProc(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC orig = Original(Wnd);
    if (GTracker != nullptr && GTracker->KeyWnd == Wnd) {
        if (IsKeyMessage(Msg) && MenuKey(Msg, wParam)) return 0;
        if (Msg == WM_KILLFOCUS || Msg == WM_DESTROY) CloseAll();
    }
    LRESULT r = CallWindowProc(orig, Wnd, Msg, wParam, lParam);
    if (Msg == WM_NCDESTROY) GHooked.erase(Wnd);
    return r;
}

void Hook(TTracker& T, HWND Wnd) {
    T.KeyWnd = Wnd;
    if (Wnd == nullptr) return;
    auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtr(Wnd, GWLP_WNDPROC));
    if (current == &KeyHookProc || current == &MenuWndProc) return;
    GHooked[Wnd] = current;
    SetWindowLongPtr(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KeyHookProc));
}

void Unhook(HWND Wnd) {
    if (Wnd == nullptr || !IsWindow(Wnd)) return;
    auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtr(Wnd, GWLP_WNDPROC));
    auto it = GHooked.find(Wnd);
    if (current == &KeyHookProc && it != GHooked.end()) {
        SetWindowLongPtr(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second));
        GHooked.erase(it);
    }
}

void CloseAll() {
    std::unique_ptr<TTracker> T = std::move(GTracker);
    if (T == nullptr) return;
    Unhook(T->KeyWnd);
    HWND cap = GetCapture();
    for (TLevel& L : T->Levels)
        if (cap == L.Wnd) ReleaseCapture();
    for (TLevel& L : T->Levels) DropWindow(L.Wnd);
    TPopupMenu* menu = T->Menu;
    T.reset();
    if (menu != nullptr && menu->OnClose) menu->OnClose(menu);
}

// The level and item at a screen point; level -1 outside the menu.
std::pair<int, int> HitTest(TTracker& T, POINT Screen) {
    for (int l = int(T.Levels.size()) - 1; l >= 0; --l) {
        TLevel& L = T.Levels[size_t(l)];
        if (!PtInRect(&L.Screen, Screen)) continue;
        POINT p{Screen.x - L.Screen.left, Screen.y - L.Screen.top};
        for (size_t i = 0; i < L.Rects.size(); ++i)
            if (PtInRect(&L.Rects[i], p)) return {l, int(i)};
        return {l, -1};
    }
    return {-1, -1};
}

void PaintLevel(TLevel& L, HDC Dc) {
    RECT client{0, 0, L.Screen.right - L.Screen.left, L.Screen.bottom - L.Screen.top};
    FillRect(Dc, &client, GetSysColorBrush(COLOR_MENU));
    RECT edge = client;
    DrawEdge(Dc, &edge, EDGE_RAISED, BF_RECT);
    SetBkMode(Dc, TRANSPARENT);
    for (size_t i = 0; i < L.Shown.size(); ++i) {
        TMenuItem* it = L.Shown[i];
        RECT r = L.Rects[i];
        if (it->IsLine()) {
            RECT line{r.left, r.top + LineHeight / 2 - 1, r.right, r.top + LineHeight / 2 + 1};
            DrawEdge(Dc, &line, EDGE_ETCHED, BF_TOP);
            continue;
        }
        bool hot = int(i) == L.Hot;
        if (hot) FillRect(Dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SelectObject(Dc, MenuFont(it->Default));
        if (it->Checked) {
            RECT c{r.left, r.top, r.left + CheckWidth, r.bottom};
            DrawFrameControl(Dc, &c, DFC_MENU, DFCS_MENUCHECK);
        }
        RECT text{r.left + CheckWidth, r.top, r.right - ArrowWidth, r.bottom};
        std::string key = ShortCutToText(it->ShortCut);
        auto draw = [&](int dx, int dy, COLORREF colour) {
            SetTextColor(Dc, colour);
            RECT t = text;
            OffsetRect(&t, dx, dy);
            DrawText(Dc, it->GetCaption(), &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
            if (!key.empty()) DrawText(Dc, key, &t, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
        };
        if (!it->Enabled) {
            // Disabled text is engraved: a light copy below right, the grey on top.
            if (!hot) draw(1, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
            draw(0, 0, GetSysColor(COLOR_GRAYTEXT));
        } else {
            draw(0, 0, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        }
        if (HasSubItems(it)) {
            RECT a{r.right - ArrowWidth, r.top, r.right, r.bottom};
            DrawFrameControl(Dc, &a, DFC_MENU, DFCS_MENUARROW);
        }
    }
}

TLevel* LevelOf(HWND Wnd) {
    if (GTracker == nullptr) return nullptr;
    for (TLevel& L : GTracker->Levels)
        if (L.Wnd == Wnd) return &L;
    return nullptr;
}

POINT ScreenPoint(HWND Wnd, LPARAM lParam) {
    POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ClientToScreen(Wnd, p);
    return p;
}

LRESULT MenuProc(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam);

LRESULT MenuWndProc(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    ++GInMenuProc;
    struct TLeave {
        ~TLeave() { --GInMenuProc; }
    } leave;
    return MenuProc(Wnd, Msg, wParam, lParam);
}

LRESULT MenuProc(HWND Wnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    TTracker* T = GTracker.get();
    TLevel* L = LevelOf(Wnd);
    switch (Msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Wnd, ps);
        if (L != nullptr) PaintLevel(*L, dc);
        EndPaint(Wnd, ps);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (L == nullptr) return 0;
        auto [level, item] = HitTest(*T, ScreenPoint(Wnd, lParam));
        if (level < 0) {
            TLevel& last = T->Levels.back();
            if (T->Levels.size() == 1) SetHot(last, -1);
            return 0;
        }
        TLevel& H = T->Levels[size_t(level)];
        if (item >= 0 && H.Shown[size_t(item)]->IsLine()) item = -1;
        if (item == H.Hot) return 0;
        CloseLevelsAfter(*T, size_t(level) + 1);
        SetHot(T->Levels[size_t(level)], item);
        if (item >= 0) OpenSub(*T, size_t(level), false);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (L != nullptr && HitTest(*T, ScreenPoint(Wnd, lParam)).first < 0) CloseAll();
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        if (L == nullptr) return 0;
        auto [level, item] = HitTest(*T, ScreenPoint(Wnd, lParam));
        if (level < 0 || item < 0) return 0;
        TMenuItem* it = T->Levels[size_t(level)].Shown[size_t(item)];
        if (Selectable(it) && !HasSubItems(it)) Choose(it);
        return 0;
    }
    case WM_ACTIVATEAPP:
        // Another program took the focus.
        if (wParam == 0 && T != nullptr && L != nullptr && T->Levels.front().Wnd == Wnd) CloseAll();
        return 0;
    case WM_CAPTURECHANGED:
        // Someone else took the mouse: the menu gives up.
        if (T != nullptr && L != nullptr && T->Levels.front().Wnd == Wnd && LevelOf(HWND(lParam)) == nullptr)
            CloseAll();
        return 0;
    default:
        if (IsKeyMessage(Msg) && T != nullptr && T->KeyWnd == Wnd && MenuKey(Msg, wParam)) return 0;
        if (Msg == WM_KILLFOCUS && T != nullptr && T->KeyWnd == Wnd) CloseAll();
        return DefWindowProc(Wnd, Msg, wParam, lParam);
    }
}

// Whether Item is one of the open menu's, or holds one of them.
bool InOpenMenu(TMenuItem* Item) {
    if (GTracker == nullptr) return false;
    for (TLevel& L : GTracker->Levels)
        for (TMenuItem* p = L.Parent; p != nullptr; p = p->GetParent())
            if (p == Item) return true;
    return false;
}

} // namespace

// ------------------------------------------------------------------ TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
    *Alive = false;
    if (InOpenMenu(this)) CloseAll();
    while (!FItems.empty()) delete FItems.back(); // each takes itself out
    if (FParent != nullptr) FParent->Remove(this);
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item) {
    if (Item == nullptr || Item == this) return;
    if (Item->FParent != nullptr) Item->FParent->Remove(Item);
    Index = std::clamp(Index, 0, Count());
    FItems.insert(FItems.begin() + Index, Item);
    Item->FParent = this;
}

void TMenuItem::Remove(TMenuItem* Item) {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    if (it == FItems.end()) return;
    if (InOpenMenu(this)) CloseAll();
    FItems.erase(it);
    Item->FParent = nullptr;
}

void TMenuItem::Delete(int Index) {
    if (Index < 0 || Index >= Count()) return;
    delete FItems[size_t(Index)];
}

void TMenuItem::Clear() {
    while (!FItems.empty()) delete FItems.back();
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    return it == FItems.end() ? -1 : int(it - FItems.begin());
}

TMenuItem* TMenuItem::Find(const std::string& ACaption) const {
    std::string want = StripHotkey(ACaption);
    for (TMenuItem* it : FItems)
        if (StripHotkey(it->FCaption) == want) return it;
    return nullptr;
}

TMenuItem* TMenuItem::FindShortCut(TShortCut Value) const {
    if (Value == scNone) return nullptr;
    for (TMenuItem* it : FItems) {
        if (!it->Visible || !it->Enabled) continue;
        if (it->ShortCut == Value) return it;
        if (TMenuItem* inner = it->FindShortCut(Value)) return inner;
    }
    return nullptr;
}

void TMenuItem::Click() {
    if (!Enabled) return;
    TNotifyEvent h = OnClick;
    if (h) h(this);
}

TMenuItem* NewItem(TComponent* Owner, const std::string& Caption, TShortCut Shortcut, const TNotifyEvent& OnClick,
                   bool Enabled) {
    auto* it = new TMenuItem(Owner);
    it->SetCaption(Caption);
    it->ShortCut = Shortcut;
    it->OnClick = OnClick;
    it->Enabled = Enabled;
    return it;
}

TMenuItem* NewLine(TComponent* Owner) {
    auto* it = new TMenuItem(Owner);
    it->SetCaption(cLineCaption);
    return it;
}

// ------------------------------------------------------------------ TPopupMenu

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), FItems(std::make_unique<TMenuItem>(nullptr)) {}

TPopupMenu::~TPopupMenu() {
    if (GTracker != nullptr && GTracker->Menu == this) {
        GTracker->Menu = nullptr;
        CloseAll();
    }
}

void TPopupMenu::DoPopup(TObject* Sender) {
    TNotifyEvent h = OnPopup;
    if (h) h(Sender);
}

void TPopupMenu::Popup(int X, int Y) {
    CloseAll();
    DoPopup(this);
    GTracker = std::make_unique<TTracker>();
    TTracker* T = GTracker.get();
    T->Menu = this;
    bool ok = OpenLevel(*T, FItems.get(), X, Y, X, Alignment);
    // The menu may have been closed meanwhile, which freed the tracker.
    if (GTracker.get() != T) return;
    if (!ok) {
        GTracker.reset();
        return;
    }
    HWND root = T->Levels.front().Wnd;
    HWND keys = GetFocus();
    if (keys == nullptr) keys = GetActiveWindow();
    if (keys != nullptr) Hook(*T, keys);
    else {
        T->KeyWnd = root;
        SetFocus(root);
    }
    if (GTracker.get() == T) SetCapture(root);
}

void TPopupMenu::CloseMenu() {
    if (GTracker != nullptr && GTracker->Menu == this) CloseAll();
}

bool TPopupMenu::IsOpen() const { return GTracker != nullptr && GTracker->Menu == this; }

HWND TPopupMenu::GetWindowHandle() const { return IsOpen() ? GTracker->Levels.front().Wnd : nullptr; }

TMenuItem* TPopupMenu::GetHighlighted() const {
    if (!IsOpen()) return nullptr;
    TLevel& L = GTracker->Levels.back();
    return L.Hot < 0 ? nullptr : L.Shown[size_t(L.Hot)];
}

bool TPopupMenu::IsShortCut(WORD Key, TShiftState Shift) {
    TMenuItem* it = FItems->FindShortCut(ShortCut(Key, Shift & (ssShift | ssCtrl | ssAlt)));
    if (it == nullptr) return false;
    it->Click();
    return true;
}

bool ShowControlPopupMenu(TControl* Control, TPopupMenu* Menu, TPoint Screen) {
    if (Menu == nullptr || !Menu->AutoPopup) return false;
    Menu->PopupComponent = Control;
    Menu->Popup(Screen.x, Screen.y);
    return true;
}

} // namespace tess
