// Right-to-left: the control's BiDiMode, taken from the parent while
// ParentBiDiMode holds, and what it means for alignment, reading order and
// the scroll bar side. This system reads right-to-left scripts everywhere, so
// the modes take effect without a right-to-left system locale.

#include "platform/classlib/controls.h"
#include "platform/gdi/gdi.h"

#include <vector>

namespace tess {
bool TControl::IsRightToLeft() const { return FBiDiMode != bdLeftToRight; }
bool TControl::UseRightToLeftAlignment() const { return FBiDiMode == bdRightToLeft; }
bool TControl::UseRightToLeftReading() const { return FBiDiMode != bdLeftToRight; }
bool TControl::UseRightToLeftScrollBar() const {
    return FBiDiMode == bdRightToLeft || FBiDiMode == bdRightToLeftNoAlign;
}

UINT TControl::DrawTextBiDiModeFlags(UINT Flags) const {
    // Centred text stays centred; left (no flag) and right swap.
    if (UseRightToLeftAlignment() && !(Flags & DT_CENTER)) Flags ^= DT_RIGHT;
    return Flags | DrawTextBiDiModeFlagsReadingOnly();
}

UINT TControl::DrawTextBiDiModeFlagsReadingOnly() const { return UseRightToLeftReading() ? UINT(DT_RTLREADING) : 0u; }

void TControl::SetBiDiMode(TBiDiMode Value) {
    FParentBiDiMode = false;
    if (FBiDiMode == Value) return;
    FBiDiMode = Value;
    // A control's window takes its reading order, alignment and scroll bar side
    // when it is made; a form keeps its window (its children carry the mode).
    if (auto* w = dynamic_cast<TWinControl*>(this); w != nullptr && FParent != nullptr) w->RecreateWnd();
    Invalidate();
    Perform(CM_BIDIMODECHANGED);
    std::vector<TControl*> kids;
    if (auto* w = dynamic_cast<TWinControl*>(this)) {
        kids.assign(w->FControls.begin(), w->FControls.end());
        kids.insert(kids.end(), w->FWinControls.begin(), w->FWinControls.end());
    }
    for (TControl* c : kids)
        if (c->FParentBiDiMode) {
            c->SetBiDiMode(Value);
            c->FParentBiDiMode = true;
            c->Perform(CM_PARENTBIDIMODECHANGED);
        }
}

void TControl::SetParentBiDiMode(bool Value) {
    if (FParentBiDiMode == Value) return;
    if (Value && FParent != nullptr) SetBiDiMode(FParent->GetBiDiMode());
    FParentBiDiMode = Value;
}

void TControl::InheritParentProps() {
    if (FParent == nullptr || !FParentBiDiMode || FBiDiMode == FParent->GetBiDiMode()) return;
    SetBiDiMode(FParent->GetBiDiMode());
    FParentBiDiMode = true;
}

} // namespace tess
