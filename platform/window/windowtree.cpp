// The core of the window system: handles, the tree, queues, the loop, timers,
// focus, capture and painting. Back ends only feed input in and show pixels.

#include "platform/window/windowinternal.h"
#include "platform/window/windowtest.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

namespace tess {
namespace wnd {

// ---------------------------------------------------------------- clock

namespace {
std::mutex GClockLock;
std::function<uint64_t()> GClock;

uint64_t MonotonicMs() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace

// ---------------------------------------------------------------- threads and queues

namespace {
std::atomic<uint64_t> GNextThreadId{1};
thread_local uint64_t TThreadId = 0;
} // namespace

uint64_t CurrentThreadId() {
    if (TThreadId == 0) TThreadId = GNextThreadId++;
    return TThreadId;
}

TQueue::TQueue() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        WakeRead = fds[0];
        WakeWrite = fds[1];
    }
}

TQueue::~TQueue() {
    if (WakeRead >= 0) close(WakeRead);
    if (WakeWrite >= 0) close(WakeWrite);
}

void TQueue::Wake() {
    // One byte in the pipe is enough to end a poll; more would only fill it.
    if (!WakePending.exchange(true) && WakeWrite >= 0) {
        char b = 1;
        ssize_t n = write(WakeWrite, &b, 1);
        (void)n;
    }
}

void TQueue::DrainWake() {
    WakePending = false;
    char buf[64];
    while (WakeRead >= 0 && read(WakeRead, buf, sizeof buf) > 0) {
    }
}

namespace {

struct TTimerRec {
    HWND Wnd;
    uintptr_t Id;
    UINT Elapse;
    TIMERPROC Proc;
    uint64_t Due;
};

struct TLoopFd {
    int Id;
    int Fd;
    std::function<void()> Callback;
};

struct TThreadState {
    std::shared_ptr<TQueue> Queue;
    std::vector<TTimerRec> Timers;
    uintptr_t NextTimerId = 0x7000;
    std::vector<TLoopFd> Fds;
    int NextFdId = 1;
    HWND Focus = nullptr, Active = nullptr, Capture = nullptr, Hover = nullptr;
    HWND CursorTop = nullptr;
    bool PaintMaybe = false;
    bool Quit = false;
    int QuitCode = 0;
    int Depth = 0;
    int InSend = 0;
    std::vector<std::unique_ptr<TWnd>> Graveyard;
    // Double clicks: the last press.
    HWND LastDownWnd = nullptr;
    int LastDownButton = -1;
    uint64_t LastDownTime = 0;
    POINT LastDownPt{};
};

std::recursive_mutex GTable; // handle table, class table, top-level list, queue registry
struct TSlot {
    TWnd* W = nullptr;
    uint32_t Gen = 1;
};
std::vector<TSlot> GSlots;
std::vector<uint32_t> GFreeSlots;
std::vector<TWnd*> GTopLevels; // bottom first
std::map<std::string, WNDCLASS> GClasses;
std::map<uint64_t, std::weak_ptr<TQueue>> GQueues;

std::unique_ptr<TBackend> GBackend;
uint64_t GBackendThread = 0;
std::atomic<bool> GHeadless{true};

std::atomic<uint8_t> GKeys[256];
std::atomic<int> GPointerX{0}, GPointerY{0};

thread_local TThreadState* TS = nullptr;
thread_local std::unique_ptr<TThreadState> TSOwner;

TThreadState& Ts() {
    if (TS == nullptr) {
        TSOwner = std::make_unique<TThreadState>();
        TS = TSOwner.get();
        TS->Queue = std::make_shared<TQueue>();
        TS->Queue->ThreadId = CurrentThreadId();
        std::lock_guard<std::recursive_mutex> g(GTable);
        GQueues[TS->Queue->ThreadId] = TS->Queue;
    }
    return *TS;
}

HWND MakeHandle(uint32_t Index, uint32_t Gen) {
    return reinterpret_cast<HWND>((uintptr_t(Gen & 0xFFFFFF) << 24) | uintptr_t(Index + 1));
}

bool DecodeHandle(HWND h, uint32_t& Index, uint32_t& Gen) {
    auto v = reinterpret_cast<uintptr_t>(h);
    if ((v & 0xFFFFFF) == 0) return false;
    Index = uint32_t(v & 0xFFFFFF) - 1;
    Gen = uint32_t((v >> 24) & 0xFFFFFF);
    return true;
}

bool IsMine(TWnd* W) { return W != nullptr && W->Queue == Ts().Queue; }

// The caller's own window, or null for a stale handle or another thread's window.
TWnd* Mine(HWND h) {
    TWnd* W = Find(h);
    return IsMine(W) ? W : nullptr;
}

bool IsTop(const TWnd* W) { return W->Parent == nullptr; }
bool Visible(const TWnd* W) { return (W->Style & WS_VISIBLE) != 0; }

int RectW(const RECT& r) { return r.right - r.left; }
int RectH(const RECT& r) { return r.bottom - r.top; }
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (Empty(r)) return RECT{};
    return r;
}
RECT Union(const RECT& a, const RECT& b) {
    if (Empty(a)) return b;
    if (Empty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
RECT Offset(RECT r, int dx, int dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

RECT ClientSize(TWnd* W) {
    RECT in = NcInsets(W);
    int w = std::max(0, RectW(W->Rect) - in.left - in.right);
    int h = std::max(0, RectH(W->Rect) - in.top - in.bottom);
    return {0, 0, w, h};
}

// Screen position of a window's client origin.
POINT ClientOriginScreen(TWnd* W) {
    RECT in = NcInsets(W);
    POINT p{W->Rect.left + in.left, W->Rect.top + in.top};
    if (W->Parent != nullptr) {
        POINT pp = ClientOriginScreen(W->Parent);
        p.x += pp.x;
        p.y += pp.y;
    }
    return p;
}

RECT WindowRectScreen(TWnd* W) {
    if (W->Parent == nullptr) return W->Rect;
    POINT pp = ClientOriginScreen(W->Parent);
    return Offset(W->Rect, pp.x, pp.y);
}

LRESULT CallProc(TWnd* W, UINT Msg, WPARAM wp, LPARAM lp) {
    TThreadState& ts = Ts();
    ++ts.Depth;
    struct Guard {
        TThreadState& t;
        ~Guard() { --t.Depth; }
    } g{ts};
    return W->Proc != nullptr ? W->Proc(W->Handle, Msg, wp, lp) : DefWindowProc(W->Handle, Msg, wp, lp);
}

void Bury() {
    TThreadState& ts = Ts();
    if (ts.Depth == 0 && ts.InSend == 0) ts.Graveyard.clear();
}

} // namespace

TBackend& Backend() {
    std::lock_guard<std::recursive_mutex> g(GTable);
    if (!GBackend) {
        const char* display = std::getenv("DISPLAY");
        const char* headless = std::getenv("TESS_HEADLESS");
        bool wantX = display != nullptr && *display != 0 && (headless == nullptr || *headless == 0);
        if (wantX) {
            GBackend = MakeX11Backend();
            if (!GBackend->Open()) GBackend.reset();
        }
        if (!GBackend) {
            GBackend = MakeHeadlessBackend();
            GBackend->Open();
            GHeadless = true;
        } else {
            GHeadless = false;
        }
        GBackendThread = CurrentThreadId();
    }
    return *GBackend;
}

TWnd* Find(HWND h) {
    uint32_t index, gen;
    if (!DecodeHandle(h, index, gen)) return nullptr;
    std::lock_guard<std::recursive_mutex> g(GTable);
    if (index >= GSlots.size() || GSlots[index].Gen != gen) return nullptr;
    TWnd* W = GSlots[index].W;
    return (W != nullptr && !W->Destroyed) ? W : nullptr;
}

TWnd* TopOf(TWnd* W) {
    while (W != nullptr && W->Parent != nullptr) W = W->Parent;
    return W;
}

RECT NcInsets(TWnd* W) {
    RECT r{};
    int edge = 0;
    bool captioned = IsTop(W) && ((W->Style & WS_CAPTION) == WS_CAPTION || (W->Style & WS_THICKFRAME) != 0);
    // A top-level window's caption and frame belong to the window manager.
    if (!captioned) {
        if ((W->Style & WS_BORDER) != 0) edge += GetSystemMetrics(SM_CXBORDER);
        else if ((W->Style & WS_DLGFRAME) != 0) edge += GetSystemMetrics(SM_CXDLGFRAME);
    }
    if ((W->ExStyle & WS_EX_CLIENTEDGE) != 0) edge += GetSystemMetrics(SM_CXEDGE);
    if ((W->ExStyle & WS_EX_STATICEDGE) != 0) edge += GetSystemMetrics(SM_CXBORDER);
    r = {edge, edge, edge, edge};
    if ((W->Style & WS_VSCROLL) != 0) r.right += GetSystemMetrics(SM_CXVSCROLL);
    if ((W->Style & WS_HSCROLL) != 0) r.bottom += GetSystemMetrics(SM_CYHSCROLL);
    return r;
}

RECT WindowRectInTop(TWnd* W) {
    if (W->Parent == nullptr) return {0, 0, RectW(W->Rect), RectH(W->Rect)};
    RECT pc = ClientRectInTop(W->Parent);
    return Offset(W->Rect, pc.left, pc.top);
}

RECT ClientRectInTop(TWnd* W) {
    RECT wr = WindowRectInTop(W);
    RECT in = NcInsets(W);
    RECT c = ClientSize(W);
    return Offset(c, wr.left + in.left, wr.top + in.top);
}

// The part of a window's client area its ancestors let show, in buffer coordinates.
RECT VisibleClientInTop(TWnd* W) {
    RECT r = ClientRectInTop(W);
    for (TWnd* p = W->Parent; p != nullptr; p = p->Parent) r = Intersect(r, ClientRectInTop(p));
    return r;
}

RECT VisibleWindowInTop(TWnd* W) {
    RECT r = WindowRectInTop(W);
    for (TWnd* p = W->Parent; p != nullptr; p = p->Parent) r = Intersect(r, ClientRectInTop(p));
    return r;
}

namespace {

bool ShownOnScreen(TWnd* W) {
    for (TWnd* p = W; p != nullptr; p = p->Parent)
        if (!Visible(p)) return false;
    TWnd* top = TopOf(W);
    return !top->Top->Iconic;
}

} // namespace

void ResizeBuffer(TWnd& W) {
    TTopLevel& t = *W.Top;
    int nw = std::max(1, RectW(W.Rect)), nh = std::max(1, RectH(W.Rect));
    if (nw == t.Width && nh == t.Height) return;
    std::vector<uint32_t> px(size_t(nw) * size_t(nh), 0x00FFFFFFu);
    for (int y = 0; y < std::min(nh, t.Height); ++y)
        std::memcpy(&px[size_t(y) * nw], &t.Pixels[size_t(y) * t.Width], sizeof(uint32_t) * std::min(nw, t.Width));
    t.Pixels = std::move(px);
    t.Width = nw;
    t.Height = nh;
}

void MarkPresent(TWnd* Top, const RECT& R) {
    if (Top == nullptr || !Top->Top) return;
    RECT r = Intersect(R, RECT{0, 0, Top->Top->Width, Top->Top->Height});
    if (Empty(r)) return;
    Top->Top->Dirty = Top->Top->HasDirty ? Union(Top->Top->Dirty, r) : r;
    Top->Top->HasDirty = true;
}

void InvalidateNc(TWnd* W) {
    W->NcDirty = true;
    Ts().PaintMaybe = true;
}

std::vector<HWND> TopLevelWindows() {
    std::lock_guard<std::recursive_mutex> g(GTable);
    std::vector<HWND> v;
    for (TWnd* W : GTopLevels) v.push_back(W->Handle);
    return v;
}

namespace {

// ---------------------------------------------------------------- invalidation

void AddUpdate(TWnd* W, RECT r, bool erase) {
    r = Intersect(r, ClientSize(W));
    if (Empty(r)) return;
    W->Update = W->HasUpdate ? Union(W->Update, r) : r;
    W->HasUpdate = true;
    W->Erase = W->Erase || erase;
    Ts().PaintMaybe = true;
}

// Invalidates a rectangle of W's client area and of every child under it: children
// are drawn into the same buffer, so a parent's paint covers them.
void InvalidateTree(TWnd* W, const RECT& rc, bool erase) {
    AddUpdate(W, rc, erase);
    for (TWnd* c : W->Children) {
        if (!Visible(c)) continue;
        RECT over = Intersect(rc, c->Rect);
        if (Empty(over)) continue;
        RECT in = NcInsets(c);
        RECT client = Offset(ClientSize(c), c->Rect.left + in.left, c->Rect.top + in.top);
        if (Intersect(over, client) != over) InvalidateNc(c);
        InvalidateTree(c, Offset(over, -(c->Rect.left + in.left), -(c->Rect.top + in.top)), erase);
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
            RECT over = Intersect(rcWindow, s->Rect);
            if (Empty(over)) continue;
            RECT in = NcInsets(s);
            InvalidateNc(s);
            InvalidateTree(s, Offset(over, -(s->Rect.left + in.left), -(s->Rect.top + in.top)), true);
        }
        // Step up: the same area in the grandparent's client coordinates.
        RECT pin = NcInsets(p);
        rcWindow = Offset(rcWindow, p->Rect.left + pin.left, p->Rect.top + pin.top);
    }
}

void InvalidateClient(TWnd* W, const RECT* r, bool erase) {
    RECT rc = r != nullptr ? Intersect(*r, ClientSize(W)) : ClientSize(W);
    if (Empty(rc)) return;
    InvalidateTree(W, rc, erase);
    if (W->Parent != nullptr) {
        RECT in = NcInsets(W);
        InvalidateAbove(W, Offset(rc, W->Rect.left + in.left, W->Rect.top + in.top));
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
        InvalidateAbove(Parent, Offset(InParentClient, Parent->Rect.left + in.left, Parent->Rect.top + in.top));
    }
}

// ---------------------------------------------------------------- destruction

void KillTimersOf(HWND h) {
    auto& t = Ts().Timers;
    t.erase(std::remove_if(t.begin(), t.end(), [h](const TTimerRec& r) { return r.Wnd == h; }), t.end());
}

void ForgetWindow(TWnd* W) {
    TThreadState& ts = Ts();
    HWND h = W->Handle;
    if (ts.Focus == h) ts.Focus = nullptr;
    if (ts.Capture == h) ts.Capture = nullptr;
    if (ts.Hover == h) ts.Hover = nullptr;
    if (ts.Active == h) ts.Active = nullptr;
    if (ts.LastDownWnd == h) ts.LastDownWnd = nullptr;
    if (ts.CursorTop == h) ts.CursorTop = nullptr;
    KillTimersOf(h);
    CaretWindowGone(h);
}

void DestroyRec(TWnd* W) {
    HWND h = W->Handle;
    CallProc(W, WM_DESTROY, 0, 0);
    if (Find(h) != W) return;
    std::vector<HWND> kids;
    for (TWnd* c : W->Children) kids.push_back(c->Handle);
    for (HWND k : kids)
        if (TWnd* c = Find(k)) DestroyRec(c);
    if (Find(h) != W) return;
    CallProc(W, WM_NCDESTROY, 0, 0);
    ForgetWindow(W);
    std::unique_ptr<TWnd> owned;
    {
        std::lock_guard<std::recursive_mutex> g(GTable);
        W->Destroyed = true;
        uint32_t index = 0, gen = 0;
        DecodeHandle(h, index, gen);
        GSlots[index].W = nullptr;
        GSlots[index].Gen = (GSlots[index].Gen + 1) & 0xFFFFFF;
        if (GSlots[index].Gen == 0) GSlots[index].Gen = 1;
        GFreeSlots.push_back(index);
        if (W->Parent != nullptr) {
            auto& v = W->Parent->Children;
            v.erase(std::remove(v.begin(), v.end(), W), v.end());
        } else {
            GTopLevels.erase(std::remove(GTopLevels.begin(), GTopLevels.end(), W), GTopLevels.end());
        }
        owned.reset(W);
    }
    if (owned->Top && owned->Top->Native != 0) Backend().DestroyNative(*owned);
    // Children were unlinked above; the record stays until no call is on the stack.
    Ts().Graveyard.push_back(std::move(owned));
}

// ---------------------------------------------------------------- painting search

TWnd* FindPaint(TWnd* W, HWND filter) {
    if (!Visible(W)) return nullptr;
    if (W->NcDirty) {
        W->NcDirty = false;
        HWND h = W->Handle;
        CallProc(W, WM_NCPAINT, 1, 0);
        if (Find(h) != W) return nullptr;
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

// ---------------------------------------------------------------- sent messages

// Runs messages sent from other threads and calls posted to this one; returns
// how many calls ran.
int ProcessSent(bool WithCalls = true) {
    TThreadState& ts = Ts();
    int ran = 0;
    // Calls queued while these run wait for the next look at the queue.
    size_t calls = 0;
    if (WithCalls) {
        std::lock_guard<std::mutex> g(ts.Queue->Lock);
        calls = ts.Queue->Calls.size();
    }
    for (;;) {
        std::shared_ptr<TQueue::TSent> s;
        std::function<void()> call;
        {
            std::lock_guard<std::mutex> g(ts.Queue->Lock);
            if (!ts.Queue->Sent.empty()) {
                s = ts.Queue->Sent.front();
                ts.Queue->Sent.pop_front();
            } else if (calls > 0 && !ts.Queue->Calls.empty()) {
                --calls;
                call = std::move(ts.Queue->Calls.front());
                ts.Queue->Calls.pop_front();
            } else {
                return ran;
            }
        }
        if (call) {
            call();
            ++ran;
            continue;
        }
        LRESULT r = 0;
        if (s->Call) {
            ++ts.InSend;
            s->Call();
            --ts.InSend;
        } else if (TWnd* W = Mine(s->hWnd)) {
            ++ts.InSend;
            r = CallProc(W, s->Msg, s->wParam, s->lParam);
            --ts.InSend;
        }
        {
            std::lock_guard<std::mutex> g(ts.Queue->Lock);
            s->Result = r;
            s->Done = true;
        }
        ts.Queue->Replied.notify_all();
    }
}

// Waits for another thread to run a sent message, answering messages sent to us
// meanwhile so two threads sending to each other do not lock up.
LRESULT SendAcross(const std::shared_ptr<TQueue>& Target, std::shared_ptr<TQueue::TSent> s) {
    {
        std::lock_guard<std::mutex> g(Target->Lock);
        Target->Sent.push_back(s);
    }
    Target->Wake();
    std::unique_lock<std::mutex> lk(Target->Lock);
    while (!s->Done) {
        Target->Replied.wait_for(lk, std::chrono::milliseconds(10));
        if (s->Done) break;
        lk.unlock();
        if (TS != nullptr) ProcessSent();
        lk.lock();
    }
    return s->Result;
}

// ---------------------------------------------------------------- timers

TTimerRec* DueTimer(HWND filter, uint64_t now) {
    TTimerRec* best = nullptr;
    for (auto& t : Ts().Timers)
        if (t.Due <= now && (filter == nullptr || filter == t.Wnd) && (best == nullptr || t.Due < best->Due))
            best = &t;
    return best;
}

int NextTimerTimeout() {
    TThreadState& ts = Ts();
    if (ts.Timers.empty()) return -1;
    uint64_t now = WindowClockNow();
    uint64_t due = UINT64_MAX;
    for (auto& t : ts.Timers) due = std::min(due, t.Due);
    if (due <= now) return 0;
    return int(std::min<uint64_t>(due - now, 60000));
}

bool PeekInternal(MSG& out, HWND filter, UINT fmin, UINT fmax, bool remove);

} // namespace

// ---------------------------------------------------------------- input from the back end

namespace {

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
        if (!Contains(VisibleWindowInTop(c), inTop)) continue;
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
    HWND h = t.W->Handle;
    t.Hit = CallProc(t.W, WM_NCHITTEST, 0, PackPoint(scr.x, scr.y));
    if (Find(h) == nullptr) t.W = nullptr;
    return t;
}

LPARAM ClientPoint(TWnd* W, POINT scr) {
    POINT o = ClientOriginScreen(W);
    return PackPoint(scr.x - o.x, scr.y - o.y);
}

// Raw input waits in the queue as these private messages, so that the window it
// goes to is chosen when it is read: capture taken by an earlier message counts.
enum : UINT {
    RAW_MOVE = 0x0396, // below WM_USER, in a range no message of ours or the program's uses
    RAW_BUTTON,
    RAW_WHEEL,
    RAW_LEAVE,
    RAW_KEY,
};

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
    if (ts.Capture == nullptr) SetHover(t.W->Handle);
    HWND h = t.W->Handle;
    CallProc(t.W, WM_SETCURSOR, WPARAM(h), MAKELPARAM(WORD(t.Hit), WORD(WM_MOUSEMOVE)));
    t.W = Find(h);
    if (t.W == nullptr) return;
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
        bool dbl = ts.LastDownWnd == h && ts.LastDownButton == Button &&
                   DWORD(now - ts.LastDownTime) <= DWORD(500) &&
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
    if ((Top->Style & WS_DISABLED) != 0) return;
    // The wheel goes to the focused window, as the keyboard does.
    TWnd* target = Mine(Ts().Focus);
    if (target == nullptr || TopOf(target) != Top)
        target = HitWindow(Top, {scr.x - Top->Rect.left, scr.y - Top->Rect.top});
    PostInput(target->Handle, WM_MOUSEWHEEL, MAKEWPARAM(WORD(keys), WORD(int16_t(Delta))), PackPoint(scr.x, scr.y));
}

void TranslateKey(WPARAM wp, LPARAM lp) {
    TThreadState& ts = Ts();
    int generic = int(wp & 0xFF);
    bool down = (wp >> 16) & 1, wasDown = (wp >> 17) & 1, alt = (wp >> 18) & 1, ctrl = (wp >> 19) & 1,
         extended = (wp >> 20) & 1;
    char32_t ch = char32_t(lp);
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

} // namespace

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

namespace {
POINT ScreenOf(TWnd* Top, int X, int Y) { return {Top->Rect.left + X, Top->Rect.top + Y}; }
} // namespace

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
    if (old.left == X && old.top == Y && RectW(old) == Width && RectH(old) == Height) return;
    Top->Rect = {X, Y, X + Width, Y + Height};
    bool sized = RectW(old) != Width || RectH(old) != Height;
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

void OnFocusChange(TWnd* Top, bool In) {
    if (Top == nullptr) return;
    TThreadState& ts = Ts();
    if (In) {
        if (ts.Active != Top->Handle && (Top->Style & WS_DISABLED) == 0) SetActiveWindow(Top->Handle);
    } else if (ts.Active == Top->Handle) {
        // Keep the active window: activation follows our own windows, not the server's.
    }
}

void OnIconic(TWnd* Top, bool Iconic) {
    if (Top == nullptr || Top->Top->Iconic == Iconic) return;
    Top->Top->Iconic = Iconic;
    if (!Iconic) InvalidateWhole(Top);
    RECT c = ClientSize(Top);
    CallProc(Top, WM_SIZE, Iconic ? SIZE_MINIMIZED : SIZE_RESTORED, MAKELPARAM(WORD(c.right), WORD(c.bottom)));
}

// ---------------------------------------------------------------- loop internals

namespace {

bool Matches(const MSG& m, HWND filter, UINT fmin, UINT fmax) {
    if (filter != nullptr && m.hwnd != filter && !IsChild(filter, m.hwnd)) return false;
    if (fmin == 0 && fmax == 0) return true;
    return m.message >= fmin && m.message <= fmax;
}

void PollDescriptors(int timeout) {
    TThreadState& ts = Ts();
    std::vector<pollfd> fds;
    fds.push_back({ts.Queue->WakeRead, POLLIN, 0});
    bool withBackend = GBackend && GBackendThread == CurrentThreadId() && GBackend->Descriptor() >= 0;
    if (withBackend) fds.push_back({GBackend->Descriptor(), POLLIN, 0});
    size_t firstLoop = fds.size();
    std::vector<TLoopFd> loop = ts.Fds;
    for (auto& f : loop) fds.push_back({f.Fd, POLLIN, 0});
    int n = poll(fds.data(), fds.size(), timeout);
    if (n <= 0) return;
    if (fds[0].revents != 0) ts.Queue->DrainWake();
    for (size_t i = firstLoop; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        int id = loop[i - firstLoop].Id;
        // A callback may remove itself or others.
        auto it = std::find_if(ts.Fds.begin(), ts.Fds.end(), [id](const TLoopFd& f) { return f.Id == id; });
        if (it != ts.Fds.end()) {
            auto cb = it->Callback;
            cb();
        }
    }
}

bool PeekInternal(MSG& out, HWND filter, UINT fmin, UINT fmax, bool remove) {
    TThreadState& ts = Ts();
    Bury();
    int calls = ProcessSent();
    for (int pass = 0; pass < 2; ++pass) {
        MSG raw;
        bool haveRaw = false;
        {
            std::lock_guard<std::mutex> g(ts.Queue->Lock);
            auto& q = ts.Queue->Posted;
            for (auto it = q.begin(); it != q.end();) {
                if (it->message >= RAW_MOVE && it->message <= RAW_KEY) {
                    raw = *it;
                    q.erase(it);
                    haveRaw = true;
                    break;
                }
                if (!Matches(*it, filter, fmin, fmax)) {
                    ++it;
                    continue;
                }
                // Messages for windows that are gone are dropped here.
                if (it->hwnd != nullptr && Find(it->hwnd) == nullptr) {
                    it = q.erase(it);
                    continue;
                }
                out = *it;
                if (remove) q.erase(it);
                return true;
            }
        }
        if (haveRaw) {
            TranslateRaw(raw);
            --pass; // look again at what it became
            continue;
        }
        if (pass == 1) break;
        // Nothing queued: fetch input and watched descriptors, then look again.
        bool any = false;
        if (GBackend && GBackendThread == CurrentThreadId()) {
            GBackend->ProcessEvents();
            any = true;
        }
        if (!ts.Fds.empty()) {
            PollDescriptors(0);
            any = true;
        }
        ProcessSent(false);
        if (!any) break;
    }
    if (calls > 0) {
        // A call ran: as good as a message handled, so the caller looks again
        // before it sleeps.
        out = MSG{};
        out.message = WM_NULL;
        return true;
    }
    if (ts.Quit && (filter == nullptr)) {
        out = MSG{};
        out.message = WM_QUIT;
        out.wParam = WPARAM(ts.QuitCode);
        if (remove) ts.Quit = false;
        return true;
    }
    if (fmin == 0 && fmax == 0 ? true : (WM_PAINT >= fmin && WM_PAINT <= fmax)) {
        if (TWnd* W = NextPaintWindow(filter)) {
            out = MSG{};
            out.hwnd = W->Handle;
            out.message = WM_PAINT;
            out.time = DWORD(WindowClockNow());
            return true;
        }
    }
    if (fmin == 0 && fmax == 0 ? true : (WM_TIMER >= fmin && WM_TIMER <= fmax)) {
        uint64_t now = WindowClockNow();
        if (TTimerRec* t = DueTimer(filter, now)) {
            out = MSG{};
            out.hwnd = t->Wnd;
            out.message = WM_TIMER;
            out.wParam = t->Id;
            out.lParam = reinterpret_cast<LPARAM>(t->Proc);
            out.time = DWORD(now);
            // The next tick counts from now; a late loop gets one tick, not a burst.
            if (remove) t->Due = now + t->Elapse;
            return true;
        }
    }
    FlushPresent();
    return false;
}

} // namespace
} // namespace wnd

using namespace wnd;

// ---------------------------------------------------------------- clock

uint64_t WindowClockNow() {
    std::lock_guard<std::mutex> g(GClockLock);
    return GClock ? GClock() : MonotonicMs();
}

void SetWindowClock(std::function<uint64_t()> Now) {
    std::lock_guard<std::mutex> g(GClockLock);
    GClock = std::move(Now);
}

TManualClock::TManualClock() {
    SetWindowClock([this] { return FNow; });
}

TManualClock::~TManualClock() { SetWindowClock(nullptr); }

// ---------------------------------------------------------------- classes and windows

bool IsHeadless() {
    Backend();
    return GHeadless;
}

bool InitWindowSystem() {
    Backend();
    const char* display = std::getenv("DISPLAY");
    const char* headless = std::getenv("TESS_HEADLESS");
    bool wantX = display != nullptr && *display != 0 && (headless == nullptr || *headless == 0);
    return !wantX || !GHeadless;
}

bool RegisterClass(const WNDCLASS& Class) {
    if (Class.lpszClassName.empty()) return false;
    std::lock_guard<std::recursive_mutex> g(GTable);
    std::string key = Class.lpszClassName;
    for (auto& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    GClasses[key] = Class;
    return true;
}

bool GetClassInfo(const std::string& ClassName, WNDCLASS& Out) {
    std::string key = ClassName;
    for (auto& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    std::lock_guard<std::recursive_mutex> g(GTable);
    auto it = GClasses.find(key);
    if (it == GClasses.end()) return false;
    Out = it->second;
    return true;
}

HWND CreateWindowEx(DWORD ExStyle, const std::string& ClassName, const std::string& WindowName, DWORD Style, int X,
                    int Y, int Width, int Height, HWND Parent, void* Param) {
    WNDCLASS cls;
    if (!GetClassInfo(ClassName, cls)) return nullptr;
    TWnd* parent = nullptr;
    if ((Style & WS_CHILD) != 0) {
        parent = Mine(Parent);
        if (parent == nullptr) return nullptr;
    }
    Backend();
    TThreadState& ts = Ts();
    auto owned = std::make_unique<TWnd>();
    TWnd* W = owned.get();
    W->Queue = ts.Queue;
    W->ClassName = cls.lpszClassName;
    W->ClassStyle = cls.style;
    W->Proc = cls.lpfnWndProc;
    W->ClassCursor = cls.hCursor;
    W->Background = cls.hbrBackground;
    W->Style = Style & ~WS_VISIBLE;
    W->ExStyle = ExStyle;
    W->Text = WindowName;
    if (X == CW_USEDEFAULT) X = 100, Y = 100;
    if (Width == CW_USEDEFAULT) Width = 400, Height = 300;
    W->Rect = {X, Y, X + std::max(0, Width), Y + std::max(0, Height)};
    for (auto& s : W->Scroll) s.nMax = 100;
    {
        std::lock_guard<std::recursive_mutex> g(GTable);
        uint32_t index;
        if (!GFreeSlots.empty()) {
            index = GFreeSlots.back();
            GFreeSlots.pop_back();
        } else {
            index = uint32_t(GSlots.size());
            GSlots.push_back({});
        }
        GSlots[index].W = W;
        W->Handle = MakeHandle(index, GSlots[index].Gen);
        if (parent != nullptr) {
            W->Parent = parent;
            parent->Children.push_back(W);
        } else {
            W->Owner = Find(Parent) != nullptr ? Parent : nullptr;
            W->Top = std::make_unique<TTopLevel>();
            GTopLevels.push_back(W);
        }
    }
    owned.release(); // the slot owns it now; DestroyWindow frees it
    HWND h = W->Handle;
    if (W->Top) {
        ResizeBuffer(*W);
        Backend().CreateNative(*W);
    }
    CREATESTRUCT cs;
    cs.lpCreateParams = Param;
    cs.hwndParent = Parent;
    cs.x = X;
    cs.y = Y;
    cs.cx = Width;
    cs.cy = Height;
    cs.style = Style;
    cs.lpszName = W->Text.c_str();
    cs.lpszClass = W->ClassName.c_str();
    cs.dwExStyle = ExStyle;
    if (CallProc(W, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0 ||
        (Find(h) != nullptr && CallProc(W, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1)) {
        DestroyWindow(h);
        return nullptr;
    }
    if (Find(h) == nullptr) return nullptr;
    RECT c = ClientSize(W);
    CallProc(W, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(c.right), WORD(c.bottom)));
    if (Find(h) == nullptr) return nullptr;
    CallProc(W, WM_MOVE, 0, PackPoint(W->Rect.left, W->Rect.top));
    if ((Style & WS_VISIBLE) != 0 && Find(h) != nullptr) ShowWindow(h, SW_SHOW);
    return Find(h) != nullptr ? h : nullptr;
}

bool DestroyWindow(HWND hWnd) {
    TWnd* W = Mine(hWnd);
    if (W == nullptr) return false;
    if (IsTop(W)) {
        // Owned windows go first.
        for (HWND h : TopLevelWindows()) {
            TWnd* o = Mine(h);
            if (o != nullptr && o->Owner == hWnd) DestroyWindow(h);
        }
        if ((W = Mine(hWnd)) == nullptr) return false;
    }
    if (Visible(W)) {
        if (W->Parent != nullptr) {
            W->Style &= ~WS_VISIBLE;
            InvalidateParentArea(W->Parent, W->Rect);
        } else {
            if (W->Top->Native != 0) Backend().SetVisible(*W, false);
            W->Top->Mapped = false;
        }
    }
    DestroyRec(W);
    return true;
}

bool IsWindow(HWND hWnd) { return Find(hWnd) != nullptr; }

bool IsChild(HWND Parent, HWND hWnd) {
    TWnd* W = Find(hWnd);
    TWnd* P = Find(Parent);
    if (W == nullptr || P == nullptr) return false;
    for (TWnd* p = W->Parent; p != nullptr; p = p->Parent)
        if (p == P) return true;
    return false;
}

HWND GetParent(HWND hWnd) {
    TWnd* W = Find(hWnd);
    if (W == nullptr) return nullptr;
    return W->Parent != nullptr ? W->Parent->Handle : W->Owner;
}

HWND SetParent(HWND hWnd, HWND NewParent) {
    TWnd* W = Mine(hWnd);
    if (W == nullptr || IsTop(W)) return nullptr; // re-parenting top-level windows is not offered
    TWnd* P = Mine(NewParent);
    if (P == nullptr || P == W || IsChild(hWnd, NewParent)) return nullptr;
    TWnd* old = W->Parent;
    if (Visible(W)) InvalidateParentArea(old, W->Rect);
    {
        std::lock_guard<std::recursive_mutex> g(GTable);
        auto& v = old->Children;
        v.erase(std::remove(v.begin(), v.end(), W), v.end());
        W->Parent = P;
        P->Children.push_back(W);
    }
    if (Visible(W)) InvalidateWhole(W);
    return old->Handle;
}

HWND GetWindow(HWND hWnd, UINT Relation) {
    TWnd* W = Find(hWnd);
    if (W == nullptr) return nullptr;
    std::lock_guard<std::recursive_mutex> g(GTable);
    if (Relation == GW_CHILD) return W->Children.empty() ? nullptr : W->Children.back()->Handle;
    if (Relation == GW_OWNER) return IsTop(W) ? W->Owner : nullptr;
    std::vector<TWnd*>& sib = W->Parent != nullptr ? W->Parent->Children : GTopLevels;
    // Sibling order from the top of the z-order down.
    auto it = std::find(sib.begin(), sib.end(), W);
    if (it == sib.end()) return nullptr;
    switch (Relation) {
    case GW_HWNDFIRST: return sib.back()->Handle;
    case GW_HWNDLAST: return sib.front()->Handle;
    case GW_HWNDNEXT: return it == sib.begin() ? nullptr : (*(it - 1))->Handle;
    case GW_HWNDPREV: return it + 1 == sib.end() ? nullptr : (*(it + 1))->Handle;
    default: return nullptr;
    }
}

HWND GetAncestorTop(HWND hWnd) {
    TWnd* W = Find(hWnd);
    return W != nullptr ? TopOf(W)->Handle : nullptr;
}

HWND GetDesktopWindow() { return nullptr; }

bool EnumChildWindows(HWND Parent, const std::function<bool(HWND)>& Callback) {
    TWnd* W = Find(Parent);
    if (W == nullptr) return false;
    std::vector<HWND> kids;
    for (TWnd* c : W->Children) kids.push_back(c->Handle);
    for (HWND k : kids)
        if (IsWindow(k) && !Callback(k)) return false;
    return true;
}

uint64_t GetWindowThreadId(HWND hWnd) {
    TWnd* W = Find(hWnd);
    return W != nullptr ? W->Queue->ThreadId : 0;
}

LONG_PTR GetWindowLongPtr(HWND hWnd, int Index) {
    TWnd* W = Find(hWnd);
    if (W == nullptr) return 0;
    switch (Index) {
    case GWL_STYLE: return LONG_PTR(W->Style);
    case GWL_EXSTYLE: return LONG_PTR(W->ExStyle);
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(W->Proc);
    case GWLP_USERDATA: return W->UserData;
    case GWLP_ID: return W->Id;
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(W->Owner);
    default: return 0;
    }
}

LONG_PTR SetWindowLongPtr(HWND hWnd, int Index, LONG_PTR Value) {
    TWnd* W = Mine(hWnd);
    if (W == nullptr) return 0;
    LONG_PTR old = GetWindowLongPtr(hWnd, Index);
    switch (Index) {
    case GWL_STYLE: {
        // Visibility goes through ShowWindow; frame bits take effect at SWP_FRAMECHANGED.
        DWORD keep = W->Style & WS_VISIBLE;
        W->Style = (DWORD(Value) & ~WS_VISIBLE) | keep;
        InvalidateNc(W);
        break;
    }
    case GWL_EXSTYLE:
        W->ExStyle = DWORD(Value);
        InvalidateNc(W);
        if (W->Top && W->Top->Native != 0) Backend().SetTopmost(*W, (W->ExStyle & WS_EX_TOPMOST) != 0);
        break;
    case GWLP_WNDPROC: W->Proc = reinterpret_cast<WNDPROC>(Value); break;
    case GWLP_USERDATA: W->UserData = Value; break;
    case GWLP_ID: W->Id = Value; break;
    case GWLP_HWNDPARENT:
        if (IsTop(W)) W->Owner = reinterpret_cast<HWND>(Value);
        break;
    default: return 0;
    }
    return old;
}

LRESULT CallWindowProc(WNDPROC Proc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (Proc == nullptr) return DefWindowProc(hWnd, Msg, wParam, lParam);
    return Proc(hWnd, Msg, wParam, lParam);
}

bool SetWindowText(HWND hWnd, const std::string& Text) {
    if (Find(hWnd) == nullptr) return false;
    return SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text.c_str())) != 0;
}

std::string GetWindowText(HWND hWnd) {
    if (Find(hWnd) == nullptr) return {};
    LRESULT n = SendMessage(hWnd, WM_GETTEXTLENGTH, 0, 0);
    if (n <= 0) return {};
    std::string buf(size_t(n) + 1, '\0');
    LRESULT got = SendMessage(hWnd, WM_GETTEXT, WPARAM(buf.size()), reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(size_t(std::clamp<LRESULT>(got, 0, n)));
    return buf;
}

// ---------------------------------------------------------------- geometry

bool GetWindowRect(HWND hWnd, RECT& Rect) {
    TWnd* W = Find(hWnd);
    if (W == nullptr) return false;
    Rect = WindowRectScreen(W);
    return true;
}

bool GetClientRect(HWND hWnd, RECT& Rect) {
    TWnd* W = Find(hWnd);
    if (W == nullptr) return false;
    Rect = ClientSize(W);
    return true;
}

bool ClientToScreen(HWND hWnd, POINT& Pt) {
    TWnd* W = Find(hWnd);
    if (W == nullptr) return false;
    POINT o = ClientOriginScreen(W);
    Pt.x += o.x;
    Pt.y += o.y;
    return true;
}

bool ScreenToClient(HWND hWnd, POINT& Pt) {
    TWnd* W = Find(hWnd);
    if (W == nullptr) return false;
    POINT o = ClientOriginScreen(W);
    Pt.x -= o.x;
    Pt.y -= o.y;
    return true;
}

int MapWindowPoints(HWND From, HWND To, POINT* Points, int Count) {
    POINT a{0, 0}, b{0, 0};
    if (TWnd* f = Find(From)) a = ClientOriginScreen(f);
    if (TWnd* t = Find(To)) b = ClientOriginScreen(t);
    for (int i = 0; i < Count; ++i) {
        Points[i].x += a.x - b.x;
        Points[i].y += a.y - b.y;
    }
    return MAKELONG(WORD(int16_t(a.x - b.x)), WORD(int16_t(a.y - b.y)));
}

bool MoveWindow(HWND hWnd, int X, int Y, int Width, int Height, bool Repaint) {
    return SetWindowPos(hWnd, nullptr, X, Y, Width, Height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (Repaint ? 0u : UINT(SWP_NOREDRAW)));
}

namespace {

void ApplyMinMax(TWnd* W, int& cx, int& cy) {
    if (!IsTop(W)) return;
    MINMAXINFO mm;
    SIZE scr = Backend().ScreenSize();
    mm.ptMaxSize = {scr.cx, scr.cy};
    mm.ptMinTrackSize = {0, 0};
    mm.ptMaxTrackSize = {32767, 32767};
    HWND h = W->Handle;
    CallProc(W, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
    if (Find(h) != W) return;
    cx = std::clamp(cx, int(mm.ptMinTrackSize.x), std::max(int(mm.ptMinTrackSize.x), int(mm.ptMaxTrackSize.x)));
    cy = std::clamp(cy, int(mm.ptMinTrackSize.y), std::max(int(mm.ptMinTrackSize.y), int(mm.ptMaxTrackSize.y)));
    POINT mn = mm.ptMinTrackSize, mx = mm.ptMaxTrackSize;
    if (mx.x >= 32767) mx.x = 0;
    if (mx.y >= 32767) mx.y = 0;
    if (!(mn == W->Top->MinSize) || !(mx == W->Top->MaxSize)) {
        W->Top->MinSize = mn;
        W->Top->MaxSize = mx;
        if (W->Top->Native != 0) Backend().SetSizeHints(*W);
    }
}

void Restack(TWnd* W, HWND after) {
    std::lock_guard<std::recursive_mutex> g(GTable);
    std::vector<TWnd*>& sib = W->Parent != nullptr ? W->Parent->Children : GTopLevels;
    sib.erase(std::remove(sib.begin(), sib.end(), W), sib.end());
    if (after == HWND_BOTTOM) {
        sib.insert(sib.begin(), W);
    } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        sib.push_back(W);
    } else {
        TWnd* a = Find(after);
        auto it = std::find(sib.begin(), sib.end(), a);
        // Below 'after' in the z-order: just before it in our bottom-first list.
        sib.insert(it == sib.end() ? sib.end() : it, W);
    }
}

} // namespace

bool SetWindowPos(HWND hWnd, HWND InsertAfter, int X, int Y, int Cx, int Cy, UINT Flags) {
    TWnd* W = Mine(hWnd);
    if (W == nullptr) return false;
    RECT old = W->Rect;
    RECT oldClient = ClientSize(W);
    int nx = (Flags & SWP_NOMOVE) ? old.left : X;
    int ny = (Flags & SWP_NOMOVE) ? old.top : Y;
    int ncx = (Flags & SWP_NOSIZE) ? RectW(old) : std::max(0, Cx);
    int ncy = (Flags & SWP_NOSIZE) ? RectH(old) : std::max(0, Cy);
    if (!(Flags & SWP_NOSIZE)) ApplyMinMax(W, ncx, ncy);
    if ((W = Mine(hWnd)) == nullptr) return false;
    RECT nr{nx, ny, nx + ncx, ny + ncy};
    bool moved = nr.left != old.left || nr.top != old.top;
    bool sized = RectW(nr) != RectW(old) || RectH(nr) != RectH(old);
    bool frame = (Flags & SWP_FRAMECHANGED) != 0;
    bool restack = !(Flags & SWP_NOZORDER);
    bool wasVisible = Visible(W);
    if (restack) {
        if (InsertAfter == HWND_TOPMOST || InsertAfter == HWND_NOTOPMOST) {
            bool top = InsertAfter == HWND_TOPMOST;
            W->ExStyle = top ? (W->ExStyle | WS_EX_TOPMOST) : (W->ExStyle & ~DWORD(WS_EX_TOPMOST));
            if (W->Top && W->Top->Native != 0) Backend().SetTopmost(*W, top);
        }
        Restack(W, InsertAfter);
        if (W->Top && W->Top->Native != 0 && InsertAfter != HWND_BOTTOM) Backend().Raise(*W, false);
    }
    W->Rect = nr;
    if (W->Parent != nullptr && wasVisible && !(Flags & SWP_NOREDRAW)) {
        if (moved || restack) {
            InvalidateParentArea(W->Parent, old);
            InvalidateWhole(W);
        } else if (sized || frame) {
            InvalidateNc(W);
            RECT nc = ClientSize(W);
            // Without the redraw class styles only what is new needs painting.
            bool full = frame || (W->ClassStyle & (CS_HREDRAW | CS_VREDRAW)) != 0;
            if (full) {
                InvalidateTree(W, nc, true);
            } else {
                if (nc.right > oldClient.right) InvalidateTree(W, {oldClient.right, 0, nc.right, nc.bottom}, true);
                if (nc.bottom > oldClient.bottom) InvalidateTree(W, {0, oldClient.bottom, nc.right, nc.bottom}, true);
            }
            RECT grownOrShrunk = Union(old, nr);
            InvalidateParentArea(W->Parent, grownOrShrunk);
            InvalidateAbove(W, nr);
        }
    }
    if (W->Top) {
        if (sized) {
            ResizeBuffer(*W);
            InvalidateWhole(W);
        }
        if ((moved || sized) && W->Top->Native != 0) Backend().SetGeometry(*W);
    }
    if (Flags & SWP_SHOWWINDOW) ShowWindow(hWnd, (Flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (Flags & SWP_HIDEWINDOW) ShowWindow(hWnd, SW_HIDE);
    if ((W = Mine(hWnd)) == nullptr) return true;
    if (moved || sized || frame) {
        WINDOWPOS wp;
        wp.hwnd = hWnd;
        wp.hwndInsertAfter = InsertAfter;
        wp.x = nr.left;
        wp.y = nr.top;
        wp.cx = RectW(nr);
        wp.cy = RectH(nr);
        RECT nc = ClientSize(W);
        bool clientSized = nc.right != oldClient.right || nc.bottom != oldClient.bottom;
        wp.flags = Flags & ~UINT(SWP_NOMOVE | SWP_NOSIZE);
        if (!moved) wp.flags |= SWP_NOMOVE;
        if (!sized && !clientSized) wp.flags |= SWP_NOSIZE;
        CallProc(W, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    }
    if (!(Flags & SWP_NOACTIVATE) && W != nullptr && IsTop(W) && !(Flags & SWP_HIDEWINDOW) && Visible(W) &&
        restack)
        SetActiveWindow(hWnd);
    return true;
}

bool ShowWindow(HWND hWnd, int Cmd) {
    TWnd* W = Mine(hWnd);
    if (W == nullptr) return false;
    bool was = Visible(W);
    if (Cmd == SW_HIDE) {
        if (!was) return false;
        CallProc(W, WM_SHOWWINDOW, 0, 0);
        if ((W = Mine(hWnd)) == nullptr) return true;
        W->Style &= ~WS_VISIBLE;
        TThreadState& ts = Ts();
        // Focus and capture do not stay in a hidden window.
        if (ts.Focus != nullptr && (ts.Focus == hWnd || IsChild(hWnd, ts.Focus))) {
            HWND p = GetParent(hWnd);
            SetFocus(W->Parent != nullptr ? p : nullptr);
        }
        if (ts.Capture != nullptr && (ts.Capture == hWnd || IsChild(hWnd, ts.Capture))) ReleaseCapture();
        if (W->Parent != nullptr) {
            InvalidateParentArea(W->Parent, W->Rect);
        } else {
            W->Top->Mapped = false;
            Backend().SetVisible(*W, false);
            if (ts.Active == hWnd) {
                ts.Active = nullptr;
                CallProc(W, WM_ACTIVATE, WA_INACTIVE, 0);
            }
        }
        return true;
    }
    if (IsTop(W) && (Cmd == SW_MINIMIZE || Cmd == SW_SHOWMINIMIZED || Cmd == SW_SHOWMINNOACTIVE)) {
        if (!was) {
            W->Style |= WS_VISIBLE;
            W->Top->Mapped = true;
            Backend().SetVisible(*W, true);
        }
        Backend().SetIconic(*W, true);
        OnIconic(W, true);
        return was;
    }
    if (!was) {
        CallProc(W, WM_SHOWWINDOW, 1, 0);
        if ((W = Mine(hWnd)) == nullptr) return false;
        W->Style |= WS_VISIBLE;
        InvalidateWhole(W);
        if (IsTop(W)) {
            W->Top->Mapped = true;
            Backend().SetVisible(*W, true);
        }
    }
    if (IsTop(W)) {
        if (W->Top->Iconic && (Cmd == SW_RESTORE || Cmd == SW_SHOWNORMAL || Cmd == SW_SHOW)) {
            Backend().SetIconic(*W, false);
            OnIconic(W, false);
        }
        if (Cmd != SW_SHOWNA && Cmd != SW_SHOWNOACTIVATE && (W->ExStyle & WS_EX_NOACTIVATE) == 0) {
            Restack(W, HWND_TOP);
            Backend().Raise(*W, true);
            SetActiveWindow(hWnd);
        }
    }
    return was;
}

bool IsWindowVisible(HWND hWnd) {
    TWnd* W = Find(hWnd);
    if (W == nullptr) return false;
    for (TWnd* p = W; p != nullptr; p = p->Parent)
        if (!Visible(p)) return false;
    return true;
}

bool IsIconic(HWND hWnd) {
    TWnd* W = Find(hWnd);
    return W != nullptr && W->Top && W->Top->Iconic;
}

bool EnableWindow(HWND hWnd, bool Enable) {
    TWnd* W = Mine(hWnd);
    if (W == nullptr) return false;
    bool wasDisabled = (W->Style & WS_DISABLED) != 0;
    if (wasDisabled == !Enable) return wasDisabled;
    if (Enable) W->Style &= ~WS_DISABLED;
    else W->Style |= WS_DISABLED;
    TThreadState& ts = Ts();
    if (!Enable) {
        if (ts.Focus == hWnd) SetFocus(nullptr);
        if (ts.Capture == hWnd) ReleaseCapture();
    }
    CallProc(W, WM_ENABLE, Enable ? 1 : 0, 0);
    return wasDisabled;
}

bool IsWindowEnabled(HWND hWnd) {
    TWnd* W = Find(hWnd);
    return W != nullptr && (W->Style & WS_DISABLED) == 0;
}

bool BringWindowToTop(HWND hWnd) { return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

HWND WindowFromPoint(POINT Pt) {
    std::vector<TWnd*> tops;
    {
        std::lock_guard<std::recursive_mutex> g(GTable);
        tops = GTopLevels;
    }
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        TWnd* W = *it;
        if (!Visible(W) || W->Top->Iconic || !Contains(W->Rect, Pt)) continue;
        return HitWindow(W, {Pt.x - W->Rect.left, Pt.y - W->Rect.top})->Handle;
    }
    return nullptr;
}

HWND ChildWindowFromPoint(HWND Parent, POINT ClientPt) {
    TWnd* W = Find(Parent);
    if (W == nullptr) return nullptr;
    if (!Contains(ClientSize(W), ClientPt)) return nullptr;
    for (auto it = W->Children.rbegin(); it != W->Children.rend(); ++it)
        if (Contains((*it)->Rect, ClientPt)) return (*it)->Handle;
    return Parent;
}

bool SetLayeredWindowAttributes(HWND hWnd, COLORREF Key, BYTE Alpha, DWORD Flags) {
    TWnd* W = Mine(hWnd);
    if (W == nullptr || !W->Top) return false;
    BYTE alpha = (Flags & LWA_ALPHA) ? Alpha : 255;
    if (alpha != W->Top->Alpha) {
        W->Top->Alpha = alpha;
        Backend().SetOpacity(*W);
    }
    bool hasKey = (Flags & LWA_COLORKEY) != 0;
    uint32_t key = (uint32_t(GetRValue(Key)) << 16) | (uint32_t(GetGValue(Key)) << 8) | GetBValue(Key);
    if (hasKey != W->Top->HasKey || key != W->Top->KeyPixel) {
        W->Top->HasKey = hasKey;
        W->Top->KeyPixel = key;
        Backend().SetColourKey(*W);
    }
    return true;
}

// ---------------------------------------------------------------- messages

LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<TQueue> target;
    TWnd* mine = nullptr;
    {
        // Held while the queue is read: the owner may be destroying the window.
        std::lock_guard<std::recursive_mutex> g(GTable);
        TWnd* W = Find(hWnd);
        if (W == nullptr) return 0;
        if (IsMine(W)) mine = W;
        else target = W->Queue;
    }
    if (mine != nullptr) return CallProc(mine, Msg, wParam, lParam);
    auto s = std::make_shared<TQueue::TSent>();
    s->hWnd = hWnd;
    s->Msg = Msg;
    s->wParam = wParam;
    s->lParam = lParam;
    return SendAcross(target, s);
}

bool PostMessage(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<TQueue> target;
    if (hWnd == nullptr) {
        target = Ts().Queue;
    } else {
        std::lock_guard<std::recursive_mutex> g(GTable);
        TWnd* W = Find(hWnd);
        if (W == nullptr) return false;
        target = W->Queue;
    }
    MSG m;
    m.hwnd = hWnd;
    m.message = Msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = DWORD(WindowClockNow());
    m.pt = {GPointerX.load(), GPointerY.load()};
    {
        std::lock_guard<std::mutex> g(target->Lock);
        target->Posted.push_back(m);
    }
    target->Wake();
    return true;
}

bool PostThreadMessage(uint64_t ThreadId, UINT Msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<TQueue> target;
    {
        std::lock_guard<std::recursive_mutex> g(GTable);
        auto it = GQueues.find(ThreadId);
        if (it == GQueues.end()) return false;
        target = it->second.lock();
    }
    if (!target) return false;
    MSG m;
    m.message = Msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = DWORD(WindowClockNow());
    {
        std::lock_guard<std::mutex> g(target->Lock);
        target->Posted.push_back(m);
    }
    target->Wake();
    return true;
}

bool PostThreadCall(uint64_t ThreadId, std::function<void()> Call) {
    std::shared_ptr<TQueue> target;
    {
        std::lock_guard<std::recursive_mutex> g(GTable);
        auto it = GQueues.find(ThreadId);
        if (it == GQueues.end()) return false;
        target = it->second.lock();
    }
    if (!target) return false;
    {
        std::lock_guard<std::mutex> g(target->Lock);
        target->Calls.push_back(std::move(Call));
    }
    target->Wake();
    return true;
}

uint64_t GetCurrentThreadIdForWindows() {
    Ts();
    return CurrentThreadId();
}

bool InSendMessage() { return Ts().InSend > 0; }

void PostQuitMessage(int ExitCode) {
    TThreadState& ts = Ts();
    ts.Quit = true;
    ts.QuitCode = ExitCode;
    ts.Queue->Wake();
}

bool PeekMessage(MSG& Msg, HWND hWnd, UINT FilterMin, UINT FilterMax, UINT RemoveFlags) {
    return PeekInternal(Msg, hWnd, FilterMin, FilterMax, (RemoveFlags & PM_REMOVE) != 0);
}

bool WaitMessage() {
    TThreadState& ts = Ts();
    {
        std::lock_guard<std::mutex> g(ts.Queue->Lock);
        if (!ts.Queue->Posted.empty() || !ts.Queue->Sent.empty() || !ts.Queue->Calls.empty()) return true;
    }
    if (ts.Quit || ts.PaintMaybe) return true;
    FlushPresent();
    int timeout = NextTimerTimeout();
    PollDescriptors(timeout);
    return true;
}

bool GetMessage(MSG& Msg, HWND hWnd, UINT FilterMin, UINT FilterMax) {
    for (;;) {
        if (PeekInternal(Msg, hWnd, FilterMin, FilterMax, true)) return Msg.message != WM_QUIT;
        WaitMessage();
    }
}

bool TranslateMessage(const MSG&) {
    // Characters are queued by the input path together with their key.
    return false;
}

LRESULT DispatchMessage(const MSG& Msg) {
    if (Msg.message == WM_TIMER && Msg.lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(Msg.lParam);
        proc(Msg.hwnd, WM_TIMER, Msg.wParam, Msg.time);
        return 0;
    }
    TWnd* W = Mine(Msg.hwnd);
    if (W == nullptr) return 0;
    if (ScrollTrackMouse(Msg)) return 0;
    uint32_t paints = W->Paints;
    LRESULT r = CallProc(W, Msg.message, Msg.wParam, Msg.lParam);
    if (Msg.message == WM_PAINT && (W = Mine(Msg.hwnd)) != nullptr && W->HasUpdate && !W->InPaint &&
        W->Paints == paints) {
        // A handler that did not paint would be asked for ever.
        W->HasUpdate = false;
        W->Erase = false;
    }
    return r;
}

int AddLoopDescriptor(int Fd, std::function<void()> Callback) {
    TThreadState& ts = Ts();
    int id = ts.NextFdId++;
    ts.Fds.push_back({id, Fd, std::move(Callback)});
    return id;
}

void RemoveLoopDescriptor(int Id) {
    auto& v = Ts().Fds;
    v.erase(std::remove_if(v.begin(), v.end(), [Id](const TLoopFd& f) { return f.Id == Id; }), v.end());
}

int PumpPendingMessages() {
    int n = 0;
    MSG m;
    while (PeekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) {
            PostQuitMessage(int(m.wParam));
            break;
        }
        TranslateMessage(m);
        DispatchMessage(m);
        ++n;
    }
    return n;
}

// ---------------------------------------------------------------- timers

uintptr_t SetTimer(HWND hWnd, uintptr_t IdEvent, UINT Elapse, TIMERPROC Func) {
    TThreadState& ts = Ts();
    if (hWnd != nullptr && Mine(hWnd) == nullptr) return 0;
    // The system's minimum period; shorter asks would only load the processor.
    Elapse = std::max<UINT>(Elapse, 10);
    uint64_t due = WindowClockNow() + Elapse;
    if (hWnd == nullptr) {
        for (auto& t : ts.Timers)
            if (t.Wnd == nullptr && t.Id == IdEvent && IdEvent != 0) {
                t.Elapse = Elapse;
                t.Proc = Func;
                t.Due = due;
                return IdEvent;
            }
        IdEvent = ++ts.NextTimerId;
    } else {
        for (auto& t : ts.Timers)
            if (t.Wnd == hWnd && t.Id == IdEvent) {
                t.Elapse = Elapse;
                t.Proc = Func;
                t.Due = due;
                return IdEvent;
            }
    }
    ts.Timers.push_back({hWnd, IdEvent, Elapse, Func, due});
    return hWnd == nullptr ? IdEvent : (IdEvent == 0 ? 1 : IdEvent);
}

bool KillTimer(HWND hWnd, uintptr_t IdEvent) {
    auto& v = Ts().Timers;
    auto it = std::find_if(v.begin(), v.end(), [&](const TTimerRec& t) { return t.Wnd == hWnd && t.Id == IdEvent; });
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}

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
        CallProc(W, WM_NCPAINT, 1, 0);
        if ((W = Mine(h)) == nullptr) return;
    }
    if (W->HasUpdate) {
        CallProc(W, WM_PAINT, 0, 0);
        if ((W = Mine(h)) == nullptr) return;
        W->HasUpdate = false;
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
    HDC dc = CreateWindowDC(t.Pixels.data(), t.Width, t.Height, t.Width * 4, origin, clip);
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
    RECT c = ClientRectInTop(W);
    RECT clip = Intersect(Offset(Paint.rcPaint, c.left, c.top), VisibleClientInTop(W));
    HDC dc = MakeDc(W, clip, {c.left, c.top});
    Paint.hdc = dc;
    Paint.fErase = erase ? 1 : 0;
    if (erase) {
        LRESULT done = CallProc(W, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        if ((W = Mine(hWnd)) == nullptr) return dc;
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

HDC GetDC(HWND hWnd) {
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
    RECT inTop = Intersect(Offset(r, c.left, c.top), VisibleClientInTop(W));
    FillRectPixels(TopOf(W), inTop, Colour);
    MarkPresent(TopOf(W), inTop);
    return true;
}

bool IsWindowPixelShown(HWND TopLevel, int X, int Y) {
    TWnd* W = Find(TopLevel);
    if (W == nullptr || !W->Top) return false;
    TTopLevel& t = *W->Top;
    if (X < 0 || Y < 0 || X >= t.Width || Y >= t.Height) return false;
    return !t.HasKey || (t.Pixels[size_t(Y) * size_t(t.Width) + size_t(X)] & 0xFFFFFF) != t.KeyPixel;
}

bool GetWindowPixels(HWND hWnd, TWindowPixels& Out) {
    TWnd* W = Find(hWnd);
    if (W == nullptr) return false;
    TWnd* top = TopOf(W);
    Out.Bits = top->Top->Pixels.data();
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

// ---------------------------------------------------------------- the default procedure

namespace {
COLORREF SysColourOfBrush(HBRUSH b, bool& ok) {
    auto v = reinterpret_cast<uintptr_t>(b);
    ok = v >= 1 && v <= 31;
    return ok ? GetSysColor(int(v - 1)) : 0;
}
} // namespace

LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    TWnd* W = Mine(hWnd);
    if (W == nullptr) return 0;
    switch (Msg) {
    case WM_NCCREATE: return 1;
    case WM_NCHITTEST: return NcHitTest(W, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT: PaintNonClient(W); return 0;
    case WM_ERASEBKGND: {
        bool ok;
        COLORREF c = SysColourOfBrush(W->Background, ok);
        if (!ok) return 0;
        RECT r = W->InPaint ? W->PaintRect : ClientSize(W);
        RECT cl = ClientRectInTop(W);
        FillRectPixels(TopOf(W), Intersect(Offset(r, cl.left, cl.top), VisibleClientInTop(W)), c);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hWnd, ps);
        EndPaint(hWnd, ps);
        return 0;
    }
    case WM_SETTEXT: {
        const char* s = reinterpret_cast<const char*>(lParam);
        W->Text = s != nullptr ? s : "";
        if (W->Top && W->Top->Native != 0) Backend().SetTitle(*W);
        return 1;
    }
    case WM_GETTEXTLENGTH: return LRESULT(W->Text.size());
    case WM_GETTEXT: {
        if (wParam == 0 || lParam == 0) return 0;
        size_t n = std::min(W->Text.size(), size_t(wParam) - 1);
        char* out = reinterpret_cast<char*>(lParam);
        std::memcpy(out, W->Text.data(), n);
        out[n] = 0;
        return LRESULT(n);
    }
    case WM_SETCURSOR: {
        if (W->Parent != nullptr && CallProc(W->Parent, WM_SETCURSOR, wParam, lParam) != 0) return 1;
        if (LOWORD(uintptr_t(lParam)) == HTCLIENT && W->ClassCursor != nullptr) SetCursor(W->ClassCursor);
        else SetCursor(LoadCursor(nullptr, IDC_ARROW));
        return LOWORD(uintptr_t(lParam)) == HTCLIENT && W->ClassCursor != nullptr ? 1 : 0;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        // Unhandled wheel turns go up the chain.
        if (W->Parent != nullptr) return CallProc(W->Parent, Msg, wParam, lParam);
        return 0;
    case WM_NCLBUTTONDOWN:
        if (wParam == WPARAM(HTVSCROLL) || wParam == WPARAM(HTHSCROLL))
            ScrollTrackStart(W, int(wParam), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessage(hWnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hWnd, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(hWnd, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        if (wp == nullptr) return 0;
        if (!(wp->flags & SWP_NOMOVE)) {
            CallProc(W, WM_MOVE, 0, PackPoint(W->Rect.left, W->Rect.top));
            if ((W = Mine(hWnd)) == nullptr) return 0;
        }
        if (!(wp->flags & SWP_NOSIZE)) {
            RECT c = ClientSize(W);
            WPARAM kind = (W->Top && W->Top->Iconic) ? SIZE_MINIMIZED : SIZE_RESTORED;
            CallProc(W, WM_SIZE, kind, MAKELPARAM(WORD(c.right), WORD(c.bottom)));
        }
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE) {
            HWND f = GetFocus();
            if (f == nullptr || (f != hWnd && !IsChild(hWnd, f))) SetFocus(hWnd);
        }
        return 0;
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    case WM_NCACTIVATE: return 1;
    case WM_QUERYENDSESSION: return 1;
    default: return 0;
    }
}

} // namespace tess
