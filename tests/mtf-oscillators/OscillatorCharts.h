// Charts for the oscillator tests.
#pragma once

#include <cstdint>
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

// Fifteen-minute bars in runs of `length`, one run per price (oldest first):
// every bar of a run has the same high, low and close, so a window inside a
// run has equal typical prices and equal closes. Runs alternate between bars
// without range and bars 2 points either side of the close.
std::vector<standin::TBar> RunsOfEqualBars(const std::vector<double>& prices, int length);

// Prices of five decimals from 1.00000 to 1.50000, read from their text as a
// price feed gives them: `count` of them spread over the range, the given
// ones first.
std::vector<double> FiveDecimalPrices(int count, const std::vector<const char*>& first = {});

// The bars with a stretch of `count` bars from `from` (oldest first) whose
// highs and closes lie near the top of the Double range, the lows of every
// other bar too, each between ordinary bars.
std::vector<standin::TBar> WithExtremePrices(std::vector<standin::TBar> bars, size_t from, size_t count);

using TSettings = std::vector<std::pair<std::string, std::string>>;

// Over a chart with a stretch of extreme prices nothing NaN or infinite is
// written, and the line seeds again after them as at the chart's start: from
// the newest TF bar of `tf` whose TF bar before holds blank `states`, the
// `compared` buffers equal bit for bit those of a fresh load on the chart cut
// to begin `history` TF bars before it.
void ExpectSeededAgainAfterExtremePrices(const std::string& plugin, const TSettings& settings, int tf, int history,
                                         const std::vector<size_t>& states, const std::vector<size_t>& compared);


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

// Chart bars of the forming (newest) TF bar.
uint64_t ChartBarsOfFormingTFBar(const standin::THost& host, int tf);

}  // namespace mtfref
