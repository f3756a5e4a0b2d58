#include "platform/classlib/commondialogs.h"

#include "platform/window/window.h"

#include <memory>

namespace tess {

namespace {
TCommonDialogHook GHook;
} // namespace

void SetCommonDialogHook(TCommonDialogHook Hook) { GHook = std::move(Hook); }

TModalResult RunCommonDialog(TCommonDialogView& View) {
    // The hook runs from inside the modal loop; the flag keeps a call that comes
    // late from reaching a view that is gone.
    auto alive = std::make_shared<bool>(true);
    if (GHook) {
        TCommonDialogView* view = &View;
        PostThreadCall(GetCurrentThreadIdForWindows(), [view, alive] {
            if (*alive && GHook && view->Form->IsModal()) GHook(*view);
        });
    }
    TModalResult r;
    try {
        r = View.Form->ShowModal();
    } catch (...) {
        *alive = false;
        throw;
    }
    *alive = false;
    return r;
}

} // namespace tess
