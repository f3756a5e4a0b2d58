#pragma once
// What a caller repeats costs in proportion to its size: a piece of work at a
// size and at four times it, compared in this thread's processor time.

#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace tess::test {

// Work(Size, Runs) does Runs repetitions at Size and gives the processor
// nanoseconds they took, leaving out what it prepares (Work may prepare each
// size once and keep it). Runs doubles until N's round lasts long enough to
// time. The two sizes' rounds alternate, so that both meet the machine's other
// work alike; each keeps its best, from three pairs up to fifteen while the
// ratio is not yet met. 4 N must cost at most 4.5 times N, and one run at 4 N
// less than Limit nanoseconds.
inline void ExpectLinear(const std::function<double(int Size, int Runs)>& Work, int N, double Limit = 2e9) {
    constexpr double kTimeable = 25e6;
    // An unoptimised or sanitised build's own checks of memory widen the
    // spread; a quadratic routine still gives about 16.
    constexpr double kRatio = kOptimised ? 4.5 : 6;
    Work(N, 1); // what a first call sets up once is not timed
    int runs = 1;
    double small = Work(N, runs);
    while (small < kTimeable && runs < (1 << 16)) {
        runs *= 2;
        small = Work(N, runs);
    }
    double large = Work(4 * N, runs);
    for (int pair = 1; pair < 15 && (pair < 3 || large > kRatio * small); ++pair) {
        small = std::min(small, Work(N, runs));
        large = std::min(large, Work(4 * N, runs));
    }
    SCOPED_TRACE(testing::Message() << "sizes " << N << " and " << 4 * N << ", " << runs << " runs: " << small / 1e6
                                    << " ms and " << large / 1e6 << " ms");
    EXPECT_LE(large, kRatio * small);
    if (kOptimised) {
        EXPECT_LT(large / runs, Limit);
    }
}

} // namespace tess::test
