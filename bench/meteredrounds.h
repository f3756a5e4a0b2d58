#pragma once
// Work timed within a load's meter, with room for any work: the processor time
// of the fastest round (the others were disturbed), and the meter's units of a
// kind beside it.

#include "bench/benchtools.h"
#include "platform/sys/loadmeter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

namespace tess::bench {

// Work run each round in a load scope of its own; Read runs after it, untimed,
// while the scope still holds what the round counted.
template <class FWork, class FRead>
double FastestMeteredRound(benchmark::State& State, FWork&& Work, FRead&& Read) {
    double best = 1e30;
    for (auto _ : State) {
        TRDLoadScope load;
        RDLoadDeliver(INT64_MAX / 4); // room for any work
        const double start = ProcessSeconds();
        Work();
        best = std::min(best, ProcessSeconds() - start);
        Read();
    }
    return best;
}

// The units of Kind the meter has counted in the present scope.
inline int64_t UnitsOf(TRDLoadWork Kind) { return RDLoadWorkOf(Kind) / RDLoadPrice(Kind); }

// "units" and "ns_per_unit": the units a round counted and its time per unit.
inline void SetUnitCounters(benchmark::State& State, int64_t Units, double Seconds) {
    State.counters["units"] = double(Units);
    State.counters["ns_per_unit"] = Units > 0 ? Seconds * 1e9 / double(Units) : 0;
}

} // namespace tess::bench
