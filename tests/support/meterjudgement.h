#pragma once
// What the tests know of the load meter's judgement: how far priced work may
// go before the prices refuse a load, and the meter's own reasons.

#include "platform/sys/loadmeter.h"
#include "tests/support/testsupport.h"

#include <string>

namespace tess::test {

// The memory floor at which the tests of the data rules judge their files:
// under the default floor (256 MB) any picture of 64 megapixels passes,
// whatever its data, and these files were made to be judged past it.
inline constexpr int64_t kDataRuleFloor = int64_t(64) << 20;

// Prices refuse a load only this many budgets over: an instrumented build,
// whose clock runs slow and is allowed to match, keeps them at one.
inline constexpr int64_t kPricedMargin = kOptimised ? RDLoadPricedMargin : 1;

// The priced work the load under way may count before its prices refuse it.
inline int64_t PricedLimit() { return RDLoadWorkBudget() * kPricedMargin; }

// Whether Reason is the meter's own refusal of a load: by its prices, or by
// the machine's measure of its time or memory, whichever comes first.
inline bool MeterRefused(const std::string& Reason) {
    return Reason == "the load's work passed what its file and its pictures allow" ||
           Reason == "the load's processor time passed what its file and its pictures allow" ||
           Reason == "the load's memory passed what its file and its pictures allow";
}

} // namespace tess::test
