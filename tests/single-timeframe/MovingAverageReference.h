// Plain reference averages of the close, worked out on closes listed oldest
// first; a bar without a value holds kBlank.
#pragma once

#include <vector>

#include "Market.h"
#include "PluginChecks.h"

namespace stftest {

std::vector<double> ClosesOf(const std::vector<standin::TBar>& bars);

// Mean of the n closes ending at each bar.
std::vector<double> SimpleAverage(const std::vector<double>& closes, int n);
// Exponential average with k = 2 / (n + 1), started with the simple mean at
// the first bar that has n closes.
std::vector<double> ExponentialAverage(const std::vector<double>& closes, int n);

// A line read from the host (newest first) turned oldest first.
std::vector<double> OldestFirst(std::vector<double> newestFirst);

// Blank where blank, and within a tight relative tolerance elsewhere.
void ExpectSameLine(const std::vector<double>& actual, const std::vector<double>& expected, const char* what);

}  // namespace stftest
