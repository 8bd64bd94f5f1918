// Plain reference computations for the oscillator tests: the formulas worked
// straight through a higher timeframe's bars, oldest first, then stepped onto
// the chart's bars; and charts built to give an RSI line a wanted shape.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Host.h"
#include "Market.h"

namespace mtfref {

inline constexpr double kBlank = 2147483647.0;

// For each chart bar (newest first) the TF bar that holds it, oldest first
// (as an index into Series(tf)->OldestFirst()).
std::vector<int32_t> TFBarOfChartBars(const standin::THost& host, int tf);
// Closes of a series, oldest first.
std::vector<double> Closes(const standin::TPeriodSeries& series);

// Wilder's RSI of closes (oldest first): seeded at bar Period with the mean
// of the first Period changes, a Wilder step at every bar after it.
struct TWilderRSI {
    std::vector<double> Gain, Loss, RSI;  // kBlank before bar Period
};
TWilderRSI WilderRSI(const std::vector<double>& closes, int period);

// A TF value stepped onto the chart: element i is the value of the TF bar
// holding chart bar i (newest first).
std::vector<double> Stepped(const std::vector<double>& tfValues, const std::vector<int32_t>& tfOfChart);

struct TQQESettings {
    int Period = 14;
    int SF = 5;
    double Factor = 4.236;
    double Overbought = 70, Oversold = 30;
    bool ShowSignals = true;
    int32_t Cooldown = 20;
};
struct TQQEResult {
    // The sixteen buffers of the plug-in, each newest first.
    std::vector<std::vector<double>> Buffers;
    int Buys = 0, Sells = 0, ExitLongs = 0, ExitShorts = 0;
    int CancelledBuys = 0, CancelledSells = 0;  // by the cooldown
};
// QQE of the TF series, with marks decided on the last chart bar of each TF
// bar (never on the newest chart bar) and bar positions counted on the chart.
TQQEResult QQEReference(const standin::THost& host, int tf, const TQQESettings& s);

struct TGates {
    double BullNewBelow, BullOldBelow, BearNewAbove, BearOldAbove;
};
// The divergence marks a full pass leaves, from the final line values,
// lows and highs (all newest first), and the TF bar that holds each chart
// bar on the line's timeframe: the older pivot is sought from five bars
// behind the candidate, and not among the chart bars of the candidate's own
// TF bar.
struct TMarks {
    std::vector<double> Bull, Bear;
};
TMarks DivergenceReference(const std::vector<double>& line, const std::vector<double>& lows,
                           const std::vector<double>& highs, int64_t lookback, bool show,
                           const std::optional<TGates>& gates, const std::vector<int32_t>& tfOfChart);

// The TF bar of each chart bar (newest first) on the timeframe a setting
// chooses: the chart's own period when the choice is not above it.
std::vector<int32_t> TFBarsOfLine(const standin::THost& host, const std::string& timeframeSetting);

// Closes (oldest first) whose Wilder RSI of the period follows the targets:
// targets[k] is the RSI wanted at close period + k.
std::vector<double> ClosesForRSI(const std::vector<double>& targets, int period, double start = 1.5,
                                 double unit = 0.0001);

// Values equal within a tight relative tolerance, blanks only against blanks.
::testing::AssertionResult Near(const std::vector<double>& actual, const std::vector<double>& expected,
                                const std::string& what, double tolerance = 1e-9);

std::vector<double> ChartLows(const standin::THost& host);
std::vector<double> ChartHighs(const standin::THost& host);

// Highs and lows of a series, oldest first.
std::vector<double> Highs(const standin::TPeriodSeries& series);
std::vector<double> Lows(const standin::TPeriodSeries& series);

// Williams %R over the last `period` bars (oldest first; a period of 1 or
// less is the bar alone): -50 where the window has no range.
std::vector<double> WilliamsR(const std::vector<double>& highs, const std::vector<double>& lows,
                              const std::vector<double>& closes, int period);
// The close as a percentage of the close `period` bars before (100 when that
// close is 0 or equal to the close), and its percentage change (0 when that
// close is 0); kBlank before bar period.
std::vector<double> Momentum(const std::vector<double>& closes, int period);
std::vector<double> RateOfChange(const std::vector<double>& closes, int period);

// Rank correlation of each window of closes (oldest first) with time: the
// newest close has time rank 1, the highest close price rank 1, equal closes
// the best rank of their group; kBlank before bar period - 1.
std::vector<double> RCI(const std::vector<double>& closes, int period);

// (high + low + close) / 3 of each bar of a series, oldest first.
std::vector<double> TypicalPrices(const standin::TPeriodSeries& series);
// CCI of typical prices (oldest first): 0 where the window's typical prices
// are all equal or their mean deviation is 0; kBlank before bar period - 1.
std::vector<double> CCI(const std::vector<double>& typical, int period);

// Slow stochastic of a series (oldest first): raw %K of each bar over the
// last k bars (50 where they have no range), %K the mean of the last slowing
// raw values, %D the mean of the last d %K values; kBlank where the history
// is too short, and for what is not finite (and the means that take it in).
struct TStochastic {
    std::vector<double> K, D;
};
TStochastic Stochastic(const std::vector<double>& highs, const std::vector<double>& lows,
                       const std::vector<double>& closes, int k, int slowing, int d);

// MACD of closes (oldest first): both averages start at the first close and
// the signal at the first MACD. What is not finite is kBlank; after a blank
// average both averages start again at the close, after a blank signal the
// signal at the MACD.
struct TMACD {
    std::vector<double> Fast, Slow, MACD, Signal;
};
TMACD MACD(const std::vector<double>& closes, int fast, int slow, int signal);

// Wilder's directional movement (oldest first): the running sums start at bar
// period as plain sums of the first period moves (each bar against the one
// before); DI and ADX are kBlank where the true-range sum is not positive,
// and the ADX starts again at the DX after such a bar. A sum that is not
// finite leaves all three sums kBlank, and the next bar seeds them again from
// its own last period moves; a DI or ADX that is not finite is kBlank.
struct TADX {
    std::vector<double> TR, PlusDM, MinusDM, PlusDI, MinusDI, ADX;
};
TADX ADX(const std::vector<double>& highs, const std::vector<double>& lows, const std::vector<double>& closes,
         int period);

}  // namespace mtfref
