#include "imaging/core/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace tess {

namespace {

constexpr double kFar = 1000000.0;
constexpr double kPi = std::numbers::pi;

// Distance to an end point; the axis limit keeps the squares of the original
// 32-bit arithmetic in range, and callers rely on "far away" beyond it.
double DistanceToEnd(double X, double Y, double EX, double EY) {
    double dx = X - EX, dy = Y - EY;
    if (std::fabs(dx) > 45000 || std::fabs(dy) > 45000) return kFar;
    return std::sqrt(dx * dx + dy * dy);
}

double LineDistance(double X, double Y, double X1, double Y1, double X2, double Y2) {
    double len = std::hypot(X2 - X1, Y2 - Y1);
    if (len == 0) return std::hypot(X - X1, Y - Y1);
    return std::fabs((Y1 - Y2) * X + (X2 - X1) * Y + X1 * Y2 - X2 * Y1) / len;
}

double SegmentDistance(double X, double Y, double X1, double Y1, double X2, double Y2) {
    double r;
    if (X1 == X2 && Y1 == Y2) {
        r = DistanceToEnd(X, Y, X1, Y1);
    } else {
        double u = ((X - X1) * (X2 - X1) + (Y - Y1) * (Y2 - Y1)) / ((X2 - X1) * (X2 - X1) + (Y2 - Y1) * (Y2 - Y1));
        if (u > 1) r = DistanceToEnd(X, Y, X2, Y2);
        else if (u < 0) r = DistanceToEnd(X, Y, X1, Y1);
        else r = LineDistance(X, Y, X1, Y1, X2, Y2);
    }
    return std::isfinite(r) ? r : kFar;
}

int32_t RoundToInt(double v) {
    v = std::nearbyint(v);
    return int32_t(std::clamp(v, -2147483648.0, 2147483647.0));
}

TPoint MapPoint(const TPoint& P, double OriginX, double OriginY, double OffsetX, double OffsetY, double ScaleX,
                double ScaleY) {
    return {RoundToInt(ScaleX * (P.x - OriginX) + OffsetX), RoundToInt(ScaleY * (P.y - OriginY) + OffsetY)};
}

// Even-odd crossing test over n vertices given by an accessor.
template <typename Get>
bool EvenOdd(double X, double Y, int32_t n, Get vertex) {
    bool inside = false;
    for (int32_t i = 0, j = n - 1; i < n; j = i++) {
        auto [xi, yi] = vertex(i);
        auto [xj, yj] = vertex(j);
        if (((yi <= Y && Y < yj) || (yj <= Y && Y < yi)) && X < (xj - xi) * (Y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

} // namespace

double RDDistance(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    return std::hypot(double(X2) - X1, double(Y2) - Y1);
}

double RDDistancePointToLine(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    return LineDistance(X, Y, X1, Y1, X2, Y2);
}

double RDDistancePointToSegment(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    return SegmentDistance(X, Y, X1, Y1, X2, Y2);
}

double RDDistancePointToPolyline(int32_t X, int32_t Y, const TPoint* Points, int32_t Count, double OriginX,
                                 double OriginY, double OffsetX, double OffsetY, double ScaleX, double ScaleY,
                                 int32_t PenWidth, bool Closed) {
    double result = kFar;
    if (Count <= 0 || !Points) return result;
    std::vector<TPoint> v(static_cast<size_t>(Count));
    for (int32_t i = 0; i < Count; ++i)
        v[size_t(i)] = MapPoint(Points[i], OriginX, OriginY, OffsetX, OffsetY, ScaleX, ScaleY);
    const int32_t half = PenWidth / 2;
    auto measure = [&](const TPoint& a, const TPoint& b) {
        result = std::min(result, SegmentDistance(X, Y, a.x, a.y, b.x, b.y));
        if (PenWidth > 1 && half > 1) {
            for (int32_t e = -half; e <= half; ++e)
                for (int32_t g = 2; g <= half; ++g)
                    result = std::min(result, SegmentDistance(X, Y, double(a.x) + e, double(a.y) + g, double(b.x) + e,
                                                              double(b.y) + g));
        }
    };
    for (int32_t i = 1; i < Count; ++i) measure(v[size_t(i - 1)], v[size_t(i)]);
    if (Closed) measure(v[size_t(Count - 1)], v[0]);
    return result;
}

double RDDistanceToEllipse(int32_t X, int32_t Y, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, bool Filled,
                           int32_t PenWidth) {
    double result = 2147483647.0;
    const int64_t cx = Left + (int64_t(Right) - Left) / 2, cy = Top + (int64_t(Bottom) - Top) / 2;
    const double px = double(X) - double(cx), py = double(Y) - double(cy);
    const int32_t half = PenWidth / 2;
    std::vector<TPoint> v;
    for (int32_t l = -half; l <= half; ++l) {
        const int64_t rx = (int64_t(Right) - Left) / 2 + l, ry = (int64_t(Bottom) - Top) / 2 + l;
        double span = std::trunc(2 * kPi * double(std::min(rx, ry)));
        int64_t n = Filled ? int64_t(span) : int64_t(span) / 8;
        n = std::clamp<int64_t>(n, 2, 1 << 20);
        v.resize(size_t(n));
        for (int64_t k = 0; k < n; ++k) {
            double t = 2 * kPi * double(k) / double(n);
            v[size_t(k)] = {int32_t(std::trunc(double(rx) * std::cos(t))),
                            int32_t(std::trunc(double(ry) * std::sin(t)))};
        }
        if (Filled) {
            for (const TPoint& p : v) result = std::min(result, std::trunc(SegmentDistance(px, py, 0, 0, p.x, p.y)));
        } else {
            for (int64_t k = 1; k <= n; ++k) {
                const TPoint& a = v[size_t(k - 1)];
                const TPoint& b = v[size_t(k % n)];
                result = std::min(result, SegmentDistance(px, py, a.x, a.y, b.x, b.y));
            }
        }
    }
    return result;
}

double RDDistanceToRectangle(int32_t X, int32_t Y, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom,
                             bool Filled, int32_t PenWidth) {
    double result = 2147483647.0;
    const int32_t half = PenWidth / 2;
    for (int32_t l = -half; l <= half; ++l) {
        double L = double(Left) + l, T = double(Top) + l, R = double(Right) + l, B = double(Bottom) + l;
        if (Filled && L <= X && X <= R && T <= Y && Y <= B) return 0;
        result = std::min({result, SegmentDistance(X, Y, L, T, R, T), SegmentDistance(X, Y, R, T, R, B),
                           SegmentDistance(X, Y, L, B, R, B), SegmentDistance(X, Y, L, T, L, B)});
    }
    return result;
}

bool RDPointInRectUnordered(int32_t X, int32_t Y, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    return RDPointInRect(X, Y, std::min(X1, X2), std::min(Y1, Y2), std::max(X1, X2), std::max(Y1, Y2));
}

bool RDRectsIntersect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Left, int32_t Top, int32_t Right,
                      int32_t Bottom) {
    return !(std::max(X1, X2) < Left || std::max(Y1, Y2) < Top || Right < std::min(X1, X2) ||
             Bottom < std::min(Y1, Y2));
}

TRect& RDExtendRect(TRect& Rect, int32_t X, int32_t Y) {
    Rect.left = std::min(Rect.left, X);
    Rect.right = std::max(Rect.right, X);
    Rect.top = std::min(Rect.top, Y);
    Rect.bottom = std::max(Rect.bottom, Y);
    return Rect;
}

bool RDPointInPolygon(int32_t X, int32_t Y, const TPoint* Points, int32_t High) {
    if (!Points || High < 0) return false;
    return EvenOdd(X, Y, High + 1, [&](int32_t i) { return std::pair<double, double>(Points[i].x, Points[i].y); });
}

bool RDPointInScaledPolygon(int32_t X, int32_t Y, const TPoint* Points, int32_t Count, double OriginX, double OriginY,
                            double OffsetX, double OffsetY, double ScaleX, double ScaleY) {
    if (!Points || Count <= 0) return false;
    return EvenOdd(X, Y, Count, [&](int32_t i) {
        return std::pair<double, double>(ScaleX * (Points[i].x - OriginX) + OffsetX,
                                         ScaleY * (Points[i].y - OriginY) + OffsetY);
    });
}

void RDRotatePoints(TPoint* Points, int32_t High, int32_t CenterX, double Angle, int32_t CenterY) {
    const double d = -Angle * kPi / 180;
    const double c = std::cos(d), s = std::sin(d);
    for (int32_t i = 0; i <= High; ++i) {
        double dx = double(Points[i].x) - CenterX, dy = double(Points[i].y) - CenterY;
        Points[i].x = CenterX + int32_t(std::trunc(c * dx - s * dy));
        Points[i].y = CenterY + int32_t(std::trunc(s * dx + c * dy));
    }
}

void RDConstrainTo45Degrees(int32_t X0, int32_t Y0, int32_t& X, int32_t& Y) {
    const int32_t dx = std::abs(X0 - X), dy = std::abs(Y0 - Y);
    if (dx + 30 < dy) {
        X = X0;
        return;
    }
    if (dy < dx - 30) {
        Y = Y0;
        return;
    }
    // A short line already on an axis is already constrained: it stays, in
    // every direction alike.
    if (dx == 0 || dy == 0) return;
    const int32_t e = std::abs(dx - dy);
    if (X > X0 && Y > Y0) {
        if (dx >= dy) Y += e;
        else X += e;
    } else if (X < X0 && Y < Y0) {
        if (dx >= dy) X += e;
        else Y += e;
    } else if (X < X0 && Y >= Y0) {
        if (dx >= dy) Y += e;
        else X -= e;
    } else if (X >= X0 && Y < Y0) {
        if (dx >= dy) Y -= e;
        else X += e;
    }
}

double RDArcTan2(double Y, double X) { return std::atan2(Y, X); }

double RDArcCos(double C) {
    if (std::isnan(C)) return 0;
    C = std::clamp(C, -1.0, 1.0);
    if (C == 1) return 0;
    return RDArcTan2(std::sqrt(1 - C * C), C);
}

int32_t RDOrientation(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3) {
    const int64_t dx1 = int64_t(X2) - X1, dy1 = int64_t(Y2) - Y1;
    const int64_t dx2 = int64_t(X3) - X1, dy2 = int64_t(Y3) - Y1;
    if (dy1 * dx2 < dx1 * dy2) return 1;
    if (dx1 * dy2 < dy1 * dx2) return -1;
    if (dx1 * dx2 < 0 || dy1 * dy2 < 0) return -1;
    if (dx1 * dx1 + dy1 * dy1 < dx2 * dx2 + dy2 * dy2) return 1;
    return 0;
}

double RDAngleBetweenVectors(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3) {
    const double ax = double(X2) - X1, ay = double(Y2) - Y1;
    const double bx = double(X3) - X2, by = double(Y3) - Y2;
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    if (la == 0 || lb == 0) return 0;
    const double q = (ax * bx + ay * by) / (la * lb);
    if (std::fabs(q) > 1) return 0;
    return RDArcCos(q);
}

double RDLineAngle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
    const int64_t dx = int64_t(X2) - X1, dy = int64_t(Y2) - Y1;
    if (dx == 0) {
        if (dy < 0) return kPi / 2;
        if (dy > 0) return 3 * kPi / 2;
        return 0;
    }
    if (dy == 0) return dx < 0 ? kPi : 0;
    double a = std::atan2(-double(dy), double(dx));
    if (a < 0) a += 2 * kPi;
    return a;
}

double RDAngleAtVertex(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3) {
    double a = RDDistance(X2, Y2, X3, Y3), c = RDDistance(X1, Y1, X2, Y2), b = RDDistance(X1, Y1, X3, Y3);
    if (a == 0) a = 1;
    if (b == 0) b = 1;
    if (c == 0) c = 1;
    double angle = RDArcCos((c * c + a * a - b * b) / (2 * a * c));
    if (RDOrientation(X1, Y1, X2, Y2, X3, Y3) == -1) angle = 2 * kPi - angle;
    return angle;
}

} // namespace tess
