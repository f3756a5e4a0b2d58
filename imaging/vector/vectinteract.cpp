// Mouse and keyboard editing of the vector objects: drawing new objects,
// hit tests, selecting, moving and resizing by grips, editing polyline points.
// Every handler runs the image view's own first, so its modes keep working.
#include "imaging/core/geometry.h"
#include "imaging/vector/rododuzvect.h"
#include "imaging/vector/vectpaint.h"
#include "platform/window/messages.h"

#include <algorithm>
#include <cmath>

namespace tess {

namespace {

struct TActionRow {
    TRDVectInteractItem Item;
    TRDVectKind Kind;
};
// The first present item picks what a press draws.
constexpr TActionRow kActions[] = {
    {viLine, vokLine},       {viLabelLine, vokLabelLine}, {viRuler, vokRuler}, {viBox, vokBox},
    {viEllipse, vokEllipse}, {viBitmap, vokBitmap},       {viText, vokText},   {viMemo, vokMemo},
    {viDragLength, vokLine}, {viExtension, vokExtension},
};

// Cursors over a polyline being edited: "MOVE", "CROCE3+", "CROCE3-".
constexpr TCursor kCursorMovePoint = 1790, kCursorAddPoint = 1791, kCursorDeletePoint = 1792;
// Screen cursor per grip code.
constexpr TCursor kGripCursors[13] = {0, 1786, 1786, 1790, 1788, 1788, 1789, 1789, 1787, 1787, 1788, 1788, 1788};

// Which corners a grip moves: X1, Y1, X2, Y2.
struct TGripMask {
    bool X1, Y1, X2, Y2;
};
constexpr TGripMask kGripMasks[10] = {
    {false, false, false, false}, {true, true, false, false},  {false, false, true, true},  {true, true, true, true},
    {false, true, true, false},   {true, false, false, true},  {true, false, false, false}, {false, false, true, false},
    {false, true, false, false},  {false, false, false, true},
};

constexpr uint8_t kBrushClear = 1;

bool IsLineLike(uint8_t Kind) { return Kind == vokLine || Kind == vokRuler || Kind == vokLabelLine; }

int RoundI(double V) { return static_cast<int>(std::lround(V)); }

// The points mapped from their own frame into the box.
std::vector<TPoint> MapPolyPoints(const TRDVectObject& O) {
    std::vector<TPoint> out;
    const double fw = O.PolyFrame.right - O.PolyFrame.left, fh = O.PolyFrame.bottom - O.PolyFrame.top;
    const double sx = fw != 0 ? (O.X2 - O.X1) / fw : 1, sy = fh != 0 ? (O.Y2 - O.Y1) / fh : 1;
    out.reserve(O.PolyPoints.size());
    for (const TPoint& p : O.PolyPoints)
        out.push_back(
            TPoint{O.X1 + RoundI((p.x - O.PolyFrame.left) * sx), O.Y1 + RoundI((p.y - O.PolyFrame.top) * sy)});
    return out;
}

} // namespace

std::vector<TPoint> TRododUzVect::GetPolylineImagePoints(int hobj) {
    const TRDVectObject* o = GetObjRecord(hobj);
    return o ? MapPolyPoints(*o) : std::vector<TPoint>{};
}

void TRododUzVect::AddPolylinePoint(int hobj, int X, int Y) {
    TRDVectObject* o = GetObjRecord(hobj);
    if (!o) return;
    if (!o->PolyPoints.empty() && o->PolyPoints.back().x == X && o->PolyPoints.back().y == Y) return;
    o->PolyPoints.push_back(TPoint{X, Y});
    if (o->PolyPoints.size() == 1) {
        o->PolyFrame = TRect{X, Y, X, Y};
        o->X1 = o->X2 = X, o->Y1 = o->Y2 = Y;
        return;
    }
    RDExtendRect(o->PolyFrame, X, Y);
    o->X1 = std::min(o->X1, X), o->Y1 = std::min(o->Y1, Y);
    o->X2 = std::max(o->X2, X), o->Y2 = std::max(o->Y2, Y);
}

// The points are brought into image pixels and the box and frame become their extent.
void TRododUzVect::RecomputePolylineBox(TRDVectObject& O) {
    const std::vector<TPoint> pts = MapPolyPoints(O);
    O.PolyPoints.clear();
    for (const TPoint& p : pts) {
        if (!O.PolyPoints.empty() && O.PolyPoints.back().x == p.x && O.PolyPoints.back().y == p.y) continue;
        O.PolyPoints.push_back(p);
        if (O.PolyPoints.size() == 1) O.PolyFrame = TRect{p.x, p.y, p.x, p.y};
        else RDExtendRect(O.PolyFrame, p.x, p.y);
    }
    O.X1 = O.PolyFrame.left, O.Y1 = O.PolyFrame.top, O.X2 = O.PolyFrame.right, O.Y2 = O.PolyFrame.bottom;
}

double TRododUzVect::ObjectDistance(const TRDVectObject& R, int X, int Y) {
    const int l = std::min(R.X1, R.X2), t = std::min(R.Y1, R.Y2), r = std::max(R.X1, R.X2), b = std::max(R.Y1, R.Y2);
    switch (R.Kind) {
    case vokLine:
    case vokLabelLine: {
        double d = RDDistancePointToSegment(X, Y, R.X1, R.Y1, R.X2, R.Y2);
        if (R.PenWidth > 1) d = std::max(0.0, d - R.PenWidth / 2.0);
        if (R.Kind == vokLabelLine &&
            RDPointInRect(X, Y, R.LabelRect.left, R.LabelRect.top, R.LabelRect.right, R.LabelRect.bottom))
            d = 0;
        return d;
    }
    case vokBox:
        return RDDistanceToRectangle(X, Y, l, t, r, b, R.BrushStyle != kBrushClear || BoxInteriorHits, R.PenWidth);
    case vokEllipse: return RDDistanceToEllipse(X, Y, l, t, r, b, R.BrushStyle != kBrushClear, R.PenWidth);
    case vokArc: return RDDistanceToEllipse(X, Y, l, t, r, b, false, R.PenWidth);
    case vokBitmap:
    case vokText:
    case vokMemo:
    case vokExtension: return RDDistanceToRectangle(X, Y, l, t, r, b, true, 1);
    case vokRuler: return RDDistancePointToSegment(X, Y, R.X1, R.Y1, R.X2, R.Y2);
    case vokPolyline: {
        std::vector<TPoint> pts = MapPolyPoints(R);
        if (pts.empty()) return -1;
        const int n = static_cast<int>(pts.size());
        if (R.PolyClosed && R.BrushStyle != kBrushClear &&
            RDPointInScaledPolygon(X, Y, pts.data(), n, 0, 0, 0, 0, 1, 1))
            return 0;
        if (n == 1) return RDDistance(X, Y, pts[0].x, pts[0].y);
        return RDDistancePointToPolyline(X, Y, pts.data(), n, 0, 0, 0, 0, 1, 1, 1, R.PolyClosed != 0);
    }
    case vokAngle: {
        std::vector<TPoint> pts;
        for (const TPoint& p : R.AnglePoints) {
            if (p.x == kVectUnset) break;
            pts.push_back(p);
        }
        if (pts.empty()) return -1;
        if (pts.size() == 1) return RDDistance(X, Y, pts[0].x, pts[0].y);
        return RDDistancePointToPolyline(X, Y, pts.data(), int(pts.size()), 0, 0, 0, 0, 1, 1, 1, false);
    }
    default: return -1;
    }
}

int TRododUzVect::FindObjectAt(int X, int Y, bool OnlySelectable, double& Distance) {
    Distance = 2147483647;
    int best = kVectAll;
    for (auto it = FStore.DrawOrder.rbegin(); it != FStore.DrawOrder.rend(); ++it) {
        const TRDVectObject& o = FStore.Objects[*it];
        if (!(o.Flags & rdvfVisible) || (OnlySelectable && !(o.Flags & rdvfSelectable))) continue;
        // What the view does not draw, the pointer does not find.
        if (!RDVectMeetsShownImage(*this, o)) continue;
        const double d = ObjectDistance(o, X, Y);
        if (d < 0 || d >= Distance) continue;
        Distance = d;
        best = *it;
    }
    if (best >= 0 && SelectDistanceLimit >= 0 && Distance > SelectDistanceLimit * 100 / GetZoomX()) return kVectAll;
    return best;
}

int TRododUzVect::FindObjectAtClient(int X, int Y) {
    double d;
    return FindObjectAt(ClientToBitmapX(X), ClientToBitmapY(Y), false, d);
}

int TRododUzVect::GetGripAt(int X, int Y, int& Grip) {
    Grip = 0;
    const int r = GripRadius;
    auto on = [&](int gx, int gy) { return X >= gx - r && X < gx + r && Y >= gy - r && Y < gy + r; };
    const int ix = ClientToBitmapX(X), iy = ClientToBitmapY(Y);
    for (int h : FSelection) {
        TRDVectObject& o = FStore.Objects[h];
        if (!RDVectMeetsShownImage(*this, o)) continue;
        const int x1 = BitmapToClientX(o.X1), y1 = BitmapToClientY(o.Y1);
        const int x2 = BitmapToClientX(o.X2), y2 = BitmapToClientY(o.Y2);
        int g = 0;
        if (o.Kind == vokAngle) {
            for (int k = 0; k < 3 && !g; ++k) {
                const TPoint& p = o.AnglePoints[k];
                if (p.x != kVectUnset && on(BitmapToClientX(p.x), BitmapToClientY(p.y))) g = 10 + k;
            }
            if (!g) g = 3;
        } else {
            if (on(x1, y1)) g = 1;
            else if (on(x2, y2)) g = 2;
            else if (!MoveByCentreGrip && ObjectDistance(o, ix, iy) < 1) g = 3;
            else if (MoveByCentreGrip && on((x1 + x2) / 2, (y1 + y2) / 2)) g = 3;
            if (!IsLineLike(o.Kind) && (g == 0 || g == 3)) {
                const int mx = (x1 + x2) / 2, my = (y1 + y2) / 2;
                const struct {
                    int Code, GX, GY;
                } edges[] = {{4, x2, y1}, {5, x1, y2}, {6, x1, my}, {7, x2, my}, {8, mx, y1}, {9, mx, y2}};
                for (const auto& e : edges)
                    if (on(e.GX, e.GY)) g = e.Code;
            }
            if (o.Kind == vokLabelLine &&
                RDPointInRect(ix, iy, o.LabelRect.left, o.LabelRect.top, o.LabelRect.right, o.LabelRect.bottom))
                g = 2;
        }
        if (!g) continue;
        if (!(o.Flags & rdvfSizeable)) g = 3;
        Grip = g;
        return h;
    }
    return kVectNone;
}

void TRododUzVect::MoveObject(int hobj, int DX, int DY) {
    TRDVectObject* o = GetObjRecord(hobj);
    if (!o) return;
    o->X1 += DX, o->X2 += DX, o->Y1 += DY, o->Y2 += DY;
    if (o->Kind == vokAngle)
        for (TPoint& p : o->AnglePoints)
            if (p.x != kVectUnset) p.x += DX, p.y += DY;
}

void TRododUzVect::ResizeObject(int hobj, int DX1, int DY1, int DX2, int DY2, int Grip, bool KeepAspect) {
    TRDVectObject* o = GetObjRecord(hobj);
    if (!o) return;
    o->X1 += DX1, o->Y1 += DY1, o->X2 += DX2, o->Y2 += DY2;
    if (!KeepAspect) return;
    const int64_t w = o->X2 - o->X1;
    const int64_t w0 = o->DragStartRect.right - o->DragStartRect.left,
                  h0 = o->DragStartRect.bottom - o->DragStartRect.top;
    if (w * h0 == 0 || w0 == 0) return;
    const int dh = RoundI(double(w * h0) / double(w0));
    if (Grip == 1 || Grip == 4) o->Y1 = o->Y2 - dh;
    else if (Grip == 2 || Grip == 5) o->Y2 = o->Y1 + dh;
}

// ---- selection by the pointer

void TRododUzVect::SelectAtPoint(TShiftState Shift, int X, int Y, bool Pressing) {
    double d;
    const int h = FindObjectAt(ClientToBitmapX(X), ClientToBitmapY(Y), true, d);
    const bool shift = (Shift & ssShift) != 0;
    if (h < 0) {
        if (!shift) UnSelAllObjects();
        return;
    }
    const bool selected = IsSelObject(h);
    if (selected && SelectOnMouseDown && Pressing) {
        FDeferredSelect = true; // the release decides
        return;
    }
    if (!selected) {
        if (!shift) UnSelAllObjects();
        SelectObject(h);
        DoUserSelectObject(h);
    } else if (shift) {
        DoUserDeselectObject(h);
        UnSelObject(h);
    } else {
        for (int other : std::vector<int>(FSelection))
            if (other != h) DoUserDeselectObject(other);
        FSelection.clear();
        SelectObject(h);
    }
    Invalidate();
}

// ---- events

void TRododUzVect::DoBeforeVectorialChanged() {
    if (FBeforeChangeFired) return;
    FBeforeChangeFired = true;
    if (OnBeforeVectorialChanged) OnBeforeVectorialChanged(this);
}

void TRododUzVect::DoObjectMoveResize(int hobj, int Grip, int& OffsetX, int& OffsetY) {
    if (OnObjectMoveResize) OnObjectMoveResize(this, hobj, Grip, OffsetX, OffsetY);
}

void TRododUzVect::DoObjectClick(int hobj) {
    if (OnObjectClick) OnObjectClick(this, hobj);
}

void TRododUzVect::DoObjectDblClick(int hobj) {
    if (OnObjectDblClick) OnObjectDblClick(this, hobj);
}

void TRododUzVect::DoObjectOver(int hobj) {
    if (OnObjectOver) OnObjectOver(this, hobj);
}

void TRododUzVect::DoNewObject(int hobj) {
    if (OnNewObject) OnNewObject(this, hobj);
}

void TRododUzVect::DoUserSelectObject(int hobj) {
    if (OnUserSelectObject) OnUserSelectObject(this, hobj);
}

void TRododUzVect::DoUserDeselectObject(int hobj) {
    if (OnUserDeselectObject) OnUserDeselectObject(this, hobj);
}

// ---- actions

TPoint TRododUzVect::ClampToVisibleImage(int X, int Y) {
    const TRect v = GetVisibleImageRect();
    return TPoint{std::clamp(X, int(v.left), std::max(int(v.left), int(v.right) - 1)),
                  std::clamp(Y, int(v.top), std::max(int(v.top), int(v.bottom) - 1))};
}

TRDVectKind TRododUzVect::ChooseAction() const {
    for (const TActionRow& a : kActions)
        if (HasVi(a.Item)) return a.Kind;
    return vokNone;
}

void TRododUzVect::CancelVectorAction() {
    FExtensionOver = -1;
    FAction = vokNone;
    FGrip = 0;
    if (IsEditingText()) {
        DeactivateTextEdit();
        FEditing = -1;
        Invalidate();
    }
}

TRDVectExtension* TRododUzVect::ExtensionAt(int X, int Y, int* Handle) {
    double d = 0;
    const int h = FindObjectAt(ClientToBitmapX(X), ClientToBitmapY(Y), false, d);
    TRDVectObject* o = h >= 0 ? GetObjRecord(h) : nullptr;
    if (!o || o->Kind != vokExtension || d != 0 || !o->Extension.Get()) return nullptr;
    if (Handle) *Handle = h;
    return o->Extension.Get();
}

void TRododUzVect::SetMouseInteract(TRDMouseInteract Value) {
    TRododUzView::SetMouseInteract(Value);
    if (GetMouseInteract() != 0) VectorInteract &= RDVi(viArea) | RDVi(viLength) | RDVi(viNoClickPlace);
    CancelVectorAction();
}

void TRododUzVect::PressAngle(TShiftState Shift, int X, int Y) {
    TPoint p{ClientToBitmapX(X), ClientToBitmapY(Y)};
    if (FAngle < 0) {
        TRDVectObject o = FDefault;
        o.Kind = vokAngle;
        o.AnglePoints = {p, TPoint{kVectUnset, kVectUnset}, TPoint{kVectUnset, kVectUnset}};
        DoBeforeVectorialChanged();
        FAngle = AddObjectRecord(o);
        TRDVectObject& a = FStore.Objects[FAngle];
        a.X1 = a.Y1 = kVectFar, a.X2 = a.Y2 = kVectUnset; // empty until the third point
        UnSelAllObjects();
    } else {
        TRDVectObject& a = FStore.Objects[FAngle];
        const int k = a.AnglePoints[1].x == kVectUnset ? 1 : 2;
        if (Shift & ssCtrl) RDConstrainTo45Degrees(a.AnglePoints[k - 1].x, a.AnglePoints[k - 1].y, p.x, p.y);
        a.AnglePoints[k] = p;
        if (k == 2) {
            const TPoint v = a.AnglePoints[1];
            const int hx = std::abs(v.x - std::max(a.AnglePoints[0].x, p.x));
            const int hy = std::abs(v.y - std::max(a.AnglePoints[0].y, p.y));
            a.X1 = v.x - hx, a.Y1 = v.y - hy, a.X2 = v.x + hx, a.Y2 = v.y + hy;
            const int h = FAngle;
            FAngle = -1;
            SelectObject(h);
            DoNewObject(h);
            DoVectorialChanged();
        }
    }
    Invalidate();
}

void TRododUzVect::PressPolyline(TShiftState Shift, TPoint Raw, TPoint Clamped) {
    const TPoint c = PolylineBeyondImage ? Raw : Clamped;
    TPoint p{ClientToBitmapX(c.x), ClientToBitmapY(c.y)};
    if (FPolyline < 0) {
        TRDVectObject o = FDefault;
        o.Kind = vokPolyline;
        o.PolyPoints.clear();
        DoBeforeVectorialChanged();
        FPolyline = AddObjectRecord(o);
        FChangedSincePress = true;
        AddPolylinePoint(FPolyline, p.x, p.y);
        UnSelAllObjects();
    } else {
        const TRDVectObject& o = FStore.Objects[FPolyline];
        if ((Shift & ssCtrl) && !o.PolyPoints.empty())
            RDConstrainTo45Degrees(o.PolyPoints.back().x, o.PolyPoints.back().y, p.x, p.y);
        AddPolylinePoint(FPolyline, p.x, p.y);
        if (FDoubleClick && PolylineFinish == 0) {
            const int h = FPolyline;
            FPolyline = -1;
            SelectObject(h);
            DoNewObject(h);
            DoVectorialChanged();
        }
    }
    Invalidate();
}

void TRododUzVect::PolylinePartAt(int X, int Y, int& Point, int& Segment) {
    Point = Segment = -1;
    if (FSelection.size() != 1 || FStore.Objects[FSelection[0]].Kind != vokPolyline) return;
    const int h = FSelection[0];
    std::vector<TPoint> pts = GetPolylineImagePoints(h);
    for (TPoint& p : pts) p = TPoint{BitmapToClientX(p.x), BitmapToClientY(p.y)};
    const int n = static_cast<int>(pts.size());
    for (int i = 0; i < n; ++i)
        if (std::abs(pts[i].x - X) <= 3 && std::abs(pts[i].y - Y) <= 3) {
            Point = i;
            return;
        }
    const bool closed = FStore.Objects[h].PolyClosed != 0;
    for (int i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
        const TPoint& a = pts[i];
        const TPoint& b = pts[(i + 1) % n];
        if (RDDistancePointToSegment(X, Y, a.x, a.y, b.x, b.y) < 1.5) {
            Segment = i;
            return;
        }
    }
}

void TRododUzVect::PressEditPolyline(int X, int Y) { PolylinePartAt(X, Y, FPolyPoint, FPolySegment); }

void TRododUzVect::PressSelect(TShiftState Shift, int X, int Y) {
    if (!FDoubleClick) {
        int g = 0;
        int h = GetGripAt(X, Y, g);
        if ((h == kVectNone || (g == 3 && !MoveByCentreGrip)) && SelectOnMouseDown) {
            SelectAtPoint(Shift, X, Y, true);
            h = GetGripAt(X, Y, g);
        }
        FGrip = h == kVectNone ? 0 : g;
        if (FGrip)
            for (int s : FSelection) {
                TRDVectObject& o = FStore.Objects[s];
                o.DragStartRect = TRect{o.X1, o.Y1, o.X2, o.Y2};
            }
        return;
    }
    double d;
    const int h = FindObjectAt(ClientToBitmapX(X), ClientToBitmapY(Y), true, d);
    if (h < 0) return;
    DoObjectDblClick(h);
    const TRDVectObject& o = FStore.Objects[h];
    if ((o.Kind != vokText && o.Kind != vokMemo) || d != 0) return;
    const bool was = IsSelObject(h);
    for (int other : std::vector<int>(FSelection))
        if (other != h) DoUserDeselectObject(other);
    FSelection.assign(1, h);
    if (OnSelectObject) OnSelectObject(this);
    if (!was) DoUserSelectObject(h);
    ActivateTextEdit(h);
}

void TRododUzVect::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TRododUzView::MouseDown(Button, Shift, X, Y);
    TRDBitmap* image = GetRDBitmap();
    if (Button != TMouseButton::mbLeft || image->GetWidth() < 2 || image->GetHeight() < 2) return;
    FButtonDown = true;
    FDoubleClick = (Shift & ssDouble) != 0;
    const TPoint c = ClampToVisibleImage(X, Y);
    FUndoSaved = false;
    if (IsEditingText()) {
        DeactivateTextEdit();
        FEditing = -1;
        Invalidate();
    }
    FPolySegment = -1;
    FChangedSincePress = false;
    FMovedSincePress = false;
    FDeferredSelect = false;
    SaveObjUndoBeforeChange();
    FPressRaw = TPoint{X, Y};
    FPressPt = FCurPt = c;
    FAppliedX = FAppliedY = 0;
    FAction = ChooseAction();
    FDragging = FAction != vokNone;
    FRubberBand = false;
    if (FAction != vokNone) return;
    if (HasVi(viAngle)) {
        if (!FDoubleClick) PressAngle(Shift, c.x, c.y);
    } else if (HasVi(viPolyline)) {
        PressPolyline(Shift, TPoint{X, Y}, c);
    } else if (HasVi(viEditPolyline)) {
        PressEditPolyline(X, Y);
    } else if (HasVi(viSelect)) {
        PressSelect(Shift, X, Y);
        if (TRDVectExtension* e = ExtensionAt(X, Y)) e->MouseDown(Button, Shift, X, Y);
    }
}

TPoint TRododUzVect::ShapedEnd(TShiftState Shift, TPoint P) const {
    const int dx = P.x - FPressPt.x, dy = P.y - FPressPt.y;
    switch (FAction) {
    case vokLine:
    case vokLabelLine:
    case vokRuler:
        if (Shift & ssCtrl) RDConstrainTo45Degrees(FPressPt.x, FPressPt.y, P.x, P.y);
        return P;
    case vokBox:
    case vokEllipse:
    case vokExtension:
        if (Shift & ssCtrl) {
            const int m = std::abs(dx) >= std::abs(dy) ? dx : dy;
            return TPoint{FPressPt.x + m, FPressPt.y + m};
        }
        return P;
    case vokBitmap: {
        TRDBitmap* b = FStore.BitmapAt(FDefault.BitmapIndex);
        if (b && b->GetWidth() > 0 && ((Shift & ssAlt) || FDefault.AspectRatio))
            return TPoint{P.x, FPressPt.y + RoundI(double(dx) * b->GetHeight() / b->GetWidth())};
        return P;
    }
    default: return P;
    }
}

void TRododUzVect::DragGrip(TShiftState Shift, int X, int Y) {
    DoBeforeVectorialChanged();
    FDragging = true;
    AutoScrollDrag();
    if ((Shift & ssCtrl) && !FSelection.empty() && (FGrip == 1 || FGrip == 2)) {
        const TRDVectObject& f = FStore.Objects[FSelection.front()];
        if (IsLineLike(f.Kind)) {
            const int ox = BitmapToClientX(FGrip == 1 ? f.X2 : f.X1), oy = BitmapToClientY(FGrip == 1 ? f.Y2 : f.Y1);
            RDConstrainTo45Degrees(ox, oy, X, Y);
        }
    }
    const int ox = RoundI((X - FPressPt.x) * 100 / GetZoomX()), oy = RoundI((Y - FPressPt.y) * 100 / GetZoomY());
    int dx = ox - FAppliedX, dy = oy - FAppliedY;
    if (dx == 0 && dy == 0) return;
    const int incX = dx, incY = dy;
    TRDBitmap* image = GetRDBitmap();
    for (int h : std::vector<int>(FSelection)) {
        DoObjectMoveResize(h, FGrip, dx, dy);
        TRDVectObject& o = FStore.Objects[h];
        if (FGrip >= 10 && FGrip <= 12 && (o.Flags & rdvfSizeable)) {
            TPoint& p = o.AnglePoints[FGrip - 10];
            if (p.x != kVectUnset) p.x += dx, p.y += dy, FMovedSincePress = true;
        } else if (FGrip != 3 && FGrip < 10 && (o.Flags & rdvfSizeable)) {
            const TGripMask& m = kGripMasks[FGrip];
            ResizeObject(h, m.X1 ? dx : 0, m.Y1 ? dy : 0, m.X2 ? dx : 0, m.Y2 ? dy : 0, FGrip,
                         (Shift & ssAlt) || o.AspectRatio);
            FMovedSincePress = true;
        } else if (FGrip == 3 && (o.Flags & rdvfMovable)) {
            const TRect sb = GetSelectionBox();
            const bool inside = sb.left + dx >= 0 && sb.top + dy >= 0 && sb.right + dx < image->GetWidth() &&
                                sb.bottom + dy < image->GetHeight();
            if (!MoveBeyondImage && !inside) return; // refused: the offset stays unapplied
            MoveObject(h, dx, dy);
            FMovedSincePress = true;
        }
    }
    FAppliedX += incX, FAppliedY += incY;
    Invalidate();
}

void TRododUzVect::DragPolylinePoint(int X, int Y) {
    const int h = FSelection[0];
    TRDVectObject& o = FStore.Objects[h];
    if (FPolyPoint >= int(o.PolyPoints.size())) return;
    const int ox = RoundI((X - FPressPt.x) * 100 / GetZoomX()), oy = RoundI((Y - FPressPt.y) * 100 / GetZoomY());
    const int dx = ox - FAppliedX, dy = oy - FAppliedY;
    if (dx == 0 && dy == 0) return;
    RecomputePolylineBox(o); // points in image pixels: the increment applies as is
    if (FPolyPoint >= int(o.PolyPoints.size())) return;
    std::vector<TPoint> pts = o.PolyPoints;
    pts[FPolyPoint].x += dx, pts[FPolyPoint].y += dy;
    o.PolyPoints.clear();
    for (const TPoint& p : pts) o.PolyPoints.push_back(p); // keep repeated points: indexes stay
    o.PolyFrame = TRect{kVectFar, kVectFar, kVectUnset, kVectUnset};
    for (const TPoint& p : pts) {
        o.PolyFrame.left = std::min<int>(o.PolyFrame.left, p.x), o.PolyFrame.top = std::min<int>(o.PolyFrame.top, p.y);
        o.PolyFrame.right = std::max<int>(o.PolyFrame.right, p.x);
        o.PolyFrame.bottom = std::max<int>(o.PolyFrame.bottom, p.y);
    }
    o.X1 = o.PolyFrame.left, o.Y1 = o.PolyFrame.top, o.X2 = o.PolyFrame.right, o.Y2 = o.PolyFrame.bottom;
    FAppliedX = ox, FAppliedY = oy;
    FMovedSincePress = true;
    Invalidate();
}

void TRododUzVect::RubberBandTo(TShiftState Shift, int X, int Y) {
    AutoScrollDrag();
    FRubberBand = true;
    FCurPt = TPoint{X, Y};
    if (!(Shift & ssShift)) FSelection.clear();
    const int x1 = ClientToBitmapX(FPressPt.x), y1 = ClientToBitmapY(FPressPt.y);
    const int x2 = ClientToBitmapX(X), y2 = ClientToBitmapY(Y);
    SelectObjectsInRect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
    if (OnSelectObject) OnSelectObject(this);
    Invalidate();
}

void TRododUzVect::MouseMove(TShiftState Shift, int X, int Y) {
    if (FDoubleClick) {
        FDoubleClick = false;
        return;
    }
    EraseMeasureHint();
    TRododUzView::MouseMove(Shift, X, Y);
    if (X == FLastRawPt.x && Y == FLastRawPt.y) return;
    FLastRawPt = TPoint{X, Y};
    const TPoint c = ClampToVisibleImage(X, Y);
    const bool held = FButtonDown && (Shift & ssLeft);
    if (held && FAction != vokNone) {
        if (!(FDefault.Flags & rdvfSizeable)) {
            FPressPt = FCurPt = c;
            return;
        }
        if (FAction == vokLine || FAction == vokLabelLine) AutoScrollDrag();
        const bool dragLength = HasVi(viDragLength) && FAction == vokLine;
        if (dragLength) FHintOn = true;
        FCurPt = ShapedEnd(Shift, dragLength ? TPoint{X, Y} : c);
        Invalidate();
    } else if (held && FPolyline >= 0) {
        // Freehand: every move while the button is held adds a point.
        AddPolylinePoint(FPolyline, ClientToBitmapX(c.x), ClientToBitmapY(c.y));
        Invalidate();
    } else if (held && FGrip) {
        DragGrip(Shift, X, Y);
    } else if (held && HasVi(viEditPolyline) && FPolyPoint >= 0 && FSelection.size() == 1) {
        DragPolylinePoint(X, Y);
    } else if (held && HasVi(viSelect) && RubberBandSelect && !FDoubleClick) {
        RubberBandTo(Shift, c.x, c.y);
    } else if (!held) {
        FCurPt = c;
        if (FPolyline >= 0 || FAngle >= 0) {
            Invalidate();
        } else {
            const int h = FindObjectAtClient(X, Y);
            if (h >= 0) DoObjectOver(h);
        }
        if (HasVi(viEditPolyline)) {
            // A point moves (Ctrl: goes), a segment takes a new point.
            int point, segment;
            PolylinePartAt(X, Y, point, segment);
            if (point >= 0) SetTempCursor((Shift & ssCtrl) ? kCursorDeletePoint : kCursorMovePoint);
            else if (segment >= 0) SetTempCursor(kCursorAddPoint);
            else RestoreCursor();
        } else if (HasVi(viSelect)) {
            int g = 0;
            GetGripAt(X, Y, g);
            if (g) SetTempCursor(kGripCursors[g]);
            else RestoreCursor();
        }
    }
    DrawMeasureHint(X, Y);
    // Extension objects follow the pointer over them.
    int over = -1;
    ExtensionAt(X, Y, &over);
    if (over != FExtensionOver) {
        const TRDVectObject* was = FExtensionOver >= 0 ? GetObjRecord(FExtensionOver) : nullptr;
        FExtensionOver = over;
        if (was && was->Extension.Get()) was->Extension.Get()->MouseLeave();
        if (TRDVectExtension* e = over >= 0 ? GetObjRecord(over)->Extension.Get() : nullptr) e->MouseEnter();
    }
    if (TRDVectExtension* e = FExtensionOver >= 0 ? GetObjRecord(FExtensionOver)->Extension.Get() : nullptr)
        e->MouseMove(Shift, X, Y);
}

void TRododUzVect::ReleaseAction(int X, int Y) {
    const bool click = X == FPressRaw.x && Y == FPressRaw.y;
    const int px = ClientToBitmapX(FPressPt.x), py = ClientToBitmapY(FPressPt.y);
    TRDVectObject& d = FDefault;
    if (click) {
        // The default object's box keeps its size: a click places the size of the object made last.
        const int w = d.X2 - d.X1, h = d.Y2 - d.Y1;
        d.X1 = PlaceCentred ? px - w / 2 : px;
        d.Y1 = PlaceCentred ? py - h / 2 : py;
        d.X2 = d.X1 + w, d.Y2 = d.Y1 + h;
    } else {
        d.X1 = px, d.Y1 = py, d.X2 = ClientToBitmapX(FCurPt.x), d.Y2 = ClientToBitmapY(FCurPt.y);
    }
    if (FAction == vokLine && HasVi(viDragLength)) {
        EraseMeasureHint();
        FHintOn = false;
        double v;
        std::string t;
        GetMeasureHint(v, t);
        if (OnDragLenEnd) OnDragLenEnd(this, FLastMeasure);
        return;
    }
    d.Kind = FAction;
    DoBeforeVectorialChanged();
    const int h = AddObjectRecord(d);
    FSelection.clear();
    DoNewObject(h);
    SelectObject(h);
    FChangedSincePress = true;
    if (EditTextOnCreate && (FAction == vokText || FAction == vokMemo)) ActivateTextEdit(h);
    else DoVectorialChanged();
}

void TRododUzVect::ReleaseEditPolyline(TShiftState Shift, int X, int Y) {
    if (!(Shift & ssCtrl) || FSelection.size() != 1) return;
    TRDVectObject& o = FStore.Objects[FSelection[0]];
    if (o.Kind != vokPolyline) return;
    if (FPolyPoint >= 0 && FPolyPoint < int(o.PolyPoints.size()) && o.PolyPoints.size() > 2) {
        o.PolyPoints.erase(o.PolyPoints.begin() + FPolyPoint);
        RecomputePolylineBox(o);
        DoVectorialChanged();
    } else if (FPolySegment >= 0 && FPolySegment < int(o.PolyPoints.size())) {
        const double fw = o.PolyFrame.right - o.PolyFrame.left, fh = o.PolyFrame.bottom - o.PolyFrame.top;
        const double sx = fw != 0 && o.X2 != o.X1 ? (o.X2 - o.X1) / fw : 1;
        const double sy = fh != 0 && o.Y2 != o.Y1 ? (o.Y2 - o.Y1) / fh : 1;
        const TPoint p{RoundI((ClientToBitmapX(X) - o.X1) / sx + o.PolyFrame.left),
                       RoundI((ClientToBitmapY(Y) - o.Y1) / sy + o.PolyFrame.top)};
        o.PolyPoints.insert(o.PolyPoints.begin() + FPolySegment + 1, p);
        DoVectorialChanged();
    }
}

void TRododUzVect::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TRododUzView::MouseUp(Button, Shift, X, Y);
    FDoubleClick = (Shift & ssDouble) != 0;
    if (Button != TMouseButton::mbLeft || !FButtonDown) return;
    FButtonDown = false;
    const bool click = X == FPressRaw.x && Y == FPressRaw.y;
    const bool building = (FPolyline >= 0 && PolylineFinish != 2) || FAngle >= 0;
    if (!building && (!click || !HasVi(viNoClickPlace) || HasVi(viSelect) || HasVi(viLength) || HasVi(viArea))) {
        if (IsEditingText()) {
            // the editor has the pointer's work from here
        } else if (FPolyline >= 0) {
            const int h = FPolyline;
            FPolyline = -1;
            FSelection.clear();
            DoNewObject(h);
            SelectObject(h);
            DoVectorialChanged();
        } else if (FAction != vokNone) {
            ReleaseAction(X, Y);
        } else {
            if (FGrip && !(click && FGrip == 3)) {
                for (int h : FSelection)
                    if (!IsLineLike(FStore.Objects[h].Kind) && FStore.Objects[h].Kind != vokPolyline)
                        RDNormalizeVectBox(FStore.Objects[h]);
                // A drag that changed nothing keeps the press's undo copy unused.
                if (FMovedSincePress) DoVectorialChanged();
            } else if (click && (FGrip == 0 || FGrip == 3) && (HasVi(viSelect) || HasVi(viEditPolyline)) &&
                       (!SelectOnMouseDown || FDeferredSelect)) {
                SelectAtPoint(Shift, X, Y, false);
            }
            if (HasVi(viEditPolyline)) {
                if (FMovedSincePress && FPolyPoint >= 0) DoVectorialChanged();
                ReleaseEditPolyline(Shift, X, Y);
            }
        }
        Invalidate();
        FAction = vokNone;
        FGrip = 0;
        FDragging = false;
        if (HasVi(viSelect)) {
            const int h = FindObjectAtClient(X, Y);
            if (h >= 0) DoObjectClick(h);
        }
    }
    FDeferredSelect = false;
    FRubberBand = false;
    DropUnusedObjUndo();
    if (TRDVectExtension* e = ExtensionAt(X, Y)) e->MouseUp(Button, Shift, X, Y);
    DrawMeasureHint(X, Y);
}

void TRododUzVect::OffsetMousePositions(int DX, int DY) {
    TRododUzView::OffsetMousePositions(DX, DY);
    FPressRaw.x -= DX, FPressRaw.y -= DY;
    FPressPt.x -= DX, FPressPt.y -= DY;
    FCurPt.x -= DX, FCurPt.y -= DY;
}

void TRododUzVect::WndProc(TMessage& Message) {
    switch (Message.Msg) {
    case WM_GETDLGCODE: Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_SIZE: WMSize(Message); return;
    case WM_SETFOCUS: WMSetFocus(Message); return;
    case WM_KILLFOCUS:
        TRododUzView::WndProc(Message);
        Invalidate();
        return;
    default: TRododUzView::WndProc(Message);
    }
}

void TRododUzVect::WMSize(TMessage& Message) {
    TRododUzView::WndProc(Message);
    CancelVectorAction();
    Invalidate();
}

void TRododUzVect::KeyDown(WORD& Key, TShiftState Shift) {
    if (Key == VK_ESCAPE && IsEditingText()) {
        DeactivateTextEdit();
        FEditing = -1;
        Invalidate();
    } else if (Key == VK_F2 && !FSelection.empty()) {
        const int h = FSelection.front();
        const uint8_t k = FStore.Objects[h].Kind;
        if (k == vokText || k == vokMemo) ActivateTextEdit(h);
    }
    TRododUzView::KeyDown(Key, Shift);
    // A key goes on to the one extension object selected.
    if (Key && FSelection.size() == 1)
        if (TRDVectExtension* e = FStore.Objects[FSelection[0]].Extension.Get()) e->KeyDown(Key, Shift);
}

} // namespace tess
