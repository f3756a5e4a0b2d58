#pragma once
// The office check box: a drawn 13 x 13 glyph and a caption in the tag
// language over the parent's background. Checked set from code changes the
// state without a click event; a click (any mouse button, released inside
// after a press on the focused box), space or the caption's accelerator
// toggles it and then fires OnClick exactly once. ReadOnly keeps the state
// but still clicks. A press on an anchor follows the anchor and does not
// toggle. cbGrayed is reachable only through State and draws unchecked.

#include "platform/classlib/stdctrls.h"
#include "ui/controls/kitofficebutton.h"

namespace tess {

class TCustomKitOfficeCheckBox : public kitoffice::TKitOfficeButton {
public:
    explicit TCustomKitOfficeCheckBox(TComponent* AOwner);
    void WndProc(TMessage& Message) override;

    TCheckBoxState GetState() const { return FState; }
    void SetState(TCheckBoxState Value);
    virtual bool GetChecked() const { return FState == TCheckBoxState::cbChecked; }
    virtual void SetChecked(bool Value);
    virtual void Toggle();
    bool ReadOnly = false;

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyUp(WORD& Key, TShiftState Shift) override;
    kitoffice::TGlyphState GlyphState() const override { return {GetChecked(), FDown, FHot}; }
    int CaptionInset() const override { return 16; }

private:
    TCheckBoxState FState = TCheckBoxState::cbUnchecked;
};

class TKitOfficeCheckBox : public TCustomKitOfficeCheckBox {
public:
    using TCustomKitOfficeCheckBox::TCustomKitOfficeCheckBox;
};

} // namespace tess
