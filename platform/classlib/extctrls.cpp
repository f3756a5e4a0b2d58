#include "platform/classlib/extctrls.h"

#include "platform/classlib/graphics.h"

#include <algorithm>

namespace tess {

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
    ControlStyle = csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csOpaque | csDoubleClicks |
                   csReplicatable;
    FColor = clBtnFace;
    FWidth = 185;
    FHeight = 41;
}

int TCustomPanel::BevelsWidth() const {
    int n = 0;
    if (FBevelOuter != TPanelBevel::bvNone) n += FBevelWidth;
    if (FBevelInner != TPanelBevel::bvNone) n += FBevelWidth;
    return n;
}

void TCustomPanel::AdjustClientRect(TRect& Rect) {
    int b = BevelsWidth();
    Rect = {Rect.left + b, Rect.top + b, std::max(Rect.left + b, Rect.right - b), std::max(Rect.top + b, Rect.bottom - b)};
}

void TCustomPanel::SetBevelInner(TPanelBevel Value) {
    if (FBevelInner == Value) return;
    FBevelInner = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TPanelBevel Value) {
    if (FBevelOuter == Value) return;
    FBevelOuter = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(int Value) {
    Value = std::max(1, Value);
    if (FBevelWidth == Value) return;
    FBevelWidth = Value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment Value) {
    if (FAlignment == Value) return;
    FAlignment = Value;
    Invalidate();
}

void TCustomPanel::Paint() {
    TCanvas* c = GetCanvas();
    if (c->GetHandle() == nullptr) return;
    TRect r = GetClientRect();
    auto bevel = [&](TPanelBevel b) {
        if (b == TPanelBevel::bvNone) return;
        TColor top = b == TPanelBevel::bvLowered ? clBtnShadow : clBtnHighlight;
        TColor bottom = b == TPanelBevel::bvLowered ? clBtnHighlight : clBtnShadow;
        if (b == TPanelBevel::bvSpace) top = bottom = FColor;
        Frame3D(c, r, top, bottom, FBevelWidth);
    };
    bevel(FBevelOuter);
    bevel(FBevelInner);
    c->GetBrush()->SetColor(FColor);
    c->GetBrush()->SetStyle(bsSolid);
    c->FillRect(r);
    if (FText.empty()) return;
    c->SetFont(GetFont());
    c->GetBrush()->SetStyle(bsClear);
    UINT f = DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS;
    if (FAlignment == TAlignment::taCenter) f |= DT_CENTER;
    if (FAlignment == TAlignment::taRightJustify) f |= DT_RIGHT;
    RECT tr = r;
    DrawText(c->GetHandle(), FText, &tr, f);
}

} // namespace tess
