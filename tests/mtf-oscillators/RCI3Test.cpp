#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "../single-timeframe/PluginChecks.h"
#include "BarTable.h"
#include "Drivers.h"
#include "OscillatorCharts.h"
#include "OscillatorReference.h"
#include "PluginRun.h"
#include "ThreeLineRegistration.h"
#include "ThreeLineRuns.h"

namespace {

using mtfref::kBlank;
using mtfref::TSettings;

const char* kRCI3 = "Velmor-RCI3-QX";
enum { kUpperLine = 3, kLowerLine = 4, kZeroLine = 5, kBullLine = 6, kBearLine = 7 };

TEST(RCI3, RegistersAsItsTablesSay) {
    auto host = vqxtest::Load(kRCI3);
    ASSERT_TRUE(host);
    mtfref::ExpectThreeLineRegistration(
        *host, {"Velmor RCI3 MTF (QX)",
                mtfref::TRange{-100, 100},
                std::nullopt,
                {{"RCI short", 0, 0, 2, 0xFF901E, 0},
                 {"RCI mid", 0, 0, 2, 0x0080F0, 0},
                 {"RCI long", 0, 0, 2, 0x0000FF, 0},
                 {"Upper level", 0, 2, 1, 0xA0A0A0, 0},
                 {"Lower level", 0, 2, 1, 0xA0A0A0, 0},
                 {"Zero", 0, 2, 1, 0xA0A0A0, 0},
                 {"Bull divergence", 3, 0, 2, 0x00A000, 233},
                 {"Bear divergence", 3, 0, 2, 0x0000FF, 234}},
                {0, 1, 2, 3, 4, 5, 6, 7},
                "RCI periods",
                {"9", "26", "52"},
                {3, 500},
                {{"Level (+/-)", 2, "80", mtfref::TRange{0, 100}}, {"Show level lines", 4, "true", std::nullopt}},
                mtfref::TRange{5, 500}});
}

// Worked by hand on the chart's own bars: ranks count the closes strictly
// above, so equal closes share the best rank of their group.
struct TChartCase {
    const char* Name;
    std::vector<double> Closes;  // oldest first
    int Period;
    std::vector<double> Short;  // newest first
};

class RCI3ChartLine : public ::testing::TestWithParam<TChartCase> {};

TEST_P(RCI3ChartLine, RanksTheClosesOfTheWindow) {
    const TChartCase& c = GetParam();
    auto host = vqxtest::Load(kRCI3);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, vqxtest::BarsFromCloses("2024-03-05 09:00", 15, c.Closes), 15, 15,
                    {{"Short period", std::to_string(c.Period)}});
    EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, 0), c.Short, "short line", 1e-12));
    EXPECT_NO_VIOLATIONS(*host);
}

const double B = kBlank;
INSTANTIATE_TEST_SUITE_P(
    Cases, RCI3ChartLine,
    ::testing::Values(
        // Every price rank 1: Sum = 0 + 1 + ... + 64 = 204, Den = 720.
        TChartCase{"nine equal closes", std::vector<double>(9, 1.2), 9, {-70, B, B, B, B, B, B, B, B}},
        TChartCase{"three equal closes", std::vector<double>(4, 1.2), 3, {-25, -25, B, B}},
        // Newest first 1.3, 1.2, 1.2: ranks 1, 2, 2; D = 0, 0, -1.
        TChartCase{"tie below the newest", {1.2, 1.2, 1.3}, 3, {75, B, B}},
        // Newest first 1.2, 1.3, 1.3: ranks 3, 1, 1; Sum = 9 gives -125, held at -100.
        TChartCase{"tie above the newest", {1.3, 1.3, 1.2}, 3, {-100, B, B}},
        // Newest first 1.4, 1.1, 1.3, 1.2: ranks 1, 4, 2, 3; Sum = 6, Den = 60.
        TChartCase{"mixed", {1.2, 1.3, 1.1, 1.4}, 4, {40, B, B, B}},
        TChartCase{"rising", {1.1, 1.2, 1.3, 1.4, 1.5}, 3, {100, 100, 100, B, B}},
        TChartCase{"falling", {1.5, 1.4, 1.3, 1.2, 1.1}, 3, {-100, -100, -100, B, B}}),
    [](const auto& info) {
        std::string n = info.param.Name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(RCI3, OnThirtyChartBarsTheDefaultPeriodsReachAsFarAsTheirWindows) {
    auto host = vqxtest::Load(kRCI3);
    ASSERT_TRUE(host);
    auto bars = mtfref::SampleBars(15, 1);
    bars.resize(30);
    mtfref::RunWith(*host, bars, 15, 15, {});
    const int periods[3] = {9, 26, 52};
    for (int k = 0; k < 3; ++k) {
        const auto line = vqxtest::Line(*host, k);
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(line[static_cast<size_t>(i)] != kBlank, i <= 30 - periods[k]) << "line " << k << " bar " << i;
    }
}

// The lines on higher timeframes against the rank correlation worked through
// the aggregated series. The prices lie on a coarse grid, so windows hold
// equal closes.
class RCI3HigherTimeframe : public ::testing::TestWithParam<mtfref::TLinesCase> {};

std::vector<double> RCIOfSeries(const standin::TPeriodSeries& series, int period) {
    return mtfref::RCI(mtfref::Closes(series), period);
}

TEST_P(RCI3HigherTimeframe, MatchesTheRankCorrelationOfTheAggregatedSeries) {
    const auto bars = mtfref::CoarseBars(0.0005, 3);
    mtfref::ExpectLinesAsReference(kRCI3, bars, GetParam(), RCIOfSeries);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RCI3HigherTimeframe,
    ::testing::Values(mtfref::TLinesCase{"H1_H4_chart_on_M15", false, 15, {60, 240, 0}, {9, 26, 52}},
                      mtfref::TLinesCase{"H1_H4_D1_on_M15_with_holes", true, 15, {60, 240, 1440}, {9, 5, 3}},
                      mtfref::TLinesCase{"M30_H1_M15_on_M15_with_holes", true, 15, {30, 60, 15}, {300, 3, 500}},
                      mtfref::TLinesCase{"H4_D1_on_H1", false, 60, {240, 1440, 60}, {9, 3, 26}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Not vacuous: the hourly windows of the coarse chart do hold equal closes.
TEST(RCI3, TheCoarseChartHoldsEqualClosesInItsHourlyWindows) {
    const standin::TMarket market(mtfref::CoarseBars(0.0005, 3), 15);
    const auto closes = mtfref::Closes(*market.Series(60));
    size_t withTies = 0;
    for (size_t t = 8; t < closes.size(); ++t)
        withTies += std::set<double>(closes.begin() + static_cast<long>(t) - 8, closes.begin() + static_cast<long>(t) + 1).size() < 9;
    EXPECT_GT(withTies, closes.size() / 4);
}

// A timeframe at or below the chart's period, or a choice index out of
// range, reads the chart's own bars.
TEST(RCI3, TimeframesAtOrBelowTheChartPeriodAndStrayIndexesReadTheChart) {
    const auto bars = mtfref::SampleBars(15, 2);
    auto reference = vqxtest::Load(kRCI3);
    ASSERT_TRUE(reference);
    mtfref::RunWith(*reference, bars, 15, 60, {});
    for (const int32_t choice : {3, 1, 5, 10, -1}) {
        auto host = vqxtest::Load(kRCI3);
        ASSERT_TRUE(host);
        for (const char* name : {"Short timeframe", "Mid timeframe", "Long timeframe"})
            stftest::StoreRaw(*host, name, choice);
        host->SetMarket(standin::TMarket(bars, 15), 60);
        standin::FullRecalculation(*host);
        EXPECT_TRUE(vqxtest::SameBuffers(*host, *reference)) << "choice " << choice;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// The chart's own period is read from the chart's bars, so a host without
// the series lookup still draws those lines; higher timeframes stay blank.
TEST(RCI3, WithoutTheSeriesLookupOnlyTheChartPeriodLinesAreDrawn) {
    standin::THostOptions options;
    options.NoSeriesBarAt = true;
    auto thin = vqxtest::Load(kRCI3, options);
    auto normal = vqxtest::Load(kRCI3);
    ASSERT_TRUE(thin && normal);
    const TSettings settings = {{"Mid timeframe", "H1"}, {"Long timeframe", "M15"}};
    const auto bars = mtfref::SampleBars(15, 1);
    mtfref::RunWith(*thin, bars, 15, 15, settings);
    mtfref::RunWith(*normal, bars, 15, 15, settings);
    EXPECT_EQ(vqxtest::Line(*thin, 0), vqxtest::Line(*normal, 0));
    EXPECT_EQ(vqxtest::Line(*thin, 2), vqxtest::Line(*normal, 2));
    EXPECT_NE(vqxtest::Line(*thin, 0), std::vector<double>(bars.size(), kBlank));
    EXPECT_EQ(vqxtest::Line(*thin, 1), std::vector<double>(bars.size(), kBlank));
    EXPECT_NO_VIOLATIONS(*thin);
}

struct TLevelCase {
    TSettings Settings;
    double Upper, Lower, Zero;
};

TEST(RCI3, LevelLinesFollowTheirSettingsOnEveryBar) {
    const auto bars = vqxtest::BarsFromCloses("2024-03-05 09:00", 15, {1.1, 1.2, 1.15, 1.18, 1.17});
    for (const TLevelCase& c : {TLevelCase{{}, 80, -80, 0}, TLevelCase{{{"Level (+/-)", "35.5"}}, 35.5, -35.5, 0},
                                TLevelCase{{{"Show level lines", "false"}}, B, B, B}}) {
        auto host = vqxtest::Load(kRCI3);
        ASSERT_TRUE(host);
        mtfref::RunWith(*host, bars, 15, 15, c.Settings);
        EXPECT_EQ(vqxtest::Line(*host, kUpperLine), std::vector<double>(bars.size(), c.Upper));
        EXPECT_EQ(vqxtest::Line(*host, kLowerLine), std::vector<double>(bars.size(), c.Lower));
        EXPECT_EQ(vqxtest::Line(*host, kZeroLine), std::vector<double>(bars.size(), c.Zero));
    }
}

// The marks over the whole chart are those of the divergence step worked
// through the drawn short line with the fixed gates, whatever the level. A
// short period on prices of a coarse grid puts many values on the gates.
TEST(RCI3, DivergenceMarksUseTheFixedGatesWhateverTheLevel) {
    const mtfref::TGates gates{-50, -60, 50, 60};
    const std::vector<standin::TBar> charts[] = {mtfref::SampleBars(15, 3), mtfref::CoarseBars(0.0005, 3)};
    size_t shownMarks = 0, hiddenMarks = 0;
    for (const TSettings& settings :
         {TSettings{}, TSettings{{"Level (+/-)", "20"}}, TSettings{{"Level (+/-)", "100"}},
          TSettings{{"Short period", "4"}}, TSettings{{"Short period", "5"}, {"Divergence lookback", "40"}},
          TSettings{{"Short timeframe", "H1"}, {"Divergence lookback", "60"}}, TSettings{{"Divergence lookback", "5"}},
          TSettings{{"Show divergence", "false"}}})
    for (const auto& bars : charts) {
        auto host = vqxtest::Load(kRCI3);
        ASSERT_TRUE(host);
        mtfref::RunWith(*host, bars, 15, 15, settings);
        const auto line = vqxtest::Line(*host, 0);
        const auto m = mtfref::DivergenceReference(line, mtfref::ChartLows(*host), mtfref::ChartHighs(*host),
                                                   std::stoll(host->SettingText("Divergence lookback")),
                                                   host->SettingText("Show divergence") == "true", gates,
                                                   mtfref::TFBarsOfLine(*host, "Short timeframe"));
        EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, kBullLine), m.Bull, "bull marks", 0));
        EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, kBearLine), m.Bear, "bear marks", 0));
        size_t marks = 0;
        for (double v : m.Bull) marks += v != kBlank;
        for (double v : m.Bear) marks += v != kBlank;
        (host->SettingText("Show divergence") == "true" ? shownMarks : hiddenMarks) += marks;
        EXPECT_NO_VIOLATIONS(*host);
    }
    EXPECT_GT(shownMarks, 20u);
    EXPECT_EQ(hiddenMarks, 0u);
}

// With defaults on one-minute bars, the older trough is sought from five
// bars behind the candidate, also when the candidate's value runs on behind
// it. Fifteen equal closes hold the short line at -70 for seven bars (bars 3
// to 9, bar 3 with the chart's lowest low), a trough between higher values;
// bar 18 is a trough at about -84 that passes every test, but bar 8, inside
// the run, is the first trough of the window: -70 is not above itself, and
// there is no mark.
TEST(RCI3, OnTheChartsTimeframeTheOlderTroughIsSoughtFromFiveBarsBehindTheCandidate) {
    // Closes oldest first, in points above 1.1.
    const int points[] = {0, -3, -2, 1, 3, 0, -2, 0, 1, 0, 1, 4, 1, 2, -1, -2, 1, 3, 5, 7, 8, 11, 9, 7,
                          9, 7, 4, 2, 4, 6, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 6, 7};
    std::vector<double> closes;
    for (int p : points) closes.push_back(1.1 + p * 0.0001);
    auto bars = vqxtest::BarsFromCloses("2024-03-05 09:00", 1, closes);
    bars[bars.size() - 1 - 3].Low -= 0.001;
    auto host = vqxtest::Load(kRCI3);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, bars, 1, 1, {});
    const auto line = vqxtest::Line(*host, 0);
    for (int i = 4; i <= 9; ++i) ASSERT_EQ(line[static_cast<size_t>(i)], line[3]) << "bar " << i;
    ASSERT_NEAR(line[3], -70, 1e-9);  // nine equal closes
    ASSERT_GT(line[2], line[3]);
    ASSERT_GT(line[10], line[3]);
    ASSERT_LT(line[18], -60);
    ASSERT_LT(line[18], line[17]);
    ASSERT_LT(line[18], line[19]);
    EXPECT_EQ(host->LineValue(kBullLine, 3), kBlank);
    const auto m = mtfref::DivergenceReference(line, mtfref::ChartLows(*host), mtfref::ChartHighs(*host), 20, true,
                                               mtfref::TGates{-50, -60, 50, 60},
                                               mtfref::TFBarsOfLine(*host, "Short timeframe"));
    EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, kBullLine), m.Bull, "bull marks", 0));
    EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, kBearLine), m.Bear, "bear marks", 0));
    EXPECT_NO_VIOLATIONS(*host);
}

// Charts of 32 bars, one close digit each (oldest first, close 1.1 + digit /
// 1000), whose period-5 line has a pivot at bar 11 and the first older pivot
// of its kind at bar 19. Period-5 values are multiples of 5, so they land on
// the gates: 50 is not above 50, 60 not above 60.
struct TGateCase {
    const char* Name;
    const char* Digits;
    bool Peaks;
    double At11, At19;
    bool Marked;
};

class RCI3Gates : public ::testing::TestWithParam<TGateCase> {};

TEST_P(RCI3Gates, DecideTheMarkAtBar11WhateverTheLevel) {
    const TGateCase& c = GetParam();
    std::vector<double> closes;
    for (const char* d = c.Digits; *d; ++d) closes.push_back(1.1 + (*d - '0') / 1000.0);
    auto bars = vqxtest::BarsFromCloses("2024-03-05 09:00", 15, closes);
    auto& bar11 = bars[bars.size() - 12];
    bar11.High += 0.01;  // the highest high and the lowest low of the chart
    bar11.Low -= 0.01;
    for (const char* level : {"80", "30", "100"}) {
        auto host = vqxtest::Load(kRCI3);
        ASSERT_TRUE(host);
        mtfref::RunWith(*host, bars, 15, 15, {{"Short period", "5"}, {"Level (+/-)", level}});
        const auto line = vqxtest::Line(*host, 0);
        ASSERT_NEAR(line[11], c.At11, 1e-9);
        ASSERT_NEAR(line[19], c.At19, 1e-9);
        const int marks = c.Peaks ? kBearLine : kBullLine, other = c.Peaks ? kBullLine : kBearLine;
        EXPECT_EQ(host->LineValue(marks, 11), c.Marked ? line[11] : kBlank) << "level " << level;
        EXPECT_EQ(host->LineValue(other, 11), kBlank) << "level " << level;
        const auto m = mtfref::DivergenceReference(line, mtfref::ChartLows(*host), mtfref::ChartHighs(*host), 20, true,
                                                   mtfref::TGates{-50, -60, 50, 60},
                                                   mtfref::TFBarsOfLine(*host, "Short timeframe"));
        EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, kBullLine), m.Bull, "bull marks", 0));
        EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, kBearLine), m.Bear, "bear marks", 0));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RCI3Gates,
    ::testing::Values(TGateCase{"peaks", "57215430507583606707841680125438", true, 55, 65, true},
                      TGateCase{"older peak at 60", "57215430530682105506844010631858", true, 55, 60, false},
                      TGateCase{"newer peak at 50", "57215430507583606006808384556455", true, 50, 65, false},
                      TGateCase{"troughs", "57215430557507861444051221037758", false, -55, -65, true},
                      TGateCase{"newer trough at -50", "57215430557507861818080627634417", false, -50, -65, false}),
    [](const auto& info) {
        std::string n = info.param.Name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(RCI3, ALiveReplayOnTheChartsPeriodEndsEqualToAFullRecalculation) {
    mtfref::ExpectChartReplayEqualsFull(kRCI3, {{"Divergence lookback", "40"}}, kBullLine);
}

TEST(RCI3, RecalculatingTheNewestBarsEndsEqualToAFullRecalculationAndKeepsNothingStale) {
    mtfref::ExpectRecentRecalculationEqualsFull(kRCI3, {{"Short period", "5"}, {"Long period", "30"}, {"Divergence lookback", "40"}}, kBullLine);
}

TEST(RCI3, ALiveReplayOnHigherTimeframesEndsWithTheFinalValueOnTheLastChartBarOfEachTFBar) {
    mtfref::ExpectReplayEndsWithFinalValues(kRCI3, {"H1_H4_M30", true, 15, {60, 240, 30}, {9, 5, 26}});
}

TEST(RCI3, ChangedSettingsRebuildAsAFreshLoadWithThoseSettings) {
    const auto bars = mtfref::SampleBars(15, 2);
    const TSettings changed = {{"Short timeframe", "H1"}, {"Short period", "14"}, {"Long period", "3"},
                               {"Level (+/-)", "60"}};
    auto host = vqxtest::Load(kRCI3);
    auto fresh = vqxtest::Load(kRCI3);
    ASSERT_TRUE(host && fresh);
    mtfref::RunWith(*host, bars, 15, 15, {});
    std::string error;
    ASSERT_TRUE(standin::ChangeSettings(*host, changed, &error)) << error;
    mtfref::RunWith(*fresh, bars, 15, 15, changed);
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *fresh));
}

TEST(RCI3, ACallForABarBeyondTheChartWritesNothing) {
    stftest::ExpectIndexOutsideChartWritesNothing(kRCI3, {{"Short period", "3"}, {"Mid timeframe", "H1"}});
}

// The dialog keeps the periods within 3 to 500, but the host writes the
// variables straight: periods past the bounds give blanks, at once and
// without claiming memory for the window.
TEST(RCI3, PeriodsPastTheDialogsBoundsGiveBlanksFast) {
    const auto bars = mtfref::SampleBars(15, 2);
    for (const int32_t period : {2147483647, 2147483646, 2, 0, -2147483647 - 1}) {
        auto host = vqxtest::Load(kRCI3);
        ASSERT_TRUE(host);
        for (const char* name : {"Short period", "Mid period", "Long period"}) stftest::StoreRaw(*host, name, period);
        stftest::StoreRaw(*host, "Divergence lookback", 2147483647);
        const auto start = std::chrono::steady_clock::now();
        mtfref::RunWith(*host, bars, 15, 15, {{"Mid timeframe", "H4"}, {"Long timeframe", "W1"}});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (int line : {0, 1, 2, static_cast<int>(kBullLine), static_cast<int>(kBearLine)})
            EXPECT_EQ(vqxtest::Line(*host, line), std::vector<double>(bars.size(), kBlank))
                << "period " << period << " line " << line;
        EXPECT_EQ(host->CallCount("BarClose"), 0u);
        EXPECT_LT(host->TotalCalls() / bars.size(), 100u);
        EXPECT_LT(seconds, 2.0);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

}  // namespace
