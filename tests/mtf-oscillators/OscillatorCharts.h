// Charts for the oscillator tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Host.h"
#include "Market.h"

namespace mtfref {

// Three weeks of fifteen-minute bars on a broker clock: weekends and the US
// daylight-saving shift included.
std::vector<standin::TBar> SampleBars(int periodMinutes = 15, int weeks = 3);

// The same with hours whose first bars are missing and hours that hold a
// single bar, as a thin feed has them.
std::vector<standin::TBar> WithHoles(std::vector<standin::TBar> bars);

// Bars every periodMinutes from start: per close given (oldest first), the
// bar before each given close holds steps - 1 closes on the way to it, so
// that a TF bar of `steps` chart bars closes at the given close.
std::vector<standin::TBar> SteppedBars(const char* start, int periodMinutes, const std::vector<double>& tfCloses,
                                       int steps);

using TSettings = std::vector<std::pair<std::string, std::string>>;

// Shows the bars, writes the settings and recalculates in full; the test
// fails when a setting is refused.
void RunWith(standin::THost& host, const std::vector<standin::TBar>& bars, int basePeriod, int chartPeriod,
             const TSettings& settings);

// A host that, each time a new chart bar opens, recalculates the `recent`
// newest bars from the oldest of them down to bar 0, then bar 0 at every
// further tick; it starts from a full recalculation of the first bars.
void ReplayRecalculatingRecent(standin::THost& host, int32_t startBaseBars, int ticksPerBar, int32_t recent);

// Chart bars (newest first) that are the newest chart bar of their TF bar.
std::vector<bool> LastChartBars(const standin::THost& host, int tf);

}  // namespace mtfref
