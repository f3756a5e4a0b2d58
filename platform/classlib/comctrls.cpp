#include "platform/classlib/comctrls.h"

#include "platform/classlib/graphics.h"

#include <algorithm>

namespace tess {

TProgressBar::TProgressBar(TComponent* AOwner) : TCustomControl(AOwner) {
    FColor = clBtnFace;
    FWidth = 150;
    FHeight = 16;
}

void TProgressBar::CreateParams(TCreateParams& Params) {
    TCustomControl::CreateParams(Params);
    Params.ExStyle |= WS_EX_STATICEDGE;
}

void TProgressBar::SetRange(int AMin, int AMax) {
    if (AMin == FMin && AMax == FMax) return;
    FMin = AMin;
    FMax = AMax;
    FPosition = std::clamp(FPosition, FMin, FMax);
    Invalidate();
}

void TProgressBar::SetPosition(int Value) {
    Value = std::clamp(Value, FMin, FMax);
    if (Value == FPosition) return;
    FPosition = Value;
    Invalidate();
}

void TProgressBar::SetSmooth(bool Value) {
    if (FSmooth == Value) return;
    FSmooth = Value;
    Invalidate();
}

void TProgressBar::StepBy(int Delta) {
    int p = FPosition + Delta;
    if (p > FMax) p = FMin + (p - FMax) % std::max(1, FMax - FMin);
    SetPosition(p);
}

void TProgressBar::Paint() {
    TCanvas* c = GetCanvas();
    if (c->GetHandle() == nullptr) return;
    TRect r = GetClientRect();
    c->GetBrush()->SetStyle(bsSolid);
    c->GetBrush()->SetColor(FColor);
    c->FillRect(r);
    int range = FMax - FMin;
    if (range <= 0) return;
    TRect inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    int width = inner.right - inner.left;
    int filled = int((int64_t(FPosition - FMin) * width) / range);
    c->GetBrush()->SetColor(clHighlight);
    if (FSmooth) {
        c->FillRect({inner.left, inner.top, inner.left + filled, inner.bottom});
        return;
    }
    // Blocks two thirds of the height wide, two pixels apart, only whole ones.
    int block = std::max(2, (inner.bottom - inner.top) * 2 / 3);
    for (int x = inner.left; x + block <= inner.left + filled; x += block + 2)
        c->FillRect({x, inner.top, x + block, inner.bottom});
}

} // namespace tess
