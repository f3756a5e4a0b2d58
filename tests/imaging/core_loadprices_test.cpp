// Every price of the load meter against what its work costs here: a price too
// high refuses valid files, one too low lets work run past the bound. Each
// kind runs alone in a representative load (tests/support/priceloads.h); its
// processor time per unit, the other kinds' work taken at their prices, must
// lie within a factor of 3 of its price (only above it, for a kind priced at
// a cheaper shape than its load here). Measured against a reference kind in
// the same process, best of several runs, so that a busy machine, which slows
// every kind alike, does not fail it; a kind outside the factor is measured
// again right beside the reference, since a busy spell slows some kinds more,
// and passes as well when its own processor time is within the factor.
// Optimised builds only: the sanitizers change what each kind costs, and not
// alike.

#include "imaging/library/startup.h"
#include "platform/sys/loadmeter.h"
#include "tests/support/priceloads.h"
#include "tests/support/testsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace tess {
namespace {

using test::kOptimised;
using test::kSanitized;

constexpr double kFactor = 3.0;
constexpr int kRuns = 5;

class LoadPrices : public ::testing::Test {
protected:
    void SetUp() override { RDInitialize(); }
    void TearDown() override { RDFinalize(); }
};

TEST_F(LoadPrices, EachKindCostsWithinAFactorOfThreeOfItsPrice) {
    if (!kOptimised) GTEST_SKIP() << "prices hold in an optimised build";
    test::PriceLoads loads;
    struct Row {
        const test::PriceLoad* Load;
        test::PriceReading Reading;
        double Scale = 0; // the reference's pace its reading is set beside
    };
    std::vector<Row> rows;
    for (const test::PriceLoad& l : loads.Loads()) rows.push_back({&l, test::MeasurePrice(l, kRuns)});
    // The reference is measured again after the others: the machine's pace over the whole run.
    double scale = 0;
    for (Row& r : rows)
        if (r.Load->Kind == test::PriceLoads::Reference) {
            const test::PriceReading again = test::MeasurePrice(*r.Load, kRuns);
            if (again.Ran && again.Nanoseconds < r.Reading.Nanoseconds) r.Reading = again;
            scale = r.Reading.PerUnit() / double(RDLoadPrice(r.Load->Kind));
        }
    ASSERT_GT(scale, 0) << "the reference load did not run";
    const test::PriceLoad* reference = nullptr;
    for (const Row& r : rows)
        if (r.Load->Kind == test::PriceLoads::Reference) reference = r.Load;
    for (Row& r : rows) {
        const double price = double(RDLoadPrice(r.Load->Kind));
        // A kind outside the factor is measured again beside the reference, twice
        // at most: a busy spell that slowed it and not the reference passes.
        r.Scale = scale;
        for (int again = 0; again < 2 && r.Reading.Ran && r.Load != reference; ++again) {
            const double ratio = r.Reading.PerUnit() / price / r.Scale;
            if ((ratio <= kFactor || r.Load->PricedAtItsCheapest) && ratio >= 1 / kFactor) break;
            const test::PriceReading kind = test::MeasurePrice(*r.Load, kRuns);
            const test::PriceReading ref = test::MeasurePrice(*reference, kRuns);
            if (!kind.Ran || !ref.Ran) break;
            const double localScale = ref.PerUnit() / double(RDLoadPrice(reference->Kind));
            const double local = kind.PerUnit() / price / localScale;
            if (std::abs(std::log(local)) < std::abs(std::log(ratio))) r.Reading = kind, r.Scale = localScale;
        }
        const test::PriceReading& m = r.Reading;
        const double ratio = m.PerUnit() / price;
        std::printf("[ prices   ] %-16s %-44s %10.2f ns a unit, price %8.0f (%.2f; %.2f beside the reference)\n",
                    RDLoadWorkName(r.Load->Kind), r.Load->Name, m.PerUnit(), price, ratio, ratio / r.Scale);
        ASSERT_TRUE(m.Ran) << r.Load->Name << " did not run";
        ASSERT_GT(m.Units, 0) << r.Load->Name << " counted no " << RDLoadWorkName(r.Load->Kind);
        // The kind does most of its load's work: else the others' prices decide its figure.
        EXPECT_GE(double(m.Units) * price, double(m.OtherWork))
            << r.Load->Name << ": its kind is not most of its load's priced work";
        // Beside the reference, or alone in processor time: on shared cores a
        // busy spell slows kinds unlike (the kernel's page work, the cache's),
        // and a price off by more than the factor shows in both readings.
        const double beside = ratio / r.Scale;
        EXPECT_TRUE(beside <= kFactor || ratio <= kFactor || r.Load->PricedAtItsCheapest)
            << RDLoadWorkName(r.Load->Kind) << " is priced too low: " << r.Load->Name;
        EXPECT_TRUE(beside >= 1 / kFactor || ratio >= 1 / kFactor)
            << RDLoadWorkName(r.Load->Kind) << " is priced too high: " << r.Load->Name;
    }
    // The reference itself, in processor time, which a slower machine (CI's
    // shared cores) reads longer alike for every kind: its bound allows for that.
    EXPECT_LE(scale, kFactor * test::kSlowerMachine) << "the reference kind is priced too low";
    EXPECT_GE(scale, 1 / kFactor) << "the reference kind is priced too high";
    // Every kind of work the meter prices has a load here.
    for (int k = 0; k < int(TRDLoadWork::Count); ++k) {
        if (RDLoadPrice(TRDLoadWork(k)) == 0) continue; // judged by the clock alone
        bool covered = false;
        for (const Row& r : rows) covered = covered || r.Load->Kind == TRDLoadWork(k);
        EXPECT_TRUE(covered) << "no load measures " << RDLoadWorkName(TRDLoadWork(k));
    }
}

} // namespace
} // namespace tess
