#include "platform/classlib/controlcanvas.h"

#include "platform/gdi/gdi.h"

namespace tess {

TControlCanvasScope::TControlCanvasScope(TControl* Control, TCanvas* Canvas) {
    if (Control == nullptr || Canvas == nullptr) return;
    if (auto* w = dynamic_cast<TWinControl*>(Control)) {
        if (!w->HandleAllocated()) return;
        FWnd = w->GetHandle();
        FDC = tess::GetDC(FWnd);
        if (FDC == nullptr) return;
        FSaved = SaveDC(FDC);
    } else {
        TWinControl* parent = Control->GetParent();
        if (parent == nullptr || !parent->HandleAllocated()) return;
        FWnd = parent->GetHandle();
        FDC = tess::GetDC(FWnd);
        if (FDC == nullptr) return;
        FSaved = SaveDC(FDC);
        // Parent client coordinates to the control's own, clipped to it.
        SetViewportOrgEx(FDC, Control->GetLeft(), Control->GetTop(), nullptr);
        IntersectClipRect(FDC, 0, 0, Control->GetWidth(), Control->GetHeight());
    }
    FLend.emplace(Canvas, FDC);
}

TControlCanvasScope::~TControlCanvasScope() {
    FLend.reset();
    if (FDC == nullptr) return;
    RestoreDC(FDC, FSaved);
    tess::ReleaseDC(FWnd, FDC);
}

} // namespace tess
