// The vector view's measuring: its unit and factors, the length and area of
// the view's polygon selection and the text of the measure hint.
#include "imaging/vector/rododuzvect.h"

namespace tess {

void TRododUzVect::SetMUnit(TRDUnits Value) {
    FMUnit = Value;
    FDefault.RulerUnit = Value;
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
    FLastMeasure = Value;
    Text = RDMeasureText(Value, FloatPrecision, FloatDigits, FMUnit) + suffix;
    if (OnMeasureHint) OnMeasureHint(this, Text, Value);
    return true;
}

} // namespace tess
