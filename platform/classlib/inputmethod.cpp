// The control's input method: ImeMode opens or keeps out the method, ImeName
// picks it; the window takes both when it is made and on every change.

#include "platform/window/inputmethod.h"
#include "platform/classlib/controls.h"

namespace tess {

void TWinControl::SetImeMode(TImeMode Value) {
    if (FImeMode == Value) return;
    FImeMode = Value;
    ApplyInputMethod();
}

void TWinControl::SetImeName(const std::string& Value) {
    if (FImeName == Value) return;
    FImeName = Value;
    ApplyInputMethod();
}

void TWinControl::ApplyInputMethod() {
    if (FHandle == nullptr) return;
    // A closed method composes nothing, as one kept out.
    bool open = FImeMode != imDisable && FImeMode != imClose;
    SetWindowInputMethod(FHandle, {open, FImeName});
}

} // namespace tess
