// What a plug-in costs: a full recalculation, then ticks on the forming bar.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "Host.h"

namespace standin {

struct TBenchmarkResult {
    int32_t ChartBars = 0;
    int64_t FullNanoseconds = 0;
    uint64_t FullHostCalls = 0;
    int Ticks = 0;
    int64_t TickNanoseconds = 0;  // all ticks together
    uint64_t TickHostCalls = 0;
    uint64_t TickObjectCalls = 0;  // placing, changing, finding and listing chart objects
};

// One-minute bars of the built-in sample, exactly this many.
std::vector<TBar> BenchmarkBars(int32_t bars);

// On the host's market as it stands: Calculate from the oldest bar down to 0,
// then ticks times a change of the newest base bar and Calculate(0).
TBenchmarkResult RunBenchmark(THost& host, int ticks);

void PrintBenchmark(std::ostream& out, const TBenchmarkResult& result);

}  // namespace standin
