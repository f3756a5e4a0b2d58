// Mouse gestures of the view, as MouseInteract allows: click zoom and drag
// scroll here; presses, moves and releases handed on to the selection and
// layer gestures.
#include "imaging/view/rododuzview.h"

#include "platform/classlib/forms.h"
#include "platform/sys/scopeguard.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cmath>

namespace tess {

namespace {

struct TTrimRule {
    TRDMouseInteractItem Member;
    bool WhenAdded; // else whenever present
    TRDMouseInteract Keep;
};

constexpr TTrimRule TrimRules[] = {
    {miScroll, true, RDMi(miZoom) | RDMi(miScroll)},
    {miSelect, true, RDMi(miZoom) | RDMi(miSelect)},
    {miSelectPolygon, true, RDMi(miSelectPolygon)},
    {miSelectCircle, true, RDMi(miZoom) | RDMi(miSelectCircle)},
    {miSelectLasso, true, RDMi(miZoom) | RDMi(miSelectLasso)},
    {miSelectZoom, true, RDMi(miZoom) | RDMi(miSelectZoom)},
    {miZoom, true,
     RDMi(miZoom) | RDMi(miScroll) | RDMi(miSelect) | RDMi(miSelectCircle) | RDMi(miSelectZoom) | RDMi(miSelectLasso)},
    {miSelectMagicWand, true, RDMi(miSelectMagicWand)},
    {miRotateLayers, false, RDMi(miMoveLayers) | RDMi(miRotateLayers)},
    {miResizeLayers, false, RDMi(miMoveLayers) | RDMi(miResizeLayers)},
    {miMoveLayers, false, RDMi(miMoveLayers) | RDMi(miResizeLayers) | RDMi(miRotateLayers)},
};

// Zoom steps of a click below 100 %.
constexpr double ZoomSteps[] = {2, 5, 10, 25, 33, 50, 75, 100};

double ZoomInStep(double Z) {
    if (Z >= 100) return Z + 100;
    for (double s : ZoomSteps)
        if (s > Z) return s;
    return 100;
}

double ZoomOutStep(double Z) {
    if (Z >= 200) return Z - 100;
    for (auto it = std::rbegin(ZoomSteps); it != std::rend(ZoomSteps); ++it)
        if (*it < Z) return *it;
    return 2;
}

} // namespace

void TRododUzView::SetMouseInteract(TRDMouseInteract Value) {
    if (Value == FMouseInteract) return;
    if (FPolyStroke && Has(miSelectPolygon)) {
        if (!FPolygon.IsEmpty()) FPolygon.Points.pop_back();
        while (!FPolygon.IsEmpty() && RDIsSeparator(FPolygon.Points.back())) FPolygon.Points.pop_back();
        EnsureMask()->Empty();
        EndSelect();
        FPolyStroke = false;
        Invalidate();
    }
    const TRDMouseInteract added = Value & ~FMouseInteract;
    for (const auto& r : TrimRules) {
        const bool applies = r.WhenAdded ? (added & RDMi(r.Member)) != 0 : (Value & RDMi(r.Member)) != 0;
        if (applies) {
            Value = TRDMouseInteract((Value & r.Keep) | (Value & RDMi(miMovingScroll)));
            break;
        }
    }
    // Rotations stay pending only while they can still be edited.
    if (!(Value & RDMi(miRotateLayers))) LayersApplyRotations(-1);
    else if (LayersCropOnRotate) LayersCropTransparentBorders(-1);
    FMouseInteract = Value;
}

TPoint TRododUzView::ClampToImage(int X, int Y) {
    return TPoint{std::clamp(X, OffsetX, std::max(OffsetX, OffsetX + DisplayedWidth - 1)),
                  std::clamp(Y, OffsetY, std::max(OffsetY, OffsetY + DisplayedHeight - 1))};
}

TPoint TRododUzView::ClampToLayer(int X, int Y) {
    const TRect& r = CurrentLayer()->ClientRect;
    return TPoint{std::clamp(X, int(r.left), std::max(int(r.left), int(r.right) + 1)),
                  std::clamp(Y, int(r.top), std::max(int(r.top), int(r.bottom) + 1))};
}

void TRododUzView::OffsetMousePositions(int DX, int DY) {
    FLastClamped.x -= DX, FLastClamped.y -= DY;
    FLastRaw.x -= DX, FLastRaw.y -= DY;
}

bool TRododUzView::AutoScrollDrag() {
    TPoint p{0, 0};
    tess::GetCursorPos(p);
    p = ScreenToClient(p);
    const int right = OffsetX + DisplayedWidth - 1, bottom = OffsetY + DisplayedHeight - 1;
    const int dx = p.x < OffsetX ? p.x - OffsetX : p.x > right ? p.x - right : 0;
    const int dy = p.y < OffsetY ? p.y - OffsetY : p.y > bottom ? p.y - bottom : 0;
    if (dx == 0 && dy == 0) return false;
    // One step per move or tick: looping until the pointer comes back would
    // never end while the button is held outside the image.
    const int ox = ViewX, oy = ViewY;
    SetViewXY(ViewX + dx, ViewY + dy);
    const int cx = ox - ViewX, cy = oy - ViewY;
    if (cx == 0 && cy == 0) return false;
    FPress.x += cx, FPress.y += cy;
    FPressClamped.x += cx, FPressClamped.y += cy;
    OffsetMousePositions(-cx, -cy);
    return true;
}

void TRododUzView::SelectRectTo(int X, int Y, TShiftState Shift) {
    AutoScrollDrag();
    const bool add = (Shift & ssShift) && UseShiftKey;
    if (add) {
        // The rectangle drawn since the press is replaced, the older ones stay.
        if (FPolygon.GetCount() > FPressPointCount) FPolygon.RemoveLastPolygon();
    }
    int x1 = FPressClamped.x, y1 = FPressClamped.y;
    if (SelectionAspectRatio == 0) {
        const int d = int(std::nearbyint(SelectionFixedWidth * ZoomFactorX)) / 2;
        const int e = int(std::nearbyint(SelectionFixedHeight * ZoomFactorY)) / 2;
        x1 = X - d, y1 = Y - e;
        X += d - 1, Y += e - 1;
    }
    SelectRect(x1, y1, X, Y, add ? 1 : 0, (Shift & ssAlt) || SelectionConstrained,
               !(FSelectionOptions & RDSelOpt(rdsoSizeable)));
    DoSelectionChanging();
}

void TRododUzView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TRDView::MouseDown(Button, Shift, X, Y);
    if (TCustomForm* f = GetParentForm(this); f && f->GetVisible() && CanFocus()) SetFocus();
    FPressFilter = FZoomFilter;
    FLayerMoved = false;
    if (Button == TMouseButton::mbRight && (Shift & ssLeft)) return;
    if (Button != TMouseButton::mbLeft && !Has(miZoom) &&
        !(Button == TMouseButton::mbRight && (FSelectionOptions & RDSelOpt(rdsoRightButtonSelectLayers))))
        return;
    FMouseDown = true;
    if (!Has(miScroll) && DelayZoomFilter) FZoomFilter = rfNone;
    const bool aside = SetHostBaseAside();
    TScopeGuard hostBack([&] {
        if (aside) PutHostBaseBack();
    });
    FPress = TPoint{X, Y};
    FPressClamped = ClampToLayer(X, Y);
    FLastRaw = FPress;
    FLastClamped = FPressClamped;
    FPressViewX = ViewX, FPressViewY = ViewY;
    FPressPointCount = FPolygon.GetCount();
    constexpr TRDMouseInteract selecting = RDMi(miSelect) | RDMi(miSelectPolygon) | RDMi(miSelectCircle) |
                                           RDMi(miSelectZoom) | RDMi(miSelectMagicWand) | RDMi(miSelectLasso);
    constexpr TRDMouseInteract layering = RDMi(miMoveLayers) | RDMi(miResizeLayers) | RDMi(miRotateLayers);
    if (Button == TMouseButton::mbLeft && (FMouseInteract & selecting)) SelectionMouseDown(Shift, X, Y);
    else if ((FMouseInteract & layering) &&
             (Button == TMouseButton::mbLeft || (FSelectionOptions & RDSelOpt(rdsoRightButtonSelectLayers))))
        LayerMouseDown(X, Y);
    if (Button == TMouseButton::mbLeft && Has(miScroll) && IsScrollable()) SetTempCursor(1782);
}

void TRododUzView::MouseMove(TShiftState Shift, int X, int Y) {
    TRDView::MouseMove(Shift, X, Y);
    const bool aside = SetHostBaseAside();
    TScopeGuard hostBack([&] {
        if (aside) PutHostBaseBack();
    });
    const TPoint p = ClampToLayer(X, Y);
    if (FMouseDown) {
        if (Has(miScroll)) {
            SetViewXY(FPressViewX - int(std::trunc((X - FPress.x) * MouseScrollRate)),
                      FPressViewY - int(std::trunc((Y - FPress.y) * MouseScrollRate)));
        } else if (!SelectionMouseMove(Shift, X, Y, p)) {
            LayerMouseMove(Shift, X, Y);
        }
    } else {
        if (!FPolyStroke || FLassoStroke) HoverCursor(Shift, X, Y);
        else PolygonRubberLine(Shift, X, Y);
        if (Has(miMovingScroll) && (X != FLastRaw.x || Y != FLastRaw.y)) MovingScroll(X, Y);
    }
    if (OnMouseInSel && FSelectionExists && EnsureMask()->IsPointInside(LayerX(p.x), LayerY(p.y))) DoMouseInSel();
    FLastRaw = TPoint{X, Y};
    FLastClamped = p;
}

void TRododUzView::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TRDView::MouseUp(Button, Shift, X, Y);
    HintText.clear();
    const bool aside = SetHostBaseAside();
    TScopeGuard hostBack([&] {
        if (aside) PutHostBaseBack();
    });
    bool changed = false;
    const bool still = X == FPressClamped.x && Y == FPressClamped.y;
    // Moving a rectangle leaves its mask empty until the gesture ends.
    const bool movedRectangle = FMoveState == 0 && FPolygon.IsRectangle();
    if (Has(miZoom) && still && !IsEmpty()) {
        if (Button == TMouseButton::mbLeft) {
            if (Has(miScroll)) RestoreCursor();
            double z = ZoomInStep(ZoomX);
            DoZoomIn(z);
            if (z != ZoomX || z != ZoomY) ZoomAt(X, Y, z, false);
        } else if (Button == TMouseButton::mbRight) {
            double z = ZoomOutStep(ZoomX);
            DoZoomOut(z);
            if (z != ZoomX || z != ZoomY) ZoomAt(X, Y, z, false);
        }
        FPolyStroke = false;
        // The selection put aside by a zoom-rectangle press comes back.
        if (Button == TMouseButton::mbLeft && Has(miSelectZoom)) PopSelection(true, 1);
    } else if (Button == TMouseButton::mbLeft && Has(miScroll) && IsScrollable()) {
        SetViewXY(FPressViewX - int(std::trunc((X - FPress.x) * MouseScrollRate)),
                  FPressViewY - int(std::trunc((Y - FPress.y) * MouseScrollRate)));
        RestoreCursor();
    } else if (Button == TMouseButton::mbLeft && Has(miSelectZoom)) {
        // A click drags no rectangle: zooming then would go to an older selection.
        if (!still) ZoomSelection(ZoomSelectionProportional, true);
        FRectDrag = false;
        PopSelection(true, 1);
    } else {
        changed = SelectionMouseUp(Button, Shift, X, Y, still);
    }
    if (Button == TMouseButton::mbLeft && movedRectangle) EndSelect();
    // A layer gesture ends with the button that started it.
    if (LayerGestureRunning()) LayerMouseUp(X, Y);
    if (Button == TMouseButton::mbRight && FPolyStroke &&
        (FSelectionOptions & RDSelOpt(rdsoRightButtonTerminatePolySelect)))
        EndSelectPolygon((Shift & ssShift) != 0, false);
    FGripDrag = 0;
    FMoveState = -1;
    FRectDrag = FEllipseDrag = false;
    FMouseDown = false;
    if (changed) DoSelectionChange();
    FZoomFilter = FPressFilter;
}

} // namespace tess
