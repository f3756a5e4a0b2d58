#pragma once
// The pack's combo box: the class library's combo with an attached label that
// follows the combo's position, visibility and enabled state, focus colours, a
// drop-down list wider than the control, and the switches of the flat look
// (Flat, Etched, FlatLineColor, ButtonWidth). The label is created with the
// first LabelCaption and owned by the combo.
//
// Colours set while the combo loads are its normal colour, the one a flat
// combo returns to. ButtonWidth takes 14..32 and ignores anything else.
//
// With common controls 6 and an active visual style (the theme binding's
// IsThemeActive), the drop button is the style's combo-box button part and
// the flat frame leaves its edge alone; without a binding the classic look
// is drawn.

#include "platform/classlib/comboboxes.h"

#include <memory>
#include <string>

namespace tess {

class TLabel;

namespace kitcombo {

// Where the label stands next to the combo.
enum TLabelPosition {
    lpLeftTop,
    lpLeftCenter,
    lpLeftBottom,
    lpTopLeft,
    lpBottomLeft,
    lpLeftTopLeft,
    lpLeftCenterLeft,
    lpLeftBottomLeft,
    lpTopCenter,
    lpBottomCenter
};

// The label's top-left for a combo at (L, T, W, H), a label of size (w, h), a
// caption tw wide and a margin m.
TPoint LabelOrigin(TLabelPosition Position, const TRect& Combo, int w, int h, int tw, int m);

// The themed drop button's state: 4 disabled, 3 pressed (a mouse button down
// while the list is dropped), 2 hot (no button down, the pointer over it, the
// list closed), else 1 normal.
int DropButtonState(bool Enabled, bool MouseDown, bool Dropped, bool Hot);

class TKitCustomCombo : public TCustomComboBox {
public:
    explicit TKitCustomCombo(TComponent* AOwner);
    ~TKitCustomCombo() override;

    // While loading the value is also the normal colour.
    void SetColor(TColor Value);
    void SetEnabled(bool Value) override;
    void SetVisible(bool Value) override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void SetParent(TWinControl* AParent) override;

    bool GetAutoFocus() const { return FAutoFocus; }
    void SetAutoFocus(bool Value) { FAutoFocus = Value; }
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool Value);
    bool GetEtched() const { return FEtched; }
    void SetEtched(bool Value);
    int GetButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int Value);
    bool GetFocusBorder() const { return FFocusBorder; }
    void SetFocusBorder(bool Value) { FFocusBorder = Value; }
    int GetDropWidth() const { return FDropWidth; }
    void SetDropWidth(int Value);
    TColor GetFlatLineColor() const { return FFlatLineColor; }
    void SetFlatLineColor(TColor Value);
    bool GetFlatParentColor() const { return FFlatParentColor; }
    void SetFlatParentColor(bool Value);
    TColor GetFocusColor() const { return FFocusColor; }
    void SetFocusColor(TColor Value) { FFocusColor = Value; }
    TColor GetFocusBorderColor() const { return FFocusBorderColor; }
    void SetFocusBorderColor(TColor Value) { FFocusBorderColor = Value; }
    bool GetDisabledBorder() const { return FDisabledBorder; }
    void SetDisabledBorder(bool Value) { FDisabledBorder = Value; }

    // The label: "" and none until the first caption.
    std::string GetLabelCaption() const;
    void SetLabelCaption(const std::string& Value);
    TLabel* GetLabel() const { return FLabel; }
    bool GetLabelAlwaysEnabled() const { return FLabelAlwaysEnabled; }
    void SetLabelAlwaysEnabled(bool Value);
    bool GetLabelTransparent() const { return FLabelTransparent; }
    void SetLabelTransparent(bool Value);
    int GetLabelMargin() const { return FLabelMargin; }
    void SetLabelMargin(int Value);
    TLabelPosition GetLabelPosition() const { return FLabelPosition; }
    void SetLabelPosition(TLabelPosition Value);
    TFont* GetLabelFont() const { return FLabelFont.get(); }
    void SetLabelFont(TFont* Value);

    // Packed major.minor.release.build, shown by GetVersion.
    virtual uint32_t GetVersionNumber() const;
    std::string GetVersion() const;

    TNotifyEvent OnDropUp;

    void WndProc(TMessage& Message) override;

protected:
    void Loaded() override;
    void DoEnter() override;
    void DoExit() override;
    void DropDown() override;
    void CloseUp() override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void PlaceLabel();
    void DrawFrame();
    // Whether the combo paints its own body (fill, drop button, content) under
    // the frame instead of the class's painting.
    bool PaintsItself();
    bool IsButtonHot() const { return FButtonHot; }
    // Common controls 6 and an active visual style.
    bool IsThemed() const;

private:
    void FlatEnabledChange(bool Enabling);
    void PaintBody(TMessage& Message);
    void DrawDropButton(HDC DC);
    bool DrawThemedDropButton(HDC DC, const RECT& R);
    bool FAutoFocus = false;
    bool FFlat = false;
    bool FEtched = false;
    TColor FSavedColor = clWindow;
    TColor FNormalColor = clWindow;
    bool FSavedParentColor = false;
    int FButtonWidth = 19;
    bool FFocusBorder = false;
    bool FMouseInside = false;
    int FDropWidth = 0;
    bool FButtonHot = false;
    const bool FVisualStyles;    // the system is XP or later
    const bool FThemesAvailable; // common controls 6 or later
    bool FLabelAlwaysEnabled = false;
    bool FLabelTransparent = false;
    int FLabelMargin = 4;
    std::unique_ptr<TFont> FLabelFont;
    TLabelPosition FLabelPosition = lpLeftTop;
    TLabel* FLabel = nullptr; // owned by the combo as a component
    TColor FFlatLineColor = clBlack;
    bool FFlatParentColor = true;
    TColor FFocusColor = clNone;
    TColor FFocusBorderColor = clNone;
    bool FDisabledBorder = true;
    TColor FColorBeforeFocus = clWindow;
    bool FHasFocus = false;
};

class TKitComboBox : public TKitCustomCombo {
public:
    using TKitCustomCombo::TKitCustomCombo;
};

} // namespace kitcombo
} // namespace tess
