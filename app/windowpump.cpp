#include "app/windowpump.h"

#include "platform/classlib/forms.h"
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
        MSG m;
        while (PeekMessage(m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) break;
            TranslateMessage(m);
            DispatchMessage(m);
        }
    };
    pump.TimeoutMs = [] { return LoopWaitTimeout(); };
    return pump;
}

} // namespace tess
