// The non-client area: borders, edges and scroll bars in the classic look and
// metrics, their hit testing, and the scroll bar's mouse interaction.

#include "platform/window/windowinternal.h"
#include "platform/window/windowtest.h"

#include <algorithm>

namespace tess {
namespace wnd {

namespace {

// The classic palette, indexed by COLOR_*.

uint32_t Px(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }

// Drawing of one window's frame, clipped to where it shows.
struct TPainter {
    TWnd* Top;
    RECT ClipR; // buffer coordinates
    int Dx, Dy; // window to buffer

    void Fill(RECT r, COLORREF c) const { FillRectPixels(Top, RectIntersect(RectOffset(r, Dx, Dy), ClipR), c); }
    void Pixel(int x, int y, COLORREF c) const { Fill({x, y, x + 1, y + 1}, c); }
    // Light top-left, dark bottom-right lines of one pixel, inset by one each call.
    void Frame(RECT& r, COLORREF tl, COLORREF br) const {
        if (RectIsEmpty(r)) return;
        Fill({r.left, r.top, r.right - 1, r.top + 1}, tl);
        Fill({r.left, r.top, r.left + 1, r.bottom - 1}, tl);
        Fill({r.left, r.bottom - 1, r.right, r.bottom}, br);
        Fill({r.right - 1, r.top, r.right, r.bottom}, br);
        r = RectInflate(r, -1, -1);
    }
    void RaisedButton(RECT r, bool flat) const {
        if (flat) {
            Frame(r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
        } else {
            Frame(r, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
            Frame(r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
        }
        Fill(r, GetSysColor(COLOR_BTNFACE));
    }
    // A solid triangle pointing in one of four directions (0 up, 1 down, 2 left, 3 right).
    void Arrow(const RECT& r, int dir, COLORREF c) const {
        int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        int size = std::max(1, std::min(r.right - r.left, r.bottom - r.top) / 4);
        for (int i = 0; i < size; ++i) {
            int half = i;
            switch (dir) {
            case 0: Fill({cx - half, cy - size / 2 + i, cx + half + 1, cy - size / 2 + i + 1}, c); break;
            case 1: Fill({cx - half, cy + size / 2 - i, cx + half + 1, cy + size / 2 - i + 1}, c); break;
            case 2: Fill({cx - size / 2 + i, cy - half, cx - size / 2 + i + 1, cy + half + 1}, c); break;
            default: Fill({cx + size / 2 - i, cy - half, cx + size / 2 - i + 1, cy + half + 1}, c); break;
            }
        }
    }
    void Trough(const RECT& r) const {
        // The classic dither of face and highlight.
        uint32_t a = Px(GetSysColor(COLOR_BTNHIGHLIGHT)), b = Px(GetSysColor(COLOR_BTNFACE));
        RECT c = RectIntersect(RectOffset(r, Dx, Dy), ClipR);
        TTopLevel& t = *Top->Top;
        uint32_t* px = t.Pixels();
        for (int y = c.top; y < c.bottom; ++y)
            for (int x = c.left; x < c.right; ++x) px[size_t(y) * size_t(t.Width) + size_t(x)] = ((x + y) & 1) ? a : b;
    }
};

struct TBarGeom {
    RECT Bar{}; // window coordinates
    bool Vert = true;
    int Arrow = 0;
    int TroughStart = 0, TroughEnd = 0; // along the axis, window coordinates
    int ThumbStart = 0, ThumbLen = 0;   // ThumbLen 0: no thumb
    bool Enabled = false;
};

int MaxPos(const SCROLLINFO& s) { return s.nMax - std::max(int(s.nPage) - 1, 0); }

TBarGeom Geometry(TWnd* W, int bar) {
    TBarGeom g;
    RECT b;
    if (!ScrollBarRect(W, bar, b)) return g;
    g.Bar = b;
    g.Vert = bar == SB_VERT;
    int start = g.Vert ? b.top : b.left, end = g.Vert ? b.bottom : b.right;
    int len = end - start;
    g.Arrow = std::min(GetSystemMetrics(g.Vert ? SM_CYVSCROLL : SM_CXHSCROLL), len / 2);
    g.TroughStart = start + g.Arrow;
    g.TroughEnd = end - g.Arrow;
    const SCROLLINFO& s = W->Scroll[bar == SB_VERT ? 1 : 0];
    int range = s.nMax - s.nMin + 1;
    g.Enabled = W->ScrollArrowsDisabled[bar == SB_VERT ? 1 : 0] != ESB_DISABLE_BOTH && range > 0 &&
                (s.nPage == 0 || int(s.nPage) < range);
    int trough = g.TroughEnd - g.TroughStart;
    if (!g.Enabled || trough <= 0) return g;
    int thumb = s.nPage > 0 ? std::max(8, int(int64_t(trough) * s.nPage / range))
                            : GetSystemMetrics(g.Vert ? SM_CYVTHUMB : SM_CXHTHUMB);
    if (thumb >= trough) return g;
    int maxPos = MaxPos(s);
    int pos = std::clamp(s.nPos, s.nMin, std::max(s.nMin, maxPos));
    int off = maxPos > s.nMin ? int(int64_t(trough - thumb) * (pos - s.nMin) / (maxPos - s.nMin)) : 0;
    g.ThumbStart = g.TroughStart + off;
    g.ThumbLen = thumb;
    return g;
}

void PaintBar(const TPainter& p, TWnd* W, int bar) {
    TBarGeom g = Geometry(W, bar);
    if (g.Bar.right <= g.Bar.left) return;
    bool flat = W->FlatScrollBars;
    UINT dis = W->ScrollArrowsDisabled[bar == SB_VERT ? 1 : 0];
    RECT a1 = g.Vert ? RECT{g.Bar.left, g.Bar.top, g.Bar.right, g.Bar.top + g.Arrow}
                     : RECT{g.Bar.left, g.Bar.top, g.Bar.left + g.Arrow, g.Bar.bottom};
    RECT a2 = g.Vert ? RECT{g.Bar.left, g.Bar.bottom - g.Arrow, g.Bar.right, g.Bar.bottom}
                     : RECT{g.Bar.right - g.Arrow, g.Bar.top, g.Bar.right, g.Bar.bottom};
    p.RaisedButton(a1, flat);
    p.RaisedButton(a2, flat);
    COLORREF text = GetSysColor(COLOR_BTNTEXT), grey = GetSysColor(COLOR_GRAYTEXT);
    p.Arrow(a1, g.Vert ? 0 : 2, (!g.Enabled || (dis & ESB_DISABLE_LTUP)) ? grey : text);
    p.Arrow(a2, g.Vert ? 1 : 3, (!g.Enabled || (dis & ESB_DISABLE_RTDN)) ? grey : text);
    RECT trough = g.Vert ? RECT{g.Bar.left, g.TroughStart, g.Bar.right, g.TroughEnd}
                         : RECT{g.TroughStart, g.Bar.top, g.TroughEnd, g.Bar.bottom};
    p.Trough(trough);
    if (g.ThumbLen > 0) {
        RECT th = g.Vert ? RECT{g.Bar.left, g.ThumbStart, g.Bar.right, g.ThumbStart + g.ThumbLen}
                         : RECT{g.ThumbStart, g.Bar.top, g.ThumbStart + g.ThumbLen, g.Bar.bottom};
        p.RaisedButton(th, flat);
    }
}

// Scroll bar tracking: one at a time per process, on the window thread.
struct TTrack {
    bool Active = false;
    HWND Wnd = nullptr;
    int Bar = SB_VERT;
    int Part = 0; // SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, or SB_THUMBTRACK
    int GrabOffset = 0;
    int TrackPos = 0;
    int Mouse = 0; // along the axis, window coordinates
    uintptr_t Timer = 0;
};
thread_local TTrack TTracking;

void SendScroll(HWND h, int bar, int code, int pos) {
    SendMessage(h, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(WORD(code), WORD(pos)), 0);
}

void EndTrack() {
    TTrack t = TTracking;
    TTracking = TTrack{};
    if (t.Timer != 0) KillTimer(nullptr, t.Timer);
    if (GetCapture() == t.Wnd) ReleaseCapture();
}

bool StillOverPart(TWnd* W) {
    TBarGeom g = Geometry(W, TTracking.Bar);
    int m = TTracking.Mouse;
    switch (TTracking.Part) {
    case SB_LINEUP: return m >= (g.Vert ? g.Bar.top : g.Bar.left) && m < g.TroughStart;
    case SB_LINEDOWN: return m >= g.TroughEnd && m < (g.Vert ? g.Bar.bottom : g.Bar.right);
    case SB_PAGEUP: return m >= g.TroughStart && m < g.ThumbStart;
    case SB_PAGEDOWN: return m >= g.ThumbStart + g.ThumbLen && m < g.TroughEnd;
    default: return false;
    }
}

void RepeatProc(HWND, UINT, uintptr_t Id, DWORD) {
    TWnd* W = Find(TTracking.Wnd);
    if (!TTracking.Active || W == nullptr || GetCapture() != TTracking.Wnd) {
        if (TTracking.Active) EndTrack();
        else KillTimer(nullptr, Id);
        return;
    }
    // The first repeat waits longer; then it runs at a steady pace.
    SetTimer(nullptr, Id, 50, &RepeatProc);
    if (StillOverPart(W)) SendScroll(TTracking.Wnd, TTracking.Bar, TTracking.Part, 0);
}

int AxisOfWindowPoint(TWnd* W, POINT screen, bool vert) {
    RECT wr;
    GetWindowRect(W->Handle, wr);
    return vert ? screen.y - wr.top : screen.x - wr.left;
}

} // namespace

void FillRectPixels(TWnd* Top, const RECT& R, COLORREF Colour) {
    if (Top == nullptr || !Top->Top) return;
    TTopLevel& t = *Top->Top;
    RECT r = RectIntersect(R, {0, 0, t.Width, t.Height});
    if (RectIsEmpty(r)) return;
    uint32_t v = Px(Colour);
    uint32_t* px = t.Pixels();
    for (int y = r.top; y < r.bottom; ++y)
        std::fill_n(&px[size_t(y) * size_t(t.Width) + size_t(r.left)], r.right - r.left, v);
}

bool ScrollBarRect(TWnd* W, int Bar, RECT& InWindow) {
    bool vert = Bar == SB_VERT;
    if (!(W->Style & (vert ? WS_VSCROLL : WS_HSCROLL))) return false;
    // Bars sit inside the border; what a window adds in WM_NCCALCSIZE lies inside them.
    RECT in = StyleInsets(W);
    int w = W->Rect.right - W->Rect.left, h = W->Rect.bottom - W->Rect.top;
    int sv = (W->Style & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    int sh = (W->Style & WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0;
    // A right-to-left window keeps its vertical bar on the left.
    bool leftBar = (W->ExStyle & WS_EX_LEFTSCROLLBAR) != 0;
    int edgeL = in.left - (leftBar ? sv : 0), edgeT = in.top, edgeR = in.right - (leftBar ? 0 : sv),
        edgeB = in.bottom - sh;
    if (vert)
        InWindow = leftBar ? RECT{edgeL, edgeT, edgeL + sv, h - edgeB - sh}
                           : RECT{w - edgeR - sv, edgeT, w - edgeR, h - edgeB - sh};
    else InWindow = {edgeL + (leftBar ? sv : 0), h - edgeB - sh, w - edgeR - (leftBar ? 0 : sv), h - edgeB};
    return InWindow.right > InWindow.left && InWindow.bottom > InWindow.top;
}

void PaintNonClient(TWnd* W) {
    TWnd* top = TopOf(W);
    RECT wr = WindowRectInTop(W);
    RECT clip = wr;
    for (TWnd* p = W->Parent; p != nullptr; p = p->Parent) clip = RectIntersect(clip, ClientRectInTop(p));
    TPainter p{top, clip, wr.left, wr.top};
    RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
    bool captioned = W->Parent == nullptr && ((W->Style & WS_CAPTION) == WS_CAPTION || (W->Style & WS_THICKFRAME));
    if (!captioned) {
        if (W->Style & WS_BORDER) {
            p.Frame(r, GetSysColor(COLOR_WINDOWFRAME), GetSysColor(COLOR_WINDOWFRAME));
        } else if (W->Style & WS_DLGFRAME) {
            p.Frame(r, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
            p.Frame(r, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
            p.Frame(r, GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_BTNFACE));
        }
    }
    if (W->ExStyle & WS_EX_CLIENTEDGE) {
        p.Frame(r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
        p.Frame(r, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
    }
    if (W->ExStyle & WS_EX_STATICEDGE) p.Frame(r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    PaintBar(p, W, SB_VERT);
    PaintBar(p, W, SB_HORZ);
    RECT vb, hb;
    if (ScrollBarRect(W, SB_VERT, vb) && ScrollBarRect(W, SB_HORZ, hb))
        p.Fill({vb.left, hb.top, vb.right, hb.bottom}, GetSysColor(COLOR_BTNFACE));
    MarkPresent(top, clip);
}

LRESULT NcHitTest(TWnd* W, POINT Screen) {
    RECT wr;
    GetWindowRect(W->Handle, wr);
    POINT p{Screen.x - wr.left, Screen.y - wr.top};
    auto in = [&](const RECT& r) { return RectContains(r, p); };
    if (!in({0, 0, wr.right - wr.left, wr.bottom - wr.top})) return HTNOWHERE;
    RECT ins = NcInsets(W);
    RECT client{ins.left, ins.top, (wr.right - wr.left) - ins.right, (wr.bottom - wr.top) - ins.bottom};
    if (in(client)) return HTCLIENT;
    RECT b;
    if (ScrollBarRect(W, SB_VERT, b) && in(b)) return HTVSCROLL;
    if (ScrollBarRect(W, SB_HORZ, b) && in(b)) return HTHSCROLL;
    return HTBORDER;
}

bool ScrollTrackStart(TWnd* W, int Hit, POINT Screen) {
    int bar = Hit == HTVSCROLL ? SB_VERT : SB_HORZ;
    TBarGeom g = Geometry(W, bar);
    if (!g.Enabled) return false;
    UINT dis = W->ScrollArrowsDisabled[bar == SB_VERT ? 1 : 0];
    if (TTracking.Active) EndTrack();
    int m = AxisOfWindowPoint(W, Screen, g.Vert);
    int part;
    if (m < g.TroughStart) part = SB_LINEUP;
    else if (m >= g.TroughEnd) part = SB_LINEDOWN;
    else if (g.ThumbLen == 0) return false;
    else if (m < g.ThumbStart) part = SB_PAGEUP;
    else if (m >= g.ThumbStart + g.ThumbLen) part = SB_PAGEDOWN;
    else part = SB_THUMBTRACK;
    if ((part == SB_LINEUP && (dis & ESB_DISABLE_LTUP)) || (part == SB_LINEDOWN && (dis & ESB_DISABLE_RTDN)))
        return false;
    HWND h = W->Handle;
    TTracking.Active = true;
    TTracking.Wnd = h;
    TTracking.Bar = bar;
    TTracking.Part = part;
    TTracking.Mouse = m;
    SetCapture(h);
    const SCROLLINFO& s = W->Scroll[bar == SB_VERT ? 1 : 0];
    if (part == SB_THUMBTRACK) {
        TTracking.GrabOffset = m - g.ThumbStart;
        TTracking.TrackPos = s.nPos;
        return true;
    }
    TTracking.Timer = SetTimer(nullptr, 0, 400, &RepeatProc);
    SendScroll(h, bar, part, 0);
    return true;
}

bool ScrollTrackMouse(const MSG& Msg) {
    if (!TTracking.Active || Msg.hwnd != TTracking.Wnd) return false;
    if (Msg.message < WM_MOUSEFIRST || Msg.message > WM_MOUSELAST) return false;
    TWnd* W = Find(Msg.hwnd);
    if (W == nullptr) {
        EndTrack();
        return false;
    }
    TBarGeom g = Geometry(W, TTracking.Bar);
    POINT pt{GET_X_LPARAM(Msg.lParam), GET_Y_LPARAM(Msg.lParam)};
    ClientToScreen(Msg.hwnd, pt);
    TTracking.Mouse = AxisOfWindowPoint(W, pt, g.Vert);
    SCROLLINFO& s = W->Scroll[TTracking.Bar == SB_VERT ? 1 : 0];
    if (Msg.message == WM_MOUSEMOVE && TTracking.Part == SB_THUMBTRACK && g.ThumbLen > 0) {
        int span = (g.TroughEnd - g.TroughStart) - g.ThumbLen;
        int start = std::clamp(TTracking.Mouse - TTracking.GrabOffset, g.TroughStart, g.TroughStart + span);
        int maxPos = MaxPos(s);
        int pos = s.nMin;
        if (span > 0 && maxPos > s.nMin)
            pos = s.nMin + int((int64_t(start - g.TroughStart) * (maxPos - s.nMin) + span / 2) / span);
        if (pos != TTracking.TrackPos) {
            TTracking.TrackPos = pos;
            s.nTrackPos = pos;
            SendScroll(Msg.hwnd, TTracking.Bar, SB_THUMBTRACK, pos);
        }
    } else if (Msg.message == WM_LBUTTONUP) {
        HWND h = Msg.hwnd;
        int bar = TTracking.Bar;
        bool thumb = TTracking.Part == SB_THUMBTRACK;
        int pos = TTracking.TrackPos;
        EndTrack();
        if (thumb) SendScroll(h, bar, SB_THUMBPOSITION, pos);
        SendScroll(h, bar, SB_ENDSCROLL, 0);
    }
    return true;
}

void ScrollTrackTimer() {}

namespace {

SCROLLINFO& Info(TWnd* W, int Bar) { return W->Scroll[Bar == SB_VERT ? 1 : 0]; }

// Shows or hides bars and tells the window its new client size at once.
bool ShowBars(TWnd* W, int Bar, bool Show) {
    DWORD bits = Bar == SB_VERT   ? DWORD(WS_VSCROLL)
                 : Bar == SB_HORZ ? DWORD(WS_HSCROLL)
                                  : DWORD(WS_VSCROLL | WS_HSCROLL);
    DWORD old = W->Style;
    if (Show) W->Style |= bits;
    else W->Style &= ~bits;
    if (W->Style == old) return true;
    FrameChanged(W);
    HWND h = W->Handle;
    RECT wr{0, 0, W->Rect.right - W->Rect.left, W->Rect.bottom - W->Rect.top};
    InvalidateNc(W);
    InvalidateRect(h, nullptr, true);
    WINDOWPOS wp;
    wp.hwnd = h;
    wp.x = W->Rect.left;
    wp.y = W->Rect.top;
    wp.cx = wr.right;
    wp.cy = wr.bottom;
    wp.flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED;
    SendMessage(h, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    return true;
}

int SetInfo(TWnd* W, int Bar, const SCROLLINFO& In, bool Redraw) {
    if (Bar != SB_HORZ && Bar != SB_VERT) return 0;
    SCROLLINFO& s = Info(W, Bar);
    if (In.fMask & SIF_RANGE) {
        s.nMin = In.nMin;
        s.nMax = std::max(In.nMin, In.nMax);
    }
    if (In.fMask & SIF_PAGE) s.nPage = In.nPage;
    int range = s.nMax - s.nMin + 1;
    if (int64_t(s.nPage) > range) s.nPage = UINT(range);
    if (In.fMask & SIF_POS) s.nPos = In.nPos;
    s.nPos = std::clamp(s.nPos, s.nMin, std::max(s.nMin, MaxPos(s)));
    int pos = s.nPos;
    if (In.fMask & (SIF_RANGE | SIF_PAGE)) {
        bool canScroll = s.nMax > s.nMin && (s.nPage == 0 || int(s.nPage) <= s.nMax - s.nMin);
        if (In.fMask & SIF_DISABLENOSCROLL) {
            W->ScrollArrowsDisabled[Bar == SB_VERT ? 1 : 0] = canScroll ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
        } else {
            ShowBars(W, Bar, canScroll);
        }
    }
    if (Redraw) InvalidateNc(W);
    return pos;
}

} // namespace
} // namespace wnd

using namespace wnd;

int GetSystemMetrics(int Index) {
    switch (Index) {
    case SM_CXSCREEN: return Backend().ScreenSize().cx;
    case SM_CYSCREEN: return Backend().ScreenSize().cy;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_SWAPBUTTON:
    case SM_REMOTESESSION:
    default: return 0;
    }
}

int SetScrollInfo(HWND hWnd, int Bar, const SCROLLINFO& Info, bool Redraw) {
    TWnd* W = Find(hWnd);
    if (W == nullptr || GetWindowThreadId(hWnd) != GetCurrentThreadIdForWindows()) return 0;
    return SetInfo(W, Bar, Info, Redraw);
}

bool GetScrollInfo(HWND hWnd, int Bar, SCROLLINFO& Out) {
    TWnd* W = Find(hWnd);
    if (W == nullptr || (Bar != SB_HORZ && Bar != SB_VERT)) return false;
    const SCROLLINFO& s = Info(W, Bar);
    UINT mask = Out.fMask;
    if (mask & SIF_RANGE) Out.nMin = s.nMin, Out.nMax = s.nMax;
    if (mask & SIF_PAGE) Out.nPage = s.nPage;
    if (mask & SIF_POS) Out.nPos = s.nPos;
    if (mask & SIF_TRACKPOS) Out.nTrackPos = s.nTrackPos;
    return true;
}

int SetScrollPos(HWND hWnd, int Bar, int Pos, bool Redraw) {
    TWnd* W = Find(hWnd);
    if (W == nullptr || (Bar != SB_HORZ && Bar != SB_VERT)) return 0;
    int old = Info(W, Bar).nPos;
    SCROLLINFO si;
    si.fMask = SIF_POS;
    si.nPos = Pos;
    SetInfo(W, Bar, si, Redraw);
    return old;
}

int GetScrollPos(HWND hWnd, int Bar) {
    TWnd* W = Find(hWnd);
    if (W == nullptr || (Bar != SB_HORZ && Bar != SB_VERT)) return 0;
    return Info(W, Bar).nPos;
}

bool SetScrollRange(HWND hWnd, int Bar, int Min, int Max, bool Redraw) {
    TWnd* W = Find(hWnd);
    if (W == nullptr) return false;
    SCROLLINFO si;
    si.fMask = SIF_RANGE;
    si.nMin = Min;
    si.nMax = Max;
    SetInfo(W, Bar, si, Redraw);
    return true;
}

bool ShowScrollBar(HWND hWnd, int Bar, bool Show) {
    TWnd* W = Find(hWnd);
    if (W == nullptr || GetWindowThreadId(hWnd) != GetCurrentThreadIdForWindows()) return false;
    return ShowBars(W, Bar, Show);
}

bool EnableScrollBar(HWND hWnd, UINT Bar, UINT Arrows) {
    TWnd* W = Find(hWnd);
    if (W == nullptr) return false;
    auto set = [&](int i) {
        if (W->ScrollArrowsDisabled[i] == Arrows) return false;
        W->ScrollArrowsDisabled[i] = Arrows;
        return true;
    };
    bool changed = false;
    if (Bar == SB_HORZ || Bar == SB_BOTH) changed |= set(0);
    if (Bar == SB_VERT || Bar == SB_BOTH) changed |= set(1);
    if (changed) InvalidateNc(W);
    return changed;
}

bool InitializeFlatSB(HWND hWnd) {
    TWnd* W = Find(hWnd);
    if (W == nullptr) return false;
    W->FlatScrollBars = true;
    InvalidateNc(W);
    return true;
}

void UninitializeFlatSB(HWND hWnd) {
    if (TWnd* W = Find(hWnd)) {
        W->FlatScrollBars = false;
        InvalidateNc(W);
    }
}

int FlatSB_SetScrollInfo(HWND hWnd, int Bar, const SCROLLINFO& Info, bool Redraw) {
    return SetScrollInfo(hWnd, Bar, Info, Redraw);
}
bool FlatSB_GetScrollInfo(HWND hWnd, int Bar, SCROLLINFO& Info) { return GetScrollInfo(hWnd, Bar, Info); }
bool FlatSB_ShowScrollBar(HWND hWnd, int Bar, bool Show) { return ShowScrollBar(hWnd, Bar, Show); }
bool FlatSB_EnableScrollBar(HWND hWnd, UINT Bar, UINT Arrows) { return EnableScrollBar(hWnd, Bar, Arrows); }
int FlatSB_SetScrollPos(HWND hWnd, int Bar, int Pos, bool Redraw) { return SetScrollPos(hWnd, Bar, Pos, Redraw); }
int FlatSB_GetScrollPos(HWND hWnd, int Bar) { return GetScrollPos(hWnd, Bar); }

} // namespace tess
