/*
 * Checks the pivot plugin's thirteen level lines against levels worked by hand and against a
 * second calculation. The hand tables run on the eight weekend bars and cover the formulas, the
 * period choices, the display switches and out-of-range settings. The feed tests take the previous
 * run of each bar from PreviousRuns, turn it into levels with ReferenceLevels and compare bar by
 * bar. The remaining tests change settings, add older history or replay bars live, and expect the
 * result a full calculation gives. Line values are read by bar index, where 0 is the newest bar,
 * while the reference vectors run oldest first.
 */
#include <gtest/gtest.h>

#include <cmath>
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

const char* kPivot = "Velmor-PivotMaster-QX";

TEST(PivotMaster, RegistersThirteenLevelLinesAndItsSettingsUnderPivot) {
    auto host = vqxtest::Load(kPivot);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    EXPECT_EQ(r.Caption, "Velmor Pivot Master (QX)");
    EXPECT_EQ(r.Pane, 0);
    EXPECT_EQ(r.BlankMarker, kBlank);
    stftest::ExpectLines(r, {{"PP", 0, 0, 2, 0x0090C0, 0},
                             {"R1", 0, 0, 2, 0x0000FF, 0},
                             {"R2", 0, 0, 2, 0x0000FF, 0},
                             {"R3", 0, 0, 2, 0x0000FF, 0},
                             {"S1", 0, 0, 2, 0x00A000, 0},
                             {"S2", 0, 0, 2, 0x00A000, 0},
                             {"S3", 0, 0, 2, 0x00A000, 0},
                             {"M1", 0, 0, 1, 0x808080, 0},
                             {"M2", 0, 0, 1, 0x808080, 0},
                             {"M3", 0, 0, 1, 0x808080, 0},
                             {"M4", 0, 0, 1, 0x808080, 0},
                             {"M5", 0, 0, 1, 0x808080, 0},
                             {"M6", 0, 0, 1, 0x808080, 0}});
    stftest::ExpectSettings(
        *host, {{"Pivot", "Pivot type", 5, "0 (Classic)", {}, {"Classic", "Fibonacci", "Camarilla", "Woodie"}},
                {"Pivot", "Pivot period", 5, "2 (D1)", {}, {"H1", "H4", "D1", "W1", "MN"}},
                {"Pivot", "Shift hours", 1, "0", {}, {}},
                {"Pivot", "Merge Sunday into Monday", 4, "true", {}, {}},
                {"Pivot", "Show PP", 4, "true", {}, {}},
                {"Pivot", "Show R1/R2/R3", 4, "true", {}, {}},
                {"Pivot", "Show S1/S2/S3", 4, "true", {}, {}},
                {"Pivot", "Show mid lines", 4, "false", {}, {}},
                {"Pivot", "Lookback bars (newest)", 1, "50000", std::make_pair(1.0, 2147483647.0), {}}});
    EXPECT_EQ(r.Groups, std::vector<std::string>{"Pivot"});
    EXPECT_NO_VIOLATIONS(*host);
}

// The fields stand in the order in which the plugin registers its lines, so the brace lists in the
// tables and AsLines can be compared with LevelsAt position by position.
struct TLevels {
    double PP, R1, R2, R3, S1, S2, S3, M1, M2, M3, M4, M5, M6;
    std::vector<double> AsLines() const { return {PP, R1, R2, R3, S1, S2, S3, M1, M2, M3, M4, M5, M6}; }
};

std::vector<double> LevelsAt(const standin::THost& host, int32_t index) {
    std::vector<double> v;
    for (int line = 0; line < 13; ++line) v.push_back(host.LineValue(line, index));
    return v;
}

// The size check ends only this helper when it fails, not the calling test. It has to come first,
// because the loop indexes got by the size of want.
void ExpectLevels(const std::vector<double>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        if (want[k] == kBlank)
            EXPECT_EQ(got[k], kBlank) << "line " << k;
        else
            EXPECT_NEAR(got[k], want[k], 1e-9) << "line " << k;
    }
}

struct TTypeCase {
    const char* Type;
    TLevels Levels;  // from H 120, L 100, C 116, worked by hand
};

class PivotTypes : public ::testing::TestWithParam<TTypeCase> {};

// With the merge, Monday's levels (and the Sunday bar's) come from Friday
// together with Saturday: H 120, L 100, C 116.
TEST_P(PivotTypes, MondayLevelsFromFridayAndSaturday) {
    auto host = vqxtest::Load(kPivot);
    ASSERT_TRUE(host);
    // The mid lines are off by default, so they are switched on here; otherwise M1 to M6 would be
    // blank and the last six values of each table row could not match.
    stftest::RunWith(*host, vqxtest::Bars(kWeekendRows), 60, {{"Pivot type", GetParam().Type}, {"Show mid lines", "true"}});
    // These are Monday 01:00, Monday 00:00 and Sunday 22:00, which share one period once Sunday is
    // merged into Monday.
    for (int32_t index : {0, 1, 2}) {
        SCOPED_TRACE("bar " + std::to_string(index));
        ExpectLevels(LevelsAt(*host, index), GetParam().Levels.AsLines());
    }
    EXPECT_NO_VIOLATIONS(*host);
}

// Worked for Classic: PP = (120 + 100 + 116) / 3 = 112, R1 = 2 * 112 - 100 = 124, R2 = 112 + 20 =
// 132, R3 = 120 + 2 * 12 = 144 and M1 = (112 + 124) / 2 = 118. Woodie counts the close twice, so
// PP = (120 + 100 + 232) / 4 = 113, and its other levels follow from that. Camarilla measures from
// the close: 1.1 * 20 = 22, so R3 = 116 + 22 / 4 = 121.5.
INSTANTIATE_TEST_SUITE_P(
    Table, PivotTypes,
    ::testing::Values(
        TTypeCase{"Classic", {112, 124, 132, 144, 104, 92, 84, 118, 128, 138, 108, 98, 88}},
        TTypeCase{"Fibonacci",
                  {112, 119.64, 124.36, 132, 104.36, 99.64, 92, 115.82, 122, 128.18, 108.18, 102, 95.82}},
        TTypeCase{"Camarilla",
                  {112, 116 + 22.0 / 12, 116 + 22.0 / 6, 121.5, 116 - 22.0 / 12, 116 - 22.0 / 6, 110.5,
                   (112 + 116 + 22.0 / 12) / 2, (232 + 22.0 / 12 + 22.0 / 6) / 2, (116 + 22.0 / 6 + 121.5) / 2,
                   (112 + 116 - 22.0 / 12) / 2, (232 - 22.0 / 12 - 22.0 / 6) / 2, (116 - 22.0 / 6 + 110.5) / 2}},
        TTypeCase{"Woodie", {113, 126, 133, 146, 106, 93, 86, 119.5, 129.5, 139.5, 109.5, 99.5, 89.5}}),
    [](const auto& info) { return std::string(info.param.Type); });

TEST(PivotMaster, FridayAndSaturdayShowThursdayAndTheOldestPeriodStaysBlank) {
    auto host = vqxtest::Load(kPivot);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, vqxtest::Bars(kWeekendRows), 60, {});
    // Thursday: H 110, L 95, C 104 (its newest bar).
    const std::vector<double> thursday = {103, 111, 118, 126, 96, 88, 81, kBlank, kBlank, kBlank, kBlank, kBlank, kBlank};
    // Saturday 01:00 and both Friday bars form one merged day, so they share Thursday's levels: PP
    // = (110 + 95 + 104) / 3 = 103 and R1 = 2 * 103 - 95 = 111. The mid lines are blank because
    // their setting is left at its default.
    for (int32_t index : {3, 4, 5}) ExpectLevels(LevelsAt(*host, index), thursday);
    // The two Thursday bars belong to the oldest period on the chart, which has no earlier bars to
    // take levels from.
    for (int32_t index : {6, 7}) ExpectLevels(LevelsAt(*host, index), std::vector<double>(13, kBlank));
    EXPECT_NO_VIOLATIONS(*host);
}

// Only the PP line is compared. It combines the high, low and close of the previous period, which
// is enough to show where a period was cut.
struct TPeriodCase {
    const char* Name;
    TSettings Settings;
    std::vector<double> PP;  // by bar index, newest first
};

class PivotPeriods : public ::testing::TestWithParam<TPeriodCase> {};

TEST_P(PivotPeriods, PivotOfEachBarWorkedByHand) {
    auto host = vqxtest::Load(kPivot);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, vqxtest::Bars(kWeekendRows), 60, GetParam().Settings);
    const auto pp = Line(*host, 0);
    ASSERT_EQ(pp.size(), GetParam().PP.size());
    for (size_t i = 0; i < pp.size(); ++i) {
        if (GetParam().PP[i] == kBlank)
            EXPECT_EQ(pp[i], kBlank) << "bar " << i;
        else
            EXPECT_NEAR(pp[i], GetParam().PP[i], 1e-9) << "bar " << i;
    }
    EXPECT_NO_VIOLATIONS(*host);
}

constexpr double B = kBlank;
// The fractions are high + low + close over 3. In DaysUnmerged, Monday takes Sunday's 119 + 115 +
// 118 = 352 and Sunday takes Saturday's 120 + 107 + 116 = 343. In DaysShiftedTwoHours, Thursday
// keeps only its 20:00 bar, 110 + 95 + 105 = 310. In LookbackOne, bars 0 and 1 carry levels, and
// those still come from Friday and Saturday bars further back: the setting limits the bars drawn,
// not the bars read.
INSTANTIATE_TEST_SUITE_P(
    Table, PivotPeriods,
    ::testing::Values(
        // Without the merge Saturday and Sunday are days of their own.
        TPeriodCase{"DaysUnmerged",
                    {{"Merge Sunday into Monday", "false"}},
                    {352.0 / 3, 352.0 / 3, 343.0 / 3, 326.0 / 3, 103, 103, B, B}},
        // Shifted two hours, Thursday 23:00 opens Friday and Sunday 22:00 Monday.
        TPeriodCase{"DaysShiftedTwoHours", {{"Shift hours", "2"}}, {112, 112, 112, 310.0 / 3, 310.0 / 3, 310.0 / 3, 310.0 / 3, B}},
        // Weeks from Saturday 00:00: Saturday to Monday take Thursday and Friday.
        TPeriodCase{"Weeks", {{"Pivot period", "W1"}}, {107, 107, 107, 107, B, B, B, B}},
        // Four-hour blocks: Thursday's 20:00 and 23:00 bars share one, and so do
        // Monday's 00:00 and 01:00 after Sunday's 20:00 block.
        TPeriodCase{"FourHours",
                    {{"Pivot period", "H4"}},
                    {352.0 / 3, 352.0 / 3, 343.0 / 3, 328.0 / 3, 322.0 / 3, 103, B, B}},
        TPeriodCase{"MonthOfOnePeriod", {{"Pivot period", "MN"}}, {B, B, B, B, B, B, B, B}},
        TPeriodCase{"LookbackOne", {{"Lookback bars (newest)", "1"}}, {112, 112, B, B, B, B, B, B}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(PivotMaster, ShownGroupsSwitchOffAloneWhileTheMidLinesStillUseThePivot) {
    auto host = vqxtest::Load(kPivot);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, vqxtest::Bars(kWeekendRows), 60,
                     {{"Show PP", "false"}, {"Show S1/S2/S3", "false"}, {"Show mid lines", "true"}});
    // M1 = (112 + 124) / 2 = 118 and M4 = (112 + 104) / 2 = 108 need PP and S1, both hidden here.
    // Hiding a line must therefore not remove its value from the calculation.
    ExpectLevels(LevelsAt(*host, 0), {B, 124, 132, 144, B, B, B, 118, 128, 138, 108, 98, 88});
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(PivotMaster, ChoicesOutsideTheirRangesGiveClassicLevelsOfDays) {
    auto host = vqxtest::Load(kPivot);
    ASSERT_TRUE(host);
    // Neither number names an entry of its list: there are four types and five periods. The
    // expected values are those of Classic and D1, which are also the defaults.
    stftest::StoreRaw(*host, "Pivot type", 7);
    stftest::StoreRaw(*host, "Pivot period", -1);
    host->OnParamsChange();
    vqxtest::RunFull(*host, vqxtest::Bars(kWeekendRows), 60);
    ExpectLevels(LevelsAt(*host, 0), {112, 124, 132, 144, 104, 92, 84, B, B, B, B, B, B});
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(PivotMaster, AFlatPreviousPeriodPutsEveryLevelOnItsPrice) {
    auto bars = vqxtest::Bars(kWeekendRows);
    // Positions 2 to 4, oldest first, are Friday 00:00, Friday 15:00 and Saturday 01:00, the whole
    // merged day before Monday. With high, low and close all 109 the range is 0, so each formula
    // comes down to 109, mid lines included.
    for (size_t i = 2; i <= 4; ++i) bars[i].Open = bars[i].High = bars[i].Low = bars[i].Close = 109;
    for (const char* type : {"Classic", "Fibonacci", "Camarilla", "Woodie"}) {
        SCOPED_TRACE(type);
        auto host = vqxtest::Load(kPivot);
        ASSERT_TRUE(host);
        stftest::RunWith(*host, bars, 60, {{"Pivot type", type}, {"Show mid lines", "true"}});
        ExpectLevels(LevelsAt(*host, 0), std::vector<double>(13, 109));
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// The key rule of a pivot period, for the reference.
TKeyRule RuleOf(const std::string& period, int shift, bool merge) {
    // Merge is passed on for days alone. The other rules leave it at its default, which
    // ReferenceKey does not read for them, so the feed cases with hours, weeks and months expect
    // the plugin to ignore the merge too. Any other text, D1 included, gives days.
    if (period == "H1") return {TRule::MinuteBlock, 60, shift};
    if (period == "H4") return {TRule::MinuteBlock, 240, shift};
    if (period == "W1") return {TRule::SaturdayWeek, 0, shift};
    if (period == "MN") return {TRule::Month, 0, shift};
    return {TRule::Day, 0, shift, merge};
}

// The type numbers follow the plugin's list: 0 Classic, 1 Fibonacci, 2 Camarilla, 3 Woodie. Woodie
// differs from Classic only in PP and shares the last branch. Camarilla builds R and S from the
// close, so there PP enters only M1 and M4.
TLevels ReferenceLevels(int type, double H, double L, double C) {
    const double r = H - L;
    TLevels v{};
    v.PP = type == 3 ? (H + L + 2 * C) / 4 : (H + L + C) / 3;
    if (type == 1) {
        const double f[3] = {0.382, 0.618, 1.0};
        v.R1 = v.PP + f[0] * r, v.R2 = v.PP + f[1] * r, v.R3 = v.PP + f[2] * r;
        v.S1 = v.PP - f[0] * r, v.S2 = v.PP - f[1] * r, v.S3 = v.PP - f[2] * r;
    } else if (type == 2) {
        v.R1 = C + 1.1 * r / 12, v.R2 = C + 1.1 * r / 6, v.R3 = C + 1.1 * r / 4;
        v.S1 = C - 1.1 * r / 12, v.S2 = C - 1.1 * r / 6, v.S3 = C - 1.1 * r / 4;
    } else {
        v.R1 = 2 * v.PP - L, v.R2 = v.PP + r, v.R3 = H + 2 * (v.PP - L);
        v.S1 = 2 * v.PP - H, v.S2 = v.PP - r, v.S3 = L - 2 * (H - v.PP);
    }
    v.M1 = (v.PP + v.R1) / 2, v.M2 = (v.R1 + v.R2) / 2, v.M3 = (v.R2 + v.R3) / 2;
    v.M4 = (v.PP + v.S1) / 2, v.M5 = (v.S1 + v.S2) / 2, v.M6 = (v.S2 + v.S3) / 2;
    return v;
}

struct TFeedCase {
    const char* Name;
    int Type;
    const char* Period;
    int Shift;
    bool Merge;
    bool MonthEnd;  // the feed over the month end, else the daylight-saving one
};

class PivotOnFeeds : public ::testing::TestWithParam<TFeedCase> {};

TEST_P(PivotOnFeeds, MatchLevelsOfThePreviousRunOfBars) {
    const TFeedCase& c = GetParam();
    const auto bars = c.MonthEnd ? MonthEndFeed() : DaylightSavingFeed();
    auto host = vqxtest::Load(kPivot);
    ASSERT_TRUE(host);
    const char* types[4] = {"Classic", "Fibonacci", "Camarilla", "Woodie"};
    stftest::RunWith(*host, bars, 15,
                     {{"Pivot type", types[c.Type]},
                      {"Pivot period", c.Period},
                      {"Shift hours", std::to_string(c.Shift)},
                      {"Merge Sunday into Monday", c.Merge ? "true" : "false"},
                      {"Show mid lines", "true"}});
    // The reference works on the bars the host itself shows, so both sides cut the same chart into
    // periods.
    const auto chart = ChartBars(*host);
    const auto previous = PreviousRuns(chart, RuleOf(c.Period, c.Shift, c.Merge));
    const auto n = static_cast<int32_t>(chart.size());
    int32_t drawn = 0;
    for (int32_t pos = 0; pos < n; ++pos) {
        // The reference counts from the oldest bar and the host from the newest, so position 0 is
        // index n - 1.
        const int32_t index = n - 1 - pos;
        SCOPED_TRACE("bar " + std::to_string(index));
        const TPrevious& p = previous[static_cast<size_t>(pos)];
        if (pos == 0 || !p.Found) {
            ExpectLevels(LevelsAt(*host, index), std::vector<double>(13, kBlank));
            continue;
        }
        ++drawn;
        ExpectLevels(LevelsAt(*host, index), ReferenceLevels(c.Type, p.High, p.Low, p.Close).AsLines());
        // One wrong period would fail on each of its bars, so the test stops at the first bar that
        // differs.
        if (HasFailure()) return;
    }
    // Without this the test would also pass on a feed where almost no bar has a previous period
    // and blanks are compared with blanks.
    EXPECT_GT(drawn, n / 4);
    EXPECT_NO_VIOLATIONS(*host);
}

// The month cases use the feed over the month end, since a monthly level needs bars from an
// earlier month. The shifts run both ways, so period ends fall before and after midnight of the
// bar times.
INSTANTIATE_TEST_SUITE_P(Table, PivotOnFeeds,
                         ::testing::Values(TFeedCase{"ClassicDays", 0, "D1", 0, true, false},
                                           TFeedCase{"FibonacciDaysUnmerged", 1, "D1", 0, false, false},
                                           TFeedCase{"CamarillaDaysShiftedTwo", 2, "D1", 2, true, false},
                                           TFeedCase{"WoodieDaysShiftedBackThree", 3, "D1", -3, true, false},
                                           TFeedCase{"ClassicHours", 0, "H1", 0, true, false},
                                           TFeedCase{"ClassicFourHoursShifted", 0, "H4", 1, true, false},
                                           TFeedCase{"ClassicWeeks", 0, "W1", 0, true, false},
                                           TFeedCase{"WoodieWeeksShifted", 3, "W1", 2, true, false},
                                           TFeedCase{"ClassicMonths", 0, "MN", 0, true, true},
                                           TFeedCase{"ClassicMonthsShifted", 0, "MN", 3, true, true},
                                           TFeedCase{"ClassicDaysOverTheMonthEnd", 0, "D1", 0, true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(PivotMaster, ASettingChangeTakesEffectAtTheNextRecalculation) {
    const auto bars = DaylightSavingFeed();
    auto changed = vqxtest::Load(kPivot);
    auto fresh = vqxtest::Load(kPivot);
    ASSERT_TRUE(changed && fresh);
    vqxtest::RunFull(*changed, bars, 15);
    std::string error;
    // The host has already calculated with the defaults, so anything it kept from that run must be
    // dropped. No further calculation is asked for before the comparison: the buffers must match
    // those of a host that had these settings from the start.
    ASSERT_TRUE(standin::ChangeSettings(*changed, {{"Pivot type", "Woodie"}, {"Shift hours", "5"}}, &error)) << error;
    stftest::RunWith(*fresh, bars, 15, {{"Pivot type", "Woodie"}, {"Shift hours", "5"}});
    EXPECT_TRUE(vqxtest::SameBuffers(*changed, *fresh));
}

// History loaded at the old end while the newest bar's day stays the same:
// that day now has a previous day on the chart.
TEST(PivotMaster, OlderHistoryGivesTheCachedDayItsPreviousDay) {
    const auto yesterday = EvenBars("2024-03-05 00:00", 60, 24);
    // Both days are midweek, so no merge plays a part. The higher base keeps today's prices well
    // away from yesterday's, so levels taken from the wrong day would show.
    const auto today = EvenBars("2024-03-06 00:00", 60, 10, 1.2);
    auto host = vqxtest::Load(kPivot);
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, today, 60);
    EXPECT_EQ(host->LineValue(0, 0), kBlank);
    host->SetMarket(standin::TMarket(Joined(yesterday, today), 60), 60);
    // Only bar 0 is calculated, and its time and day are the same as before; what has changed is
    // the 24 bars behind it. A result remembered by day alone would leave the line blank.
    host->Calculate(0);
    double high = yesterday[0].High, low = yesterday[0].Low;
    for (const auto& b : yesterday) high = std::max(high, b.High), low = std::min(low, b.Low);
    EXPECT_NEAR(host->LineValue(0, 0), (high + low + yesterday.back().Close) / 3, 1e-12);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(PivotMaster, LiveReplayEndsEqualToAFullRecalculation) {
    stftest::ExpectReplayEqualsFull(kPivot, {});
    // The second run covers another branch of the work: hourly periods change far more often than
    // days, and the mid lines are drawn as well.
    stftest::ExpectReplayEqualsFull(kPivot, {{"Pivot period", "H1"}, {"Pivot type", "Camarilla"}, {"Show mid lines", "true"}});
}

TEST(PivotMaster, IndexesOutsideTheChartWriteNothing) {
    stftest::ExpectIndexOutsideChartWritesNothing(kPivot, {{"Pivot period", "H1"}});
}

}  // namespace
