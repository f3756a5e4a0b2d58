#pragma once
// Rectangle arithmetic on RECT, the one set every layer uses: pure value
// functions, no failure cases. Right and bottom are exclusive, so a rectangle
// with right <= left or bottom <= top holds no point and counts as empty; an
// intersection that holds nothing is the all-zero rectangle.

#include "platform/sys/wintypes.h"

#include <algorithm>
#include <cmath>

namespace tess {

constexpr LONG RectWidth(const RECT& R) { return R.right - R.left; }
constexpr LONG RectHeight(const RECT& R) { return R.bottom - R.top; }

constexpr bool RectIsEmpty(const RECT& R) { return R.right <= R.left || R.bottom <= R.top; }

constexpr bool RectContains(const RECT& R, POINT P) {
    return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom;
}

constexpr RECT RectIntersect(const RECT& A, const RECT& B) {
    RECT r{std::max(A.left, B.left), std::max(A.top, B.top), std::min(A.right, B.right), std::min(A.bottom, B.bottom)};
    return RectIsEmpty(r) ? RECT{} : r;
}

// The smallest rectangle holding both; an empty one adds nothing.
constexpr RECT RectUnion(const RECT& A, const RECT& B) {
    if (RectIsEmpty(A)) return RectIsEmpty(B) ? RECT{} : B;
    if (RectIsEmpty(B)) return A;
    return {std::min(A.left, B.left), std::min(A.top, B.top), std::max(A.right, B.right), std::max(A.bottom, B.bottom)};
}

constexpr RECT RectOffset(const RECT& R, LONG Dx, LONG Dy) {
    return {R.left + Dx, R.top + Dy, R.right + Dx, R.bottom + Dy};
}

// Grows each side outwards by Dx and Dy (negative values shrink).
constexpr RECT RectInflate(const RECT& R, LONG Dx, LONG Dy) {
    return {R.left - Dx, R.top - Dy, R.right + Dx, R.bottom + Dy};
}

// The length of the segment from (X1, Y1) to (X2, Y2) that lies within the box
// from (Left, Top) to (Right, Bottom), clipped as Liang and Barsky clip it.
inline double SegmentLengthIn(double X1, double Y1, double X2, double Y2, double Left, double Top, double Right,
                              double Bottom) {
    double t0 = 0, t1 = 1;
    const double dx = X2 - X1, dy = Y2 - Y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {X1 - Left, Right - X1, Y1 - Top, Bottom - Y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return 0;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
        if (t0 > t1) return 0;
    }
    return (t1 - t0) * std::hypot(dx, dy);
}

} // namespace tess
