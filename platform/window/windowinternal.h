#pragma once
// Private to the window system: the window record, the per-thread state and the
// interface between the core and its display back ends.

#include "platform/kernel/largeblocks.h"
#include "platform/sys/rect.h"
#include "platform/window/outsidedrag.h"
#include "platform/window/window.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tess::wnd {

struct TQueue;

// A top-level window's share: its back buffer and what the back end keeps.
struct TTopLevel {
    // The back buffer, Width x Height, top-down B,G,R,X. It is made, white, at
    // its first use: forms are built and sized hidden, and many never show.
    uint32_t* Pixels() {
        if (Store.empty()) Store.assign(size_t(Width) * size_t(Height), 0x00FFFFFFu);
        return Store.data();
    }
    std::vector<uint32_t, THugePageAllocator<uint32_t>> Store; // empty until used
    int Width = 0, Height = 0;
    RECT Dirty{}; // part of the buffer not yet shown
    bool HasDirty = false;
    uint64_t Native = 0; // the back end's window
    bool Iconic = false;
    bool Mapped = false;
    BYTE Alpha = 255;
    bool HasKey = false;    // pixels of the key colour are not part of the window
    bool DropAware = false; // takes drags from other programs
    uint32_t KeyPixel = 0;  // the key as a buffer pixel
    POINT MinSize{0, 0}, MaxSize{0, 0};
};

struct TWnd {
    HWND Handle = nullptr;
    std::shared_ptr<TQueue> Queue;
    std::string ClassName;
    UINT ClassStyle = 0;
    WNDPROC Proc = nullptr;
    HCURSOR ClassCursor = nullptr;
    HBRUSH Background = nullptr;
    DWORD Style = 0, ExStyle = 0;
    LONG_PTR UserData = 0, Id = 0;
    std::string Text;
    TWnd* Parent = nullptr;      // child windows only
    HWND Owner = nullptr;        // top-level windows: the owner
    std::vector<TWnd*> Children; // bottom first
    RECT Rect{};                 // top-level: screen; child: parent's client coordinates
    // Pending paint, in client coordinates.
    RECT Update{};
    bool HasUpdate = false, Erase = false, NcDirty = false, InPaint = false;
    RECT PaintRect{};    // being painted between BeginPaint and EndPaint
    uint32_t Paints = 0; // BeginPaint calls, to tell a handler that painted from one that did not
    // Scroll bars: 0 horizontal, 1 vertical.
    SCROLLINFO Scroll[2]{};
    UINT ScrollArrowsDisabled[2]{};
    bool FlatScrollBars = false;
    // Non-client insets as the window answered WM_NCCALCSIZE; asked again after a frame change.
    RECT Insets{};
    bool InsetsValid = false, InCalc = false, Created = false;
    bool NoRedraw = false; // WM_SETREDRAW FALSE: no painting until turned back on
    bool Destroyed = false;
    std::unique_ptr<TTopLevel> Top;
};

// A queue per thread that owns windows.
struct TQueue {
    struct TSent {
        HWND hWnd;
        UINT Msg;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT Result = 0;
        bool Done = false;
        std::function<void()> Call; // a call posted to the thread instead of a message
    };
    uint64_t ThreadId = 0;
    std::mutex Lock;
    std::deque<MSG> Posted;
    std::deque<std::shared_ptr<TSent>> Sent;
    std::deque<std::function<void()>> Calls;
    std::condition_variable Replied;
    int WakeRead = -1, WakeWrite = -1;
    std::atomic<bool> WakePending{false};
    TQueue();
    ~TQueue();
    void Wake();
    void DrainWake();
};

// The display back end.
class TBackend {
public:
    virtual ~TBackend() = default;
    virtual bool Open() = 0;
    virtual int Descriptor() { return -1; }
    // Reads what the display has sent and feeds it to the core.
    virtual void ProcessEvents() {}
    // Whether events already read from the display wait in the back end's own
    // queue: the descriptor stays quiet about them, so the loop must not sleep.
    virtual bool EventsQueued() { return false; }
    virtual void CreateNative(TWnd& W) = 0;
    virtual void DestroyNative(TWnd& W) = 0;
    virtual void SetTitle(TWnd&) {}
    virtual void SetGeometry(TWnd&) {}
    virtual void SetVisible(TWnd&, bool) {}
    virtual void SetIconic(TWnd&, bool) {}
    virtual void Raise(TWnd&, bool /*activate*/) {}
    virtual void SetTopmost(TWnd&, bool) {}
    virtual void SetOpacity(TWnd&) {}
    virtual void SetColourKey(TWnd&) {}
    virtual void SetSizeHints(TWnd&) {}
    virtual void SetCursor(TWnd&, HCURSOR) {}
    virtual void Present(TWnd&, const RECT&) {}
    virtual void Flush() {}
    virtual bool QueryPointer(POINT&) { return false; }
    virtual void WarpPointer(int, int) {}
    virtual SIZE ScreenSize() { return {1280, 1024}; }
    // The screen less panels and docks.
    virtual RECT WorkArea() {
        SIZE s = ScreenSize();
        return {0, 0, s.cx, s.cy};
    }
    // Drag and drop with other programs (outsidedrag.h).
    virtual void SetDropAware(TWnd&, bool) {}
    virtual bool DragBegin(TWnd& /*top*/, const std::vector<std::string>&, IOutsideDragProvider*) { return false; }
    virtual TOutsideAnswer DragMove(POINT, DWORD /*allowed*/, DWORD /*wanted*/) { return {}; }
    virtual DWORD DragDrop() { return DROPEFFECT_NONE; }
    virtual void DragEnd() {}
};

TBackend& Backend();
IOutsideDropSink* OutsideDropSink(); // null when nothing takes drags
std::unique_ptr<TBackend> MakeHeadlessBackend();
std::unique_ptr<TBackend> MakeX11Backend();

// The core, as the back ends and the non-client code see it.
TWnd* Find(HWND hWnd); // windows of any thread; null when gone
TWnd* TopOf(TWnd* W);
RECT WindowRectInTop(TWnd* W); // the whole window in its top-level buffer
RECT ClientRectInTop(TWnd* W);
RECT NcInsets(TWnd* W);     // border, edge and scroll bars around the client area
RECT StyleInsets(TWnd* W);  // what the styles alone give
void FrameChanged(TWnd* W); // the insets must be asked for again
RECT VisibleClientInTop(TWnd* W);
RECT VisibleWindowInTop(TWnd* W);
void ResizeBuffer(TWnd& Top);
void MarkPresent(TWnd* Top, const RECT& BufferRect);
void InvalidateNc(TWnd* W);
std::vector<HWND> TopLevelWindows(); // of every thread, bottom first

// Input from the back end; coordinates relative to the top-level window.
void OnMouseMove(TWnd* Top, int X, int Y, DWORD Time);
void OnMouseButton(TWnd* Top, int X, int Y, int Button, bool Down, DWORD Time);
void OnMouseWheel(TWnd* Top, int X, int Y, int Delta, DWORD Time);
void OnMouseLeaveTop(TWnd* Top);
void OnKey(int Vk, bool Down, char32_t Char, DWORD Time);
void OnExpose(TWnd* Top, const RECT& R);
void OnConfigure(TWnd* Top, int X, int Y, int Width, int Height);
void OnCloseRequest(TWnd* Top);
void OnFocusChange(TWnd* Top, bool In);
void OnIconic(TWnd* Top, bool Iconic);

// Non-client drawing and scroll bar interaction (nonclient.cpp).
void PaintNonClient(TWnd* W);
LRESULT NcHitTest(TWnd* W, POINT Screen);
bool ScrollTrackStart(TWnd* W, int Hit, POINT Screen);
bool ScrollTrackMouse(const MSG& Msg); // true when the tracker took the message
// Moving or sizing a window by its caption or edges (sizemove.cpp).
bool SizeMoveStart(TWnd* W, int Hit, POINT Screen);
bool SizeMoveMouse(const MSG& Msg);
void ScrollTrackTimer();
bool ScrollBarRect(TWnd* W, int Bar, RECT& InWindow);
void FillRectPixels(TWnd* Top, const RECT& R, COLORREF Colour);

// Cursor pictures, for the back ends.
struct TCursorInfo {
    uintptr_t SystemId = 0; // one of IDC_*, or 0 for a picture of our own
    int Width = 0, Height = 0, HotX = 0, HotY = 0;
    std::vector<uint8_t> Pixels; // 0 transparent, 1 black, 2 white, 3 inverted
};
bool GetCursorInfo(HCURSOR Cursor, TCursorInfo& Out);
HWND CursorTopWindow();

// The caret is taken off before painting under it and put back after (caret.cpp).
void CaretBeforePaint(TWnd* W);
void CaretAfterPaint(TWnd* W);
void CaretWindowGone(HWND hWnd);

// The DC seam towards GDI (windowdc.cpp).
HDC CreateWindowDC(uint32_t* Bits, int Width, int Height, int StrideBytes, POINT Origin, const RECT& Clip);
void DeleteWindowDC(HDC Dc);

uint64_t CurrentThreadId();

} // namespace tess::wnd
