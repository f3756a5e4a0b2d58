#include "imaging/core/constmath.h"
#include "imaging/core/utilsunit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tess;

TEST(ConstMath, RoundsHalvesToEvenAsNearbyintDoes) {
    const double cases[] = {0.0, -0.0, 0.5, 1.5, 2.5, -0.5, -1.5, -2.5, 2.4999, -2.5001, 127.5, -227.0, 1e9 + 0.5};
    for (double v : cases) EXPECT_EQ(RDRoundHalfEven(v), int32_t(std::nearbyint(v))) << v;
    static_assert(RDRoundHalfEven(2.5) == 2 && RDRoundHalfEven(-3.5) == -4);
}

TEST(ConstMath, CosineAgreesWithTheLibraryOverZeroToPi) {
    for (int i = 0; i <= 1000; ++i) {
        const double x = i * std::numbers::pi / 1000;
        EXPECT_NEAR(RDConstCos(x), std::cos(x), 1e-15) << x;
    }
}

// The table made while compiling holds what the start hook used to compute.
TEST(ConstMath, CosineTableIsTheRoundedFormula) {
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(RDCosineTable[size_t(i)],
                  int32_t(std::nearbyint(64.0 - 64.0 * std::cos(i * std::numbers::pi / 255.0))))
            << i;
}
