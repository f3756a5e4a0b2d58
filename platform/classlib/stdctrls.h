#pragma once
// A push button: the least of the standard controls, enough for dialogs to have
// default and cancel buttons with modal results.

#include "platform/classlib/forms.h"

namespace tess {

class TButton : public TCustomControl {
public:
    explicit TButton(TComponent* AOwner);
    void Click() override;
    TModalResult ModalResult = mrNone;
    bool GetDefault() const { return FDefault; }
    void SetDefault(bool Value);
    bool Cancel = false;
    void WndProc(TMessage& Message) override;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Paint() override;

private:
    bool FDefault = false;
    bool FPressed = false;
};

} // namespace tess
