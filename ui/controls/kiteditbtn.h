#pragma once
// TKitEditBtn: a TKitEdit with a small button inside its right edge. The button
// is a TEditButton holder (a windowed child of the edit) filled by one
// TKitSpeedButton drawn in the edit's style. A click on the button, or F4
// without Ctrl and Alt, runs the virtual ClickButton (which fires OnClickBtn);
// each press runs it once. With EditorEnabled false the text changes only
// through the button and SetText: typing, cut and paste are ignored, copy
// still works. The button is enabled while the edit is enabled and writable.
//
// The edit owns the holder, which owns the speed button (components).

#include "ui/controls/kitedit.h"

#include "platform/classlib/buttons.h"

namespace tess::kitedit {

enum class TButtonStyle { bsButton, bsDropDown };
using enum TButtonStyle;

class TEditButton;

class TKitSpeedButton : public TSpeedButton {
public:
    explicit TKitSpeedButton(TComponent* AOwner);
    bool GetEtched() const { return FEtched; }
    void SetEtched(bool Value);
    bool GetFocused() const { return FFocused; }
    void SetFocused(bool Value);
    bool GetHot() const { return FHot; }
    // Common controls above version 5 (probed once, at construction) and an active visual style.
    bool IsThemed() const;
    void WndProc(TMessage& Message) override;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Paint() override;

private:
    // The themed state number of a push or drop-down button part: 4 disabled,
    // 3 pressed, 2 hot, 1 normal.
    int ThemeState() const;
    bool PaintThemedDropDown(HWND Holder);
    bool PaintThemedButton(HWND Holder, TFont* EditFont);
    bool FEtched = false;
    bool FFocused = false;
    bool FHot = false;
    bool FPressed = false;
    bool FNewComCtl = false;
};

class TEditButton : public TWinControl {
public:
    explicit TEditButton(TComponent* AOwner);
    TKitSpeedButton* GetButton() const { return FButton; }
    // The speed button's glyph, caption and glyph count.
    TBitmap* GetGlyph() const { return FButton->GetGlyph(); }
    void SetGlyph(TBitmap* Value) { FButton->SetGlyph(Value); }
    std::string GetButtonCaption() const { return FButton->GetCaption(); }
    void SetButtonCaption(const std::string& Value) { FButton->SetCaption(Value); }
    int GetNumGlyphs() const { return FButton->GetNumGlyphs(); }
    void SetNumGlyphs(int Value) { FButton->SetNumGlyphs(Value); }
    int GetButtonWidth() const { return FButtonWidth; }
    void SetButtonWidth(int Value);
    // The width is always the button width; the speed button fills the holder.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    void WndProc(TMessage& Message) override;
    // Runs OnClick, then gives the focus to FocusControl (or takes it itself).
    void ButtonClick();

    TWinControl* FocusControl = nullptr; // not owned
    TNotifyEvent OnClick;

protected:
    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    // Forces the width and gives the speed button the whole holder.
    void FitButton();
    TKitSpeedButton* FButton = nullptr; // owned as a component
    int FButtonWidth = 16;
};

class TKitEditBtn : public TKitEdit {
public:
    explicit TKitEditBtn(TComponent* AOwner);
    ~TKitEditBtn() override;

    virtual void ClickButton();
    TEditButton* GetButtonHolder() const { return FButton; }

    bool EditorEnabled = true;
    int GetButtonWidth() const { return FButton != nullptr ? FButton->GetButtonWidth() : 17; }
    void SetButtonWidth(int Value);
    const std::string& GetButtonHint() const { return FButtonHint; }
    void SetButtonHint(const std::string& Value);
    TButtonStyle GetButtonStyle() const { return FButtonStyle; }
    void SetButtonStyle(TButtonStyle Value);
    bool GetEtched() const { return FEtched; }
    void SetEtched(bool Value);
    bool GetFlat() const { return FFlat; }
    void SetFlat(bool Value);
    TBitmap* GetGlyph() const { return FButton->GetButton()->GetGlyph(); }
    void SetGlyph(TBitmap* Value) { FButton->GetButton()->SetGlyph(Value); }
    std::string GetButtonCaption() const { return FButton->GetButton()->GetCaption(); }
    void SetButtonCaption(const std::string& Value) { FButton->GetButton()->SetCaption(Value); }
    void SetReadOnly(bool Value);
    void SetEnabled(bool Value) override;
    std::string GetVersion() const { return "1.3.2.5"; }
    // Places the button; an edit lower than its font needs grows first.
    void LayoutButton();

    TNotifyEvent OnClickBtn;
    void WndProc(TMessage& Message) override;

protected:
    void CreateWnd() override;
    void Loaded() override;
    void KeyDown(WORD& Key, TShiftState Shift) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void UpdateButtonEnabled();

private:
    // A flat edit marks its button focused while the edit is hot: the mouse
    // inside or the edit the active control.
    void UpdateButtonFocused();
    bool FMouseInside = false;
    TEditButton* FButton = nullptr; // owned as a component
    std::string FButtonHint;
    TButtonStyle FButtonStyle = bsButton;
    bool FEtched = false;
    bool FFlat = false;
    bool FLayingOut = false;
};

// The 12 x 11 open-folder glyph of the folder and file-name edits.
std::unique_ptr<TBitmap> NewFolderGlyph();

} // namespace tess::kitedit
