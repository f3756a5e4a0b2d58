// What the pointer shows over the view while no button is held, and the
// moving scroll that follows it.
#include "imaging/view/rododuzview.h"
#include "imaging/view/viewcursors.h"

#include <algorithm>
#include <cmath>

namespace tess {

namespace {

// By grip: corners 1 and 3 on one diagonal, 2 and 4 on the other, then the
// left and right sides, the top and bottom sides, the rotation centre.
constexpr TCursor GripCursors[10] = {0, 1786, 1788, 1786, 1788, 1789, 1789, 1787, 1787, 1786};

constexpr TRDMouseInteract SelectionMembers =
    RDMi(miSelect) | RDMi(miSelectPolygon) | RDMi(miSelectCircle) | RDMi(miSelectMagicWand) | RDMi(miSelectLasso);

} // namespace

void TRododUzView::HoverCursor(TShiftState Shift, int X, int Y) {
    if (FMouseInteract & SelectionMembers) {
        const int grip = FindSelectionGrip(X, Y, Shift);
        DoMouseInResizingGrip(TRDGrip(grip));
        if (grip != 0) SetTempCursor(GripCursors[grip]);
        else if (IsInsideSelection(X, Y, Shift) == 0) SetTempCursor(1790);
        else if ((Shift & ssShift) && UseShiftKey) {
            if (FShownCursor == crRDCross) SetTempCursor(crRDCrossAdd);
            else if (FShownCursor == crRDCross2) SetTempCursor(crRDCross2Add);
        } else RestoreCursor();
    } else if (Has(miRotateLayers)) {
        if (FLayersCurrent < 0) return;
        if (IsPointInLayer(X, Y, FLayersCurrent)) {
            RestoreCursor();
            return;
        }
        TRect g[9];
        GetLayerGrips(FLayersCurrent, g);
        const int cx = (g[8].left + g[8].right) / 2, cy = (g[8].top + g[8].bottom) / 2;
        if (X == cx || Y == cy) return;
        SetTempCursor(X < cx ? (Y < cy ? 1814 : 1811) : (Y < cy ? 1812 : 1813));
    } else if (Has(miResizeLayers) || Has(miMoveLayers)) {
        int grip = 0;
        if (Has(miResizeLayers) && FLayersCurrent >= 0 && !CurrentLayer()->Locked) {
            grip = FindLayerGrip(X, Y);
            if (grip == rdRotationCenter) grip = 0; // resizes nothing: the layer is picked there
        }
        if (grip != 0) {
            SetTempCursor(GripCursors[grip]);
            return;
        }
        const int i = Has(miMoveLayers) ? FindLayerAt(X, Y, true) : -1;
        if (i >= 0 && !Layers(i)->Locked) SetTempCursor(1790);
        else RestoreCursor();
    }
}

void TRododUzView::MovingScroll(int X, int Y) {
    int mx = 0, my = 0;
    GetMaxViewXY(mx, my);
    const int w = GetViewWidth(), h = GetViewHeight();
    if (w < 1 || h < 1) return;
    const double x = std::clamp(X, 0, w - 1), y = std::clamp(Y, 0, h - 1);
    MoveViewSmoothly(int(std::trunc((x / w - 0.02) * 1.05 * mx)), int(std::trunc((y / h - 0.02) * 1.05 * my)));
}

} // namespace tess
