#include "ui/controls/kitofficecheckbox.h"

#include "platform/classlib/colors.h"
#include "platform/gdi/gdi.h"

namespace tess {

using namespace kitoffice;

namespace {
constexpr int kGlyphColumn = 20;
constexpr int kPressColumn = 16;
} // namespace

TCustomKitOfficeCheckBox::TCustomKitOfficeCheckBox(TComponent* AOwner)
    : TKitOfficeButton(AOwner, TGlyphKind::CheckBox) {
    ControlStyle &= ~csClickEvents; // its clicks are its own
    SetBounds(0, 0, 120, 20);
    SetCaption("TKitOfficeCheckBox");
}

void TCustomKitOfficeCheckBox::SetState(TCheckBoxState Value) {
    if (FState == Value) return;
    FState = Value;
    InvalidateGlyph(kGlyphColumn);
}

void TCustomKitOfficeCheckBox::SetChecked(bool Value) {
    SetState(Value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked);
    Invalidate();
}

void TCustomKitOfficeCheckBox::Toggle() {
    if (!ReadOnly) SetChecked(!GetChecked());
}

void TCustomKitOfficeCheckBox::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    bool anchor = Focused() && PressAnchor(X, Y);
    if (!Focused() && CanFocus()) {
        SetFocus();
        FFocused = true;
    }
    if (!anchor) {
        // A press on an anchor follows it and does not toggle on release.
        FPressed = true;
        TKitOfficeButton::MouseDown(Button, Shift, X, Y);
        SetMouseCapture(true);
        FDown = true;
    }
    InvalidateGlyph(kPressColumn);
}

void TCustomKitOfficeCheckBox::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    SetMouseCapture(false);
    FDown = false;
    bool inside = X >= 0 && X <= GetWidth() && Y >= 0 && Y <= GetHeight();
    if (inside && Focused() && FPressed) {
        FClicking = true;
        Toggle();
        FClicking = false;
        Click();
    }
    TKitOfficeButton::MouseUp(Button, Shift, X, Y);
    InvalidateGlyph(kPressColumn);
    FPressed = false;
}

void TCustomKitOfficeCheckBox::KeyUp(WORD& Key, TShiftState Shift) {
    if (Key == VK_SPACE) {
        FDown = false;
        Toggle();
        Click();
    }
    TKitOfficeButton::KeyUp(Key, Shift);
}

void TCustomKitOfficeCheckBox::WndProc(TMessage& Message) {
    if (Message.Msg == CM_DIALOGCHAR && IsAccel(WORD(Message.WParam), GetCaption()) && CanFocus()) {
        Toggle();
        Click();
        if (GetTabStop()) SetFocus();
        Message.Result = 1;
        return;
    }
    TKitOfficeButton::WndProc(Message);
}

void TCustomKitOfficeCheckBox::Paint() {
    PaintBackgroundAndGlyph();
    TCanvas* c = GetCanvas();
    TRect r = CaptionRect();
    THTMLRenderOutput extent = RenderCaption(r, true, 0, 0, FURLColor);
    // Right-to-left: the caption ends at the glyph.
    if (UseRightToLeftAlignment()) r.left = r.right - extent.ExtentX - 3;
    c->GetBrush()->SetStyle(bsClear);
    if (GetEnabled()) {
        RenderCaption(r, false, 0, 0, FURLColor);
    } else {
        TColor font = c->GetFont()->GetColor();
        c->GetFont()->SetColor(clWhite);
        TRect shadow = r;
        OffsetRect(&shadow, 1, 1);
        RenderCaption(shadow, false, 0, 0, clWhite);
        c->GetFont()->SetColor(FDisabledFontColor);
        RenderCaption(r, false, 0, 0, 0x808080);
        c->GetFont()->SetColor(font);
    }
    if (FFocused)
        DrawDottedFocusFrame(c, {r.left, r.top, r.left + extent.ExtentX + 3, r.top + extent.ExtentY},
                             c->GetFont()->GetColor());
}

} // namespace tess
