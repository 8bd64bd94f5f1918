/*
 * Checks the Aroon plug-in through a test host: its registration, its Up and Down lines, its cross
 * arrows and its two level lines. Small tests build bars from highs and lows so that each expected
 * value can be worked out by hand, and a parametrised test compares longer charts with a plain
 * second calculation. Bars go in oldest first, but lines come back newest first, so index 0 is the
 * forming bar. The expected values are exact: they come from whole bar counts and a single
 * division, not from running sums.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BarTable.h"
#include "Drivers.h"
#include "PluginChecks.h"
#include "PluginRun.h"

namespace {

using stftest::kBlank;
using stftest::TSettings;
using vqxtest::Line;

const char* kAroon = "Velmor-Aroon-QX";

// In the order that Line returns, so the vectors are compared without turning. Up and Down are
// filled together; the cross vectors stay blank where there is no arrow.
struct TAroon {
    std::vector<double> Up, Down, UpCross, DownCross;  // newest first
};

// The field order matters, because the cases below fill it by position: {25, 70, true, true} is
// period, strong level, arrows, strong zone required. The weak level isn't here, since it plays no
// part in the reference values.
struct TAroonSettings {
    int Period = 14;
    double Strong = 70;
    bool Arrows = true, RequireStrong = false;
    TSettings AsSettings() const {
        return {{"Period", std::to_string(Period)},
                {"Strong level", std::to_string(Strong)},
                {"Show cross arrows", Arrows ? "true" : "false"},
                {"Require strong zone", RequireStrong ? "true" : "false"}};
    }
};

// Aroon worked out plainly, bars oldest first: bars since the window's
// extreme, the oldest of equal extremes counting.
TAroon ReferenceAroon(const std::vector<standin::TBar>& oldestFirst, const TAroonSettings& s) {
    const int n = static_cast<int>(oldestFirst.size());
    const int N = s.Period;
    auto bar = [&](int index) -> const standin::TBar& { return oldestFirst[n - 1 - index]; };
    TAroon a;
    for (auto* line : {&a.Up, &a.Down, &a.UpCross, &a.DownCross}) line->assign(n, kBlank);
    // Goes from the oldest bar to the newest, because the cross test reads the values of the bar
    // before, at i + 1.
    for (int i = n - 1; i >= 0; --i) {
        // The window is the bar itself and the N bars before it, N + 1 in all, so the N oldest
        // bars of the chart stay blank.
        if (i + N >= n) continue;
        double highest = bar(i).High, lowest = bar(i).Low;
        for (int b = i; b <= i + N; ++b) {
            highest = std::max(highest, bar(b).High);
            lowest = std::min(lowest, bar(b).Low);
        }
        int sinceHigh = 0, sinceLow = 0;
        for (int b = i; b <= i + N; ++b) {
            // b moves towards older bars and each match overwrites the last, so the oldest of
            // equal extremes stays. In a flat window that is N bars back, which gives 0 and not
            // 100.
            if (bar(b).High == highest) sinceHigh = b - i;
            if (bar(b).Low == lowest) sinceLow = b - i;
        }
        const double up = (N - sinceHigh) * 100.0 / N;
        const double down = (N - sinceLow) * 100.0 / N;
        a.Up[i] = up;
        a.Down[i] = down;
        // Index i + 1 is within the vector, since i + N is and N is at least 1. A blank Up there
        // means the bar before has no values at all, and the forming bar at index 0 gets no arrow.
        if (!s.Arrows || i == 0 || a.Up[i + 1] == kBlank) continue;
        const double prevUp = a.Up[i + 1], prevDown = a.Down[i + 1];
        // Lines that were equal may cross to either side, but they must differ now. With the
        // strong zone required, only the line that comes out on top has to reach the level, and
        // the arrow goes midway between the two.
        if (prevUp <= prevDown && up > down) {
            if (!s.RequireStrong || up >= s.Strong) a.UpCross[i] = (up + down) / 2;
        } else if (prevUp >= prevDown && down > up) {
            if (!s.RequireStrong || down >= s.Strong) a.DownCross[i] = (up + down) / 2;
        }
    }
    return a;
}

size_t Marks(const std::vector<double>& line) {
    size_t count = 0;
    for (double v : line) count += v != kBlank;
    return count;
}

// Bars from highs and lows, oldest first, an hour apart over a weekend.
std::vector<standin::TBar> BarsOf(const std::vector<std::pair<double, double>>& highLow) {
    std::vector<standin::TBar> bars;
    const double friday = vqxtest::At("2024-03-08 18:00");
    const double sunday = vqxtest::At("2024-03-10 22:00");
    for (size_t i = 0; i < highLow.size(); ++i) {
        // The first four bars are Friday 18:00 to 21:00 and the fifth is Sunday 22:00. i - 4 is
        // unsigned, but it is only worked out once i has reached 4.
        const double t = i < 4 ? friday + i / 24.0 : sunday + (i - 4) / 24.0;
        const double mid = (highLow[i].first + highLow[i].second) / 2;
        bars.push_back({t, mid, highLow[i].first, highLow[i].second, mid, 10});
    }
    return bars;
}

TEST(Aroon, RegistersTheLevelLinesFirstThenUpDownAndArrows) {
    auto host = vqxtest::Load(kAroon);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    const std::vector<std::string> calls = {
        "SetIndicatorCaption Velmor Aroon (QX)", "SetIndicatorPane 1", "SetScaleBounds 0 100",
        "SetBlankValue 2147483647", "SetLineCount 6", "AllocateBuffer 1", "AllocateBuffer 2", "AllocateBuffer 3",
        "AllocateBuffer 4", "AllocateBuffer 5", "AllocateBuffer 6", "BindLine 4 5", "SetLineLook 4", "BindLine 5 6",
        "SetLineLook 5", "SetLineCaption 4 Strong level", "SetLineCaption 5 Weak level", "BindLine 0 1",
        "SetLineLook 0", "BindLine 1 2", "SetLineLook 1", "BindLine 2 3", "SetLineLook 2", "SetLineGlyph 2 233",
        "BindLine 3 4", "SetLineLook 3", "SetLineGlyph 3 234", "SetLineCaption 0 Aroon Up",
        "SetLineCaption 1 Aroon Down", "DeclareSettingGroup Aroon", "DeclareSetting Period kind 1",
        "SetSettingBounds Period 1 2147483647", "DeclareSetting Strong level kind 2", "DeclareSetting Weak level kind 2",
        "DeclareSetting Show cross arrows kind 4", "DeclareSetting Require strong zone kind 4"};
    EXPECT_EQ(r.Calls, calls);
    stftest::ExpectLines(r, {{"Aroon Up", 0, 0, 2, 0x0060A000, 0},
                             {"Aroon Down", 0, 0, 2, 0x00505AFF, 0},
                             {nullptr, 3, 0, 2, 0x0050A000, 233},
                             {nullptr, 3, 0, 2, 0x00505AFF, 234},
                             {"Strong level", 0, 2, 1, 0x00A0A0A0, 0},
                             {"Weak level", 0, 2, 1, 0x00A0A0A0, 0}});
    stftest::ExpectSettings(*host, {{"Aroon", "Period", 1, "14", std::make_pair(1.0, 2147483647.0), {}},
                                    {"Aroon", "Strong level", 2, "70", {}, {}},
                                    {"Aroon", "Weak level", 2, "30", {}, {}},
                                    {"Aroon", "Show cross arrows", 4, "true", {}, {}},
                                    {"Aroon", "Require strong zone", 4, "false", {}, {}}});
    EXPECT_EQ(r.ScaleBounds, std::make_pair(0.0, 100.0));
    // The levels are lines with a value at each bar, not fixed guide levels of the pane.
    EXPECT_TRUE(r.GuideLevels.empty());
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Aroon, PeriodOneIsAHundredOnlyWhenTheBarOutdoesTheOneBefore) {
    auto host = vqxtest::Load(kAroon);
    ASSERT_TRUE(host);
    // Oldest first; equal extremes count as the older bar's.
    stftest::RunWith(*host, BarsOf({{1.10, 1.00}, {1.12, 1.01}, {1.12, 0.99}, {1.11, 0.99}, {1.13, 1.02}, {1.13, 0.98}}),
                     60, {{"Period", "1"}});
    // Newest first: 1.13 only equals the high before, giving 0; 1.13 beats 1.11, giving 100; 1.11
    // is under 1.12, giving 0; 1.12 equals 1.12, giving 0; 1.12 beats 1.10, giving 100; the oldest
    // bar has nothing before it.
    EXPECT_EQ(Line(*host, 0), (std::vector<double>{0, 100, 0, 0, 100, kBlank}));
    EXPECT_EQ(Line(*host, 1), (std::vector<double>{100, 0, 0, 100, 0, kBlank}));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Aroon, AFlatMarketIsZeroOnBothLinesWithoutArrows) {
    auto host = vqxtest::Load(kAroon);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, BarsOf(std::vector<std::pair<double, double>>(40, {1.25, 1.25})), 60, {});
    for (int i = 0; i < 40; ++i) {
        // The default period of 14 needs 15 bars, so on 40 bars the last index with a value is 25.
        const double want = i <= 40 - 15 ? 0.0 : kBlank;
        EXPECT_EQ(host->LineValue(0, i), want) << i;
        EXPECT_EQ(host->LineValue(1, i), want) << i;
    }
    EXPECT_EQ(Marks(Line(*host, 2)) + Marks(Line(*host, 3)), 0u);
    EXPECT_NO_VIOLATIONS(*host);
}

// From a flat market a new extreme at bar index 1: the lines stood equal at
// 0 the bar before; the arrow stands at the midpoint of 100 and 0.
struct TFromEqualCase {
    const char* Name;
    std::pair<double, double> Breakout;
    int ArrowLine;
};

class AroonFromEqualLines : public ::testing::TestWithParam<TFromEqualCase> {};

TEST_P(AroonFromEqualLines, CrossWhereTheLinesStoodEqual) {
    // Seven bars, so hl[5] is bar index 1 and hl[6] the forming bar. Period 3 at index 2 looks at
    // indices 2 to 5, all flat, so both lines are 0. At index 1 the breakout takes one line to
    // 100, which also passes the default strong level of 70.
    std::vector<std::pair<double, double>> hl(7, {1.25, 1.20});
    hl[5] = GetParam().Breakout;
    auto host = vqxtest::Load(kAroon);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, BarsOf(hl), 60, {{"Period", "3"}, {"Require strong zone", "true"}});
    ASSERT_EQ(host->LineValue(0, 2), 0.0);
    ASSERT_EQ(host->LineValue(1, 2), 0.0);
    EXPECT_EQ(host->LineValue(GetParam().ArrowLine, 1), 50.0);
    EXPECT_EQ(Marks(Line(*host, 2)) + Marks(Line(*host, 3)), 1u);
    EXPECT_NO_VIOLATIONS(*host);
}

INSTANTIATE_TEST_SUITE_P(Cases, AroonFromEqualLines,
                         ::testing::Values(TFromEqualCase{"NewHigh", {1.30, 1.20}, 2},
                                           TFromEqualCase{"NewLow", {1.25, 1.15}, 3}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Period 14: the window's highest high leaves it, so Aroon Up jumps from 0
// to the next high 5 bars back, 900 / 14 = 64.29, over Aroon Down 400 / 14.
std::vector<standin::TBar> UpCrossBelowStrong() {
    // At index 2 the window reaches back to index 16, so the high of 2.0 is 14 bars old and Up is
    // 0; at index 1 it ends at 15 and the 1.9 takes over. The low at index 11 ages from 9 to 10
    // bars, taking Down from 500 / 14 to 400 / 14. 64.29 stays under the strong level of 70.
    std::vector<std::pair<double, double>> hl(17, {1.5, 1.2});
    hl[0] = {2.0, 1.2};   // bar index 16
    hl[10] = {1.9, 1.2};  // bar index 6
    hl[5] = {1.5, 1.0};   // bar index 11
    return BarsOf(hl);
}

TEST(Aroon, AStrongZoneKeepsAnUpCrossBelowTheStrongLevelUnmarked) {
    for (bool require : {false, true}) {
        SCOPED_TRACE(require ? "strong zone required" : "any cross");
        auto host = vqxtest::Load(kAroon);
        ASSERT_TRUE(host);
        stftest::RunWith(*host, UpCrossBelowStrong(), 60, {{"Require strong zone", require ? "true" : "false"}});
        EXPECT_EQ(host->LineValue(0, 2), 0.0);
        EXPECT_EQ(host->LineValue(1, 2), 500.0 / 14);
        EXPECT_EQ(host->LineValue(0, 1), 900.0 / 14);
        EXPECT_EQ(host->LineValue(1, 1), 400.0 / 14);
        EXPECT_EQ(host->LineValue(2, 1), require ? kBlank : (900.0 / 14 + 400.0 / 14) / 2);
        EXPECT_EQ(Marks(Line(*host, 3)), 0u);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(Aroon, TheHighestHighOnTheCurrentBarIsAHundred) {
    // Sixteen bars are just enough for period 14 to have values at indices 0 and 1. Both lines are
    // 0 at index 1 and Up is 100 at index 0, a full cross, so only the rule for the forming bar
    // keeps the arrow away.
    std::vector<std::pair<double, double>> hl(16, {1.5, 1.2});
    hl[15] = {1.6, 1.3};
    auto host = vqxtest::Load(kAroon);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, BarsOf(hl), 60, {});
    EXPECT_EQ(host->LineValue(0, 0), 100.0);
    EXPECT_EQ(host->LineValue(1, 0), 0.0);
    EXPECT_EQ(host->LineValue(2, 0), kBlank);  // never an arrow on the forming bar
}

class AroonOnTheSample : public ::testing::TestWithParam<std::pair<const char*, TAroonSettings>> {};

TEST_P(AroonOnTheSample, MatchesAroonWorkedOutPlainly) {
    const auto& s = GetParam().second;
    const auto bars = stftest::WithFlatBars(stftest::SampleChart(), 500, 40);
    auto host = vqxtest::Load(kAroon);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, bars, 15, s.AsSettings());
    const TAroon want = ReferenceAroon(bars, s);
    EXPECT_EQ(Line(*host, 0), want.Up);
    EXPECT_EQ(Line(*host, 1), want.Down);
    EXPECT_EQ(Line(*host, 2), want.UpCross);
    EXPECT_EQ(Line(*host, 3), want.DownCross);
    if (s.Arrows) {
        // Without this, the arrow comparison could pass on lines that are blank throughout.
        EXPECT_GT(Marks(want.UpCross) + Marks(want.DownCross), 5u);
    }
    EXPECT_NO_VIOLATIONS(*host);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, AroonOnTheSample,
    ::testing::Values(std::make_pair("Defaults", TAroonSettings{}), std::make_pair("PeriodOne", TAroonSettings{1}),
                      std::make_pair("StrongZone", TAroonSettings{25, 70, true, true}),
                      std::make_pair("LowStrongZone", TAroonSettings{14, 50, true, true}),
                      std::make_pair("NoArrows", TAroonSettings{14, 70, false, false})),
    [](const auto& info) { return std::string(info.param.first); });

TEST(Aroon, TheLevelLinesHoldTheLevelsAtEveryBarAndFollowAChange) {
    auto host = vqxtest::Load(kAroon);
    ASSERT_TRUE(host);
    auto bars = stftest::SampleChart();
    bars.resize(5);  // too short for any Aroon value
    vqxtest::RunFull(*host, bars, 15);
    EXPECT_EQ(Line(*host, 4), std::vector<double>(5, 70.0));
    EXPECT_EQ(Line(*host, 5), std::vector<double>(5, 30.0));
    for (int line = 0; line < 4; ++line) EXPECT_EQ(Marks(Line(*host, line)), 0u) << line;
    std::string error;
    // The lines are read right after the change without another run from the test, so the change
    // itself must refill them. The -4 lies outside the scale of 0 to 100 and is still stored as it
    // is.
    ASSERT_TRUE(standin::ChangeSettings(*host, {{"Strong level", "82.5"}, {"Weak level", "-4"}}, &error)) << error;
    EXPECT_EQ(Line(*host, 4), std::vector<double>(5, 82.5));
    EXPECT_EQ(Line(*host, 5), std::vector<double>(5, -4.0));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Aroon, FirstValuesNeedPeriodPlusOneBars) {
    const auto bars = stftest::SampleChart();
    const int n = static_cast<int>(bars.size());
    auto host = vqxtest::Load(kAroon);
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, bars, 15);
    // With n bars, index n - 15 has exactly 14 older bars behind it and index n - 14 only 13.
    EXPECT_NE(host->LineValue(0, n - 15), kBlank);
    EXPECT_EQ(host->LineValue(0, n - 14), kBlank);
    EXPECT_EQ(host->LineValue(1, n - 14), kBlank);
}

TEST(Aroon, LongestPeriodGivesBlanksFast) { stftest::ExpectBlankAtLongestPeriod(kAroon, {0, 1, 2, 3}); }

TEST(Aroon, AnIndexOutsideTheChartWritesNothing) {
    stftest::ExpectIndexOutsideChartWritesNothing(kAroon, {{"Period", "1"}});
}

TEST(Aroon, LiveReplayEndsEqualToAFullRecalculation) {
    // While a bar forms, a new extreme can change both its lines, and its arrow is only due once
    // it has closed; the replay must settle on the same values.
    stftest::ExpectReplayEqualsFull(kAroon, {});
    stftest::ExpectReplayEqualsFull(kAroon, {{"Period", "5"}, {"Require strong zone", "true"}});
}

}  // namespace
