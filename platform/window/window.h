#pragma once
// The window system: a tree of windows with handles, numbered messages, per-thread
// queues, timers, focus, capture, painting, non-client area and scroll bars.
// Only top-level windows reach the display back end; children live in our tree
// and are drawn into their top-level window's back buffer.

#include "platform/sys/wintypes.h"
#include "platform/window/messages.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tess {

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, uintptr_t, DWORD);

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

struct WNDCLASS {
    UINT style = 0;
    WNDPROC lpfnWndProc = nullptr;
    HINSTANCE hInstance = nullptr;
    HCURSOR hCursor = nullptr;
    HBRUSH hbrBackground = nullptr; // a system colour index + 1, or null for none
    std::string lpszClassName;
};

struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HWND hwndParent = nullptr;
    int cy = 0, cx = 0, y = 0, x = 0;
    DWORD style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = 0;
    RECT rcPaint;
};

struct SCROLLINFO {
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

struct WINDOWPOS {
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    int x = 0, y = 0, cx = 0, cy = 0;
    UINT flags = 0;
};

constexpr int CW_USEDEFAULT = int(0x80000000);
// WM_MOUSEACTIVATE answers.
enum : LRESULT { MA_ACTIVATE = 1, MA_ACTIVATEANDEAT = 2, MA_NOACTIVATE = 3 };

// Classes and windows.
bool RegisterClass(const WNDCLASS& Class);
bool GetClassInfo(const std::string& ClassName, WNDCLASS& Out);
HWND CreateWindowEx(DWORD ExStyle, const std::string& ClassName, const std::string& WindowName, DWORD Style, int X,
                    int Y, int Width, int Height, HWND Parent, void* Param = nullptr);
bool DestroyWindow(HWND hWnd);
bool IsWindow(HWND hWnd);
bool IsChild(HWND Parent, HWND hWnd);
HWND GetParent(HWND hWnd);
HWND SetParent(HWND hWnd, HWND NewParent);
HWND GetWindow(HWND hWnd, UINT Relation);
HWND GetAncestorTop(HWND hWnd); // the top-level window a window belongs to
HWND GetDesktopWindow();
bool EnumChildWindows(HWND Parent, const std::function<bool(HWND)>& Callback); // direct children, bottom first
uint64_t GetWindowThreadId(HWND hWnd);

using LONG_PTR = intptr_t;
LONG_PTR GetWindowLongPtr(HWND hWnd, int Index);
LONG_PTR SetWindowLongPtr(HWND hWnd, int Index, LONG_PTR Value);
LRESULT CallWindowProc(WNDPROC Proc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);

bool SetWindowText(HWND hWnd, const std::string& Text);
std::string GetWindowText(HWND hWnd);

// Geometry. Window rectangles are in screen coordinates; a child's position is
// relative to its parent's client area.
bool GetWindowRect(HWND hWnd, RECT& Rect);
bool GetClientRect(HWND hWnd, RECT& Rect);
bool ClientToScreen(HWND hWnd, POINT& Pt);
bool ScreenToClient(HWND hWnd, POINT& Pt);
int MapWindowPoints(HWND From, HWND To, POINT* Points, int Count);
bool MoveWindow(HWND hWnd, int X, int Y, int Width, int Height, bool Repaint = true);
bool SetWindowPos(HWND hWnd, HWND InsertAfter, int X, int Y, int Cx, int Cy, UINT Flags);
bool ShowWindow(HWND hWnd, int Cmd);
struct HDWP__;
using HDWP = HDWP__*;
HDWP BeginDeferWindowPos(int NumWindows);
HDWP DeferWindowPos(HDWP WinPosInfo, HWND hWnd, HWND InsertAfter, int X, int Y, int Cx, int Cy, UINT Flags);
bool EndDeferWindowPos(HDWP WinPosInfo);
bool IsWindowVisible(HWND hWnd);
bool IsIconic(HWND hWnd);
bool EnableWindow(HWND hWnd, bool Enable);
bool IsWindowEnabled(HWND hWnd);
bool BringWindowToTop(HWND hWnd);
HWND WindowFromPoint(POINT Pt);
HWND ChildWindowFromPoint(HWND Parent, POINT ClientPt);
// Opacity (LWA_ALPHA) and a colour that lets what is behind show through (LWA_COLORKEY).
bool SetLayeredWindowAttributes(HWND hWnd, COLORREF Key, BYTE Alpha, DWORD Flags);
// Whether a pixel of a top-level window (window coordinates) is shown: false where
// the colour key cuts it away.
bool IsWindowPixelShown(HWND TopLevel, int X, int Y);

// Messages. Posting works from any thread; a message for a window that is gone
// is dropped.
LRESULT SendMessage(HWND hWnd, UINT Msg, WPARAM wParam = 0, LPARAM lParam = 0);
bool PostMessage(HWND hWnd, UINT Msg, WPARAM wParam = 0, LPARAM lParam = 0);
bool PostThreadMessage(uint64_t ThreadId, UINT Msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int ExitCode);
bool PeekMessage(MSG& Msg, HWND hWnd, UINT FilterMin, UINT FilterMax, UINT RemoveFlags);
// Waits for the next message; false on WM_QUIT, which goes on to a loop around
// the caller's (platform/window/messagepump.h).
bool GetMessage(MSG& Msg, HWND hWnd, UINT FilterMin, UINT FilterMax);
bool TranslateMessage(const MSG& Msg);
LRESULT DispatchMessage(const MSG& Msg);
// Sleeps in poll until a message, input, a timer or a watched descriptor is due.
bool WaitMessage();
// Runs a callable on the thread that owns the queue of ThreadId (the window
// thread); used by worker threads to reach it.
bool PostThreadCall(uint64_t ThreadId, std::function<void()> Call);
uint64_t GetCurrentThreadIdForWindows();
bool InSendMessage();

// A descriptor the loop of the calling thread watches; Callback runs on that
// thread when the descriptor is readable (child processes, pipes).
int AddLoopDescriptor(int Fd, std::function<void()> Callback);
void RemoveLoopDescriptor(int Id);
// For a caller that waits in its own poll on behalf of the calling thread's
// loop: the descriptors the loop waits on, and the milliseconds until it has
// work (0 when something is queued, -1 when nothing is due). Ask for the
// time-out right before each wait: it also clears the loop's wake-up signal.
std::vector<int> LoopWaitDescriptors();
int LoopWaitTimeout();

// Timers.
uintptr_t SetTimer(HWND hWnd, uintptr_t IdEvent, UINT Elapse, TIMERPROC Func = nullptr);
bool KillTimer(HWND hWnd, uintptr_t IdEvent);

// Focus, activation, capture, keyboard state.
HWND SetFocus(HWND hWnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hWnd);
HWND GetActiveWindow();
bool SetForegroundWindow(HWND hWnd);
HWND GetForegroundWindow();
HWND SetCapture(HWND hWnd);
bool ReleaseCapture();
HWND GetCapture();
int16_t GetKeyState(int VirtKey);
int16_t GetAsyncKeyState(int VirtKey);
bool GetCursorPos(POINT& Pt);
bool SetCursorPos(int X, int Y);

// Cursors. Named cursors are our own resources: a small picture with a hot spot.
HCURSOR LoadCursor(HINSTANCE Instance, const char* Name);
HCURSOR LoadCursor(HINSTANCE Instance, uintptr_t Id);
HCURSOR SetCursor(HCURSOR Cursor);
HCURSOR GetCursor();
// Registers a cursor resource: Pixels is Width*Height entries of 0 transparent,
// 1 black, 2 white, 3 inverted; returns its handle for LoadCursor by that name.
HCURSOR RegisterCursorResource(const std::string& Name, int Width, int Height, const uint8_t* Pixels, int HotX,
                               int HotY);
bool DestroyCursor(HCURSOR Cursor);
// The system's own cursors, loaded with a null instance.
enum : uintptr_t {
    IDC_ARROW = 32512,
    IDC_IBEAM = 32513,
    IDC_WAIT = 32514,
    IDC_CROSS = 32515,
    IDC_UPARROW = 32516,
    IDC_SIZENWSE = 32642,
    IDC_SIZENESW = 32643,
    IDC_SIZEWE = 32644,
    IDC_SIZENS = 32645,
    IDC_SIZEALL = 32646,
    IDC_NO = 32648,
    IDC_HAND = 32649,
    IDC_APPSTARTING = 32650,
    IDC_HELP = 32651,
};

// The text caret: one per thread, drawn inverted and blinking in its window.
bool CreateCaret(HWND hWnd, HBITMAP Bitmap, int Width, int Height);
bool DestroyCaret();
bool SetCaretPos(int X, int Y);
bool GetCaretPos(POINT& Pt);
bool ShowCaret(HWND hWnd);
bool HideCaret(HWND hWnd);
UINT GetCaretBlinkTime();
bool SetCaretBlinkTime(UINT Ms);

// The screen's work area (without panels), screen coordinates.
RECT GetWorkArea();

// Painting.
bool InvalidateRect(HWND hWnd, const RECT* Rect, bool Erase);
bool ValidateRect(HWND hWnd, const RECT* Rect);
// The update area is kept as one rectangle, so a region invalidates its bounding box.
bool InvalidateRgn(HWND hWnd, HRGN Rgn, bool Erase);
bool GetUpdateRect(HWND hWnd, RECT* Rect, bool Erase);
bool UpdateWindow(HWND hWnd);
bool RedrawWindow(HWND hWnd, const RECT* Rect, UINT Flags);
HDC BeginPaint(HWND hWnd, PAINTSTRUCT& Paint);
bool EndPaint(HWND hWnd, const PAINTSTRUCT& Paint);
HDC GetDC(HWND hWnd);       // client area, usable outside WM_PAINT
HDC GetWindowDC(HWND hWnd); // whole window including the non-client area
int ReleaseDC(HWND hWnd, HDC hDC);
enum : UINT {
    RDW_INVALIDATE = 0x0001,
    RDW_ERASE = 0x0004,
    RDW_VALIDATE = 0x0008,
    RDW_ALLCHILDREN = 0x0080,
    RDW_UPDATENOW = 0x0100,
    RDW_FRAME = 0x0400,
};

// The pixels of a top-level window's back buffer (top-down 32-bit B,G,R,X),
// and where a window lies in it. Tests read them; the non-client code draws in them.
struct TWindowPixels {
    uint32_t* Bits = nullptr;
    int Width = 0, Height = 0, StrideBytes = 0;
    RECT WindowInBuffer; // the whole window in buffer coordinates
    RECT ClientInBuffer; // its client area in buffer coordinates
};
bool GetWindowPixels(HWND hWnd, TWindowPixels& Out);
// Colour (0x00BBGGRR) of one pixel of a window, (x, y) in client coordinates; -1 outside.
int64_t GetWindowPixel(HWND hWnd, int X, int Y);

// Fills part of a window's client area (client coordinates; null: the area being
// erased or painted now, else the whole client area), clipped to where it shows.
// Used for erasing backgrounds without a device context.
bool FillClientRect(HWND hWnd, const RECT* Rect, COLORREF Colour);
// The same in window coordinates (the non-client area included).
bool FillWindowRect(HWND hWnd, const RECT& Rect, COLORREF Colour);

// Non-client metrics and scroll bars.
int GetSystemMetrics(int Index);
int SetScrollInfo(HWND hWnd, int Bar, const SCROLLINFO& Info, bool Redraw);
bool GetScrollInfo(HWND hWnd, int Bar, SCROLLINFO& Info);
int SetScrollPos(HWND hWnd, int Bar, int Pos, bool Redraw);
int GetScrollPos(HWND hWnd, int Bar);
bool SetScrollRange(HWND hWnd, int Bar, int Min, int Max, bool Redraw);
bool ShowScrollBar(HWND hWnd, int Bar, bool Show);
bool EnableScrollBar(HWND hWnd, UINT Bar, UINT Arrows);
// Flat scroll bars share the standard ones; the flat look is a flag on the window.
bool InitializeFlatSB(HWND hWnd);
void UninitializeFlatSB(HWND hWnd);
int FlatSB_SetScrollInfo(HWND hWnd, int Bar, const SCROLLINFO& Info, bool Redraw);
bool FlatSB_GetScrollInfo(HWND hWnd, int Bar, SCROLLINFO& Info);
bool FlatSB_ShowScrollBar(HWND hWnd, int Bar, bool Show);
bool FlatSB_EnableScrollBar(HWND hWnd, UINT Bar, UINT Arrows);
int FlatSB_SetScrollPos(HWND hWnd, int Bar, int Pos, bool Redraw);
int FlatSB_GetScrollPos(HWND hWnd, int Bar);

// Which back end runs: X11 when DISPLAY is set and TESS_HEADLESS is not.
bool IsHeadless();
// Opens the back end now (it opens on first use otherwise); false when X11 was
// asked for but the display cannot be opened, and the headless one is used.
bool InitWindowSystem();

} // namespace tess
