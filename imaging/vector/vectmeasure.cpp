#include "imaging/vector/vectmeasure.h"

#include "imaging/core/geometry.h"
#include "imaging/core/utils.h"

#include <cmath>

namespace tess {

const char* RDUnitName(int Unit) { return Unit >= 0 && Unit < kRDUnitCount ? RDUnitTable[Unit].Name : ""; }

void RDGetUnitFactors(int Unit, int DPIX, int DPIY, double Scale, double& FX, double& FY) {
    const double per = Unit > 0 && Unit < kRDUnitCount ? RDUnitTable[Unit].PerInch : 0;
    if (per == 0) {
        FX = FY = Scale;
        return;
    }
    // An unknown resolution measures nothing rather than infinity.
    FX = DPIX > 0 ? per / DPIX * Scale : 0;
    FY = DPIY > 0 ? per / DPIY * Scale : 0;
}

std::string RDMeasureText(double Value, int Precision, int Digits, int Unit) {
    return RDFloatToStrF(Value, ffFixed, Precision, Digits) + " " + RDUnitName(Unit);
}

namespace {

bool RDIsSeparator(const TRDPoint& P) { return P.X == RDPolygonSeparator; }

double Segment(const TRDPoint& A, const TRDPoint& B, double FX, double FY) {
    return std::hypot(double(B.X - A.X) * FX, double(B.Y - A.Y) * FY);
}

} // namespace

double RDPolygonLength(const TRDPoint* Points, int Count, double FX, double FY, bool Closing, const TRDPoint* Pointer) {
    if (!Points || Count < 2) return 0;
    double len = 0;
    int first = 0;
    for (int i = 0; i + 1 < Count; ++i) {
        if (RDIsSeparator(Points[i])) {
            first = i + 1;
            continue;
        }
        if (RDIsSeparator(Points[i + 1])) len += Segment(Points[i], Points[first], FX, FY);
        else len += Segment(Points[i], Points[i + 1], FX, FY);
    }
    const TRDPoint& last = Points[Count - 1];
    if (Closing && Count > 2 && !RDIsSeparator(last)) len += Segment(last, Points[first], FX, FY);
    if (Pointer && !RDIsSeparator(last)) len += Segment(last, *Pointer, FX, FY);
    return len;
}

double RDPolygonArea(const TRDPoint* Points, int Count, double FX, double FY) {
    if (!Points || Count <= 2) return 0;
    double sum = 0;
    int first = 0;
    for (int i = 0; i < Count; ++i) {
        if (RDIsSeparator(Points[i])) {
            first = i + 1;
            continue;
        }
        const bool ends = i + 1 == Count || RDIsSeparator(Points[i + 1]);
        const TRDPoint& p = Points[i];
        const TRDPoint& n = ends ? Points[first] : Points[i + 1];
        sum += double(p.X - n.X) * double(n.Y + p.Y);
    }
    return std::fabs(sum / 2) * FX * FY;
}

double RDMaskArea(const TRDMask& Mask, double FX, double FY) {
    if (Mask.IsEmpty() || !Mask.Bits) return 0;
    // Every depth counts: an 8-bit mask selects where it is not 0.
    int64_t n = 0;
    for (int y = std::max(Mask.Y1, 0); y <= std::min(Mask.Y2, Mask.Height - 1); ++y)
        for (int x = std::max(Mask.X1, 0); x <= std::min(Mask.X2, Mask.Width - 1); ++x) n += Mask.GetPixel(x, y) != 0;
    return double(n) * FX * FY;
}

double RDDragLength(int DX, int DY, double FX, double FY, double ZX, double ZY) {
    // The plain offset: a drag that did not move measures 0, and both
    // directions measure alike.
    return std::hypot(double(DX) * FX * ZX, double(DY) * FY * ZY);
}

double RDVectAngleDegrees(const TPoint (&P)[3], bool Below180) {
    const double a = RDAngleAtVertex(P[0].x, P[0].y, P[1].x, P[1].y, P[2].x, P[2].y) * 180 / M_PI;
    return Below180 && a >= 180 ? 360 - a : a;
}

std::vector<TRDRulerTick> RDRulerTicks(int X1, int Y1, int X2, int Y2, double FX, double FY, double ZX, double ZY) {
    std::vector<TRDRulerTick> ticks;
    const double dx = double(X2) - X1, dy = double(Y2) - Y1, len = std::hypot(dx, dy);
    if (len == 0 || !(FX > 0) || !(FY > 0) || !(ZX > 0) || !(ZY > 0)) return ticks;
    const double ux = dx / len, uy = dy / len;
    // One tenth of a unit, in target pixels along each axis, then along the line.
    const double sx = 0.1 / FX * ZX, sy = 0.1 / FY * ZY;
    const double step = std::hypot(ux * sx, uy * sy);
    if (!std::isfinite(step) || step <= 0) return ticks;
    // Leave out the tick levels that would crowd: 1, 5, 10, 50, 100 ... tenths.
    double stride = 1;
    for (int k = 0; stride * step < kRulerMinTickSpacing || len / (stride * step) >= kRulerMaxTicks; ++k) {
        stride *= k % 2 == 0 ? 5 : 2;
        if (!std::isfinite(stride) || stride > 1e17) return ticks;
    }
    const int64_t s = int64_t(stride);
    const double left = std::min(X1, X2) - 1e-6, right = std::max(X1, X2) + 1e-6;
    const double top = std::min(Y1, Y2) - 1e-6, bottom = std::max(Y1, Y2) + 1e-6;
    for (int64_t n = 0;; ++n) {
        const int64_t i = n * s;
        const double walked = double(i) * step;
        if (walked >= len) break;
        TRDRulerTick t;
        t.Index = i;
        t.FootX = X1 + ux * sx * double(i);
        t.FootY = Y1 + uy * sy * double(i);
        if (t.FootX < left || t.FootX > right || t.FootY < top || t.FootY > bottom) continue;
        const double l = i % 10 == 0 ? 12 : i % 5 == 0 ? 8 : 6;
        // Across the line, each end l pixels away, scaled by its axis's zoom.
        t.X1 = t.FootX - uy * l * ZX, t.Y1 = t.FootY + ux * l * ZY;
        t.X2 = t.FootX + uy * l * ZX, t.Y2 = t.FootY - ux * l * ZY;
        t.Numbered = i % 10 == 0;
        ticks.push_back(t);
    }
    return ticks;
}

} // namespace tess
