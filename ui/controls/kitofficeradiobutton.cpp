#include "ui/controls/kitofficeradiobutton.h"

#include "platform/classlib/colors.h"
#include "platform/classlib/stdctrls.h"
#include "platform/gdi/gdi.h"

#include <vector>

namespace tess {

using namespace kitoffice;

namespace {
constexpr int kGlyphColumn = 16;
} // namespace

TKitOfficeRadioButton::TKitOfficeRadioButton(TComponent* AOwner) : TKitOfficeButton(AOwner, TGlyphKind::Radio) {
    SetBounds(0, 0, 135, 20);
    SetCaption("TKitOfficeRadioButton");
    // Only the checked button of a group is a Tab stop (SetChecked keeps it so):
    // Tab enters a group at its choice and never checks another.
    SetTabStop(false);
}

void TKitOfficeRadioButton::DoClick() {
    TNotifyEvent h = OnClick;
    if (h) h(this);
}

void TKitOfficeRadioButton::SetChecked(bool Value) {
    if (FChecked == Value) return;
    SetTabStop(Value);
    FChecked = Value;
    if (Value) {
        if (TWinControl* parent = GetParent()) {
            std::vector<TWinControl*> windowed; // the parent's windowed children, and theirs
            parent->GetTabOrderList(windowed);
            for (TWinControl* c : windowed) {
                auto* sibling = dynamic_cast<TKitOfficeRadioButton*>(c);
                if (sibling != nullptr && sibling != this && sibling->GetParent() == parent &&
                    sibling->FGroupIndex == FGroupIndex)
                    sibling->SetChecked(false);
            }
        }
        if (!FClicking) DoClick();
    }
    InvalidateGlyph(kGlyphColumn);
}

void TKitOfficeRadioButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == TMouseButton::mbLeft && !Focused() && CanFocus()) {
        // Taking the focus checks the button; the release clicks.
        FClicking = true;
        SetFocus();
    }
    bool anchor = Focused() && PressAnchor(X, Y);
    if (!anchor) {
        FPressed = true;
        TKitOfficeButton::MouseDown(Button, Shift, X, Y);
        SetMouseCapture(true);
        FDown = true;
    }
    InvalidateGlyph(kGlyphColumn);
}

void TKitOfficeRadioButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    SetMouseCapture(false);
    FDown = false;
    bool inside = X >= 0 && X <= GetWidth() && Y >= 0 && Y <= GetHeight();
    bool pressed = FPressed;
    FPressed = false;
    FClicking = false;
    if (inside && !FChecked && pressed) SetChecked(true);
    TKitOfficeButton::MouseUp(Button, Shift, X, Y);
    if (pressed) DoClick();
    InvalidateGlyph(kGlyphColumn);
}

void TKitOfficeRadioButton::KeyUp(WORD& Key, TShiftState Shift) {
    if (Key == VK_SPACE) {
        FDown = false;
        if (!FChecked) SetChecked(true);
    }
    TKitOfficeButton::KeyUp(Key, Shift);
}

void TKitOfficeRadioButton::DoEnter() {
    SetChecked(true);
    TKitOfficeButton::DoEnter();
}

void TKitOfficeRadioButton::WndProc(TMessage& Message) {
    if (Message.Msg == CM_DIALOGCHAR && IsAccel(WORD(Message.WParam), GetCaption()) && CanFocus()) {
        SetChecked(true);
        if (GetTabStop()) SetFocus();
        Message.Result = 1;
        return;
    }
    TKitOfficeButton::WndProc(Message);
}

void TKitOfficeRadioButton::Paint() {
    PaintBackgroundAndGlyph();
    TCanvas* c = GetCanvas();
    TRect r = CaptionRect();
    THTMLRenderOutput extent = RenderCaption(r, true, 0, 0, 0x808080);
    if (UseRightToLeftAlignment()) r.left = r.right - extent.ExtentX - 3;
    if (FButtonVertAlign != TButtonVertAlign::tlTop) {
        int h = RenderCaption(r, true, 0, 0, 0x808080, true).ExtentY;
        r.top =
            FButtonVertAlign == TButtonVertAlign::tlCenter ? r.top + (r.bottom - r.top - h) / 2 - 3 : r.bottom - h - 3;
    }
    c->GetBrush()->SetStyle(bsClear);
    if (GetEnabled()) {
        RenderCaption(r, false, 0, 0, FURLColor);
    } else {
        TColor font = c->GetFont()->GetColor();
        TRect shadow = r;
        OffsetRect(&shadow, 1, 1);
        c->GetFont()->SetColor(clWhite);
        RenderCaption(shadow, false, 0, 0, 0x808080);
        c->GetFont()->SetColor(FDisabledFontColor);
        RenderCaption(r, false, 0, 0, clWhite);
        c->GetFont()->SetColor(font);
    }
    if (FFocused && FChecked)
        DrawDottedFocusFrame(c, {0, r.top - 1, r.left + extent.ExtentX + 1, GetClientHeight() - 1},
                             c->GetFont()->GetColor());
}

} // namespace tess
