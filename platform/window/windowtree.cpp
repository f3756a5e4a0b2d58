// The window tree: handles from a table with generation numbers, classes,
// creation and destruction, geometry, visibility and the default procedure.

#include "platform/sys/scopeguard.h"
#include "platform/window/stdclasses/stdclasses.h"
#include "platform/window/windowcore.h"
#include "platform/window/windowtest.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

namespace tess {
namespace wnd {

// ---------------------------------------------------------------- threads and queues

std::atomic<uint64_t> GNextThreadId{1};
thread_local uint64_t TThreadId = 0;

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

constinit TWindowTable GWindows{1};
std::recursive_mutex GTable;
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

bool IsMine(TWnd* W) { return W != nullptr && W->Queue == Ts().Queue; }

// The caller's own window, or null for a stale handle or another thread's window.
TWnd* Mine(HWND h) {
    TWnd* W = Find(h);
    return IsMine(W) ? W : nullptr;
}

bool IsTop(const TWnd* W) { return W->Parent == nullptr; }
bool Visible(const TWnd* W) { return (W->Style & WS_VISIBLE) != 0; }

RECT ClientSize(TWnd* W) {
    RECT in = NcInsets(W);
    int w = std::max(0, RectWidth(W->Rect) - in.left - in.right);
    int h = std::max(0, RectHeight(W->Rect) - in.top - in.bottom);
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
    return RectOffset(W->Rect, pp.x, pp.y);
}

LRESULT CallProc(TWnd* W, UINT Msg, WPARAM wp, LPARAM lp) {
    TThreadState& ts = Ts();
    ++ts.Depth;
    TScopeGuard leave([&ts] { --ts.Depth; });
    return W->Proc != nullptr ? W->Proc(W->Handle, Msg, wp, lp) : DefWindowProc(W->Handle, Msg, wp, lp);
}

bool CallProcAndRefind(TWnd*& W, UINT Msg, WPARAM wp, LPARAM lp, LRESULT* Result) {
    HWND h = W->Handle;
    LRESULT r = CallProc(W, Msg, wp, lp);
    if (Result != nullptr) *Result = r;
    W = Find(h);
    return W != nullptr;
}

void Bury() {
    TThreadState& ts = Ts();
    if (ts.Depth == 0 && ts.InSend == 0) ts.Graveyard.clear();
}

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
    std::lock_guard<std::recursive_mutex> g(GTable);
    TWnd* W = GWindows.Get(reinterpret_cast<uintptr_t>(h));
    return (W != nullptr && !W->Destroyed) ? W : nullptr;
}

TWnd* TopOf(TWnd* W) {
    while (W != nullptr && W->Parent != nullptr) W = W->Parent;
    return W;
}

RECT NcInsets(TWnd* W) {
    if (W->InsetsValid) return W->Insets;
    // Until the window is made, and while it answers, the styles decide.
    if (!W->Created || W->InCalc) return StyleInsets(W);
    W->InCalc = true;
    RECT rc = W->Rect;
    if (!CallProcAndRefind(W, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&rc))) return RECT{};
    W->InCalc = false;
    W->Insets = {std::max(0, int(rc.left - W->Rect.left)), std::max(0, int(rc.top - W->Rect.top)),
                 std::max(0, int(W->Rect.right - rc.right)), std::max(0, int(W->Rect.bottom - rc.bottom))};
    W->InsetsValid = true;
    return W->Insets;
}

void FrameChanged(TWnd* W) {
    W->InsetsValid = false;
    InvalidateNc(W);
}

RECT StyleInsets(TWnd* W) {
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
    if ((W->Style & WS_VSCROLL) != 0)
        ((W->ExStyle & WS_EX_LEFTSCROLLBAR) != 0 ? r.left : r.right) += GetSystemMetrics(SM_CXVSCROLL);
    if ((W->Style & WS_HSCROLL) != 0) r.bottom += GetSystemMetrics(SM_CYHSCROLL);
    return r;
}

RECT WindowRectInTop(TWnd* W) {
    if (W->Parent == nullptr) return {0, 0, RectWidth(W->Rect), RectHeight(W->Rect)};
    RECT pc = ClientRectInTop(W->Parent);
    return RectOffset(W->Rect, pc.left, pc.top);
}

RECT ClientRectInTop(TWnd* W) {
    RECT wr = WindowRectInTop(W);
    RECT in = NcInsets(W);
    RECT c = ClientSize(W);
    return RectOffset(c, wr.left + in.left, wr.top + in.top);
}

// The part of a window's client area its ancestors let show, in buffer coordinates.
RECT VisibleClientInTop(TWnd* W) {
    RECT r = ClientRectInTop(W);
    for (TWnd* p = W->Parent; p != nullptr; p = p->Parent) r = RectIntersect(r, ClientRectInTop(p));
    return r;
}

RECT VisibleWindowInTop(TWnd* W) {
    RECT r = WindowRectInTop(W);
    for (TWnd* p = W->Parent; p != nullptr; p = p->Parent) r = RectIntersect(r, ClientRectInTop(p));
    return r;
}

bool ShownOnScreen(TWnd* W) {
    for (TWnd* p = W; p != nullptr; p = p->Parent)
        if (!Visible(p)) return false;
    TWnd* top = TopOf(W);
    return !top->Top->Iconic;
}

void ResizeBuffer(TWnd& W) {
    TTopLevel& t = *W.Top;
    int nw = std::max(1, RectWidth(W.Rect)), nh = std::max(1, RectHeight(W.Rect));
    if (nw == t.Width && nh == t.Height) return;
    if (t.Store.empty()) {
        // Nothing drawn yet: the buffer is made at its first use.
        t.Width = nw;
        t.Height = nh;
        return;
    }
    // Rows are moved within one buffer: layout sizes a window several times
    // before it first shows, and fresh pages each time cost more than the
    // pixels themselves.
    constexpr uint32_t kWhite = 0x00FFFFFFu;
    const int ow = t.Width, oh = std::min(t.Height, nh), keep = std::min(nw, ow);
    auto& px = t.Store;
    const size_t need = size_t(nw) * size_t(nh);
    if (need > px.capacity()) {
        // A bigger block: each kept row goes straight to its new place, instead
        // of the whole buffer being copied over and its rows moved after.
        std::remove_reference_t<decltype(px)> grown;
        grown.resize(need);
        for (int y = 0; y < oh; ++y) {
            std::memcpy(&grown[size_t(y) * nw], &px[size_t(y) * ow], sizeof(uint32_t) * keep);
            std::fill_n(&grown[size_t(y) * nw + keep], nw - keep, kWhite);
        }
        std::fill(grown.begin() + size_t(oh) * nw, grown.end(), kWhite);
        px.swap(grown);
        t.Width = nw;
        t.Height = nh;
        return;
    }
    if (need > px.size()) px.resize(need);
    if (nw <= ow) {
        for (int y = 1; y < oh; ++y) std::memmove(&px[size_t(y) * nw], &px[size_t(y) * ow], sizeof(uint32_t) * keep);
    } else {
        for (int y = oh - 1; y >= 0; --y) {
            std::memmove(&px[size_t(y) * nw], &px[size_t(y) * ow], sizeof(uint32_t) * keep);
            std::fill_n(&px[size_t(y) * nw + keep], nw - keep, kWhite);
        }
    }
    std::fill(px.begin() + size_t(oh) * nw, px.begin() + size_t(nw) * nh, kWhite);
    px.resize(size_t(nw) * size_t(nh));
    t.Width = nw;
    t.Height = nh;
}

void MarkPresent(TWnd* Top, const RECT& R) {
    if (Top == nullptr || !Top->Top) return;
    RECT r = RectIntersect(R, RECT{0, 0, Top->Top->Width, Top->Top->Height});
    if (RectIsEmpty(r)) return;
    Top->Top->Dirty = Top->Top->HasDirty ? RectUnion(Top->Top->Dirty, r) : r;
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
    if (!CallProcAndRefind(W, WM_DESTROY, 0, 0)) return;
    std::vector<HWND> kids;
    for (TWnd* c : W->Children) kids.push_back(c->Handle);
    for (HWND k : kids)
        if (TWnd* c = Find(k)) DestroyRec(c);
    // A child's handler may have destroyed this window as well.
    if ((W = Mine(h)) == nullptr) return;
    if (!CallProcAndRefind(W, WM_NCDESTROY, 0, 0)) return;
    ForgetWindow(W);
    std::unique_ptr<TWnd> owned;
    {
        std::lock_guard<std::recursive_mutex> g(GTable);
        W->Destroyed = true;
        owned = GWindows.Remove(reinterpret_cast<uintptr_t>(h));
        if (W->Parent != nullptr) {
            auto& v = W->Parent->Children;
            v.erase(std::remove(v.begin(), v.end(), W), v.end());
        } else {
            GTopLevels.erase(std::remove(GTopLevels.begin(), GTopLevels.end(), W), GTopLevels.end());
        }
    }
    if (owned->Top && owned->Top->Native != 0) Backend().DestroyNative(*owned);
    // Children were unlinked above; the record stays until no call is on the stack.
    Ts().Graveyard.push_back(std::move(owned));
}

} // namespace wnd

using namespace wnd;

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

namespace {

// Class names are told apart without regard to ASCII case.
std::string ClassKey(const std::string& Name) {
    std::string key = Name;
    for (auto& c : key) c = char(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

bool FindClass(const std::string& Key, WNDCLASS& Out) {
    std::lock_guard<std::recursive_mutex> g(GTable);
    auto it = GClasses.find(Key);
    if (it == GClasses.end()) return false;
    Out = it->second;
    return true;
}

} // namespace

bool RegisterClass(const WNDCLASS& Class) {
    if (Class.lpszClassName.empty()) return false;
    std::lock_guard<std::recursive_mutex> g(GTable);
    GClasses[ClassKey(Class.lpszClassName)] = Class;
    return true;
}

bool GetClassInfo(const std::string& ClassName, WNDCLASS& Out) {
    std::string key = ClassKey(ClassName);
    if (FindClass(key, Out)) return true;
    // The standard classes exist from the start, as far as callers can tell:
    // each registers on its first use.
    const TStandardClass* standard = FindStandardClass(key);
    if (standard == nullptr) return false;
    standard->Register();
    return FindClass(key, Out);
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
        // The table owns the record from here on; DestroyWindow takes it back.
        uintptr_t handle = GWindows.Add(std::move(owned));
        if (handle == 0) return nullptr;
        W->Handle = reinterpret_cast<HWND>(handle);
        if (parent != nullptr) {
            W->Parent = parent;
            parent->Children.push_back(W);
        } else {
            W->Owner = Find(Parent) != nullptr ? Parent : nullptr;
            W->Top = std::make_unique<TTopLevel>();
            GTopLevels.push_back(W);
        }
    }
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
    // A window that answers WM_NCCREATE with 0 or WM_CREATE with -1 is not made.
    LRESULT answer = 0;
    if (!CallProcAndRefind(W, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs), &answer)) return nullptr;
    if (answer == 0 || !CallProcAndRefind(W, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs), &answer) || answer == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    W->Created = true;
    RECT c = ClientSize(W);
    if (!CallProcAndRefind(W, WM_SIZE, SIZE_RESTORED, MAKELPARAM(WORD(c.right), WORD(c.bottom)))) return nullptr;
    if (!CallProcAndRefind(W, WM_MOVE, 0, PackPoint(W->Rect.left, W->Rect.top))) return nullptr;
    if ((Style & WS_VISIBLE) != 0) ShowWindow(h, SW_SHOW);
    return Mine(h) != nullptr ? h : nullptr;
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
        FrameChanged(W);
        break;
    }
    case GWL_EXSTYLE:
        W->ExStyle = DWORD(Value);
        FrameChanged(W);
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

namespace wnd {

void ApplyMinMax(TWnd* W, int& cx, int& cy) {
    if (!IsTop(W)) return;
    MINMAXINFO mm;
    SIZE scr = Backend().ScreenSize();
    mm.ptMaxSize = {scr.cx, scr.cy};
    mm.ptMinTrackSize = {0, 0};
    mm.ptMaxTrackSize = {32767, 32767};
    if (!CallProcAndRefind(W, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm))) return;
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

} // namespace wnd

bool SetWindowPos(HWND hWnd, HWND InsertAfter, int X, int Y, int Cx, int Cy, UINT Flags) {
    TWnd* W = Mine(hWnd);
    if (W == nullptr) return false;
    RECT old = W->Rect;
    RECT oldClient = ClientSize(W);
    int nx = (Flags & SWP_NOMOVE) ? old.left : X;
    int ny = (Flags & SWP_NOMOVE) ? old.top : Y;
    int ncx = (Flags & SWP_NOSIZE) ? RectWidth(old) : std::max(0, Cx);
    int ncy = (Flags & SWP_NOSIZE) ? RectHeight(old) : std::max(0, Cy);
    if (!(Flags & SWP_NOSIZE)) ApplyMinMax(W, ncx, ncy);
    if ((W = Mine(hWnd)) == nullptr) return false;
    RECT nr{nx, ny, nx + ncx, ny + ncy};
    bool moved = nr.left != old.left || nr.top != old.top;
    bool sized = RectWidth(nr) != RectWidth(old) || RectHeight(nr) != RectHeight(old);
    bool frame = (Flags & SWP_FRAMECHANGED) != 0;
    if (frame) FrameChanged(W);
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
            RECT grownOrShrunk = RectUnion(old, nr);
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
        wp.cx = RectWidth(nr);
        wp.cy = RectHeight(nr);
        RECT nc = ClientSize(W);
        bool clientSized = nc.right != oldClient.right || nc.bottom != oldClient.bottom;
        wp.flags = Flags & ~UINT(SWP_NOMOVE | SWP_NOSIZE);
        if (!moved) wp.flags |= SWP_NOMOVE;
        if (!sized && !clientSized) wp.flags |= SWP_NOSIZE;
        if (!CallProcAndRefind(W, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp))) return true;
    }
    if (!(Flags & SWP_NOACTIVATE) && IsTop(W) && !(Flags & SWP_HIDEWINDOW) && Visible(W) && restack)
        SetActiveWindow(hWnd);
    return true;
}

bool ShowWindow(HWND hWnd, int Cmd) {
    TWnd* W = Mine(hWnd);
    if (W == nullptr) return false;
    bool was = Visible(W);
    if (Cmd == SW_HIDE) {
        if (!was) return false;
        if (!CallProcAndRefind(W, WM_SHOWWINDOW, 0, 0)) return true;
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
        if (!CallProcAndRefind(W, WM_SHOWWINDOW, 1, 0)) return false;
        W->Style |= WS_VISIBLE;
        InvalidateWhole(W);
        if (IsTop(W)) {
            // The window manager learns the size limits before the window shows,
            // not only at its first resize.
            int cx = W->Rect.right - W->Rect.left, cy = W->Rect.bottom - W->Rect.top;
            wnd::ApplyMinMax(W, cx, cy);
            if ((W = Mine(hWnd)) == nullptr) return false;
            W->Top->Mapped = true;
            Backend().SetVisible(*W, true);
        }
    }
    if (IsTop(W)) {
        if (W->Top->Iconic && (Cmd == SW_RESTORE || Cmd == SW_SHOWNORMAL || Cmd == SW_SHOW)) {
            Backend().SetIconic(*W, false);
            OnIconic(W, false);
            if ((W = Mine(hWnd)) == nullptr) return was;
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

// Deferred positions: gathered, then applied in one go.
struct TDeferList {
    std::vector<WINDOWPOS> Items;
};

HDWP BeginDeferWindowPos(int NumWindows) {
    auto* l = new TDeferList;
    l->Items.reserve(size_t(std::max(0, NumWindows)));
    return reinterpret_cast<HDWP>(l);
}

HDWP DeferWindowPos(HDWP WinPosInfo, HWND hWnd, HWND InsertAfter, int X, int Y, int Cx, int Cy, UINT Flags) {
    if (WinPosInfo == nullptr) return nullptr;
    WINDOWPOS p;
    p.hwnd = hWnd;
    p.hwndInsertAfter = InsertAfter;
    p.x = X;
    p.y = Y;
    p.cx = Cx;
    p.cy = Cy;
    p.flags = Flags;
    reinterpret_cast<TDeferList*>(WinPosInfo)->Items.push_back(p);
    return WinPosInfo;
}

bool EndDeferWindowPos(HDWP WinPosInfo) {
    if (WinPosInfo == nullptr) return false;
    std::unique_ptr<TDeferList> l(reinterpret_cast<TDeferList*>(WinPosInfo));
    for (const WINDOWPOS& p : l->Items) SetWindowPos(p.hwnd, p.hwndInsertAfter, p.x, p.y, p.cx, p.cy, p.flags);
    return true;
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
        if (!Visible(W) || W->Top->Iconic || !RectContains(W->Rect, Pt)) continue;
        return HitWindow(W, {Pt.x - W->Rect.left, Pt.y - W->Rect.top})->Handle;
    }
    return nullptr;
}

HWND ChildWindowFromPoint(HWND Parent, POINT ClientPt) {
    TWnd* W = Find(Parent);
    if (W == nullptr) return nullptr;
    if (!RectContains(ClientSize(W), ClientPt)) return nullptr;
    for (auto it = W->Children.rbegin(); it != W->Children.rend(); ++it)
        if (RectContains((*it)->Rect, ClientPt)) return (*it)->Handle;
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
    case WM_RBUTTONUP: {
        // A right click asks for the context menu, at the screen point.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hWnd, p);
        SendMessage(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), PackPoint(p.x, p.y));
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // The menu key and Shift+F10 ask for it from the keyboard (-1, -1).
        if (wParam == VK_APPS || (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0)) {
            SendMessage(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), PackPoint(-1, -1));
        }
        return 0;
    case WM_CONTEXTMENU:
        // Not answered here: the parent may have a menu.
        if ((W->Style & WS_CHILD) && GetParent(hWnd) != nullptr)
            return SendMessage(GetParent(hWnd), WM_CONTEXTMENU, wParam, lParam);
        return 0;
    case WM_SETREDRAW:
        W->NoRedraw = wParam == 0;
        if (!W->NoRedraw) Ts().PaintMaybe = true;
        return 0;
    case WM_NCCALCSIZE: {
        auto* rc = reinterpret_cast<RECT*>(lParam);
        if (rc == nullptr) return 0;
        RECT in = StyleInsets(W);
        *rc = {rc->left + in.left, rc->top + in.top, std::max(rc->left + in.left, rc->right - in.right),
               std::max(rc->top + in.top, rc->bottom - in.bottom)};
        return 0;
    }
    case WM_NCHITTEST: return NcHitTest(W, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT: PaintNonClient(W); return 0;
    case WM_ERASEBKGND: {
        bool ok;
        COLORREF c = SysColourOfBrush(W->Background, ok);
        if (!ok) return 0;
        RECT r = W->InPaint ? W->PaintRect : ClientSize(W);
        RECT cl = ClientRectInTop(W);
        FillRectPixels(TopOf(W), RectIntersect(RectOffset(r, cl.left, cl.top), VisibleClientInTop(W)), c);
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
        else if (wParam == WPARAM(HTCAPTION) || (wParam >= WPARAM(HTLEFT) && wParam <= WPARAM(HTBOTTOMRIGHT)))
            SizeMoveStart(W, int(wParam), {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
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
            if (!CallProcAndRefind(W, WM_MOVE, 0, PackPoint(W->Rect.left, W->Rect.top))) return 0;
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
