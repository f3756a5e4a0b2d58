// Painting: invalidation, one WM_PAINT per window with the union of what was
// invalidated, parents before children, device contexts and presentation.

#include "platform/gdi/gdi.h"
#include "platform/window/windowcore.h"
#include "platform/window/windowtest.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tess {
namespace wnd {

// ---------------------------------------------------------------- invalidation

void AddUpdate(TWnd* W, RECT r, bool erase) {
    r = RectIntersect(r, ClientSize(W));
    if (RectIsEmpty(r)) return;
    W->Update = W->HasUpdate ? RectUnion(W->Update, r) : r;
    W->HasUpdate = true;
    W->Erase = W->Erase || erase;
    Ts().PaintMaybe = true;
}

// Invalidates a rectangle of W's client area and of every child under it: children
// are drawn into the same buffer, so a parent's paint covers them.
void InvalidateTree(TWnd* W, const RECT& rc, bool erase) {
    AddUpdate(W, rc, erase);
    InvalidateChildren(W, rc, erase);
}

void InvalidateChildren(TWnd* W, const RECT& rc, bool erase) {
    for (TWnd* c : W->Children) {
        if (!Visible(c)) continue;
        RECT over = RectIntersect(rc, c->Rect);
        if (RectIsEmpty(over)) continue;
        RECT in = NcInsets(c);
        RECT client = RectOffset(ClientSize(c), c->Rect.left + in.left, c->Rect.top + in.top);
        if (RectIntersect(over, client) != over) InvalidateNc(c);
        InvalidateTree(c, RectOffset(over, -(c->Rect.left + in.left), -(c->Rect.top + in.top)), erase);
    }
}

// W's own area changed (rc in W's client coordinates): windows above it that
// overlap must draw again over it.
void InvalidateAbove(TWnd* W, RECT rcWindow /* in parent client coords */) {
    for (TWnd* node = W; node->Parent != nullptr; node = node->Parent) {
        TWnd* p = node->Parent;
        auto it = std::find(p->Children.begin(), p->Children.end(), node);
        for (++it; it != p->Children.end(); ++it) {
            TWnd* s = *it;
            if (!Visible(s)) continue;
            RECT over = RectIntersect(rcWindow, s->Rect);
            if (RectIsEmpty(over)) continue;
            RECT in = NcInsets(s);
            InvalidateNc(s);
            InvalidateTree(s, RectOffset(over, -(s->Rect.left + in.left), -(s->Rect.top + in.top)), true);
        }
        // Step up: the same area in the grandparent's client coordinates.
        RECT pin = NcInsets(p);
        rcWindow = RectOffset(rcWindow, p->Rect.left + pin.left, p->Rect.top + pin.top);
    }
}

void InvalidateClient(TWnd* W, const RECT* r, bool erase) {
    RECT rc = r != nullptr ? RectIntersect(*r, ClientSize(W)) : ClientSize(W);
    if (RectIsEmpty(rc)) return;
    InvalidateTree(W, rc, erase);
    if (W->Parent != nullptr) {
        RECT in = NcInsets(W);
        InvalidateAbove(W, RectOffset(rc, W->Rect.left + in.left, W->Rect.top + in.top));
    }
}

// The whole window, frame included, must be drawn again.
void InvalidateWhole(TWnd* W) {
    InvalidateNc(W);
    InvalidateTree(W, ClientSize(W), true);
    if (W->Parent != nullptr) InvalidateAbove(W, W->Rect);
}

// A region of a parent uncovered by a child that moved or went away.
void InvalidateParentArea(TWnd* Parent, const RECT& InParentClient) {
    if (Parent == nullptr) return;
    InvalidateTree(Parent, InParentClient, true);
    if (Parent->Parent != nullptr) {
        // Windows above the parent that overlap the area draw over it again.
        RECT in = NcInsets(Parent);
        InvalidateAbove(Parent, RectOffset(InParentClient, Parent->Rect.left + in.left, Parent->Rect.top + in.top));
    }
}

// ---------------------------------------------------------------- painting search

TWnd* FindPaint(TWnd* W, HWND filter) {
    if (!Visible(W) || W->NoRedraw) return nullptr;
    if (W->NcDirty) {
        W->NcDirty = false;
        if (!CallProcAndRefind(W, WM_NCPAINT, 1, 0)) return nullptr;
    }
    if (W->HasUpdate && (filter == nullptr || filter == W->Handle)) return W;
    for (size_t i = 0; i < W->Children.size(); ++i)
        if (TWnd* f = FindPaint(W->Children[i], filter)) return f;
    return nullptr;
}

TWnd* NextPaintWindow(HWND filter) {
    TThreadState& ts = Ts();
    if (!ts.PaintMaybe) return nullptr;
    std::vector<TWnd*> tops;
    {
        std::lock_guard<std::recursive_mutex> g(GTable);
        for (TWnd* W : GTopLevels)
            if (IsMine(W)) tops.push_back(W);
    }
    for (TWnd* W : tops) {
        if (W->Top->Iconic) continue;
        if (TWnd* f = FindPaint(W, filter)) return f;
    }
    if (filter == nullptr) ts.PaintMaybe = false;
    return nullptr;
}

void AfterPaintMessage(TWnd* W, uint32_t Paints) {
    if (!W->HasUpdate || W->InPaint || W->Paints != Paints) return;
    W->HasUpdate = false;
    W->Erase = false;
}

void FlushPresent() {
    std::vector<TWnd*> tops;
    {
        std::lock_guard<std::recursive_mutex> g(GTable);
        if (!GBackend) return;
        for (TWnd* W : GTopLevels)
            if (IsMine(W) && W->Top->HasDirty) tops.push_back(W);
    }
    for (TWnd* W : tops) {
        W->Top->HasDirty = false;
        if (W->Top->Mapped) Backend().Present(*W, W->Top->Dirty);
    }
    if (GBackendThread == CurrentThreadId()) Backend().Flush();
}

} // namespace wnd

using namespace wnd;

// ---------------------------------------------------------------- painting

bool InvalidateRect(HWND hWnd, const RECT* Rect, bool Erase) {
    if (hWnd == nullptr) {
        for (HWND h : TopLevelWindows())
            if (Mine(h) != nullptr) InvalidateRect(h, nullptr, Erase);
        return true;
    }
    TWnd* W = Mine(hWnd);
    if (W == nullptr) return false;
    InvalidateClient(W, Rect, Erase);
    return true;
}

bool InvalidateRgn(HWND hWnd, HRGN Rgn, bool Erase) {
    if (Rgn == nullptr) return InvalidateRect(hWnd, nullptr, Erase);
    RECT box{};
    int kind = GetRgnBox(Rgn, &box);
    if (kind == ERROR) return false;
    if (kind == NULLREGION) return Mine(hWnd) != nullptr;
    return InvalidateRect(hWnd, &box, Erase);
}

bool ValidateRect(HWND hWnd, const RECT* Rect) {
    TWnd* W = Mine(hWnd);
    if (W == nullptr) return false;
    if (Rect == nullptr || (Rect->left <= W->Update.left && Rect->top <= W->Update.top &&
                            Rect->right >= W->Update.right && Rect->bottom >= W->Update.bottom)) {
        W->HasUpdate = false;
        W->Erase = false;
    }
    return true;
}

bool GetUpdateRect(HWND hWnd, RECT* Rect, bool) {
    TWnd* W = Find(hWnd);
    if (W == nullptr) return false;
    if (Rect != nullptr) *Rect = W->HasUpdate ? W->Update : RECT{};
    return W->HasUpdate;
}

namespace {
void UpdateTree(HWND h) {
    TWnd* W = Mine(h);
    if (W == nullptr || !Visible(W)) return;
    if (W->NcDirty) {
        W->NcDirty = false;
        if (!CallProcAndRefind(W, WM_NCPAINT, 1, 0)) return;
    }
    if (W->HasUpdate) {
        const uint32_t paints = W->Paints;
        if (!CallProcAndRefind(W, WM_PAINT, 0, 0)) return;
        AfterPaintMessage(W, paints);
    }
    std::vector<HWND> kids;
    for (TWnd* c : W->Children) kids.push_back(c->Handle);
    for (HWND k : kids) UpdateTree(k);
}
} // namespace

bool UpdateWindow(HWND hWnd) {
    TWnd* W = Mine(hWnd);
    if (W == nullptr) return false;
    if (!ShownOnScreen(W)) return true;
    UpdateTree(hWnd);
    return true;
}

bool RedrawWindow(HWND hWnd, const RECT* Rect, UINT Flags) {
    TWnd* W = Mine(hWnd);
    if (W == nullptr) return false;
    if (Flags & RDW_FRAME) InvalidateNc(W);
    if (Flags & RDW_INVALIDATE) InvalidateClient(W, Rect, (Flags & RDW_ERASE) != 0);
    if (Flags & RDW_VALIDATE) ValidateRect(hWnd, Rect);
    if (Flags & RDW_UPDATENOW) UpdateWindow(hWnd);
    return true;
}

namespace {
struct TDcRec {
    HWND Wnd;
    RECT InTop;
};
thread_local std::vector<std::pair<HDC, TDcRec>> TDcs;

HDC MakeDc(TWnd* W, const RECT& clip, POINT origin) {
    TWnd* top = TopOf(W);
    TTopLevel& t = *top->Top;
    HDC dc = CreateWindowDC(t.Pixels(), t.Width, t.Height, t.Width * 4, origin, clip);
    TDcs.push_back({dc, {W->Handle, clip}});
    return dc;
}
} // namespace

HDC BeginPaint(HWND hWnd, PAINTSTRUCT& Paint) {
    TWnd* W = Mine(hWnd);
    Paint = PAINTSTRUCT{};
    if (W == nullptr) return nullptr;
    Paint.rcPaint = W->HasUpdate ? W->Update : RECT{};
    bool erase = W->Erase;
    W->HasUpdate = false;
    W->Erase = false;
    CaretBeforePaint(W);
    W->InPaint = true;
    ++W->Paints;
    W->PaintRect = Paint.rcPaint;
    // The paint covers the children under it in the shared buffer: those that
    // painted already (a child's UpdateWindow ahead of its parent) draw again.
    InvalidateChildren(W, Paint.rcPaint, true);
    RECT c = ClientRectInTop(W);
    RECT clip = RectIntersect(RectOffset(Paint.rcPaint, c.left, c.top), VisibleClientInTop(W));
    HDC dc = MakeDc(W, clip, {c.left, c.top});
    Paint.hdc = dc;
    Paint.fErase = erase ? 1 : 0;
    if (erase) {
        LRESULT done = 0;
        if (!CallProcAndRefind(W, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0, &done)) return dc;
        Paint.fErase = done != 0 ? 0 : 1;
    }
    return dc;
}

bool EndPaint(HWND hWnd, const PAINTSTRUCT& Paint) {
    ReleaseDC(hWnd, Paint.hdc);
    TWnd* W = Mine(hWnd);
    if (W == nullptr) return false;
    W->InPaint = false;
    CaretAfterPaint(W);
    return true;
}

// Screen DCs handed out by GetDC(nullptr), deleted by ReleaseDC(nullptr, ...).
static std::vector<HDC>& ScreenDcs() {
    static std::vector<HDC> dcs;
    return dcs;
}

HDC GetDC(HWND hWnd) {
    if (hWnd == nullptr) {
        // The screen: a memory DC, so measuring and GetDeviceCaps (32 bits, 96 dpi) work.
        HDC dc = CreateCompatibleDC(nullptr);
        if (dc != nullptr) ScreenDcs().push_back(dc);
        return dc;
    }
    TWnd* W = Mine(hWnd);
    if (W == nullptr) return nullptr;
    RECT c = ClientRectInTop(W);
    return MakeDc(W, VisibleClientInTop(W), {c.left, c.top});
}

HDC GetWindowDC(HWND hWnd) {
    TWnd* W = Mine(hWnd);
    if (W == nullptr) return nullptr;
    RECT wr = WindowRectInTop(W);
    return MakeDc(W, VisibleWindowInTop(W), {wr.left, wr.top});
}

int ReleaseDC(HWND hWnd, HDC hDC) {
    if (hWnd == nullptr) {
        auto& screen = ScreenDcs();
        auto it = std::find(screen.begin(), screen.end(), hDC);
        if (it != screen.end()) {
            screen.erase(it);
            DeleteDC(hDC);
            return 1;
        }
    }
    // Null DCs are told apart by their window; the most recent one goes first.
    for (auto it = TDcs.rbegin(); it != TDcs.rend(); ++it) {
        if (it->first != hDC || it->second.Wnd != hWnd) continue;
        TDcRec rec = it->second;
        TDcs.erase(std::next(it).base());
        DeleteWindowDC(hDC);
        if (TWnd* W = Mine(rec.Wnd)) MarkPresent(TopOf(W), rec.InTop);
        return 1;
    }
    return 0;
}

bool FillClientRect(HWND hWnd, const RECT* Rect, COLORREF Colour) {
    TWnd* W = Mine(hWnd);
    if (W == nullptr) return false;
    RECT r = Rect != nullptr ? *Rect : (W->InPaint ? W->PaintRect : ClientSize(W));
    RECT c = ClientRectInTop(W);
    RECT inTop = RectIntersect(RectOffset(r, c.left, c.top), VisibleClientInTop(W));
    FillRectPixels(TopOf(W), inTop, Colour);
    MarkPresent(TopOf(W), inTop);
    return true;
}

bool FillWindowRect(HWND hWnd, const RECT& Rect, COLORREF Colour) {
    TWnd* W = Mine(hWnd);
    if (W == nullptr) return false;
    RECT w = WindowRectInTop(W);
    RECT inTop = RectIntersect(RectOffset(Rect, w.left, w.top), VisibleWindowInTop(W));
    FillRectPixels(TopOf(W), inTop, Colour);
    MarkPresent(TopOf(W), inTop);
    return true;
}

bool IsWindowPixelShown(HWND TopLevel, int X, int Y) {
    TWnd* W = Find(TopLevel);
    if (W == nullptr || !W->Top) return false;
    TTopLevel& t = *W->Top;
    if (X < 0 || Y < 0 || X >= t.Width || Y >= t.Height) return false;
    if (!t.HasKey) return true;
    if (t.Store.empty()) return t.KeyPixel != 0x00FFFFFFu; // nothing drawn yet: white
    return (t.Pixels()[size_t(Y) * size_t(t.Width) + size_t(X)] & 0xFFFFFF) != t.KeyPixel;
}

bool GetWindowPixels(HWND hWnd, TWindowPixels& Out) {
    TWnd* W = Find(hWnd);
    if (W == nullptr) return false;
    TWnd* top = TopOf(W);
    Out.Bits = top->Top->Pixels();
    Out.Width = top->Top->Width;
    Out.Height = top->Top->Height;
    Out.StrideBytes = Out.Width * 4;
    Out.WindowInBuffer = WindowRectInTop(W);
    Out.ClientInBuffer = ClientRectInTop(W);
    return true;
}

int64_t GetWindowPixel(HWND hWnd, int X, int Y) {
    TWindowPixels p;
    if (!GetWindowPixels(hWnd, p)) return -1;
    int bx = p.ClientInBuffer.left + X, by = p.ClientInBuffer.top + Y;
    if (bx < 0 || by < 0 || bx >= p.Width || by >= p.Height) return -1;
    uint32_t v = p.Bits[size_t(by) * size_t(p.Width) + size_t(bx)];
    return int64_t(RGB(BYTE(v >> 16), BYTE(v >> 8), BYTE(v)));
}

} // namespace tess
