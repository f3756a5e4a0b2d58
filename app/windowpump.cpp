#include "app/windowpump.h"

#include "platform/classlib/forms.h"
#include "platform/window/messagepump.h"
#include "platform/window/window.h"

namespace tess {

TMessagePump WindowMessagePump() {
    TMessagePump pump;
    pump.Descriptors = [] { return LoopWaitDescriptors(); };
    pump.ProcessMessages = [] {
        if (Application != nullptr) {
            Application->ProcessMessages();
            return;
        }
        TMessagePumpScope drain(TMessagePumpScope::TKind::Drain);
        MSG m;
        while (PeekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
            if (TakeQuit(m)) continue;
            TranslateMessage(m);
            DispatchMessage(m);
        }
    };
    pump.TimeoutMs = [] { return LoopWaitTimeout(); };
    return pump;
}

} // namespace tess
