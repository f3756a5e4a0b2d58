// Selection gestures of the view: polygon and lasso strokes, ellipse drags,
// magic-wand clicks, resizing a rectangle by its grips and moving a
// selection by dragging inside it.
#include "imaging/core/geometry.h"
#include "imaging/view/rododuzview.h"
#include "platform/classlib/controls.h"
#include "platform/classlib/graphics.h"
#include "platform/gdi/gdi.h"
#include "platform/window/window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tess {

namespace {

// Far outside any image, yet safe to convert to int.
int RoundI(double V) { return int(std::nearbyint(std::clamp(V, -1e9, 1e9))); }
int TruncI(double V) { return int(std::trunc(std::clamp(V, -1e9, 1e9))); }

} // namespace

int TRododUzView::IsInsideSelection(int X, int Y, TShiftState Shift) {
    if ((Shift & ssShift) || FRectDrag || FPolyStroke || FEllipseDrag) return -1;
    TRDMask* m = EnsureMask();
    if (m->IsEmpty() || !(FSelectionOptions & RDSelOpt(rdsoMoveable))) return -1;
    return m->IsPointInside(LayerX(X), LayerY(Y)) ? 0 : -1;
}

int TRododUzView::FindSelectionGrip(int X, int Y, TShiftState Shift) {
    if ((Shift & ssShift) || !FPolygon.Visible || !FPolygon.Sizeable || !FPolygon.IsRectangle() || FRectDrag) return 0;
    TRDLayer* l = CurrentLayer();
    const int g = SelectionGripSize;
    for (int k = 0; k < 4; ++k) {
        const TRDPoint& p = FPolygon.Points[size_t(k)];
        if (std::abs(X - l->LayerToClientX(p.X)) <= g && std::abs(Y - l->LayerToClientY(p.Y)) <= g) return k + 1;
    }
    const int x1 = l->LayerToClientX(FPolygon.X1), y1 = l->LayerToClientY(FPolygon.Y1);
    const int x2 = l->LayerToClientX(FPolygon.X2), y2 = l->LayerToClientY(FPolygon.Y2);
    const int sides[4][4] = {{x1, y1, x1, y2}, {x2, y1, x2, y2}, {x1, y1, x2, y1}, {x1, y2, x2, y2}};
    for (int k = 0; k < 4; ++k)
        if (RDDistancePointToSegment(X, Y, sides[k][0], sides[k][1], sides[k][2], sides[k][3]) < 3) return k + 5;
    return 0;
}

int TRododUzView::ResizeSelectionByGrip(int Grip, int X, int Y, bool KeepAspect) {
    if (!FPolygon.IsRectangle()) return Grip;
    int x = LayerX(X), y = LayerY(Y);
    const int w = FImage->GetWidth(), h = FImage->GetHeight();
    const int x1 = FGripBox.left, y1 = FGripBox.top, x2 = FGripBox.right, y2 = FGripBox.bottom;
    double s = 1;
    if (KeepAspect) {
        if (SelectionAspectRatio > 0) s = 1 / SelectionAspectRatio;
        else if (y2 - y1 + 1 == 0) return Grip;
        else s = double(x2 - x1 + 1) / (y2 - y1 + 1);
        if (!(s > 0) || !std::isfinite(s)) return Grip;
        // The walks toward the image stop at its far side: with an extreme
        // ratio one step moves the other coordinate by almost nothing.
        const int steps = w + h + 2;
        switch (Grip) {
        case 1:
        case 5:
            Grip = 1;
            y = RoundI((y2 * s + x - x2 - 1 + s) / s);
            for (int i = 0; y < 0 && i < steps; ++i) ++x, y = RoundI((y2 * s + x - x2 - 1 + s) / s);
            break;
        case 2:
            y = RoundI((y2 * s + x1 - x - 1) / s);
            for (int i = 0; y < 0 && i < steps; ++i) --x, y = RoundI((y2 * s + x1 - x - 1) / s);
            break;
        case 3:
        case 6:
            Grip = 3;
            y = RoundI((y1 * s + x - x1 + 1 - s) / s);
            break;
        case 4:
            y = RoundI((y1 * s + x2 - x + 1 + s) / s);
            for (int i = 0; y > h && i < steps; ++i) ++x, y = RoundI((y1 * s + x2 - x + 1 + s) / s);
            break;
        case 7:
            Grip = 1;
            x = RoundI(x2 + 1 + s * (y - y2 - 1));
            for (int i = 0; x < 0 && i < steps; ++i) ++y, x = RoundI(x2 + 1 + s * (y - y2 - 1));
            break;
        case 8:
            Grip = 3;
            x = RoundI(x1 - 1 + s * (y - y1 + 1));
            for (int i = 0; x > w && i < steps; ++i) --y, x = RoundI(x1 - 1 + s * (y - y1 + 1));
            break;
        default: return Grip;
        }
    }
    // Right and bottom edges lie after the pixel under the pointer.
    if (Grip == 2 || Grip == 3 || Grip == 6) ++x;
    if (Grip == 3 || Grip == 4 || Grip == 8) ++y;
    int X1 = FPolygon.X1, Y1 = FPolygon.Y1, X2 = FPolygon.X2, Y2 = FPolygon.Y2;
    if (Grip == 2 || Grip == 3 || Grip == 6) X2 = x == X1 ? x + 1 : x;
    if (Grip == 1 || Grip == 4 || Grip == 5) X1 = x == X2 ? x - 1 : x;
    if (Grip == 1 || Grip == 2 || Grip == 7) Y1 = y == Y2 ? y - 1 : y;
    if (Grip == 3 || Grip == 4 || Grip == 8) Y2 = y == Y1 ? y + 1 : y;
    static constexpr int MirrorX[9] = {0, 2, 1, 4, 3, 6, 5, 7, 8};
    static constexpr int MirrorY[9] = {0, 4, 3, 2, 1, 5, 6, 8, 7};
    if (X2 < X1) Grip = MirrorX[Grip];
    if (Y2 < Y1) Grip = MirrorY[Grip];
    if (X2 < X1) std::swap(X1, X2);
    if (Y2 < Y1) std::swap(Y1, Y2);
    if (KeepAspect) {
        const double c = 1 / s;
        if (Y2 >= h) X2 = RoundI((c * X1 + h - Y1 - 1) / c);
        else if (Y1 < 0) X1 = RoundI((c * X2 - Y2) / c);
        else if (X2 >= w) Y2 = RoundI(c * (w - X1 - 1) + Y1);
        else if (X1 < 0) Y1 = RoundI(Y2 - c * X2);
    }
    X1 = std::clamp(X1, 0, w), X2 = std::clamp(X2, 0, w);
    Y1 = std::clamp(Y1, 0, h), Y2 = std::clamp(Y2, 0, h);
    if (X2 < X1) std::swap(X1, X2);
    if (Y2 < Y1) std::swap(Y1, Y2);
    // Pressed flat against a border the rectangle keeps one pixel, so it
    // stays a rectangle and its grips go on working.
    if (X1 == X2) X2 < w ? ++X2 : --X1;
    if (Y1 == Y2) Y2 < h ? ++Y2 : --Y1;
    FPolygon.Clear();
    FPolygon.AddRectangle(X1, Y1, X2, Y2);
    DrawSelection(false, true);
    return Grip;
}

void TRododUzView::SelectCircleTo(int X, int Y, TShiftState Shift) {
    AutoScrollDrag();
    int cx = FPressClamped.x, cy = FPressClamped.y;
    if (SelectionAspectRatio == 0) {
        cx = X, cy = Y;
        X += int(std::nearbyint(SelectionFixedWidth * ZoomFactorX)) / 2;
        Y += int(std::nearbyint(SelectionFixedHeight * ZoomFactorY)) / 2;
    }
    if ((Shift & ssShift) && UseShiftKey) {
        // The ellipse drawn since the press is replaced, the older shapes stay.
        if (FPolygon.GetCount() > FPressPointCount) FPolygon.RemoveLastPolygon();
        FPolygon.AddSeparator();
    } else {
        FPolygon.Clear();
    }
    double rx = std::abs(X - cx), ry = std::abs(Y - cy);
    const double r = SelectionAspectRatio;
    if (((Shift & ssAlt) || SelectionConstrained) && r == -1) rx = ry = std::max(rx, ry);
    else if (r > 0) rx = std::max(rx, ry), ry = std::nearbyint(rx * r);
    const int irx = TruncI(rx * 100 / ZoomX), iry = TruncI(ry * 100 / ZoomY);
    const int w = FImage->GetWidth(), h = FImage->GetHeight();
    for (const TRDPoint& p : RDEllipsePoints(LayerX(cx), LayerY(cy), irx, iry, w, h)) FPolygon.AddPoint(p.X, p.Y);
    FSelectionExists = true;
    FPolygon.Visible = true;
    DrawSelection(false, true);
    DoSelectionChanging();
}

void TRododUzView::SelectionMouseDown(TShiftState Shift, int X, int Y) {
    if (Has(miSelectPolygon) || Has(miSelectLasso)) {
        LayersApplyRotations(-1);
        DoBeforeSelectionChange();
        FMoveState = IsInsideSelection(X, Y, Shift);
        if (FMoveState != -1) return;
        // Snapping is relative to the stroke's own last point, never to a
        // shape that is about to be replaced.
        if (((Shift & ssAlt) || SelectionConstrained) && FPolyStroke && !FPolygon.IsEmpty() &&
            !RDIsSeparator(FPolygon.Points.back())) {
            const TRDPoint& q = FPolygon.Points.back();
            int32_t x = X, y = Y;
            RDConstrainTo45Degrees(CurrentLayer()->LayerToClientX(q.X), CurrentLayer()->LayerToClientY(q.Y), x, y);
            X = x, Y = y;
        }
        if (!FPolyStroke) {
            if ((Shift & ssShift) && UseShiftKey) FPolygon.AddSeparator();
            else DeSelect();
        }
        AddSelPoint(X, Y);
        FRubberEnd = TPoint{X, Y};
        FPolyStroke = true;
        FLassoStroke = Has(miSelectLasso);
        DoSelectionChanging();
    } else if (Has(miSelect)) {
        LayersApplyRotations(-1);
        DoBeforeSelectionChange();
        FGripDrag = FindSelectionGrip(X, Y, Shift);
        if (FGripDrag != 0) {
            FGripBox = TRect{FPolygon.X1, FPolygon.Y1, FPolygon.X2, FPolygon.Y2};
            return;
        }
        FMoveState = IsInsideSelection(X, Y, Shift);
        if (FMoveState != -1) return;
        FRectDrag = true;
        if (SelectionAspectRatio == 0) SelectRectTo(X, Y, Shift);
        DoSelectionChanging();
    } else if (Has(miSelectZoom)) {
        FRectDrag = true;
        DoSelectionChanging();
        PushSelection();
    } else if (Has(miSelectCircle)) {
        LayersApplyRotations(-1);
        DoBeforeSelectionChange();
        FMoveState = IsInsideSelection(X, Y, Shift);
        if (FMoveState != -1) return;
        FEllipseDrag = true;
        FPolygon.Visible = true;
        if (SelectionAspectRatio == 0) SelectCircleTo(X, Y, Shift);
        DoSelectionChanging();
    } else if (Has(miSelectMagicWand)) {
        LayersApplyRotations(-1);
        DoBeforeSelectionChange();
        FMoveState = IsInsideSelection(X, Y, Shift);
    }
}

bool TRododUzView::SelectionMouseMove(TShiftState Shift, int X, int Y, TPoint P) {
    (void)X, (void)Y;
    if (FGripDrag != 0) {
        AutoScrollDrag();
        FGripDrag = ResizeSelectionByGrip(FGripDrag, P.x, P.y,
                                          (Shift & ssAlt) || SelectionConstrained || SelectionAspectRatio > 0);
        DoSelectionChanging();
        return true;
    }
    if (FMoveState == -1) {
        if (FRectDrag) {
            SelectRectTo(P.x, P.y, Shift);
        } else if (FPolyStroke) {
            // A held button draws freehand in both stroke kinds.
            AutoScrollDrag();
            AddSelPoint(P.x, P.y);
            DoSelectionChanging();
        } else if (FEllipseDrag) {
            SelectCircleTo(P.x, P.y, Shift);
        } else {
            return false;
        }
        return true;
    }
    if (FSelectionOptions & RDSelOpt(rdsoCanScroll)) AutoScrollDrag();
    MoveSelectionBy(0, LayerX(P.x) - LayerX(FLastClamped.x), LayerY(P.y) - LayerY(FLastClamped.y),
                    (FSelectionOptions & RDSelOpt(rdsoCutBorders)) != 0);
    DoSelectionChanging();
    return true;
}

bool TRododUzView::SelectionMouseUp(TMouseButton Button, TShiftState Shift, int X, int Y, bool Still) {
    const bool left = Button == TMouseButton::mbLeft, moving = FMoveState == 0;
    const bool add = (Shift & ssShift) && UseShiftKey;
    auto rebuild = [&] {
        if (!add) EnsureMask()->Empty();
        EndSelect();
    };
    if (left && Has(miSelect)) {
        if (Still && FGripDrag == 0 && !moving) {
            DeSelect();
        } else if (FRectDrag || FGripDrag != 0) {
            rebuild();
        }
        FRectDrag = false;
        FGripDrag = 0;
    } else if (left && Has(miSelectCircle)) {
        if (Still && !moving && SelectionAspectRatio != 0) DeSelect();
        else if (FEllipseDrag) rebuild();
        FEllipseDrag = false;
    } else if (!left || !Has(miSelectLasso)) {
        if (left && Has(miSelectPolygon)) {
            if (!moving) {
                Update();
                return false;
            }
        } else if (left && Has(miSelectMagicWand)) {
            if (!moving) {
                SetTempCursor(crHourGlass);
                SelectMagicWand(X, Y, add);
                RestoreCursor();
            }
        } else {
            return false;
        }
    } else {
        if (Still && !moving) DeSelect();
        else if (FPolyStroke && FLassoStroke) rebuild();
        FPolyStroke = FLassoStroke = false;
    }
    FMoveState = -1;
    Update();
    return true;
}

void TRododUzView::DrawRubberLine(HDC DC, const TRect& Clip) {
    if (!DC || FPolygon.IsEmpty() || RDIsSeparator(FPolygon.Points.back())) return;
    const int saved = SaveDC(DC);
    IntersectClipRect(DC, Clip.left, Clip.top, Clip.right, Clip.bottom);
    TCanvas c;
    c.SetHandle(DC);
    c.GetPen()->SetMode(pmNot);
    c.GetPen()->SetStyle(psSolid);
    c.GetPen()->SetWidth(1);
    const TRDPoint& q = FPolygon.Points.back();
    c.MoveTo(FRubberEnd.x, FRubberEnd.y);
    c.LineTo(CurrentLayer()->LayerToClientX(q.X), CurrentLayer()->LayerToClientY(q.Y));
    c.SetHandle(nullptr);
    RestoreDC(DC, saved);
}

void TRododUzView::PolygonRubberLine(TShiftState Shift, int X, int Y) {
    int32_t x = X, y = Y;
    if (((Shift & ssAlt) || SelectionConstrained) && !FPolygon.IsEmpty() && !RDIsSeparator(FPolygon.Points.back())) {
        const TRDPoint& q = FPolygon.Points.back();
        RDConstrainTo45Degrees(CurrentLayer()->LayerToClientX(q.X), CurrentLayer()->LayerToClientY(q.Y), x, y);
    }
    // The paint covers the old line with the back buffer and draws the new one.
    FRubberEnd = TPoint{x, y};
    Paint();
    DoSelectionChanging();
}

void TRododUzView::WMLButtonDblClk(TMessage& M) {
    TRDView::WndProc(M);
    if (FPolyStroke && !FLassoStroke && FMoveState == -1) EndSelectPolygon((M.WParam & MK_SHIFT) != 0, true);
}

} // namespace tess
