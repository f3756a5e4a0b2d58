// Queues and the loop: sent and posted messages, calls from other threads,
// timers and the wait in poll.

#include "platform/window/messagepump.h"
#include "platform/window/windowcore.h"
#include "platform/window/windowtest.h"

#include <algorithm>
#include <cstring>
#include <poll.h>

namespace tess {
namespace wnd {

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
        if (t.Due <= now && (filter == nullptr || filter == t.Wnd) && (best == nullptr || t.Due < best->Due)) best = &t;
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

// ---------------------------------------------------------------- loop internals

bool Matches(const MSG& m, HWND filter, UINT fmin, UINT fmax) {
    if (filter != nullptr && m.hwnd != filter && !IsChild(filter, m.hwnd)) return false;
    if (fmin == 0 && fmax == 0) return true;
    return m.message >= fmin && m.message <= fmax;
}

bool BackendEventsQueued() { return GBackend && GBackendThread == CurrentThreadId() && GBackend->EventsQueued(); }

void PollDescriptors(int timeout) {
    TThreadState& ts = Ts();
    std::vector<pollfd> fds;
    fds.push_back({ts.Queue->WakeRead, POLLIN, 0});
    bool withBackend = GBackend && GBackendThread == CurrentThreadId() && GBackend->Descriptor() >= 0;
    // Events read ahead would wait for the next unrelated input.
    if (BackendEventsQueued()) timeout = 0;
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

} // namespace wnd

using namespace wnd;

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

std::vector<int> LoopWaitDescriptors() {
    TThreadState& ts = Ts();
    std::vector<int> fds{ts.Queue->WakeRead};
    if (GBackend && GBackendThread == CurrentThreadId() && GBackend->Descriptor() >= 0)
        fds.push_back(GBackend->Descriptor());
    for (auto& f : ts.Fds) fds.push_back(f.Fd);
    return fds;
}

int LoopWaitTimeout() {
    TThreadState& ts = Ts();
    // Cleared before looking, so a post after the look wakes the wait again.
    ts.Queue->DrainWake();
    {
        std::lock_guard<std::mutex> g(ts.Queue->Lock);
        if (!ts.Queue->Posted.empty() || !ts.Queue->Sent.empty() || !ts.Queue->Calls.empty()) return 0;
    }
    // A pending quit is not work the caller's wait could finish.
    if (ts.PaintMaybe) return 0;
    FlushPresent();
    if (BackendEventsQueued()) return 0;
    return NextTimerTimeout();
}

bool GetMessage(MSG& Msg, HWND hWnd, UINT FilterMin, UINT FilterMax) {
    // The caller's loop ends on WM_QUIT; inside another loop the quit goes on to it.
    TMessagePumpScope loop(TMessagePumpScope::TKind::Loop);
    for (;;) {
        if (PeekInternal(Msg, hWnd, FilterMin, FilterMax, true)) return !TakeQuit(Msg);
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
    if (ScrollTrackMouse(Msg) || SizeMoveMouse(Msg)) return 0;
    uint32_t paints = W->Paints;
    LRESULT r = 0;
    bool alive = CallProcAndRefind(W, Msg.message, Msg.wParam, Msg.lParam, &r);
    if (Msg.message == WM_PAINT && alive) AfterPaintMessage(W, paints);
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

} // namespace tess
