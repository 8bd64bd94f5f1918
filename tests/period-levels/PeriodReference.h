// What the period-level tests share: period keys worked out a second way
// (from the civil date of the stand-in host's calendar), the previous run of
// bars of each bar by those keys, and feeds with weekends, daylight-saving
// shifts, holidays and gaps.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BarTable.h"
#include "Host.h"
#include "Market.h"
#include "SampleData.h"

namespace pertest {

using standin::TBar;

inline constexpr double kBlank = 2147483647.0;

enum class TRule { MinuteBlock, Day, SaturdayWeek, StartDayWeek, Month };

struct TKeyRule {
    TRule Rule = TRule::Day;
    int Minutes = 0;       // MinuteBlock
    int ShiftHours = 0;
    bool Merge = true;     // Day, StartDayWeek
    int StartDay = 2;      // StartDayWeek: 1 = Sunday .. 7 = Saturday
};

// A label of the bar's period: equal for two bars exactly when they share it.
int64_t ReferenceKey(const TKeyRule& rule, double barTime);

struct TPrevious {
    bool Found = false;
    double High = 0, Low = 0, Close = 0;
    double CurOpen = 0;  // open of the oldest bar of the bar's own run
};

// Per chart bar, oldest first: the run of bars just older than the bar's own
// run of equal keys.
std::vector<TPrevious> PreviousRuns(const std::vector<TBar>& chart, const TKeyRule& rule);

// The host's chart bars, oldest first.
std::vector<TBar> ChartBars(const standin::THost& host);

// Equal where want is blank, within tol elsewhere.
::testing::AssertionResult NearOrBlank(const std::vector<double>& got, const std::vector<double>& want,
                                       double tol = 1e-9);

// How many values of a line are not blank.
size_t Drawn(const std::vector<double>& line);

// A line by bar position (oldest first).
std::vector<double> LineByPosition(const standin::THost& host, int line);

// Fifteen-minute UTC bars (Sunday evening opens, Friday evening closes) over
// the US daylight-saving shift of 10 March 2024, with a holiday Monday and a
// feed outage; or, from 24 March, over the month end and the EU shift.
std::vector<TBar> DaylightSavingFeed(int periodMinutes = 15);
std::vector<TBar> MonthEndFeed(int periodMinutes = 15);

// Bars of periodMinutes from `first`, count of them; prices made up of a
// slow wave so that periods differ.
std::vector<TBar> EvenBars(const char* first, int periodMinutes, int count, double base = 1.1);

std::vector<TBar> Joined(std::vector<TBar> a, const std::vector<TBar>& b);

// A live replay from `start` base bars on (a new bar calculated 0 before 1
// when newestFirst), and a full recalculation of the same bars, both with
// the settings.
struct TReplayRun {
    std::unique_ptr<standin::THost> Live, Full;
};
TReplayRun ReplayAndFull(const char* plugin, const std::vector<TBar>& bars, int basePeriod, int chartPeriod,
                         int32_t start, const std::vector<std::pair<std::string, std::string>>& settings = {},
                         bool newestFirst = false);

// The chart drops its oldest bar as a new one arrives (a host at its bar
// limit): `first` bars from `from` are shown and recalculated, then the
// window moves one bar on and the host calls for bars 1 and 0.
void SlideOneBar(standin::THost& host, const std::vector<TBar>& bars, size_t from, size_t count, int period);

// Hourly bars from Thursday 7 to Monday 11 March 2024, one on the Saturday
// and one on the Sunday evening, with prices in whole numbers:
//   index 7 Thu 20:00  O100 H110 L 95 C105     index 3 Sat 01:00  O108 H120 L107 C116
//   index 6 Thu 23:00  O105 H108 L100 C104     index 2 Sun 22:00  O117 H119 L115 C118
//   index 5 Fri 00:00  O104 H112 L100 C110     index 1 Mon 00:00  O118 H121 L114 C119
//   index 4 Fri 15:00  O110 H118 L102 C108     index 0 Mon 01:00  O119 H122 L118 C121
extern const std::vector<vqxtest::TRow> kWeekendRows;

}  // namespace pertest
