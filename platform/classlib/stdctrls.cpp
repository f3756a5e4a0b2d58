#include "platform/classlib/stdctrls.h"

#include "platform/window/window.h"

namespace tess {

TButton::TButton(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle = csSetCaption | csDoubleClicks | csCaptureMouse | csClickEvents;
    FTabStop = true;
    FWidth = 75;
    FHeight = 25;
}

void TButton::SetDefault(bool Value) {
    if (FDefault == Value) return;
    FDefault = Value;
    Invalidate();
}

void TButton::Click() {
    // The form closes with the button's result once the click is over.
    if (TCustomForm* form = GetParentForm(this)) form->ModalResult = ModalResult;
    TCustomControl::Click();
}

void TButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == TMouseButton::mbLeft && CanFocus() && !Focused()) SetFocus();
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TButton::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case CM_DIALOGKEY: {
        // Return presses the default button (or the focused one), Escape the cancel one.
        TCustomForm* form = GetParentForm(this);
        TWinControl* focused = form != nullptr ? form->GetActiveControl() : nullptr;
        bool focusedIsButton = dynamic_cast<TButton*>(focused) != nullptr;
        bool active = focusedIsButton ? focused == this : FDefault;
        bool ret = Message.WParam == VK_RETURN && active;
        bool esc = Message.WParam == VK_ESCAPE && Cancel;
        if ((ret || esc) && KeyDataToShiftState(Message.LParam) == 0 && CanFocus()) {
            Click();
            Message.Result = 1;
            return;
        }
        break;
    }
    case WM_GETDLGCODE: Message.Result = FDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON; return;
    case WM_KEYDOWN:
        if (Message.WParam == VK_SPACE) {
            Click();
            return;
        }
        break;
    default: break;
    }
    TCustomControl::WndProc(Message);
}

} // namespace tess
