#pragma once
// Private to the window system's core files: the per-thread state, the tables
// and the helpers the core's parts share.

#include "platform/kernel/handletable.h"
#include "platform/window/windowinternal.h"

#include <map>
#include <mutex>

namespace tess {
class TMessagePumpScope;
}

namespace tess::wnd {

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
    int Depth = 0; // calls into window procedures on the stack
    int InSend = 0;
    TMessagePumpScope* Pump = nullptr; // the innermost pump running
    std::vector<std::unique_ptr<TWnd>> Graveyard;
    // Double clicks: the last press.
    HWND LastDownWnd = nullptr;
    int LastDownButton = -1;
    uint64_t LastDownTime = 0;
    POINT LastDownPt{};
};

// The window records, numbered by their handles (tag 1).
using TWindowTable = THandleTable<TWnd, std::unique_ptr<TWnd>>;
extern TWindowTable GWindows;

// Guards the window table's links (parents, children), the class table, the
// top-level list and the queue registry.
extern std::recursive_mutex GTable;
extern std::vector<TWnd*> GTopLevels; // bottom first
extern std::map<std::string, WNDCLASS> GClasses;
extern std::map<uint64_t, std::weak_ptr<TQueue>> GQueues;
extern std::unique_ptr<TBackend> GBackend;
extern uint64_t GBackendThread;
extern std::atomic<bool> GHeadless;
extern std::atomic<uint8_t> GKeys[256];
extern std::atomic<int> GPointerX, GPointerY;
extern thread_local TThreadState* TS;

TThreadState& Ts();
bool IsMine(TWnd* W);
TWnd* Mine(HWND h); // the caller's own window, or null
bool IsTop(const TWnd* W);
bool Visible(const TWnd* W);
RECT ClientSize(TWnd* W);
POINT ClientOriginScreen(TWnd* W);
RECT WindowRectScreen(TWnd* W);
LRESULT CallProc(TWnd* W, UINT Msg, WPARAM wp, LPARAM lp);
// Calls W's procedure, then finds the window again by its handle: the procedure
// may have destroyed it. Returns false, with W null, when it is gone. Every call
// after which the caller touches the window again goes through here.
bool CallProcAndRefind(TWnd*& W, UINT Msg, WPARAM wp, LPARAM lp, LRESULT* Result = nullptr);
void Bury();
bool ShownOnScreen(TWnd* W);
void KillTimersOf(HWND h);
void Restack(TWnd* W, HWND after);

// Painting (painting.cpp).
void InvalidateTree(TWnd* W, const RECT& rc, bool erase);
// The children of W under rc (in W's client coordinates), not W itself.
void InvalidateChildren(TWnd* W, const RECT& rc, bool erase);
void InvalidateAbove(TWnd* W, RECT rcWindow);
void InvalidateClient(TWnd* W, const RECT* r, bool erase);
void InvalidateWhole(TWnd* W);
void InvalidateParentArea(TWnd* Parent, const RECT& InParentClient);
TWnd* NextPaintWindow(HWND filter);
// After W's WM_PAINT handler returned, Paints being its paint count before:
// a handler that did not paint is let off what it was asked to draw (else it
// would be asked for ever); what a paint asked to draw again stays asked for.
void AfterPaintMessage(TWnd* W, uint32_t Paints);
void FlushPresent();

// Input (input.cpp): raw events wait in the queue as these private messages and
// become input messages when read.
enum : UINT {
    RAW_MOVE = 0x0396, // below WM_USER, in a range no message of ours or the program's uses
    RAW_BUTTON,
    RAW_WHEEL,
    RAW_LEAVE,
    RAW_KEY,
};
bool TranslateRaw(const MSG& raw);
TWnd* HitWindow(TWnd* W, POINT inTop); // the deepest shown, enabled window under a point

} // namespace tess::wnd
