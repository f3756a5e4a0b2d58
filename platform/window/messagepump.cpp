#include "platform/window/messagepump.h"

#include "platform/window/windowcore.h"
#include "platform/window/windowtest.h"

namespace tess {

using namespace wnd;

TMessagePumpScope::TMessagePumpScope(TKind Kind) : FKind(Kind), FOuter(Ts().Pump) { Ts().Pump = this; }

TMessagePumpScope::~TMessagePumpScope() {
    Ts().Pump = FOuter;
    if (FHeldQuit) PostQuitMessage(FQuitCode);
}

bool TakeQuit(const MSG& Msg) {
    if (Msg.message != WM_QUIT) return false;
    TThreadState& ts = Ts();
    TMessagePumpScope* pump = ts.Pump;
    int code = int(Msg.wParam);
    // Inside a window procedure some loop dispatched the message being handled.
    bool nested = ts.Depth > 0 || (pump != nullptr && pump->FOuter != nullptr);
    if (!nested) return true; // the outermost loop keeps it
    if (pump != nullptr && pump->FKind == TMessagePumpScope::TKind::Drain) {
        pump->FHeldQuit = true;
        pump->FQuitCode = code;
    } else {
        PostQuitMessage(code);
    }
    return true;
}

int PumpPendingMessages() {
    TMessagePumpScope pump(TMessagePumpScope::TKind::Drain);
    int n = 0;
    MSG m;
    while (PeekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
        if (TakeQuit(m)) continue;
        TranslateMessage(m);
        DispatchMessage(m);
        ++n;
    }
    return n;
}

} // namespace tess
