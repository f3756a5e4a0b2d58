// Scaling controls by M/D when a form's resolution changes.

#include "platform/classlib/forms.h"
#include "platform/classlib/graphics.h"
#include "platform/sys/sysutils.h"

#include <vector>

namespace tess {

namespace {

int Scale(int V, int M, int D) { return MulDiv(V, M, D); }

} // namespace

void TControl::ChangeScale(int M, int D) {
    if (M == D || M <= 0 || D <= 0) return;
    // Edges are scaled, not sizes, so controls side by side stay side by side.
    int l = Scale(FLeft, M, D), t = Scale(FTop, M, D);
    int r = Scale(FLeft + FWidth, M, D), b = Scale(FTop + FHeight, M, D);
    TSizeConstraints& k = Constraints;
    for (int* v : {&k.MinWidth, &k.MinHeight, &k.MaxWidth, &k.MaxHeight}) *v = Scale(*v, M, D);
    SetBounds(l, t, r - l, b - t);
    // A font of its own scales; one taken from the parent follows the parent's.
    if (!FParentFont && FFont != nullptr) FFont->SetHeight(Scale(FFont->GetHeight(), M, D));
}

void TWinControl::ChangeScale(int M, int D) {
    if (M == D || M <= 0 || D <= 0) return;
    DisableAlign();
    std::vector<TControl*> children(FControls.begin(), FControls.end());
    children.insert(children.end(), FWinControls.begin(), FWinControls.end());
    for (TControl* c : children) c->ChangeScale(M, D);
    TControl::ChangeScale(M, D);
    EnableAlign();
}

void TCustomForm::ChangeScale(int M, int D) {
    if (M == D || M <= 0 || D <= 0) return;
    DisableAlign();
    std::vector<TControl*> children(FControls.begin(), FControls.end());
    children.insert(children.end(), FWinControls.begin(), FWinControls.end());
    for (TControl* c : children) c->ChangeScale(M, D);
    // The form keeps its place on the screen; its client area scales.
    SetClientWidth(Scale(GetClientWidth(), M, D));
    SetClientHeight(Scale(GetClientHeight(), M, D));
    GetFont()->SetHeight(Scale(GetFont()->GetHeight(), M, D));
    EnableAlign();
}

void TCustomForm::SetPixelsPerInch(int Value) {
    if (Value <= 0 || Value == FPixelsPerInch) return;
    int old = FPixelsPerInch;
    FPixelsPerInch = Value;
    if (Scaled && !HasState(csLoading)) ChangeScale(Value, old);
}

} // namespace tess
