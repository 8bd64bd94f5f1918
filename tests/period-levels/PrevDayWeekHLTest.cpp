#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BarTable.h"
#include "Drivers.h"
#include "PeriodReference.h"
#include "PluginChecks.h"
#include "PluginRun.h"

namespace {

using namespace pertest;
using stftest::TSettings;
using vqxtest::Line;

const char* kPrevHL = "Velmor-PrevDayWeekHL-QX";
constexpr double B = kBlank;

TEST(PrevDayWeekHL, RegistersFourStepLinesAndItsSettingsUnderTwoHeadings) {
    auto host = vqxtest::Load(kPrevHL);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    EXPECT_EQ(r.Caption, "Velmor Previous Day/Week High Low (QX)");
    EXPECT_EQ(r.Pane, 0);
    EXPECT_EQ(r.BlankMarker, kBlank);
    // The tests below read these lines by number, each high directly followed by its low, so their
    // order here is relied on throughout.
    stftest::ExpectLines(r, {{"Previous Day High", 0, 0, 2, 0x0000FF, 0},
                             {"Previous Day Low", 0, 0, 2, 0xC08000, 0},
                             {"Previous Week High", 0, 1, 1, 0x0080FF, 0},
                             {"Previous Week Low", 0, 1, 1, 0x800080, 0}});
    stftest::ExpectSettings(*host, {{"Display", "Show previous day", 4, "true", {}, {}},
                                    {"Display", "Show previous week", 4, "true", {}, {}},
                                    {"Boundary", "Shift hours", 1, "0", {}, {}},
                                    {"Boundary", "Merge Sunday into Monday", 4, "true", {}, {}},
                                    {"Boundary", "Week start day 1Sun 2Mon", 1, "2", {}, {}},
                                    {"Boundary", "Lookback bars (newest)", 1, "50000",
                                     std::make_pair(1.0, 2147483647.0), {}}});
    EXPECT_EQ(r.Groups, (std::vector<std::string>{"Display", "Boundary"}));
    EXPECT_NO_VIOLATIONS(*host);
}

// Each vector holds eight values, one for each bar of kWeekendRows. In the default case, Monday's
// day high is the highest of Friday 112 and 118 and Saturday 120, and its low the lowest of 100,
// 102 and 107. The week before also contains Thursday, which lowers the low to 95 and leaves the
// high at 120.
struct THandCase {
    const char* Name;
    TSettings Settings;
    // By bar index of kWeekendRows, newest first.
    std::vector<double> DayHigh, DayLow, WeekHigh, WeekLow;
};

class PrevDayWeekByHand : public ::testing::TestWithParam<THandCase> {};

// The cases differ mostly in where Saturday and Sunday fall. With the week starting on Saturday,
// Saturday's bar leaves the old week, whose high drops from 120 to Friday's 118. With a shift of
// -3, Friday 00:00 counts as Thursday 21:00 and raises Thursday's high from 110 to 112, while
// Friday is left with its 15:00 bar and Saturday's, giving 120 and 102.
TEST_P(PrevDayWeekByHand, OnTheWeekendBars) {
    const THandCase& c = GetParam();
    auto host = vqxtest::Load(kPrevHL);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, vqxtest::Bars(kWeekendRows), 60, c.Settings);
    // Line and the table both run newest first, so they can be compared as they are. NearOrBlank
    // also fails when the number of bars differs.
    EXPECT_TRUE(NearOrBlank(Line(*host, 0), c.DayHigh)) << "day high";
    EXPECT_TRUE(NearOrBlank(Line(*host, 1), c.DayLow)) << "day low";
    EXPECT_TRUE(NearOrBlank(Line(*host, 2), c.WeekHigh)) << "week high";
    EXPECT_TRUE(NearOrBlank(Line(*host, 3), c.WeekLow)) << "week low";
    EXPECT_NO_VIOLATIONS(*host);
}

// kWeekendRows: Thu 20:00 and 23:00, Fri 00:00 and 15:00, Sat 01:00, Sun 22:00, Mon 00:00 and 01:00.
INSTANTIATE_TEST_SUITE_P(
    Table, PrevDayWeekByHand,
    ::testing::Values(
        // Monday's previous day is Friday with Saturday; Sunday joins Monday's
        // week, Saturday the week that began on Monday 4 March.
        THandCase{"Defaults",
                  {},
                  {120, 120, 120, 110, 110, 110, B, B},
                  {100, 100, 100, 95, 95, 95, B, B},
                  {120, 120, 120, B, B, B, B, B},
                  {95, 95, 95, B, B, B, B, B}},
        // Sunday is a day of its own and ends the week that began on Monday 4.
        THandCase{"Unmerged",
                  {{"Merge Sunday into Monday", "false"}},
                  {119, 119, 120, 118, 110, 110, B, B},
                  {115, 115, 107, 100, 95, 95, B, B},
                  {120, 120, B, B, B, B, B, B},
                  {95, 95, B, B, B, B, B, B}},
        // Weeks from Sunday: the merge changes no week.
        THandCase{"SundayWeeksUnmerged",
                  {{"Week start day 1Sun 2Mon", "1"}, {"Merge Sunday into Monday", "false"}},
                  {119, 119, 120, 118, 110, 110, B, B},
                  {115, 115, 107, 100, 95, 95, B, B},
                  {120, 120, 120, B, B, B, B, B},
                  {95, 95, 95, B, B, B, B, B}},
        THandCase{"SundayWeeksMerged",
                  {{"Week start day 1Sun 2Mon", "1"}},
                  {120, 120, 120, 110, 110, 110, B, B},
                  {100, 100, 100, 95, 95, 95, B, B},
                  {120, 120, 120, B, B, B, B, B},
                  {95, 95, 95, B, B, B, B, B}},
        // Above 7 works as Saturday: the Saturday bar opens the week.
        THandCase{"StartDayEightIsSaturday",
                  {{"Week start day 1Sun 2Mon", "8"}},
                  {120, 120, 120, 110, 110, 110, B, B},
                  {100, 100, 100, 95, 95, 95, B, B},
                  {118, 118, 118, 118, B, B, B, B},
                  {95, 95, 95, 95, B, B, B, B}},
        // Shifted back three hours Friday 00:00 is Thursday's, Saturday 01:00
        // Friday's, and Sunday 22:00 to Monday 01:00 are Sunday's.
        THandCase{"ShiftedBackThreeHours",
                  {{"Shift hours", "-3"}},
                  {120, 120, 120, 112, 112, B, B, B},
                  {102, 102, 102, 95, 95, B, B, B},
                  {120, 120, 120, B, B, B, B, B},
                  {95, 95, 95, B, B, B, B, B}},
        // Unmerged, Monday 01:00 still belongs to the Sunday and to the old week.
        THandCase{"ShiftedBackThreeHoursUnmerged",
                  {{"Shift hours", "-3"}, {"Merge Sunday into Monday", "false"}},
                  {120, 120, 120, 112, 112, B, B, B},
                  {102, 102, 102, 95, 95, B, B, B},
                  {B, B, B, B, B, B, B, B},
                  {B, B, B, B, B, B, B, B}},
        THandCase{"WeekOff",
                  {{"Show previous week", "false"}},
                  {120, 120, 120, 110, 110, 110, B, B},
                  {100, 100, 100, 95, 95, 95, B, B},
                  {B, B, B, B, B, B, B, B},
                  {B, B, B, B, B, B, B, B}},
        THandCase{"DayOff",
                  {{"Show previous day", "false"}},
                  {B, B, B, B, B, B, B, B},
                  {B, B, B, B, B, B, B, B},
                  {120, 120, 120, B, B, B, B, B},
                  {95, 95, 95, B, B, B, B, B}},
        THandCase{"LookbackOne",
                  {{"Lookback bars (newest)", "1"}},
                  {120, 120, B, B, B, B, B, B},
                  {100, 100, B, B, B, B, B, B},
                  {120, 120, B, B, B, B, B, B},
                  {95, 95, B, B, B, B, B, B}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Day 32768, Sunday 17 September 1989, starts a binade, where Sunday 01:00
// shifted back an hour lies a few units in the last place below midnight: it
// is still Sunday, so it joins Monday's day and week.
TEST(PrevDayWeekHL, SundayOneOClockShiftedBackAnHourJoinsMondayAcrossTheBinade) {
    auto host = vqxtest::Load(kPrevHL);
    ASSERT_TRUE(host);
    // The Sunday bar has the widest range, 130 to 90. Were it taken for Saturday, it would join
    // Friday's period, and Monday would show 130 and 90 instead of Friday and Saturday's 112 and
    // 95.
    stftest::RunWith(*host,
                     vqxtest::Bars({{"1989-09-15 10:00", 100, 110, 95, 105, 5},
                                    {"1989-09-16 10:00", 105, 112, 100, 108, 5},
                                    {"1989-09-17 01:00", 108, 130, 90, 120, 5},
                                    {"1989-09-18 10:00", 120, 125, 115, 121, 5}}),
                     60, {{"Shift hours", "-1"}});
    // Friday with Saturday is the day and the week before.
    for (int line : {0, 2}) EXPECT_EQ(Line(*host, line), (std::vector<double>{112, 112, B, B})) << line;
    for (int line : {1, 3}) EXPECT_EQ(Line(*host, line), (std::vector<double>{95, 95, B, B})) << line;
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(PrevDayWeekHL, StartDaysOutsideOneToSevenWorkAsOneOrSeven) {
    const auto bars = DaylightSavingFeed();
    // The lowest int is written as a subtraction because 2147483648 does not fit an int. Both int
    // extremes are included because a start day used in weekday arithmetic before being limited
    // could overflow.
    for (const auto& [raw, as] : {std::pair{0, 1}, std::pair{-2147483647 - 1, 1}, std::pair{8, 7},
                                  std::pair{2147483647, 7}}) {
        SCOPED_TRACE(raw);
        auto stored = vqxtest::Load(kPrevHL);
        auto plain = vqxtest::Load(kPrevHL);
        ASSERT_TRUE(stored && plain);
        // The raw number goes in directly and OnParamsChange is called by hand, while the other
        // host gets the limited value through its settings. The buffers of both must then be the
        // same, so 0 has to act as 1 and 8 as 7.
        stftest::StoreRaw(*stored, "Week start day 1Sun 2Mon", raw);
        stored->OnParamsChange();
        vqxtest::RunFull(*stored, bars, 15);
        stftest::RunWith(*plain, bars, 15, {{"Week start day 1Sun 2Mon", std::to_string(as)}});
        EXPECT_TRUE(vqxtest::SameBuffers(*stored, *plain));
        EXPECT_NO_VIOLATIONS(*stored);
    }
}

// The pivot tests have a type of the same name with other fields. Both sit in unnamed namespaces,
// so they do not clash when the files are linked into one program.
struct TFeedCase {
    const char* Name;
    int Shift;
    bool Merge;
    int StartDay;
    bool MonthEnd;
};

class PrevDayWeekOnFeeds : public ::testing::TestWithParam<TFeedCase> {};

TEST_P(PrevDayWeekOnFeeds, MatchThePreviousRunsOfDaysAndWeeks) {
    const TFeedCase& c = GetParam();
    auto host = vqxtest::Load(kPrevHL);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, c.MonthEnd ? MonthEndFeed() : DaylightSavingFeed(), 15,
                     {{"Shift hours", std::to_string(c.Shift)},
                      {"Merge Sunday into Monday", c.Merge ? "true" : "false"},
                      {"Week start day 1Sun 2Mon", std::to_string(c.StartDay)}});
    const auto chart = ChartBars(*host);
    const auto days = PreviousRuns(chart, {TRule::Day, 0, c.Shift, c.Merge});
    // Days and weeks are cut from the same chart with the same shift and merge, and only the week
    // rule reads StartDay. The 0 in both rules is the block length in minutes, which neither rule
    // reads.
    const auto weeks = PreviousRuns(chart, {TRule::StartDayWeek, 0, c.Shift, c.Merge, c.StartDay});
    // The number is the line of the high; the matching low is on the line after it.
    for (const auto& [lines, runs] : {std::pair{0, &days}, std::pair{2, &weeks}}) {
        std::vector<double> high, low;
        // The runs come oldest first and Line gives the newest bar first, so they are walked
        // backwards. Bars of the oldest run have no previous period and expect the blank value.
        for (auto p = runs->rbegin(); p != runs->rend(); ++p) {
            high.push_back(p->Found ? p->High : B);
            low.push_back(p->Found ? p->Low : B);
        }
        EXPECT_TRUE(NearOrBlank(Line(*host, lines), high)) << "line " << lines;
        EXPECT_TRUE(NearOrBlank(Line(*host, lines + 1), low)) << "line " << lines + 1;
    }
    EXPECT_NO_VIOLATIONS(*host);
}

// Start day and shift act together. With start day 4 and shift -3 a week turns on Wednesday at
// 03:00 by the bar times; with start day 6 and shift 7 it turns on Thursday at 17:00.
INSTANTIATE_TEST_SUITE_P(Table, PrevDayWeekOnFeeds,
                         ::testing::Values(TFeedCase{"Defaults", 0, true, 2, false},
                                           TFeedCase{"UnmergedFromSunday", 0, false, 1, false},
                                           TFeedCase{"ShiftedTwoFromMonday", 2, true, 2, false},
                                           TFeedCase{"ShiftedTwoUnmerged", 2, false, 2, false},
                                           TFeedCase{"ShiftedBackThreeFromWednesday", -3, true, 4, false},
                                           TFeedCase{"FromSaturdayOverTheMonthEnd", 0, true, 7, true},
                                           TFeedCase{"FromFridayShiftedOverTheMonthEnd", 7, false, 6, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PrevDayWeekHL, LiveReplayEndsEqualToAFullRecalculation) {
    stftest::ExpectReplayEqualsFull(kPrevHL, {});
    // With this shift, days turn at 05:00 and weeks on Wednesday at 05:00, so the replay is also
    // tried with boundaries away from midnight and Monday.
    stftest::ExpectReplayEqualsFull(kPrevHL, {{"Shift hours", "-5"}, {"Week start day 1Sun 2Mon", "4"}});
}

TEST(PrevDayWeekHL, IndexesOutsideTheChartWriteNothing) { stftest::ExpectIndexOutsideChartWritesNothing(kPrevHL, {}); }

}  // namespace
