// Moving a window by its caption and sizing it by an edge or corner, as a
// window's hit test answers: the window follows the pointer until the button is
// let go, and may adjust each proposed rectangle.

#include "platform/window/windowinternal.h"

#include <algorithm>

namespace tess::wnd {
namespace {

struct TSizeMove {
    bool Active = false;
    HWND Wnd = nullptr;
    int Hit = 0;
    POINT Start{};
    RECT StartRect{}; // in the parent's client coordinates (screen for a top-level window)
};
thread_local TSizeMove TSM;

WPARAM Edge(int hit) {
    switch (hit) {
    case HTLEFT: return WMSZ_LEFT;
    case HTRIGHT: return WMSZ_RIGHT;
    case HTTOP: return WMSZ_TOP;
    case HTTOPLEFT: return WMSZ_TOPLEFT;
    case HTTOPRIGHT: return WMSZ_TOPRIGHT;
    case HTBOTTOM: return WMSZ_BOTTOM;
    case HTBOTTOMLEFT: return WMSZ_BOTTOMLEFT;
    default: return WMSZ_BOTTOMRIGHT;
    }
}

void End() {
    HWND h = TSM.Wnd;
    TSM = TSizeMove{};
    if (GetCapture() == h) ReleaseCapture();
    if (IsWindow(h)) SendMessage(h, WM_EXITSIZEMOVE);
}

} // namespace

bool SizeMoveStart(TWnd* W, int Hit, POINT Screen) {
    HWND h = W->Handle;
    RECT r;
    GetWindowRect(h, r);
    if (W->Parent != nullptr) {
        POINT o{0, 0};
        ClientToScreen(W->Parent->Handle, o);
        r = {r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y};
    }
    TSM.Active = true;
    TSM.Wnd = h;
    TSM.Hit = Hit;
    TSM.Start = Screen;
    TSM.StartRect = r;
    SetCapture(h);
    SendMessage(h, WM_ENTERSIZEMOVE);
    return true;
}

bool SizeMoveMouse(const MSG& Msg) {
    if (!TSM.Active || Msg.hwnd != TSM.Wnd) return false;
    if (Msg.message < WM_MOUSEFIRST || Msg.message > WM_MOUSELAST) return false;
    if (!IsWindow(TSM.Wnd) || GetCapture() != TSM.Wnd) {
        End();
        return false;
    }
    if (Msg.message == WM_LBUTTONUP) {
        End();
        return true;
    }
    if (Msg.message != WM_MOUSEMOVE) return true;
    POINT p{GET_X_LPARAM(Msg.lParam), GET_Y_LPARAM(Msg.lParam)};
    ClientToScreen(Msg.hwnd, p);
    int dx = p.x - TSM.Start.x, dy = p.y - TSM.Start.y;
    RECT r = TSM.StartRect;
    int minW = 2 * GetSystemMetrics(SM_CXBORDER), minH = 2 * GetSystemMetrics(SM_CYBORDER);
    if (TSM.Hit == HTCAPTION) {
        r = RectOffset(r, dx, dy);
        SendMessage(TSM.Wnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
    } else {
        int h = TSM.Hit;
        if (h == HTLEFT || h == HTTOPLEFT || h == HTBOTTOMLEFT) r.left = std::min(r.left + dx, r.right - minW);
        if (h == HTRIGHT || h == HTTOPRIGHT || h == HTBOTTOMRIGHT) r.right = std::max(r.right + dx, r.left + minW);
        if (h == HTTOP || h == HTTOPLEFT || h == HTTOPRIGHT) r.top = std::min(r.top + dy, r.bottom - minH);
        if (h == HTBOTTOM || h == HTBOTTOMLEFT || h == HTBOTTOMRIGHT) r.bottom = std::max(r.bottom + dy, r.top + minH);
        SendMessage(TSM.Wnd, WM_SIZING, Edge(h), reinterpret_cast<LPARAM>(&r));
    }
    if (TSM.Active)
        SetWindowPos(TSM.Wnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    return true;
}

} // namespace tess::wnd
