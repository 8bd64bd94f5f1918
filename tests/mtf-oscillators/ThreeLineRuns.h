// Runs that the three-line oscillator tests share: the three lines on their
// timeframes against a reference worked through the aggregated series, and
// live replays against a full recalculation.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Host.h"
#include "Market.h"
#include "OscillatorCharts.h"

namespace mtfref {

const char* ChoiceOf(int minutes);

// Fifteen-minute bars whose prices lie on a grid of `step`, so that windows
// hold equal closes; weekends and the daylight-saving shift included.
std::vector<standin::TBar> CoarseBars(double step, int weeks);

struct TLinesCase {
    const char* Name;
    bool Holes;
    int ChartPeriod;
    int Minutes[3];  // 0: "Chart"
    int Periods[3];
};

TSettings LineSettings(const TLinesCase& c);

// A line's values on a series (oldest first) for a period.
using TSeriesReference = std::function<std::vector<double>(const standin::TPeriodSeries&, int period)>;

// Lines 0 to 2 after a full run equal the reference on each line's
// effective timeframe, stepped onto the chart; each line has values.
void ExpectLinesAsReference(const std::string& plugin, const std::vector<standin::TBar>& bars, const TLinesCase& c,
                            const TSeriesReference& reference);

// With every timeframe "Chart", a live replay ends equal to a full
// recalculation, divergence marks included (at least one is drawn).
void ExpectChartReplayEqualsFull(const std::string& plugin, const TSettings& settings, int marksLine);

// On higher timeframes a live replay computes chart bars while their TF bar
// forms; the last chart bar of each TF bar ends with its final value.
void ExpectReplayEndsWithFinalValues(const std::string& plugin, const TLinesCase& c);

// A host that recalculates the newest bars at every new bar and bar 0 at
// every tick ends, on the chart's own timeframe, as a full recalculation;
// then other prices on the same bar times, recalculated in full, give what a
// fresh load gives on them: nothing kept from the old prices survives.
void ExpectRecentRecalculationEqualsFull(const std::string& plugin, const TSettings& settings, int marksLine);

}  // namespace mtfref
