// Small candle tables for the pattern tests: hand-worked bars, their mirror
// image, runs through the plug-in and what its lines hold afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ExactText.h"
#include "Host.h"
#include "Market.h"
#include "PluginChecks.h"

namespace cdltest {

inline constexpr double kBlank = 2147483647.0;

struct TCandle {
    double Open, High, Low, Close;
};

// Oldest first, as the tables are written; index 0 of a table is its oldest bar.
using TCandles = std::vector<TCandle>;

// The candle at a bar index (0 = newest) of a table.
TCandle& AtIndex(TCandles& candles, int barIndex);

// Hourly bars from Monday 2024-03-04 00:00, so that no bar is a Sunday bar.
std::vector<standin::TBar> HourlyBars(const TCandles& oldestFirst);

// Every price reflected about Centre: highs become lows, a bullish bar a
// bearish one, ranges and bodies keep their sizes.
TCandles Mirrored(const TCandles& candles, double Centre);

// A host whose price step is a power of two, so that every price, range and
// threshold of a table is exact.
standin::THostOptions QuarterStep();

// Loads the plug-in, writes the settings and runs the table in full.
std::unique_ptr<standin::THost> RunTable(const std::string& plugin, const TCandles& candles,
                                         const stftest::TSettings& settings = {},
                                         standin::THostOptions options = QuarterStep());

// Every line blank at every bar but the given marks (line, bar index, value).
struct TMark {
    int Line;
    int BarIndex;
    double Value;
};
::testing::AssertionResult OnlyMarks(const standin::THost& host, const std::vector<int>& lines,
                                     const std::vector<TMark>& marks);

// No buffer of the plug-in holds NaN or an infinity.
::testing::AssertionResult AllFinite(const standin::THost& host);

// One row of a pattern's table of cases: a change to the bullish table (none
// for the table as it stands), the settings, and whether bar 1 is marked.
struct TPatternCase {
    const char* Name;
    void (*Change)(TCandles&);
    stftest::TSettings Settings;
    bool Marked;
};

// Each case on the bullish table and on its mirror about Centre: a marked
// case puts its only mark at bar 1, low - A/4 on line 0 or, mirrored,
// high + A/4 on line 1; any other case leaves both lines blank.
void ExpectPatternCases(const std::string& plugin, const TCandles& bullish, double Centre, double A,
                        const std::vector<TPatternCase>& cases);

// A Double setting's value as the host shows it.
using vqxtest::ExactText;

// The registration calls of the two-line pattern frame, before the settings.
std::vector<std::string> PatternFrameCalls(const std::string& caption, const std::string& bullishCaption,
                                           const std::string& bearishCaption);

}  // namespace cdltest
