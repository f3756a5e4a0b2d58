// The 3-D look (Ctl3D, taken from the parent while ParentCtl3D holds) and the
// bevel that windowed controls draw in their non-client area, inside the
// window's own border and outside the client area.

#include "platform/classlib/controls.h"
#include "platform/gdi/gdi.h"

#include <algorithm>

namespace tess {
namespace {

constexpr UINT InnerStyles[] = {0, BDR_SUNKENINNER, BDR_RAISEDINNER, 0};
constexpr UINT OuterStyles[] = {0, BDR_SUNKENOUTER, BDR_RAISEDOUTER, 0};
constexpr UINT KindStyles[] = {0, 0, BF_SOFT, BF_FLAT};

} // namespace

void TWinControl::SetCtl3D(bool Value) {
    FParentCtl3D = false;
    if (FCtl3D == Value) return;
    FCtl3D = Value;
    // A child window whose border or bevel follows Ctl3D is made again with the new one.
    if (FHandle != nullptr && FParent != nullptr) {
        bool bordered = (GetWindowLongPtr(FHandle, GWL_STYLE) & WS_BORDER) != 0 ||
                        (GetWindowLongPtr(FHandle, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0;
        if (bordered || FBevelKind != bkNone) RecreateWnd();
    }
    Perform(CM_CTL3DCHANGED);
    Invalidate();
    std::vector<TWinControl*> kids(FWinControls);
    for (TWinControl* c : kids)
        if (c->FParentCtl3D) {
            c->SetCtl3D(Value);
            c->FParentCtl3D = true;
            c->Perform(CM_PARENTCTL3DCHANGED);
        }
}

void TWinControl::SetParentCtl3D(bool Value) {
    if (FParentCtl3D == Value) return;
    if (Value && FParent != nullptr) SetCtl3D(FParent->GetCtl3D());
    FParentCtl3D = Value;
}

void TWinControl::InheritParentProps() {
    TControl::InheritParentProps();
    if (FParent == nullptr || !FParentCtl3D || FCtl3D == FParent->GetCtl3D()) return;
    SetCtl3D(FParent->GetCtl3D());
    FParentCtl3D = true;
}

// The bevel changes the non-client area, which the window asks for when it is made.
void TWinControl::SetBevelEdges(TBevelEdges Value) {
    if (FBevelEdges == (Value & beAll)) return;
    FBevelEdges = Value & beAll;
    RecreateWnd();
}

void TWinControl::SetBevelInner(TBevelCut Value) {
    if (FBevelInner == Value) return;
    FBevelInner = Value;
    RecreateWnd();
}

void TWinControl::SetBevelOuter(TBevelCut Value) {
    if (FBevelOuter == Value) return;
    FBevelOuter = Value;
    RecreateWnd();
}

void TWinControl::SetBevelKind(TBevelKind Value) {
    if (FBevelKind == Value) return;
    FBevelKind = Value;
    RecreateWnd();
}

void TWinControl::SetBevelWidth(int Value) {
    Value = std::max(1, Value);
    if (FBevelWidth == Value) return;
    FBevelWidth = Value;
    RecreateWnd();
}

void TWinControl::AdjustBevelRect(RECT& R) const {
    if (FBevelKind == bkNone) return;
    int size =
        (FBevelInner != TBevelCut::bvNone ? FBevelWidth : 0) + (FBevelOuter != TBevelCut::bvNone ? FBevelWidth : 0);
    if (FBevelEdges & beLeft) R.left += size;
    if (FBevelEdges & beTop) R.top += size;
    if (FBevelEdges & beRight) R.right -= size;
    if (FBevelEdges & beBottom) R.bottom -= size;
    R.right = std::max(R.left, R.right);
    R.bottom = std::max(R.top, R.bottom);
}

void TWinControl::PaintBevel() {
    if (FBevelKind == bkNone || FHandle == nullptr) return;
    RECT wr;
    ::tess::GetWindowRect(FHandle, wr);
    // The bevel lies just inside what the window's own frame leaves.
    RECT r{0, 0, wr.right - wr.left, wr.bottom - wr.top};
    TMessage m{WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r), 0};
    DefaultHandler(m);
    RECT inner = r;
    AdjustBevelRect(inner);
    HDC dc = GetWindowDC(FHandle);
    if (dc == nullptr) return;
    // Beyond the edge lines a wider bevel shows the control's colour.
    HBRUSH face = CreateSolidBrush(ColorToRGB(FColor));
    RECT bands[4] = {{r.left, r.top, r.right, inner.top},
                     {r.left, inner.bottom, r.right, r.bottom},
                     {r.left, inner.top, inner.left, inner.bottom},
                     {inner.right, inner.top, r.right, inner.bottom}};
    for (RECT& b : bands)
        if (b.right > b.left && b.bottom > b.top) FillRect(dc, &b, face);
    DeleteObject(face);
    UINT edge = InnerStyles[int(FBevelInner)] | OuterStyles[int(FBevelOuter)];
    UINT flags = FBevelEdges | KindStyles[int(FBevelKind)] | (FCtl3D ? 0u : UINT(BF_MONO)) | BF_ADJUST;
    if (edge != 0) DrawEdge(dc, &r, edge, flags);
    ReleaseDC(FHandle, dc);
}

} // namespace tess
