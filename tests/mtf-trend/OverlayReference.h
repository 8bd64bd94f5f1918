// Plain reference computations for the trend overlay tests: moving averages,
// SuperTrend and Bollinger bands worked straight through a series' bars,
// oldest first (step them onto the chart with mtfref::Stepped), and the marks
// a full pass leaves on the chart's bars.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Host.h"
#include "Market.h"

namespace overlayref {

inline constexpr double kBlank = 2147483647.0;

enum TMethod { SMA = 0, EMA = 1, SMMA = 2, LWMA = 3 };

// Of closes (oldest first); kBlank before bar period - 1. The exponential and
// smoothed averages start at the simple mean of their first period closes.
std::vector<double> MovingAverage(const std::vector<double>& closes, int period, TMethod method);

// SuperTrend of a series' bars (oldest first); every vector kBlank where the
// history is too short: bar 0 has no bar before it, and the ATR starts at bar
// period as the mean of the first period true ranges.
struct TSuperTrend {
    std::vector<double> Atr, Upper, Lower, Trend;
};
TSuperTrend SuperTrend(const std::vector<standin::TBar>& bars, int period, double multiplier, bool emaAtr);

// Mean and population standard deviation of each window of closes (oldest
// first); kBlank before bar period - 1.
struct TBands {
    std::vector<double> Mean, Sigma;
};
TBands Bollinger(const std::vector<double>& closes, int period);

// Marks of the three-average plug-in from its three lines (newest first, as
// the chart holds them) and the chart's bars.
struct TMAMarks {
    std::vector<double> POBuy, POSell, Golden, Dead;
};
TMAMarks MAMasterMarks(const std::vector<double>& shortLine, const std::vector<double>& midLine,
                       const std::vector<double>& longLine, const standin::THost& host, bool perfectOrder, bool cross);

}  // namespace overlayref
