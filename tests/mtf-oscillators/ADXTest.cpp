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

const char* kADX = "Velmor-ADX-QX";
enum { kADXLine, kPlusDI, kMinusDI, kTrendLevel, kSumTR, kSumPlusDM, kSumMinusDM };

TEST(ADX, RegistersItsLinesStateBuffersAndSettingsInOrder) {
    auto host = vqxtest::Load(kADX);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    std::vector<std::string> expected = {"SetIndicatorCaption Velmor ADX/DMI MTF (QX)", "SetIndicatorPane 1",
                                         "SetBlankValue 2147483647", "SetLineCount 4"};
    for (const auto& c : mtfref::BufferCalls(7)) expected.push_back(c);
    for (int line = 0; line < 4; ++line) {
        expected.push_back("BindLine " + std::to_string(line) + " " + std::to_string(line + 1));
        expected.push_back("SetLineLook " + std::to_string(line));
    }
    for (const char* c : {"0 ADX", "1 +DI", "2 -DI", "3 Trend level"})
        expected.push_back(std::string("SetLineCaption ") + c);
    for (const char* c : {"DeclareSettingGroup ADX / DMI", "DeclareSetting Period kind 1",
                          "SetSettingBounds Period 1 2147483647", "DeclareSetting Trend level kind 2",
                          "DeclareSettingGroup MTF"})
        expected.push_back(c);
    for (const auto& c : mtfref::TimeframeSettingCalls()) expected.push_back(c);
    EXPECT_EQ(r.Calls, expected);

    mtfref::ExpectLinesThenHiddenBuffers(r,
                                         {{"ADX", 0, 0, 2, 0x000000, 0},
                                          {"+DI", 0, 0, 1, 0x00A000, 0},
                                          {"-DI", 0, 0, 1, 0x0000FF, 0},
                                          {"Trend level", 0, 2, 1, 0xA0A0A0, 0}},
                                         3);
    EXPECT_FALSE(r.ScaleBounds);
    EXPECT_TRUE(r.GuideLevels.empty());
    stftest::ExpectSettings(*host, {{"ADX / DMI", "Period", 1, "14", std::pair<double, double>{1, 2147483647}, {}},
                                    {"ADX / DMI", "Trend level", 2, "25", std::nullopt, {}},
                                    {"MTF", "Timeframe", 5, "0 (Chart)", std::nullopt, mtfref::TimeframeChoices()}});
}

// With a period of 1 the sums are the newer bar's own true range and moves,
// and the ADX is its DX. Prices are binary fractions, so that equal moves
// are equal.
struct TPrices {
    double High, Low, Close;
};
struct TMoveCase {
    const char* Name;
    TPrices Before, Bar;
    double TR, PlusDM, MinusDM;
    double PlusDI, MinusDI, ADX;
};
void PrintTo(const TMoveCase& c, std::ostream* os) { *os << c.Name; }

class ADXDirectionalMove : public ::testing::TestWithParam<TMoveCase> {};

TEST_P(ADXDirectionalMove, OfTheNewerBarAgainstTheOneBefore) {
    const TMoveCase& c = GetParam();
    auto host = vqxtest::Load(kADX);
    ASSERT_TRUE(host);
    const TPrices& b = c.Before;
    const auto bars = vqxtest::Bars({{"2024-03-05 10:00", b.Close, b.High, b.Low, b.Close, 10},
                                     {"2024-03-05 10:15", c.Bar.Close, c.Bar.High, c.Bar.Low, c.Bar.Close, 10}});
    mtfref::RunWith(*host, bars, 15, 15, {{"Period", "1"}});
    const auto all = vqxtest::AllBuffers(*host);
    const std::vector<double> expected[7] = {{c.ADX, kBlank},    {c.PlusDI, kBlank}, {c.MinusDI, kBlank},
                                             {25, 25},           {c.TR, kBlank},     {c.PlusDM, kBlank},
                                             {c.MinusDM, kBlank}};
    for (size_t k = 0; k < 7; ++k) EXPECT_TRUE(mtfref::Near(all[k], expected[k], "buffer " + std::to_string(k), 1e-12));
    EXPECT_NO_VIOLATIONS(*host);
}

const TPrices kBefore{1.25, 1.125, 1.1875};
INSTANTIATE_TEST_SUITE_P(
    Cases, ADXDirectionalMove,
    ::testing::Values(
        // A lower high and a higher low: no directional move; the range is the true range.
        TMoveCase{"inside bar", kBefore, {1.234375, 1.140625, 1.2}, 0.09375, 0, 0, 0, 0, 0},
        // Up and down both 1/16: neither counts.
        TMoveCase{"equal moves", kBefore, {1.3125, 1.0625, 1.25}, 0.25, 0, 0, 0, 0, 0},
        // The low stays above the close before: the true range reaches down to that close.
        TMoveCase{"gap up", kBefore, {1.4375, 1.3125, 1.375}, 0.25, 0.1875, 0, 75, 0, 100},
        TMoveCase{"down move", kBefore, {1.1875, 1.0, 1.0625}, 0.1875, 0, 0.125, 0, 200.0 / 3, 100},
        // Up 1/16 against down 1/32: only the larger move counts.
        TMoveCase{"outside bar", kBefore, {1.3125, 1.09375, 1.25}, 0.21875, 0.0625, 0, 100 * 0.0625 / 0.21875, 0,
                  100},
        // Nothing moves: the sums are 0, and there is no DI and no ADX.
        TMoveCase{"flat", {1.2, 1.2, 1.2}, {1.2, 1.2, 1.2}, 0, 0, 0, kBlank, kBlank, kBlank}),
    vqxtest::TCaseName());

// On higher timeframes against Wilder's system worked through the aggregated
// series and stepped onto the chart.
struct TMtfCase {
    const char* Name;
    int ChartPeriod;
    const char* Timeframe;
    int TF;
    bool Holes;
    size_t FlatBars;  // from the oldest bar on
    int Period;
};
void PrintTo(const TMtfCase& c, std::ostream* os) { *os << c.Name; }

class ADXHigherTimeframe : public ::testing::TestWithParam<TMtfCase> {};

TEST_P(ADXHigherTimeframe, MatchesTheFormulaOnTheAggregatedSeries) {
    const TMtfCase& c = GetParam();
    auto bars = mtfref::SampleBars(15, 3);
    if (c.Holes) bars = mtfref::WithHoles(bars);
    if (c.FlatBars) bars = stftest::WithFlatBars(bars, 0, c.FlatBars);
    auto host = vqxtest::Load(kADX);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, bars, 15, c.ChartPeriod, {{"Timeframe", c.Timeframe}, {"Period", std::to_string(c.Period)}});
    const auto& series = *host->Market().Series(c.TF);
    const auto ref = mtfref::ADX(mtfref::Highs(series), mtfref::Lows(series), mtfref::Closes(series), c.Period);
    const auto tfOf = mtfref::TFBarOfChartBars(*host, c.TF);
    const auto all = vqxtest::AllBuffers(*host);
    const std::vector<double>* refs[7] = {&ref.ADX, &ref.PlusDI, &ref.MinusDI, nullptr,
                                          &ref.TR,  &ref.PlusDM, &ref.MinusDM};
    for (size_t k = 0; k < 7; ++k) {
        if (!refs[k]) continue;
        EXPECT_TRUE(mtfref::Near(all[k], mtfref::Stepped(*refs[k], tfOf), "buffer " + std::to_string(k)));
    }
    EXPECT_EQ(all[kTrendLevel], std::vector<double>(all[kTrendLevel].size(), 25.0));
    for (const auto& buffer : all)
        for (double v : buffer) ASSERT_TRUE(std::isfinite(v));
    size_t values = 0;
    for (double v : all[kADXLine]) values += v != kBlank;
    EXPECT_GT(values, all[kADXLine].size() / 2);
    EXPECT_NO_VIOLATIONS(*host);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ADXHigherTimeframe,
    ::testing::Values(TMtfCase{"chart_M15", 15, "Chart", 15, false, 0, 14},
                      TMtfCase{"H1_on_M15", 15, "H1", 60, false, 0, 14},
                      TMtfCase{"H4_on_M15_with_holes", 15, "H4", 240, true, 0, 6},
                      TMtfCase{"H4_on_H1_period_one", 60, "H4", 240, false, 0, 1},
                      TMtfCase{"D1_on_M15", 15, "D1", 1440, false, 0, 3},
                      // Seeded on bars that never move: no DI and no ADX until they do,
                      // then the ADX starts at the DX.
                      TMtfCase{"chart_M15_flat_start", 15, "Chart", 15, false, 60, 14},
                      TMtfCase{"H1_on_M15_flat_start", 15, "H1", 60, false, 120, 5}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ADX, AFlatStartHoldsZeroSumsAndNoLinesUntilTheFirstMove) {
    auto bars = stftest::WithFlatBars(mtfref::SampleBars(15, 1), 0, 30);
    auto host = vqxtest::Load(kADX);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, bars, 15, 15, {{"Period", "14"}});
    const auto all = vqxtest::AllBuffers(*host);
    const size_t n = bars.size();
    // Bar positions 14 to 29 are seeded or stepped on flat bars.
    for (size_t position = 14; position < 30; ++position) {
        const size_t i = n - 1 - position;
        EXPECT_EQ(all[kSumTR][i], 0.0) << position;
        EXPECT_EQ(all[kSumPlusDM][i], 0.0) << position;
        EXPECT_EQ(all[kADXLine][i], kBlank) << position;
        EXPECT_EQ(all[kPlusDI][i], kBlank) << position;
    }
    // The first move: the sums are its own, and the ADX is its DX.
    const size_t first = n - 1 - 30;
    ASSERT_GT(all[kSumTR][first], 0.0);
    const double plus = all[kPlusDI][first], minus = all[kMinusDI][first];
    const double dx = plus + minus == 0 ? 0 : std::fabs(plus - minus) * 100 / (plus + minus);
    EXPECT_NEAR(all[kADXLine][first], dx, 1e-9);
}

TEST(ADX, TheTrendLevelFollowsItsSettingAndEntersNoFormula) {
    const auto bars = mtfref::SampleBars(15, 1);
    auto host = vqxtest::Load(kADX);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, bars, 15, 15, {{"Timeframe", "H1"}});
    const auto before = vqxtest::AllBuffers(*host);
    std::string error;
    ASSERT_TRUE(standin::ChangeSettings(*host, {{"Trend level", "20"}}, &error)) << error;
    const auto after = vqxtest::AllBuffers(*host);
    EXPECT_EQ(after[kTrendLevel], std::vector<double>(bars.size(), 20.0));
    for (size_t k = 0; k < after.size(); ++k)
        if (k != kTrendLevel) {
            EXPECT_EQ(after[k], before[k]) << "buffer " << k;
        }
}

// Moves near the top of the Double range carry the running sums past it:
// those sums, the DI and the ADX are blank there, and the next TF bar seeds
// the sums again from its own last Period moves, as after any blank, until
// they leave the extreme bars behind; the ADX then starts again at the DX.
TEST(ADX, PricesNearTheTopOfTheDoubleRangeLeaveBlanksAndTheSumsAreSeededAgain) {
    const auto bars = mtfref::WithExtremePrices(mtfref::SampleBars(15, 1), 200, 10);
    for (const auto& [timeframe, tf] : {std::pair{"Chart", 15}, std::pair{"H1", 60}}) {
        SCOPED_TRACE(timeframe);
        auto host = vqxtest::Load(kADX);
        ASSERT_TRUE(host);
        mtfref::RunWith(*host, bars, 15, 15, {{"Timeframe", timeframe}, {"Period", "6"}});
        const auto& series = *host->Market().Series(tf);
        const auto ref = mtfref::ADX(mtfref::Highs(series), mtfref::Lows(series), mtfref::Closes(series), 6);
        const auto tfOf = mtfref::TFBarOfChartBars(*host, tf);
        const auto all = vqxtest::AllBuffers(*host);
        const std::vector<double>* refs[7] = {&ref.ADX, &ref.PlusDI, &ref.MinusDI, nullptr,
                                              &ref.TR,  &ref.PlusDM, &ref.MinusDM};
        for (size_t k = 0; k < 7; ++k) {
            if (refs[k]) {
                EXPECT_TRUE(mtfref::Near(all[k], mtfref::Stepped(*refs[k], tfOf), "buffer " + std::to_string(k)));
            }
        }
        size_t blanks = 0;
        for (size_t t = 6; t < ref.TR.size(); ++t) blanks += ref.TR[t] == kBlank;
        EXPECT_GT(blanks, 0u);
        EXPECT_NE(all[kADXLine][0], kBlank);
        for (const auto& buffer : all)
            for (double v : buffer) ASSERT_TRUE(std::isfinite(v));
        EXPECT_NO_VIOLATIONS(*host);
    }
}

}  // namespace
