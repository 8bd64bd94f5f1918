#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "BarTable.h"
#include "CaseName.h"
#include "Drivers.h"
#include "OscillatorCharts.h"
#include "OscillatorReference.h"
#include "OscillatorRegistration.h"
#include "PluginRun.h"

namespace {

using mtfref::kBlank;
using mtfref::TSettings;

const char* kStochastic = "Velmor-Stochastic-QX";
enum { kKLine, kDLine, kBullLine, kBearLine, kOverbought, kOversold };

TEST(Stochastic, RegistersItsLinesAndSettingsInOrder) {
    auto host = vqxtest::Load(kStochastic);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    std::vector<std::string> expected = {"SetIndicatorCaption Velmor Stochastic MTF (QX)", "SetIndicatorPane 1",
                                         "SetScaleBounds 0 100", "AddGuideLevel 50", "SetBlankValue 2147483647",
                                         "SetLineCount 6"};
    for (const auto& c : mtfref::BufferCalls(6)) expected.push_back(c);
    for (int line = 0; line < 6; ++line) {
        expected.push_back("BindLine " + std::to_string(line) + " " + std::to_string(line + 1));
        expected.push_back("SetLineLook " + std::to_string(line));
        if (line == 2) expected.push_back("SetLineGlyph 2 233");
        if (line == 3) expected.push_back("SetLineGlyph 3 234");
    }
    for (const char* c : {"4 Overbought", "5 Oversold", "0 Stoch %K", "1 Stoch %D", "2 Bull divergence",
                          "3 Bear divergence"})
        expected.push_back(std::string("SetLineCaption ") + c);
    expected.push_back("DeclareSettingGroup Stochastic");
    for (const char* p : {"K period", "Slowing", "D period"}) {
        expected.push_back(std::string("DeclareSetting ") + p + " kind 1");
        expected.push_back(std::string("SetSettingBounds ") + p + " 1 2147483647");
    }
    expected.push_back("DeclareSettingGroup MTF");
    for (const auto& c : mtfref::TimeframeSettingCalls()) expected.push_back(c);
    for (const char* c : {"DeclareSettingGroup Display", "DeclareSetting Overbought level kind 2",
                          "DeclareSetting Oversold level kind 2", "DeclareSetting Show divergence kind 4",
                          "DeclareSetting Divergence lookback kind 1"})
        expected.push_back(c);
    EXPECT_EQ(r.Calls, expected);

    mtfref::ExpectLinesThenHiddenBuffers(r,
                                         {{"Stoch %K", 0, 0, 2, 0xFF901E, 0},
                                          {"Stoch %D", 0, 2, 1, 0x0000FF, 0},
                                          {"Bull divergence", 3, 0, 2, 0x00A000, 233},
                                          {"Bear divergence", 3, 0, 2, 0x0000FF, 234},
                                          {"Overbought", 0, 2, 1, 0xA0A0A0, 0},
                                          {"Oversold", 0, 2, 1, 0xA0A0A0, 0}},
                                         0);
    stftest::ExpectGuideLevel(r, 50);
    const std::pair<double, double> periods{1, 2147483647};
    stftest::ExpectSettings(*host, {{"Stochastic", "K period", 1, "5", periods, {}},
                                    {"Stochastic", "Slowing", 1, "3", periods, {}},
                                    {"Stochastic", "D period", 1, "3", periods, {}},
                                    {"MTF", "Timeframe", 5, "0 (Chart)", std::nullopt, mtfref::TimeframeChoices()},
                                    {"Display", "Overbought level", 2, "80", std::nullopt, {}},
                                    {"Display", "Oversold level", 2, "20", std::nullopt, {}},
                                    {"Display", "Show divergence", 4, "true", std::nullopt, {}},
                                    {"Display", "Divergence lookback", 1, "20", std::nullopt, {}}});
}

struct THLC {
    double High, Low, Close;
};

// Fifteen-minute bars from the given highs, lows and closes, oldest first.
std::vector<standin::TBar> BarsOf(const std::vector<THLC>& prices) {
    std::vector<standin::TBar> bars;
    double time = vqxtest::At("2024-03-05 09:00");
    for (const THLC& p : prices) {
        bars.push_back({time, p.Close, p.High, p.Low, p.Close, 100});
        time += 15.0 / 1440;
    }
    return bars;
}

// Worked by hand on the chart's own bars.
struct TChartCase {
    const char* Name;
    std::vector<THLC> Bars;  // oldest first
    int K, S, D;
    std::vector<double> KLine, DLine;  // newest first
};
void PrintTo(const TChartCase& c, std::ostream* os) { *os << c.Name; }

class StochasticOnTheChart : public ::testing::TestWithParam<TChartCase> {};

TEST_P(StochasticOnTheChart, IsWorkedFromTheHighsLowsAndCloses) {
    const TChartCase& c = GetParam();
    auto host = vqxtest::Load(kStochastic);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, BarsOf(c.Bars), 15, 15,
                    {{"K period", std::to_string(c.K)}, {"Slowing", std::to_string(c.S)},
                     {"D period", std::to_string(c.D)}});
    EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, kKLine), c.KLine, "%K", 1e-12));
    EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, kDLine), c.DLine, "%D", 1e-12));
    EXPECT_EQ(vqxtest::Line(*host, kOverbought), std::vector<double>(c.Bars.size(), 80.0));
    EXPECT_EQ(vqxtest::Line(*host, kOversold), std::vector<double>(c.Bars.size(), 20.0));
    EXPECT_NO_VIOLATIONS(*host);
}

const double B = kBlank;
// Bar 1 closes at the highest high of the two bars, bar 2 at the lowest low,
// bar 3 at a fifth of the range (1.25 - 0.9) above the low.
const std::vector<THLC> kTurn = {{1.2, 1.0, 1.1}, {1.3, 1.1, 1.3}, {1.25, 0.9, 0.9}, {1.0, 0.95, 0.97}};
const std::vector<THLC> kFlat(5, THLC{1.1, 1.1, 1.1});

INSTANTIATE_TEST_SUITE_P(
    Cases, StochasticOnTheChart,
    ::testing::Values(TChartCase{"close at the extremes", kTurn, 2, 1, 1, {20, 0, 100, B}, {20, 0, 100, B}},
                      // %K = (0 + 20) / 2 and (100 + 0) / 2; %D = (10 + 50) / 2.
                      TChartCase{"slowed and averaged", kTurn, 2, 2, 2, {10, 50, B, B}, {30, B, B, B}},
                      TChartCase{"flat bars", kFlat, 3, 1, 1, {50, 50, 50, B, B}, {50, 50, 50, B, B}},
                      TChartCase{"flat bars slowed", kFlat, 2, 2, 2, {50, 50, 50, B, B}, {50, 50, B, B, B}},
                      // K 5, S 3, D 3 on seven bars: %K needs 7 bars, %D 9.
                      TChartCase{"seven bars", std::vector<THLC>(7, THLC{1.2, 1.0, 1.15}), 5, 3, 3,
                                 {75, B, B, B, B, B, B}, std::vector<double>(7, B)}),
    vqxtest::TCaseName());

// On higher timeframes against the stochastic worked through the aggregated
// series and stepped onto the chart.
struct TMtfCase {
    const char* Name;
    int ChartPeriod;
    const char* Timeframe;
    int TF;
    bool Holes;
    bool FlatStretch;
    int K, S, D;
};
void PrintTo(const TMtfCase& c, std::ostream* os) { *os << c.Name; }

class StochasticHigherTimeframe : public ::testing::TestWithParam<TMtfCase> {};

TEST_P(StochasticHigherTimeframe, MatchesTheFormulaOnTheAggregatedSeries) {
    const TMtfCase& c = GetParam();
    auto bars = mtfref::SampleBars(15, 3);
    if (c.Holes) bars = mtfref::WithHoles(bars);
    // A day without a move: ranges of zero height on every timeframe up to D1.
    if (c.FlatStretch) bars = stftest::WithFlatBars(bars, 300, 120);
    auto host = vqxtest::Load(kStochastic);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, bars, 15, c.ChartPeriod,
                    {{"Timeframe", c.Timeframe},
                     {"K period", std::to_string(c.K)},
                     {"Slowing", std::to_string(c.S)},
                     {"D period", std::to_string(c.D)}});
    const auto& series = *host->Market().Series(c.TF);
    const mtfref::TStochastic ref =
        mtfref::Stochastic(mtfref::Highs(series), mtfref::Lows(series), mtfref::Closes(series), c.K, c.S, c.D);
    const auto tfOf = mtfref::TFBarOfChartBars(*host, c.TF);
    const auto k = vqxtest::Line(*host, kKLine), d = vqxtest::Line(*host, kDLine);
    EXPECT_TRUE(mtfref::Near(k, mtfref::Stepped(ref.K, tfOf), "%K"));
    EXPECT_TRUE(mtfref::Near(d, mtfref::Stepped(ref.D, tfOf), "%D"));
    size_t values = 0, fifties = 0;
    for (double v : d) values += v != kBlank;
    for (double v : k) fifties += v == 50;
    EXPECT_GT(values, k.size() / 2);
    if (c.FlatStretch) {
        EXPECT_GT(fifties, 0u);
    }
    EXPECT_NO_VIOLATIONS(*host);
}

INSTANTIATE_TEST_SUITE_P(Cases, StochasticHigherTimeframe,
                         ::testing::Values(TMtfCase{"H1_on_M15", 15, "H1", 60, false, false, 5, 3, 3},
                                           TMtfCase{"H4_on_M15_with_holes", 15, "H4", 240, true, false, 5, 3, 3},
                                           TMtfCase{"H4_on_H1", 60, "H4", 240, false, false, 8, 2, 4},
                                           TMtfCase{"D1_on_M15", 15, "D1", 1440, false, false, 3, 2, 2},
                                           TMtfCase{"chart_M15_flat_day", 15, "Chart", 15, false, true, 14, 3, 3},
                                           TMtfCase{"H1_on_M15_flat_day_unslowed", 15, "H1", 60, true, true, 5, 1, 1},
                                           TMtfCase{"M15_on_H1_is_the_chart", 60, "M15", 60, false, false, 5, 3,
                                                    3}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The divergence step on %K with the gates inside the levels, against the
// step worked through the drawn line.
::testing::AssertionResult MarksAsTheStepGives(const standin::THost& host) {
    const double ob = std::stod(host.SettingText("Overbought level"));
    const double os = std::stod(host.SettingText("Oversold level"));
    const mtfref::TMarks m = mtfref::DivergenceReference(
        vqxtest::Line(host, kKLine), mtfref::ChartLows(host), mtfref::ChartHighs(host),
        std::stoll(host.SettingText("Divergence lookback")), host.SettingText("Show divergence") == "true",
        mtfref::TGates{os + 5, os, ob - 5, ob}, mtfref::TFBarsOfLine(host, "Timeframe"));
    const auto bull = mtfref::Near(vqxtest::Line(host, kBullLine), m.Bull, "bull marks", 0);
    if (!bull) return bull;
    return mtfref::Near(vqxtest::Line(host, kBearLine), m.Bear, "bear marks", 0);
}

size_t MarkCount(const standin::THost& host) {
    size_t marks = 0;
    for (int line : {kBullLine, kBearLine})
        for (double v : vqxtest::Line(host, line)) marks += v != kBlank;
    return marks;
}

TEST(Stochastic, TheSampleIsMarkedAsTheStepGives) {
    const struct {
        const char* Timeframe;
        TSettings Settings;
        bool Marks;
    } cases[] = {{"Chart", {}, true},
                 {"Chart", {{"Divergence lookback", "60"}, {"Oversold level", "30"}}, true},
                 {"H1", {{"Divergence lookback", "60"}}, true},
                 {"M30", {{"Divergence lookback", "40"}, {"K period", "9"}}, true},
                 {"Chart", {{"Show divergence", "false"}}, false},
                 {"Chart", {{"Divergence lookback", "4"}}, false},
                 {"Chart", {{"Divergence lookback", "-7"}}, false}};
    for (const auto& c : cases) {
        TSettings settings = c.Settings;
        settings.push_back({"Timeframe", c.Timeframe});
        auto host = vqxtest::Load(kStochastic);
        ASSERT_TRUE(host);
        mtfref::RunWith(*host, mtfref::SampleBars(15, 3), 15, 15, settings);
        SCOPED_TRACE(std::string(c.Timeframe) + ", " + std::to_string(c.Settings.size()) + " settings");
        EXPECT_TRUE(MarksAsTheStepGives(*host));
        if (c.Marks) {
            EXPECT_GT(MarkCount(*host), 0u);
        } else {
            EXPECT_EQ(MarkCount(*host), 0u);
        }
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// With K, slowing and D all 1, %K is where the close stands in the bar's own
// range. Bar 11 is a trough of %K at the lowest low of the chart; the first
// older trough, at bar 19, lies below the oversold level of 20.
std::vector<standin::TBar> TroughAtBar11(double trough) {
    std::vector<double> k = {50, 56, 47, 55, 48, 54, 46, 52, 44, 45, 40, trough, 38, 42, 45,
                             48, 46, 44, 36, 15, 34, 40, 37, 43, 39, 47, 41, 49, 43, 51};
    std::vector<THLC> prices;
    // Newest first: the lows rise into the past, a range of 1/8 each.
    for (size_t i = k.size(); i-- > 0;) {
        const double low = 1.0 + static_cast<double>(i) / 64;
        prices.push_back({low + 0.125, low, low + 0.125 * k[i] / 100});
    }
    return BarsOf(prices);
}

TEST(Stochastic, ATroughIsMarkedOnlyBelowTheOversoldLevelPlusFive) {
    for (const double trough : {24.9, 25.0}) {
        auto host = vqxtest::Load(kStochastic);
        ASSERT_TRUE(host);
        mtfref::RunWith(*host, TroughAtBar11(trough), 15, 15,
                        {{"K period", "1"}, {"Slowing", "1"}, {"D period", "1"}});
        ASSERT_NEAR(host->LineValue(kKLine, 11), trough, 1e-9);
        ASSERT_NEAR(host->LineValue(kKLine, 19), 15, 1e-9);
        EXPECT_EQ(host->LineValue(kBullLine, 11), trough < 25 ? host->LineValue(kKLine, 11) : kBlank) << trough;
        EXPECT_TRUE(MarksAsTheStepGives(*host)) << trough;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// A chart bar whose TF bar has no %K yet runs no divergence step: at bar 0
// it leaves the marks at bar 1 as they were.
TEST(Stochastic, WithoutKAtBarZeroTheMarkAtBarOneStays) {
    auto host = vqxtest::Load(kStochastic);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, TroughAtBar11(24.9), 15, 15, {{"K period", "1"}, {"Slowing", "1"}, {"D period", "1"}});
    // A mark left at bar 1 by an earlier call.
    auto* marks = host->Buffers().Find(host->Registration().Buffers[kBullLine]);
    ASSERT_TRUE(marks);
    marks->Values[marks->Values.size() - 2] = 42.0;
    std::string error;
    ASSERT_TRUE(host->WriteSetting("K period", "2147483647", &error)) << error;
    host->Calculate(0);
    EXPECT_EQ(host->LineValue(kKLine, 0), kBlank);
    EXPECT_EQ(host->LineValue(kBullLine, 1), 42.0);
    ASSERT_TRUE(host->WriteSetting("K period", "1", &error)) << error;
    host->Calculate(0);
    EXPECT_EQ(host->LineValue(kBullLine, 1), kBlank);
}

// An hourly %K on one-minute bars holds each value over the hour's sixty
// chart bars: the older pivot is sought past the candidate's own hour, and
// a lookback long enough to reach older hours marks divergences there that a
// search from five bars behind the candidate, inside its own hour, never
// could.
TEST(Stochastic, AnHourlyLineOnMinuteBarsIsMarkedPastTheCandidatesOwnHour) {
    auto host = vqxtest::Load(kStochastic);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, mtfref::SampleBars(1, 2), 1, 1, {{"Timeframe", "H1"}, {"Divergence lookback", "1500"}});
    EXPECT_TRUE(MarksAsTheStepGives(*host));
    const size_t marks = MarkCount(*host);
    EXPECT_GT(marks, 0u);
    // The same line searched as a line of the chart's own timeframe.
    const auto sameBars = mtfref::TFBarOfChartBars(*host, 1);
    const mtfref::TMarks fromFiveBars =
        mtfref::DivergenceReference(vqxtest::Line(*host, kKLine), mtfref::ChartLows(*host), mtfref::ChartHighs(*host),
                                    1500, true, mtfref::TGates{25, 20, 75, 80}, sameBars);
    size_t fromFive = 0;
    for (const auto* line : {&fromFiveBars.Bull, &fromFiveBars.Bear})
        for (double v : *line) fromFive += v != kBlank;
    EXPECT_EQ(fromFive, 0u);
    EXPECT_NO_VIOLATIONS(*host);
}

// Closes near the top of the Double range carry (close - lowest low) x 100
// past it: that raw %K is blank, and so are the %K and %D means that take it
// in; the lines come back once their windows have left those bars.
TEST(Stochastic, PricesNearTheTopOfTheDoubleRangeLeaveBlanksAndTheLinesComeBack) {
    const auto bars = mtfref::WithExtremePrices(mtfref::SampleBars(15, 1), 200, 10);
    for (const auto& [timeframe, tf] : {std::pair{"Chart", 15}, std::pair{"H1", 60}}) {
        SCOPED_TRACE(timeframe);
        auto host = vqxtest::Load(kStochastic);
        ASSERT_TRUE(host);
        mtfref::RunWith(*host, bars, 15, 15, {{"Timeframe", timeframe}});
        const auto& series = *host->Market().Series(tf);
        const auto ref = mtfref::Stochastic(mtfref::Highs(series), mtfref::Lows(series), mtfref::Closes(series), 5, 3, 3);
        const auto tfOf = mtfref::TFBarOfChartBars(*host, tf);
        EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, kKLine), mtfref::Stepped(ref.K, tfOf), "%K"));
        EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, kDLine), mtfref::Stepped(ref.D, tfOf), "%D"));
        // Blanks between values: the extreme bars made them.
        const size_t firstD = static_cast<size_t>(5 + 3 + 3 - 3);
        size_t gaps = 0;
        for (size_t t = firstD; t + 1 < ref.D.size(); ++t) gaps += ref.D[t] == kBlank;
        EXPECT_GT(gaps, 0u);
        EXPECT_NE(ref.D.back(), kBlank);
        EXPECT_TRUE(MarksAsTheStepGives(*host));
        for (const auto& buffer : vqxtest::AllBuffers(*host))
            for (double v : buffer) ASSERT_TRUE(std::isfinite(v));
        EXPECT_NO_VIOLATIONS(*host);
    }
}

}  // namespace
