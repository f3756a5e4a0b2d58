// Zooming to the selection, and the far corner of the selection's box.
#include "imaging/view/rododuzview.h"

#include <algorithm>
#include <cmath>

namespace tess {

void TRododUzView::ZoomSelection(bool Proportional, bool FireZoomIn) {
    if (!FSelectionExists) return;
    const int x1 = SelX1(), y1 = SelY1();
    const int w = SelX2() + 1 - x1, h = SelY2() + 1 - y1;
    if (x1 < 0 || y1 < 0 || w < 2 || h < 2) return;
    DeSelect();
    const double zw = GetWidth() / (w / 100.0), zh = GetHeight() / (h / 100.0);
    double z = std::min(zh, zw);
    if (FireZoomIn) DoZoomIn(z);
    if (Proportional) {
        SetZoom(z);
    } else {
        SetZoomX(zw);
        SetZoomY(zh);
    }
    const double fx = ZoomX / 100, fy = ZoomY / 100;
    SetViewXY(int(std::trunc(x1 * fx)) - (GetViewWidth() - int(std::trunc(w * fx))) / 2,
              int(std::trunc(y1 * fy)) - (GetViewHeight() - int(std::trunc(h * fy))) / 2);
}

} // namespace tess
