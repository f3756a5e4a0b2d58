#pragma once
// The office radio button: a drawn 12 x 12 glyph and a caption in the tag
// language. Checking it unchecks every other radio button of the same parent
// and GroupIndex; only a checked button is a Tab stop, so Tab enters a group
// at its choice and the arrows move it. OnClick fires only through DoClick:
// when checked from code or the keyboard, and on every mouse release. A press
// takes the focus, which checks the button without a click (the release then
// clicks once).

#include "ui/controls/kitofficebutton.h"

#include <cstdint>

namespace tess {

class TKitOfficeRadioButton : public kitoffice::TKitOfficeButton {
public:
    explicit TKitOfficeRadioButton(TComponent* AOwner);
    void WndProc(TMessage& Message) override;

    bool GetChecked() const { return FChecked; }
    void SetChecked(bool Value);
    uint8_t GetGroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(uint8_t Value) { FGroupIndex = Value; }
    // Fires OnClick.
    virtual void DoClick();
    // The class library's click does nothing here: clicks go through DoClick.
    void Click() override {}

protected:
    void Paint() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void KeyUp(WORD& Key, TShiftState Shift) override;
    void DoEnter() override;
    kitoffice::TGlyphState GlyphState() const override { return {FChecked, FDown, FHot}; }
    int CaptionInset() const override { return 18; }

private:
    bool FChecked = false;
    uint8_t FGroupIndex = 0;
};

} // namespace tess
