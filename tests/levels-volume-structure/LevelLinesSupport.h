// Driving the pooled level-line plug-ins bar by bar and reading their pools.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Host.h"

namespace vqxtest {

// Shows only the first n bars of the host's market and recalculates in full.
void ShowFirstBars(standin::THost& host, int32_t n);
// Shows the market's next bar, complete, the way a host does when a bar
// opens: Calculate(1), then Calculate(0).
void ShowNextBar(standin::THost& host);
// Shows all but the market's last `arriving` bars in full, then those bars
// at once, calculated from the oldest of them down to 0.
void ShowLastBarsAtOnce(standin::THost& host, int32_t arriving);

// Values at a bar of the lines first .. first + count - 1, blanks included.
std::vector<double> LineValuesAt(const standin::THost& host, int first, int count, int32_t bar);
// The same without the blanks, in line order.
std::vector<double> DrawnValuesAt(const standin::THost& host, int first, int count, int32_t bar);
// Whether each of the lines first .. first + count - 1 holds one value, a
// level or the blank, from bar 0 to bar lookback, and the blank on every
// older bar: what a grid drawn over the lookback range leaves.
::testing::AssertionResult LevelsSpanTheLookbackOnly(const standin::THost& host, int first, int count,
                                                     int32_t lookback);
// Each drawn value as a whole number of units (level or pip numbers).
std::vector<int64_t> InUnits(const std::vector<double>& values, double unit);

// Setting bounds as the host records them: "1 2147483647".
std::string BoundsText(const std::pair<double, double>& bounds);

}  // namespace vqxtest
