// The view's event wrappers. A mouse gesture works in client coordinates
// whatever the host chose; a host that answers one of these events with a
// selection call does so in its own coordinates, so its SelectionBase is
// swapped in for the call and a change it makes there is what it gets back.
#include "imaging/view/rododuzview.h"

#include "platform/sys/scopeguard.h"

#include <utility>

namespace tess {

bool TRododUzView::SetHostBaseAside() {
    if (FHostBaseAside) return false;
    FHostSelectionBase = SelectionBase;
    SelectionBase = rdsbClientArea;
    FHostBaseAside = true;
    return true;
}

void TRododUzView::PutHostBaseBack() {
    SelectionBase = FHostSelectionBase;
    FHostBaseAside = false;
}

void TRododUzView::FireWithHostBase(const std::function<void()>& Fire) {
    if (!FHostBaseAside) {
        Fire();
        return;
    }
    std::swap(SelectionBase, FHostSelectionBase);
    FHostBaseAside = false;
    // A handler's own gesture-time call (a zoom that fires again) sees the host's base as it is.
    TScopeGuard back([&] {
        std::swap(SelectionBase, FHostSelectionBase);
        FHostBaseAside = true;
    });
    Fire();
}

void TRododUzView::DoSelectionChanging() {
    if (OnSelectionChanging) FireWithHostBase([&] { OnSelectionChanging(this); });
}

void TRododUzView::DoBeforeSelectionChange() {
    if (OnBeforeSelectionChange) FireWithHostBase([&] { OnBeforeSelectionChange(this); });
}

void TRododUzView::DoZoomIn(double& Zoom) {
    if (OnZoomIn) FireWithHostBase([&] { OnZoomIn(this, Zoom); });
}

void TRododUzView::DoZoomOut(double& Zoom) {
    if (OnZoomOut) FireWithHostBase([&] { OnZoomOut(this, Zoom); });
}

void TRododUzView::DoMouseInResizingGrip(TRDGrip Grip) {
    if (OnMouseInResizingGrip) FireWithHostBase([&] { OnMouseInResizingGrip(this, Grip); });
}

void TRododUzView::DoMouseInSel() {
    if (OnMouseInSel) FireWithHostBase([&] { OnMouseInSel(this); });
}

void TRododUzView::DoLayerNotify(int Layer, TRDLayerEvent Event) {
    if (OnLayerNotify) FireWithHostBase([&] { OnLayerNotify(this, Layer, Event); });
}

void TRododUzView::DoSelectionChange() {
    if (OnSelectionChange) FireWithHostBase([&] { OnSelectionChange(this); });
}

} // namespace tess
