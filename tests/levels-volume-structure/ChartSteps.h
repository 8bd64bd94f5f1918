// How the structure and zone tests grow, shrink and read a chart.
#pragma once

#include <cstdint>
#include <vector>

#include "Host.h"
#include "Market.h"

namespace lvstest {

inline constexpr double kBlank = 2147483647.0;

// Shows the first `shown` of the bars and recalculates in full.
void ShowFirstAndRun(standin::THost& host, const std::vector<standin::TBar>& bars, int32_t shown, int period);

// The next `count` bars of the market arrive complete. A single new bar is
// calculated as a host does it, bar 1 then bar 0; several at once only get
// the call for bar 0.
void Arrive(standin::THost& host, int32_t count = 1);

// The chart drops its newest bars; the host calls for bar 0 only.
void DropNewest(standin::THost& host, int32_t count);

// A line's (or any buffer's) values by bar position, oldest bar first.
std::vector<double> ByPosition(const standin::THost& host, int line);
std::vector<double> BufferByPosition(const standin::THost& host, int32_t handle);

// Overwrites a buffer's value at a bar index, as if the plug-in had written it.
void Poke(standin::THost& host, int32_t handle, int32_t barIndex, double value);

}  // namespace lvstest
