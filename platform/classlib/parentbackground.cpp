#include "platform/classlib/parentbackground.h"

#include "platform/gdi/gdi.h"
#include "platform/sys/scopeguard.h"

#include <algorithm>
#include <vector>

namespace tess {
namespace {

// Controls whose parent is painting for them right now (window thread only).
std::vector<TControl*>& InProgress() {
    static std::vector<TControl*> list;
    return list;
}

} // namespace

void PaintParentBackground(TControl* Control, HDC DC) {
    if (Control == nullptr || DC == nullptr) return;
    TWinControl* parent = Control->GetParent();
    if (parent == nullptr || !parent->HandleAllocated()) return;
    auto& busy = InProgress();
    if (std::find(busy.begin(), busy.end(), Control) != busy.end()) return;
    busy.push_back(Control);
    int saved = SaveDC(DC);
    TScopeGuard restore([&] {
        RestoreDC(DC, saved);
        busy.erase(std::find(busy.begin(), busy.end(), Control));
    });
    // The parent's client coordinates, clipped to its client area.
    OffsetViewportOrgEx(DC, -Control->GetLeft(), -Control->GetTop(), nullptr);
    TRect client = parent->GetClientRect();
    IntersectClipRect(DC, client.left, client.top, client.right, client.bottom);
    WPARAM w = reinterpret_cast<WPARAM>(DC);
    parent->Perform(WM_ERASEBKGND, w);
    parent->Perform(WM_PAINT, w);
}

} // namespace tess
