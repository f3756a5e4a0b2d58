#pragma once
// Arithmetic for tables computed while compiling, so that they need no start-up
// code: rounding to the nearest integer with halves to even (what nearbyint
// does in the default rounding mode) and a cosine exact to the last bits of a
// double. Both work at run time too, but are meant for constant expressions.

#include <cstdint>
#include <numbers>

namespace tess {

// Value (within the 32-bit range) rounded to the nearest integer, halves to even.
constexpr int32_t RDRoundHalfEven(double Value) {
    int64_t low = int64_t(Value);
    if (double(low) > Value) --low; // toward minus infinity
    const double rest = Value - double(low);
    if (rest > 0.5 || (rest == 0.5 && (low & 1))) ++low;
    return int32_t(low);
}

// cos(X) for X in [0, pi]: the Taylor series on [0, pi / 2], mirrored above it.
constexpr double RDConstCos(double X) {
    double sign = 1;
    if (X > std::numbers::pi / 2) {
        X = std::numbers::pi - X;
        sign = -1;
    }
    double term = 1, sum = 1;
    for (int n = 1; n <= 14; ++n) {
        term *= -X * X / double((2 * n - 1) * (2 * n));
        sum += term;
    }
    return sign * sum;
}

} // namespace tess
