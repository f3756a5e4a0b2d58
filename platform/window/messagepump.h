#pragma once
// The one rule for WM_QUIT in every message pump of a thread.
//
// The quit belongs to the thread's outermost loop (the application's Run, a
// GetMessage loop, or whichever pump runs with no other around it and outside
// any window procedure), which ends on it. Every pump nested in another passes
// it on, so that the loop around it ends as well:
// - a loop (a modal form, a message box, a GetMessage loop) ends and posts the
//   quit again at once;
// - a drain (which takes what is pending and returns: the application's
//   ProcessMessages, PumpPendingMessages, the wait of a conversion) keeps the
//   quit out of dispatch, finishes what is pending, and posts it again when it
//   returns.
// Each pump holds a TMessagePumpScope while it takes messages off the queue and
// asks TakeQuit about every message it takes.

#include "platform/window/window.h"

namespace tess {

class TMessagePumpScope {
public:
    enum class TKind { Loop, Drain };
    explicit TMessagePumpScope(TKind Kind);
    // Posts again a quit the pump kept back for the loop around it.
    ~TMessagePumpScope();
    TMessagePumpScope(const TMessagePumpScope&) = delete;
    TMessagePumpScope& operator=(const TMessagePumpScope&) = delete;

private:
    friend bool TakeQuit(const MSG& Msg);
    TKind FKind;
    TMessagePumpScope* FOuter;
    bool FHeldQuit = false;
    int FQuitCode = 0;
};

// True when Msg is WM_QUIT, which a pump never dispatches: the innermost pump
// of the thread (or, with none, the caller's own loop) ends on it, and the
// quit is passed on as above.
bool TakeQuit(const MSG& Msg);

} // namespace tess
