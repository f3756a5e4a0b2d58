// The text caret: a blinking inverted rectangle in one window of the thread.

#include "platform/window/windowinternal.h"

#include <algorithm>

namespace tess {
namespace wnd {
namespace {

struct TCaret {
    HWND Wnd = nullptr;
    int Width = 1, Height = 1;
    POINT Pos{};
    int HideCount = 1; // made hidden; ShowCaret makes it 0
    bool Drawn = false;
    uintptr_t Timer = 0;
};
thread_local TCaret TC;
UINT GBlink = 530;

// Inverts the caret's pixels; doing it twice restores them.
void Invert() {
    TWnd* W = Find(TC.Wnd);
    if (W == nullptr) return;
    TWnd* top = TopOf(W);
    RECT c = ClientRectInTop(W);
    RECT r{c.left + TC.Pos.x, c.top + TC.Pos.y, c.left + TC.Pos.x + TC.Width, c.top + TC.Pos.y + TC.Height};
    RECT v = VisibleClientInTop(W);
    TTopLevel& t = *top->Top;
    r = RectIntersect(RectIntersect(r, v), {0, 0, t.Width, t.Height});
    if (RectIsEmpty(r)) return;
    uint32_t* px = t.Pixels();
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) px[size_t(y) * size_t(t.Width) + size_t(x)] ^= 0x00FFFFFFu;
    MarkPresent(top, r);
}

void Erase() {
    if (TC.Drawn) {
        Invert();
        TC.Drawn = false;
    }
}

void Draw() {
    if (!TC.Drawn && TC.HideCount == 0 && IsWindowVisible(TC.Wnd)) {
        Invert();
        TC.Drawn = true;
    }
}

void Blink(HWND, UINT, uintptr_t, DWORD) {
    if (TC.Drawn) Erase();
    else Draw();
}

void Restart() {
    if (TC.Timer != 0) KillTimer(nullptr, TC.Timer);
    TC.Timer = 0;
    if (TC.Wnd != nullptr && TC.HideCount == 0) {
        Draw();
        TC.Timer = SetTimer(nullptr, 0, GBlink, &Blink);
    }
}

} // namespace

void CaretBeforePaint(TWnd* W) {
    // Any paint in the same top-level window may cover it.
    TWnd* c = Find(TC.Wnd);
    if (c != nullptr && TopOf(c) == TopOf(W)) Erase();
}

void CaretAfterPaint(TWnd* W) {
    if (W->Handle == TC.Wnd) Restart();
}

void CaretWindowGone(HWND hWnd) {
    if (TC.Wnd == hWnd) {
        TC.Drawn = false;
        DestroyCaret();
    }
}

} // namespace wnd

using namespace wnd;

bool CreateCaret(HWND hWnd, HBITMAP, int Width, int Height) {
    if (Find(hWnd) == nullptr) return false;
    DestroyCaret();
    TC.Wnd = hWnd;
    TC.Width = Width > 0 ? Width : GetSystemMetrics(SM_CXBORDER);
    TC.Height = Height > 0 ? Height : 16;
    TC.HideCount = 1;
    return true;
}

bool DestroyCaret() {
    if (TC.Wnd == nullptr) return false;
    Erase();
    if (TC.Timer != 0) KillTimer(nullptr, TC.Timer);
    TC = TCaret{};
    return true;
}

bool SetCaretPos(int X, int Y) {
    if (TC.Wnd == nullptr) return false;
    bool was = TC.Drawn;
    Erase();
    TC.Pos = {X, Y};
    if (was || TC.HideCount == 0) Restart();
    return true;
}

bool GetCaretPos(POINT& Pt) {
    if (TC.Wnd == nullptr) return false;
    Pt = TC.Pos;
    return true;
}

bool ShowCaret(HWND hWnd) {
    if (TC.Wnd == nullptr || (hWnd != nullptr && hWnd != TC.Wnd) || TC.HideCount == 0) return false;
    if (--TC.HideCount == 0) Restart();
    return true;
}

bool HideCaret(HWND hWnd) {
    if (TC.Wnd == nullptr || (hWnd != nullptr && hWnd != TC.Wnd)) return false;
    ++TC.HideCount;
    Erase();
    if (TC.Timer != 0) KillTimer(nullptr, TC.Timer);
    TC.Timer = 0;
    return true;
}

UINT GetCaretBlinkTime() { return GBlink; }

bool SetCaretBlinkTime(UINT Ms) {
    GBlink = std::max<UINT>(Ms, 10);
    return true;
}

RECT GetWorkArea() { return Backend().WorkArea(); }

} // namespace tess
