// Plain reference computations for the trend overlays that step TF values
// onto the chart: averages and ranges worked through the aggregated series,
// oldest TF bar first, then stepped onto the chart's bars (newest first).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Host.h"

namespace trendref {

inline constexpr double kBlank = 2147483647.0;

using TSettings = std::vector<std::pair<std::string, std::string>>;

// The close-seeded exponential average of the TF closes: the first TF bar
// that holds a chart bar starts at its close, every later one continues from
// the TF bar of the chart bar just before its first chart bar.
std::vector<double> SteppedEMA(const standin::THost& host, int tf, int64_t period);
// The mean of the period TF closes from each TF bar back, summed newest first.
std::vector<double> SteppedSMA(const standin::THost& host, int tf, int64_t period);
// The midpoint of the highest high and lowest low of the period TF bars from
// each TF bar back.
std::vector<double> SteppedMidRange(const standin::THost& host, int tf, int64_t period);
std::vector<double> SteppedClose(const standin::THost& host, int tf);

// Elementwise (a + b) / 2 where both are set, else blank.
std::vector<double> HalfSum(const std::vector<double>& a, const std::vector<double>& b);

// Bit for bit, blanks included.
::testing::AssertionResult Same(const std::vector<double>& actual, const std::vector<double>& expected,
                                const std::string& what);

// Chart bars (newest first) whose value a live replay writes last once their
// TF bar has closed: the newest chart bar of every TF bar but the forming one.
std::vector<bool> ClosedLastChartBars(const standin::THost& host, int tf);

// A live replay on a TF above the chart's: the last chart bar of every
// closed TF bar ends as a full recalculation has it (the other chart bars of
// a TF bar keep what the TF bar was when they were the newest); a host that
// recalculates the newest bars at every new bar, and a full recalculation
// after both, give the full recalculation's buffers.
void ExpectReplayOnAHigherTimeframe(const std::string& plugin, const TSettings& settings, int tf);

}  // namespace trendref
