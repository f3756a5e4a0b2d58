// Input: raw events from the back end become mouse and keyboard messages when
// read; focus, activation, capture and the key state.

#include "platform/window/windowcore.h"
#include "platform/window/windowtest.h"

#include <algorithm>
#include <cstring>

namespace tess {
namespace wnd {

// ---------------------------------------------------------------- input from the back end

void SetKey(int vk, bool down) {
    if (vk <= 0 || vk > 255) return;
    uint8_t v = GKeys[vk].load();
    if (down) {
        if ((v & 0x80) == 0) v ^= 1; // toggle on each press
        v |= 0x80;
    } else {
        v &= uint8_t(~0x80);
    }
    GKeys[vk] = v;
}

bool KeyDown(int vk) { return (GKeys[vk].load() & 0x80) != 0; }

// The key state as of the input message being handled, as opposed to now.
thread_local uint8_t TSyncKeys[256];

void SetSyncKey(int vk, bool down) {
    if (vk <= 0 || vk > 255) return;
    uint8_t& v = TSyncKeys[vk];
    if (down) {
        if ((v & 0x80) == 0) v ^= 1;
        v |= 0x80;
    } else {
        v &= uint8_t(~0x80);
    }
}

WPARAM MouseKeyFlags() {
    WPARAM f = 0;
    if (KeyDown(VK_LBUTTON)) f |= MK_LBUTTON;
    if (KeyDown(VK_RBUTTON)) f |= MK_RBUTTON;
    if (KeyDown(VK_MBUTTON)) f |= MK_MBUTTON;
    if (KeyDown(VK_SHIFT)) f |= MK_SHIFT;
    if (KeyDown(VK_CONTROL)) f |= MK_CONTROL;
    return f;
}

// Messages made from one raw input event; they go to the front of the queue.
thread_local std::vector<MSG> TOut;
thread_local DWORD TInputTime = 0;

void PostInput(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    MSG m;
    m.hwnd = h;
    m.message = msg;
    m.wParam = wp;
    m.lParam = lp;
    m.time = TInputTime;
    m.pt = {GPointerX.load(), GPointerY.load()};
    TOut.push_back(m);
}

// The deepest shown, enabled window under a point of the top-level buffer.
TWnd* HitWindow(TWnd* W, POINT inTop) {
    for (auto it = W->Children.rbegin(); it != W->Children.rend(); ++it) {
        TWnd* c = *it;
        if (!Visible(c) || (c->Style & WS_DISABLED) != 0) continue;
        if ((c->ExStyle & WS_EX_TRANSPARENT) != 0) continue;
        if (!RectContains(VisibleWindowInTop(c), inTop)) continue;
        return HitWindow(c, inTop);
    }
    return W;
}

void SetHover(HWND h) {
    TThreadState& ts = Ts();
    if (ts.Hover == h) return;
    HWND old = ts.Hover;
    ts.Hover = h;
    if (old != nullptr && Find(old) != nullptr) PostInput(old, CM_MOUSELEAVE, 0, 0);
    if (h != nullptr) PostInput(h, CM_MOUSEENTER, 0, 0);
}

struct TMouseTarget {
    TWnd* W = nullptr;
    LRESULT Hit = HTNOWHERE;
};

TMouseTarget MouseTarget(TWnd* Top, POINT inTop) {
    TThreadState& ts = Ts();
    TMouseTarget t;
    if (TWnd* cap = Mine(ts.Capture)) {
        t.W = cap;
        t.Hit = HTCLIENT;
        return t;
    }
    if ((Top->Style & WS_DISABLED) != 0) return t;
    t.W = HitWindow(Top, inTop);
    POINT scr{Top->Rect.left + inTop.x, Top->Rect.top + inTop.y};
    // A child answering HTTRANSPARENT hands the point to its parent.
    while (CallProcAndRefind(t.W, WM_NCHITTEST, 0, PackPoint(scr.x, scr.y), &t.Hit) && t.Hit == HTTRANSPARENT &&
           t.W != Top && t.W->Parent != nullptr)
        t.W = t.W->Parent;
    return t;
}

LPARAM ClientPoint(TWnd* W, POINT scr) {
    POINT o = ClientOriginScreen(W);
    return PackPoint(scr.x - o.x, scr.y - o.y);
}

void PostRaw(HWND Top, UINT kind, WPARAM wp, LPARAM lp, POINT screen) {
    TThreadState& ts = Ts();
    MSG m;
    m.hwnd = Top;
    m.message = kind;
    m.wParam = wp;
    m.lParam = lp;
    m.time = DWORD(WindowClockNow());
    m.pt = screen;
    {
        std::lock_guard<std::mutex> g(ts.Queue->Lock);
        ts.Queue->Posted.push_back(m);
    }
    ts.Queue->Wake();
}

void TranslateMove(TWnd* Top, POINT scr, WPARAM keys) {
    TThreadState& ts = Ts();
    ts.CursorTop = Top->Handle;
    TMouseTarget t = MouseTarget(Top, {scr.x - Top->Rect.left, scr.y - Top->Rect.top});
    if (t.W == nullptr) return;
    HWND h = t.W->Handle;
    if (ts.Capture == nullptr) SetHover(h);
    // Leaving the window that had the pointer may have destroyed this one.
    if ((t.W = Mine(h)) == nullptr) return;
    if (!CallProcAndRefind(t.W, WM_SETCURSOR, WPARAM(h), MAKELPARAM(WORD(t.Hit), WORD(WM_MOUSEMOVE)))) return;
    if (t.Hit == HTCLIENT) PostInput(h, WM_MOUSEMOVE, keys, ClientPoint(t.W, scr));
    else PostInput(h, WM_NCMOUSEMOVE, WPARAM(t.Hit), PackPoint(scr.x, scr.y));
}

void TranslateButton(TWnd* Top, POINT scr, int Button, bool Down, WPARAM keys) {
    TThreadState& ts = Ts();
    static constexpr UINT downMsg[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr UINT upMsg[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static constexpr UINT dblMsg[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    HWND topH = Top->Handle;
    if (Down && (Top->Style & WS_DISABLED) == 0 && ts.Active != topH && (Top->ExStyle & WS_EX_NOACTIVATE) == 0) {
        SetActiveWindow(topH);
        if ((Top = Mine(topH)) == nullptr) return;
    }
    TMouseTarget t = MouseTarget(Top, {scr.x - Top->Rect.left, scr.y - Top->Rect.top});
    if (t.W == nullptr) return;
    HWND h = t.W->Handle;
    if (t.Hit != HTCLIENT) {
        UINT m = Down ? UINT(Button == 0 ? WM_NCLBUTTONDOWN : WM_NCRBUTTONDOWN)
                      : UINT(Button == 0 ? WM_NCLBUTTONUP : WM_NCRBUTTONUP);
        if (Button != 2) PostInput(h, m, WPARAM(t.Hit), PackPoint(scr.x, scr.y));
        return;
    }
    UINT msg = Down ? downMsg[Button] : upMsg[Button];
    if (Down) {
        uint64_t now = TInputTime;
        int dx = std::abs(scr.x - ts.LastDownPt.x), dy = std::abs(scr.y - ts.LastDownPt.y);
        bool dbl = ts.LastDownWnd == h && ts.LastDownButton == Button && DWORD(now - ts.LastDownTime) <= DWORD(500) &&
                   dx <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 && dy <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        if (dbl) {
            // A third press starts a new pair.
            ts.LastDownWnd = nullptr;
            if ((t.W->ClassStyle & CS_DBLCLKS) != 0) msg = dblMsg[Button];
        } else {
            ts.LastDownWnd = h;
            ts.LastDownButton = Button;
            ts.LastDownTime = now;
            ts.LastDownPt = scr;
        }
    }
    PostInput(h, msg, keys, ClientPoint(t.W, scr));
}

void TranslateWheel(TWnd* Top, POINT scr, int Delta, WPARAM keys) {
    // The wheel goes where the pointer is, as everywhere on this desktop: turning
    // it over a list must not move the focused control's value unseen. A
    // window holding the capture keeps it, as it keeps the other mouse input.
    TMouseTarget t = MouseTarget(Top, {scr.x - Top->Rect.left, scr.y - Top->Rect.top});
    if (t.W == nullptr) return;
    PostInput(t.W->Handle, WM_MOUSEWHEEL, MAKEWPARAM(WORD(keys), WORD(int16_t(Delta))), PackPoint(scr.x, scr.y));
}

void TranslateKey(WPARAM wp, LPARAM lp) {
    TThreadState& ts = Ts();
    int generic = int(wp & 0xFF);
    bool down = (wp >> 16) & 1, wasDown = (wp >> 17) & 1, alt = (wp >> 18) & 1, ctrl = (wp >> 19) & 1,
         extended = (wp >> 20) & 1;
    char32_t ch = char32_t(lp);
    // Ctrl with a letter types that letter's control character (Ctrl+C is 3),
    // which is what edits and key filters look for.
    if (ctrl && !alt && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))) ch &= 0x1F;
    TWnd* target = Mine(ts.Focus);
    if (target == nullptr) target = Mine(ts.Active);
    if (target == nullptr) return;
    if ((TopOf(target)->Style & WS_DISABLED) != 0) return;
    bool sys = (alt && !ctrl) || generic == VK_F10;
    LPARAM kd = 1 | (LPARAM(extended ? 1 : 0) << 24) | (LPARAM(alt ? 1 : 0) << 29);
    if (down && wasDown) kd |= LPARAM(1) << 30;
    if (!down) kd |= (LPARAM(1) << 30) | (LPARAM(1) << 31);
    // The numeric keypad's decimal key carries scan code 0x53 (bit 22 of the key data set).
    if (generic == VK_DECIMAL) kd |= LPARAM(0x53) << 16;
    UINT msg = down ? UINT(sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : UINT(sys ? WM_SYSKEYUP : WM_KEYUP);
    PostInput(target->Handle, msg, WPARAM(generic), kd);
    if (down && ch != 0) PostInput(target->Handle, sys ? WM_SYSCHAR : WM_CHAR, WPARAM(ch), kd);
}

// Turns one raw event into the messages it stands for, placed at the queue's front.
bool TranslateRaw(const MSG& raw) {
    if (raw.message < RAW_MOVE || raw.message > RAW_KEY) return false;
    TOut.clear();
    TInputTime = raw.time;
    GPointerX = raw.pt.x;
    GPointerY = raw.pt.y;
    TWnd* Top = Mine(raw.hwnd);
    switch (raw.message) {
    case RAW_MOVE:
        if (Top) TranslateMove(Top, raw.pt, raw.wParam >> 16);
        break;
    case RAW_BUTTON: {
        static constexpr int vk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
        SetSyncKey(vk[std::min<WPARAM>(raw.wParam & 0xFF, 2)], (raw.wParam >> 8) & 1);
    }
        if (Top) TranslateButton(Top, raw.pt, int(raw.wParam & 0xFF), (raw.wParam >> 8) & 1, raw.wParam >> 16);
        break;
    case RAW_WHEEL:
        if (Top) TranslateWheel(Top, raw.pt, int(int16_t(WORD(raw.wParam))), raw.wParam >> 16);
        break;
    case RAW_LEAVE: {
        TThreadState& ts = Ts();
        TWnd* hv = Mine(ts.Hover);
        if (ts.Capture == nullptr && hv != nullptr && Top != nullptr && TopOf(hv) == Top) SetHover(nullptr);
        break;
    }
    case RAW_KEY: {
        bool down = (raw.wParam >> 16) & 1;
        SetSyncKey(int(raw.wParam & 0xFF), down);
        SetSyncKey(int((raw.wParam >> 24) & 0xFF), down);
        TranslateKey(raw.wParam, raw.lParam);
        break;
    }
    default: break;
    }
    if (!TOut.empty()) {
        TThreadState& ts = Ts();
        std::lock_guard<std::mutex> g(ts.Queue->Lock);
        ts.Queue->Posted.insert(ts.Queue->Posted.begin(), TOut.begin(), TOut.end());
    }
    TOut.clear();
    return true;
}

POINT ScreenOf(TWnd* Top, int X, int Y) { return {Top->Rect.left + X, Top->Rect.top + Y}; }

void OnMouseMove(TWnd* Top, int X, int Y, DWORD) {
    if (Top == nullptr) return;
    POINT scr = ScreenOf(Top, X, Y);
    GPointerX = scr.x;
    GPointerY = scr.y;
    PostRaw(Top->Handle, RAW_MOVE, MouseKeyFlags() << 16, 0, scr);
}

void OnMouseButton(TWnd* Top, int X, int Y, int Button, bool Down, DWORD) {
    if (Top == nullptr || Button < 0 || Button > 2) return;
    static constexpr int vk[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    POINT scr = ScreenOf(Top, X, Y);
    GPointerX = scr.x;
    GPointerY = scr.y;
    SetKey(vk[Button], Down);
    PostRaw(Top->Handle, RAW_BUTTON, WPARAM(Button) | (WPARAM(Down ? 1 : 0) << 8) | (MouseKeyFlags() << 16), 0, scr);
}

void OnMouseWheel(TWnd* Top, int X, int Y, int Delta, DWORD) {
    if (Top == nullptr) return;
    POINT scr = ScreenOf(Top, X, Y);
    GPointerX = scr.x;
    GPointerY = scr.y;
    PostRaw(Top->Handle, RAW_WHEEL, WPARAM(WORD(int16_t(Delta))) | (MouseKeyFlags() << 16), 0, scr);
}

void OnMouseLeaveTop(TWnd* Top) {
    if (Top != nullptr) PostRaw(Top->Handle, RAW_LEAVE, 0, 0, {GPointerX.load(), GPointerY.load()});
}

void OnKey(int Vk, bool Down, char32_t Char, DWORD) {
    int generic = Vk;
    bool extended = false;
    if (Vk == VK_LSHIFT || Vk == VK_RSHIFT) generic = VK_SHIFT;
    if (Vk == VK_LCONTROL || Vk == VK_RCONTROL) generic = VK_CONTROL, extended = Vk == VK_RCONTROL;
    if (Vk == VK_LMENU || Vk == VK_RMENU) generic = VK_MENU, extended = Vk == VK_RMENU;
    if (generic <= 0 || generic > 255) return;
    bool wasDown = KeyDown(generic);
    if (generic != Vk) SetKey(Vk, Down);
    SetKey(generic, Down);
    WPARAM wp = WPARAM(generic) | (WPARAM(Down) << 16) | (WPARAM(wasDown) << 17) | (WPARAM(KeyDown(VK_MENU)) << 18) |
                (WPARAM(KeyDown(VK_CONTROL)) << 19) | (WPARAM(extended) << 20) | (WPARAM(Vk & 0xFF) << 24);
    HWND any = nullptr;
    if (TS != nullptr) any = TS->Active;
    PostRaw(any, RAW_KEY, wp, LPARAM(Char), {GPointerX.load(), GPointerY.load()});
}

void OnExpose(TWnd* Top, const RECT& R) {
    if (Top != nullptr && Top->Top) {
        // The buffer still holds the picture; show it again.
        MarkPresent(Top, R);
    }
}

void OnConfigure(TWnd* Top, int X, int Y, int Width, int Height) {
    if (Top == nullptr) return;
    RECT old = Top->Rect;
    if (old.left == X && old.top == Y && RectWidth(old) == Width && RectHeight(old) == Height) return;
    Top->Rect = {X, Y, X + Width, Y + Height};
    bool sized = RectWidth(old) != Width || RectHeight(old) != Height;
    if (sized) {
        ResizeBuffer(*Top);
        InvalidateWhole(Top);
    }
    WINDOWPOS wp;
    wp.hwnd = Top->Handle;
    wp.x = X;
    wp.y = Y;
    wp.cx = Width;
    wp.cy = Height;
    wp.flags = SWP_NOZORDER | SWP_NOACTIVATE | (sized ? 0u : UINT(SWP_NOSIZE)) |
               ((old.left == X && old.top == Y) ? UINT(SWP_NOMOVE) : 0u);
    CallProc(Top, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
}

void OnCloseRequest(TWnd* Top) {
    if (Top != nullptr && (Top->Style & WS_DISABLED) == 0) PostMessage(Top->Handle, WM_SYSCOMMAND, SC_CLOSE, 0);
}

namespace {
// Whether one of the program's windows has the display's focus, per thread.
thread_local bool TAppActive = false;
// The top-level windows that have the display's focus. A window destroyed
// while it has it gets no focus-out, so the gone ones are dropped when asked.
thread_local std::vector<HWND> TFocusedTops;

bool AnyFocusedTop() {
    std::erase_if(TFocusedTops, [](HWND h) { return Find(h) == nullptr; });
    return !TFocusedTops.empty();
}

void SetAppActive(bool Active) {
    if (TAppActive == Active) return;
    TAppActive = Active;
    for (HWND h : TopLevelWindows())
        if (TWnd* W = Mine(h)) CallProc(W, WM_ACTIVATEAPP, Active ? 1 : 0, 0);
}
} // namespace

void OnFocusChange(TWnd* Top, bool In) {
    if (Top == nullptr) return;
    TThreadState& ts = Ts();
    if (In) {
        if (std::find(TFocusedTops.begin(), TFocusedTops.end(), Top->Handle) == TFocusedTops.end())
            TFocusedTops.push_back(Top->Handle);
        SetAppActive(true);
        if (ts.Active != Top->Handle && (Top->Style & WS_DISABLED) == 0) SetActiveWindow(Top->Handle);
        // A window that waits for a box of ours (disabled while the box is
        // up) was given the focus: the box takes it, above it, as a click on
        // the waiting window would show it.
        TWnd* active = ts.Active != nullptr ? Mine(ts.Active) : nullptr;
        if ((Top->Style & WS_DISABLED) != 0 && active != nullptr && active != Top && active->Top &&
            active->Top->Mapped && (active->Style & WS_DISABLED) == 0 && !active->Top->Iconic)
            Backend().Raise(*active, true);
        return;
    }
    // The active window stays: activation follows our own windows. The program
    // goes inactive only when no window of it gets the focus back meanwhile.
    std::erase(TFocusedTops, Top->Handle);
    PostThreadCall(CurrentThreadId(), [] {
        if (!AnyFocusedTop()) SetAppActive(false);
    });
}

void OnIconic(TWnd* Top, bool Iconic) {
    if (Top == nullptr || Top->Top->Iconic == Iconic) return;
    Top->Top->Iconic = Iconic;
    if (!Iconic) InvalidateWhole(Top);
    RECT c = ClientSize(Top);
    CallProc(Top, WM_SIZE, Iconic ? SIZE_MINIMIZED : SIZE_RESTORED, MAKELPARAM(WORD(c.right), WORD(c.bottom)));
}

} // namespace wnd

using namespace wnd;

// ---------------------------------------------------------------- focus, activation, capture

HWND SetFocus(HWND hWnd) {
    TThreadState& ts = Ts();
    HWND old = ts.Focus;
    if (hWnd != nullptr) {
        TWnd* W = Mine(hWnd);
        if (W == nullptr || (W->Style & WS_DISABLED) != 0) return nullptr;
        HWND top = TopOf(W)->Handle;
        if (ts.Active != top) {
            SetActiveWindow(top);
            old = ts.Focus;
        }
    }
    if (old == hWnd) return old;
    ts.Focus = hWnd;
    if (old != nullptr && Find(old) != nullptr) SendMessage(old, WM_KILLFOCUS, WPARAM(hWnd), 0);
    if (hWnd != nullptr && ts.Focus == hWnd && Find(hWnd) != nullptr) SendMessage(hWnd, WM_SETFOCUS, WPARAM(old), 0);
    return old;
}

HWND GetFocus() {
    TThreadState& ts = Ts();
    if (ts.Focus != nullptr && Find(ts.Focus) == nullptr) ts.Focus = nullptr;
    return ts.Focus;
}

HWND SetActiveWindow(HWND hWnd) {
    TThreadState& ts = Ts();
    TWnd* W = hWnd != nullptr ? Mine(hWnd) : nullptr;
    if (W != nullptr) W = TopOf(W);
    HWND h = W != nullptr ? W->Handle : nullptr;
    HWND old = ts.Active;
    if (old == h) return old;
    ts.Active = h;
    if (old != nullptr && Find(old) != nullptr) {
        SendMessage(old, WM_NCACTIVATE, 0, 0);
        SendMessage(old, WM_ACTIVATE, WA_INACTIVE, LPARAM(h));
    }
    if (ts.Focus != nullptr && (h == nullptr || (ts.Focus != h && !IsChild(h, ts.Focus)))) SetFocus(nullptr);
    if (h != nullptr && ts.Active == h && Find(h) != nullptr) {
        SendMessage(h, WM_NCACTIVATE, 1, 0);
        SendMessage(h, WM_ACTIVATE, WA_ACTIVE, LPARAM(old));
    }
    return old;
}

HWND GetActiveWindow() {
    TThreadState& ts = Ts();
    if (ts.Active != nullptr && Find(ts.Active) == nullptr) ts.Active = nullptr;
    return ts.Active;
}

bool SetForegroundWindow(HWND hWnd) {
    TWnd* W = Mine(hWnd);
    if (W == nullptr) return false;
    W = TopOf(W);
    if (W->Top->Iconic) ShowWindow(W->Handle, SW_RESTORE);
    Restack(W, HWND_TOP);
    Backend().Raise(*W, true);
    SetActiveWindow(W->Handle);
    return true;
}

HWND GetForegroundWindow() { return GetActiveWindow(); }

HWND SetCapture(HWND hWnd) {
    TThreadState& ts = Ts();
    HWND old = ts.Capture;
    if (Mine(hWnd) == nullptr) return old;
    if (old == hWnd) return old;
    ts.Capture = hWnd;
    if (old != nullptr && Find(old) != nullptr) SendMessage(old, WM_CAPTURECHANGED, 0, LPARAM(hWnd));
    return old;
}

bool ReleaseCapture() {
    TThreadState& ts = Ts();
    HWND old = ts.Capture;
    if (old == nullptr) return true;
    ts.Capture = nullptr;
    if (Find(old) != nullptr) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return true;
}

HWND GetCapture() {
    TThreadState& ts = Ts();
    if (ts.Capture != nullptr && Find(ts.Capture) == nullptr) ts.Capture = nullptr;
    return ts.Capture;
}

int16_t GetKeyState(int VirtKey) {
    if (VirtKey <= 0 || VirtKey > 255) return 0;
    uint8_t v = TSyncKeys[VirtKey];
    return int16_t(((v & 0x80) ? 0x8000 : 0) | (v & 1));
}

int16_t GetAsyncKeyState(int VirtKey) {
    if (VirtKey <= 0 || VirtKey > 255) return 0;
    return int16_t((GKeys[VirtKey].load() & 0x80) ? 0x8000 : 0);
}

bool GetCursorPos(POINT& Pt) {
    Pt = {GPointerX.load(), GPointerY.load()};
    return true;
}

bool SetCursorPos(int X, int Y) {
    GPointerX = X;
    GPointerY = Y;
    Backend().WarpPointer(X, Y);
    return true;
}

// ---------------------------------------------------------------- test input

void InjectMouseMove(HWND TopLevel, int X, int Y) { OnMouseMove(Mine(GetAncestorTop(TopLevel)), X, Y, 0); }
void InjectMouseButton(HWND TopLevel, int X, int Y, int Button, bool Down) {
    OnMouseButton(Mine(GetAncestorTop(TopLevel)), X, Y, Button, Down, 0);
}
void InjectMouseWheel(HWND TopLevel, int X, int Y, int Delta) {
    OnMouseWheel(Mine(GetAncestorTop(TopLevel)), X, Y, Delta, 0);
}
void InjectMouseLeave(HWND TopLevel) { OnMouseLeaveTop(Mine(GetAncestorTop(TopLevel))); }
void InjectKey(int VirtKey, bool Down, char32_t Char) { OnKey(VirtKey, Down, Char, 0); }
void InjectFocusChange(HWND TopLevel, bool In) { OnFocusChange(Mine(GetAncestorTop(TopLevel)), In); }
void InjectCloseRequest(HWND TopLevel) { OnCloseRequest(Mine(GetAncestorTop(TopLevel))); }

void InjectClick(HWND hWnd, int ClientX, int ClientY, int Button) {
    TWnd* W = Mine(hWnd);
    if (W == nullptr) return;
    RECT c = ClientRectInTop(W);
    HWND top = TopOf(W)->Handle;
    InjectMouseMove(top, c.left + ClientX, c.top + ClientY);
    InjectMouseButton(top, c.left + ClientX, c.top + ClientY, Button, true);
    InjectMouseButton(top, c.left + ClientX, c.top + ClientY, Button, false);
}

} // namespace tess
