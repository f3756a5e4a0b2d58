#pragma once
// Standard controls: the push button (default and cancel buttons with modal
// results) and the label.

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

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// Text painted on its parent. With AutoSize the label takes the size of its
// text (the width of the widest line, unless WordWrap keeps the width).
class TLabel : public TGraphicControl {
public:
    explicit TLabel(TComponent* AOwner);
    TAlignment GetAlignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    bool GetAutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool GetWordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    // Transparent: the parent shows through around the text.
    bool GetTransparent() const { return FTransparent; }
    void SetTransparent(bool Value);
    // "&" marks the next character as an accelerator ("&&" is a plain "&").
    bool GetShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool Value);
    void SetText(const std::string& Value) override;
    void WndProc(TMessage& Message) override;

protected:
    void Paint() override;
    void Loaded() override;

private:
    UINT TextFormat() const;
    void AdjustBounds();
    TAlignment FAlignment = TAlignment::taLeftJustify;
    bool FAutoSize = true;
    bool FWordWrap = false;
    bool FTransparent = false;
    bool FShowAccelChar = true;
};

} // namespace tess
