#include "platform/classlib/stdctrls.h"

#include "platform/classlib/graphics.h"
#include "platform/window/window.h"

namespace tess {

TButton::TButton(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle = csSetCaption | csDoubleClicks | csCaptureMouse | csClickEvents;
    FTabStop = true;
    FColor = clBtnFace;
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
    if (Button == TMouseButton::mbLeft) {
        if (CanFocus() && !Focused()) SetFocus();
        FPressed = true;
        Invalidate();
    }
    TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (Button == TMouseButton::mbLeft && FPressed) {
        FPressed = false;
        Invalidate();
    }
    TCustomControl::MouseUp(Button, Shift, X, Y);
}

// The classic push button frame and its caption, centred (shifted while pressed).
void TButton::Paint() {
    TRect r = GetClientRect();
    auto line = [this](int l, int t, int rr, int b, int sys) {
        RECT x{l, t, rr, b};
        FillClientRect(FHandle, &x, GetSysColor(sys));
    };
    auto frame = [&](int tl, int br) {
        line(r.left, r.top, r.right - 1, r.top + 1, tl);
        line(r.left, r.top, r.left + 1, r.bottom - 1, tl);
        line(r.left, r.bottom - 1, r.right, r.bottom, br);
        line(r.right - 1, r.top, r.right, r.bottom, br);
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    };
    if (FDefault || Focused()) frame(COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
    if (FPressed) {
        frame(COLOR_BTNSHADOW, COLOR_BTNSHADOW);
    } else {
        frame(COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
        frame(COLOR_3DLIGHT, COLOR_BTNSHADOW);
    }
    TCanvas* c = GetCanvas();
    if (c->GetHandle() == nullptr) return;
    c->SetFont(GetFont());
    if (!FEnabled) c->GetFont()->SetColor(clGrayText);
    c->GetBrush()->SetStyle(bsClear);
    RECT tr = r;
    if (FPressed) OffsetRect(&tr, 1, 1);
    DrawText(c->GetHandle(), FText, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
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
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Invalidate();
        break;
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

// ---------------------------------------------------------------- TLabel

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
    ControlStyle = csReplicatable | csClickEvents | csSetCaption | csDoubleClicks;
    FParentColor = true;
    FWidth = 65;
    FHeight = 17;
}

UINT TLabel::TextFormat() const {
    UINT f = DT_EXPANDTABS;
    if (FWordWrap) f |= DT_WORDBREAK;
    if (!FShowAccelChar) f |= DT_NOPREFIX;
    if (FAlignment == TAlignment::taRightJustify) f |= DT_RIGHT;
    if (FAlignment == TAlignment::taCenter) f |= DT_CENTER;
    return f;
}

// The text's extent in the label's font, measured on a memory DC.
void TLabel::AdjustBounds() {
    if (!FAutoSize || (GetComponentState() & csLoading) != 0) return;
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return;
    RECT r{0, 0, FWordWrap ? FWidth : 0, 0};
    {
        TCanvas c;
        c.SetHandle(dc);
        c.SetFont(GetFont());
        std::string text = FText.empty() ? std::string(" ") : FText;
        DrawText(c.GetHandle(), text, &r, TextFormat() | DT_CALCRECT);
        c.SetHandle(nullptr);
    }
    DeleteDC(dc);
    int w = FWordWrap ? FWidth : int(r.right);
    int left = FLeft;
    // A right-aligned label keeps its right edge, a centred one its middle.
    if (!FWordWrap && FAlignment == TAlignment::taRightJustify) left += FWidth - w;
    if (!FWordWrap && FAlignment == TAlignment::taCenter) left += (FWidth - w) / 2;
    SetBounds(left, FTop, w, int(r.bottom));
}

void TLabel::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

void TLabel::SetAutoSize(bool Value) {
    if (FAutoSize == Value) return;
    FAutoSize = Value;
    AdjustBounds();
}

void TLabel::SetWordWrap(bool Value) {
    if (FWordWrap == Value) return;
    FWordWrap = Value;
    AdjustBounds();
    Invalidate();
}

void TLabel::SetTransparent(bool Value) {
    if (FTransparent == Value) return;
    FTransparent = Value;
    Invalidate();
}

void TLabel::SetShowAccelChar(bool Value) {
    if (FShowAccelChar == Value) return;
    FShowAccelChar = Value;
    AdjustBounds();
    Invalidate();
}

void TLabel::SetText(const std::string& Value) {
    if (FText == Value) return;
    TGraphicControl::SetText(Value);
    AdjustBounds();
}

void TLabel::Loaded() {
    TGraphicControl::Loaded();
    AdjustBounds();
}

void TLabel::WndProc(TMessage& Message) {
    if (Message.Msg == CM_FONTCHANGED) AdjustBounds();
    TGraphicControl::WndProc(Message);
}

void TLabel::Paint() {
    TCanvas* c = GetCanvas();
    if (c->GetHandle() == nullptr) return;
    TRect r = GetClientRect();
    if (!FTransparent) {
        c->GetBrush()->SetColor(FColor);
        c->GetBrush()->SetStyle(bsSolid);
        c->FillRect(r);
    }
    c->SetFont(GetFont());
    c->GetBrush()->SetStyle(bsClear);
    RECT tr = r;
    if (!FEnabled) {
        // The classic engraved look: highlight offset by one, then grey.
        OffsetRect(&tr, 1, 1);
        c->GetFont()->SetColor(clBtnHighlight);
        DrawText(c->GetHandle(), FText, &tr, TextFormat());
        OffsetRect(&tr, -1, -1);
        c->GetFont()->SetColor(clBtnShadow);
    }
    DrawText(c->GetHandle(), FText, &tr, TextFormat());
}

} // namespace tess

