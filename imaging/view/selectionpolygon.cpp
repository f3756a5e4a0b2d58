#include "imaging/view/selectionpolygon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tess {

void TRDSelectionPolygon::AddPoint(int X, int Y) {
    Points.push_back({X, Y});
    // Points already in the list decide the box, separators aside.
    int real = 0;
    for (const auto& p : Points)
        if (!RDIsSeparator(p)) ++real;
    if (real == 2) {
        const TRDPoint* first = nullptr;
        for (const auto& p : Points)
            if (!RDIsSeparator(p)) {
                first = &p;
                break;
            }
        X1 = std::min(first->X, X), X2 = std::max(first->X, X);
        Y1 = std::min(first->Y, Y), Y2 = std::max(first->Y, Y);
    } else if (real > 2) {
        X1 = std::min(X1, X), X2 = std::max(X2, X);
        Y1 = std::min(Y1, Y), Y2 = std::max(Y2, Y);
    }
}

void TRDSelectionPolygon::AddRectangle(int X1, int Y1, int X2, int Y2) {
    AddPoint(X1, Y1);
    AddPoint(X2, Y1);
    AddPoint(X2, Y2);
    AddPoint(X1, Y2);
    Visible = true;
}

void TRDSelectionPolygon::AddSeparator() {
    if (Points.empty() || RDIsSeparator(Points.back())) return;
    Points.push_back({RDPolygonSeparator, RDPolygonSeparator});
}

void TRDSelectionPolygon::RemoveLastPolygon() {
    for (size_t i = Points.size(); i-- > 0;)
        if (RDIsSeparator(Points[i])) {
            Points.resize(i);
            return;
        }
    Clear();
}

void TRDSelectionPolygon::Clear() {
    Points.clear();
    Points.shrink_to_fit();
}

bool TRDSelectionPolygon::IsRectangle() const {
    if (Points.size() != 4) return false;
    for (const auto& p : Points)
        if (RDIsSeparator(p)) return false;
    auto horizontal = [&](size_t i) {
        return Points[i].Y == Points[(i + 1) % 4].Y && Points[i].X != Points[(i + 1) % 4].X;
    };
    auto vertical = [&](size_t i) {
        return Points[i].X == Points[(i + 1) % 4].X && Points[i].Y != Points[(i + 1) % 4].Y;
    };
    bool h0 = horizontal(0) && vertical(1) && horizontal(2) && vertical(3);
    bool v0 = vertical(0) && horizontal(1) && vertical(2) && horizontal(3);
    return h0 || v0;
}

std::vector<TRDPoint> RDEllipsePoints(int CX, int CY, int RX, int RY, int Width, int Height) {
    int n = std::max(int(std::trunc(std::min(RX, RY) * 2 * std::numbers::pi)), 50);
    std::vector<TRDPoint> pts(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        double a = 2 * std::numbers::pi * k / n;
        int x = int(std::nearbyint(std::cos(a) * RX + CX)), y = int(std::nearbyint(std::sin(a) * RY + CY));
        pts[size_t(k)] = {std::clamp(x, 0, std::max(Width, 0)), std::clamp(y, 0, std::max(Height, 0))};
    }
    return pts;
}

} // namespace tess
