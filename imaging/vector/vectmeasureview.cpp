// The vector view's measuring: its unit and factors, the length and area of
// the view's polygon selection, and the measure hint with its text.
#include "imaging/core/hintboxes.h"
#include "imaging/vector/rododuzvect.h"
#include "platform/classlib/graphics.h"

#include <algorithm>

namespace tess {

void TRododUzVect::SetMUnit(TRDUnits Value) {
    FMUnit = Value;
    FDefault.RulerUnit = Value;
    RefreshMeasureHint(kKeepHintPos, kKeepHintPos);
    Invalidate();
}

void TRododUzVect::SetFloatDigits(int Value) {
    FFloatDigits = Value;
    RefreshMeasureHint(kKeepHintPos, kKeepHintPos);
}

void TRododUzVect::SetFloatPrecision(int Value) {
    FFloatPrecision = Value;
    RefreshMeasureHint(kKeepHintPos, kKeepHintPos);
}

void TRododUzVect::SetMeasureScale(double Value) {
    FMeasureScale = Value;
    RefreshMeasureHint(kKeepHintPos, kKeepHintPos);
    Invalidate();
}

void TRododUzVect::SetDPIX(int Value) {
    TRododUzView::SetDPIX(Value);
    RefreshMeasureHint(kKeepHintPos, kKeepHintPos);
    Invalidate();
}

void TRododUzVect::SetDPIY(int Value) {
    TRododUzView::SetDPIY(Value);
    RefreshMeasureHint(kKeepHintPos, kKeepHintPos);
    Invalidate();
}

void TRododUzVect::GetUnitFactors(double& FX, double& FY, int Unit) {
    RDGetUnitFactors(Unit, GetDPIX(), GetDPIY(), FMeasureScale, FX, FY);
}

double TRododUzVect::GetSelectionLength() {
    double fx, fy;
    GetUnitFactors(fx, fy, FMUnit);
    const TRDSelectionPolygon& poly = GetSelectionPolygon();
    const bool drawing = IsSelectingPolygon();
    TRDPoint pointer{ClientToBitmapX(FLastRawPt.x), ClientToBitmapY(FLastRawPt.y)};
    return RDPolygonLength(poly.GetPoints(), poly.GetCount(), fx, fy, !drawing,
                           drawing && MeasureToPointer ? &pointer : nullptr);
}

double TRododUzVect::GetSelectionArea() {
    double fx, fy;
    GetUnitFactors(fx, fy, FMUnit);
    const TRDSelectionPolygon& poly = GetSelectionPolygon();
    if (poly.GetCount() > 2) return RDPolygonArea(poly.GetPoints(), poly.GetCount(), fx, fy);
    TRDMask* mask = GetSelectionMask();
    return mask ? RDMaskArea(*mask, fx, fy) : 0;
}

bool TRododUzVect::GetMeasureHint(double& Value, std::string& Text) {
    double fx, fy;
    GetUnitFactors(fx, fy, FMUnit);
    const char* suffix = "";
    if (HasVi(viArea)) {
        Value = GetSelectionArea();
        suffix = "\xC2\xB2";
    } else if (HasVi(viLength)) {
        Value = GetSelectionLength();
    } else if (HasVi(viDragLength)) {
        Value = RDDragLength(FCurPt.x - FPressPt.x, FCurPt.y - FPressPt.y, fx, fy, 100 / GetZoomX(), 100 / GetZoomY());
    } else {
        return false;
    }
    // A measure of exactly 0 (a drag back where it began, an empty
    // selection) shows the last one instead.
    if (Value == 0) Value = FLastMeasure;
    FLastMeasure = Value;
    Text = RDMeasureText(Value, FFloatPrecision, FFloatDigits, FMUnit) + suffix;
    if (OnMeasureHint) OnMeasureHint(this, Text, Value);
    return true;
}

// The hint goes onto the window itself, not into the back buffer, so that
// moving it needs no repaint of the view: the pixels it covers are kept.
void TRododUzVect::DrawMeasureHint(int X, int Y) {
    if (!FHintOn) return;
    if (X != kKeepHintPos) FHintPos.x = std::max(X, 0);
    if (Y != kKeepHintPos) FHintPos.y = std::max(Y, 0);
    if (!HandleAllocated()) return;
    double value = 0;
    std::string text;
    if (!GetMeasureHint(value, text)) return;
    TWindowCanvas window(this);
    if (!window.Valid()) return;
    int x = FHintPos.x, y = FHintPos.y;
    RDDrawMeasureHint(window.Get(), x, y, text, HintFont.get(), HintBrush.get(), FHintSave, GetViewWidth(),
                      GetViewHeight(), HintLightColor, HintShadowColor);
    FHintDrawnAt = TPoint{x, y};
}

void TRododUzVect::EraseMeasureHint() {
    std::unique_ptr<TBitmap> saved = std::move(FHintSave);
    if (!FHintOn || !saved || saved->GetWidth() < 2 || !HandleAllocated()) return;
    TWindowCanvas window(this);
    if (window.Valid()) window->Draw(FHintDrawnAt.x, FHintDrawnAt.y, saved.get());
}

void TRododUzVect::RefreshMeasureHint(int X, int Y) {
    EraseMeasureHint();
    DrawMeasureHint(X, Y);
}

} // namespace tess
