#pragma once
// The load meter's prices against what they stand for: for each kind of work
// it counts, a representative load in which that kind does most of the work,
// run under the meter and timed in processor time. Shared by the price test
// (tests/imaging/core_loadprices_test.cpp) and the benchmark that prints the
// table (bench/imaging_loadmeter_bench.cpp).

#include "platform/sys/loadmeter.h"
#include "tests/support/testsupport.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tess::test {

struct PriceLoad {
    TRDLoadWork Kind;
    const char* Name;
    // Runs the load once, inside a load scope the caller opened; false when it
    // did not do its work (a failed load, a missing tool).
    std::function<bool()> Run;
    // Each run on memory not yet touched, as in a fresh process: where the
    // picture is most of the work, a block kept from the run before (a clear,
    // not faults) or a new one (faults) would decide the reading.
    bool FreshMemory = false;
    // Priced at its cheapest shape, which this load is not: only a price above
    // its cost fails. A child's start copies the parent's page tables, so it
    // costs more in a large process (this test's) than in the program.
    bool PricedAtItsCheapest = false;
};

// What one run of a load cost and counted.
struct PriceReading {
    double Nanoseconds = 0; // processor time of the load (its children's too)
    int64_t Units = 0;      // units of the load's kind the meter counted
    int64_t OtherWork = 0;  // the priced work of every other kind
    bool Ran = false;
    // Nanoseconds a unit of the kind cost, the other kinds' work taken at their prices.
    double PerUnit() const;
};

// The loads, with their files made in a folder of their own (removed with the set).
class PriceLoads {
public:
    PriceLoads();
    ~PriceLoads();
    PriceLoads(const PriceLoads&) = delete;
    PriceLoads& operator=(const PriceLoads&) = delete;
    const std::vector<PriceLoad>& Loads() const { return FLoads; }
    // The kind the others are compared with: compute-bound and steady on a busy machine.
    static constexpr TRDLoadWork Reference = TRDLoadWork::InflateByte;

private:
    TempDir FDir;
    std::vector<PriceLoad> FLoads;
};

// One run of Load under a fresh load scope, best (least time) of Runs.
PriceReading MeasurePrice(const PriceLoad& Load, int Runs);

} // namespace tess::test
