#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "BarTable.h"
#include "Drivers.h"
#include "OscillatorCharts.h"
#include "OscillatorReference.h"
#include "PluginChecks.h"
#include "PluginRun.h"
#include "SteppedLineReference.h"

namespace {

using trendref::kBlank;
using trendref::TSettings;

const char* kRibbon = "Velmor-MARibbon-QX";
// The position is the stored choice, so "Chart" must stay first to match the default of 0.
const std::vector<std::string> kTimeframes = {"Chart", "M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "MN"};

TEST(MARibbon, RegistersEightLinesFromBlueToRedAndItsSettings) {
    auto host = vqxtest::Load(kRibbon);
    ASSERT_TRUE(host);
    std::vector<std::string> calls = {"SetIndicatorCaption Velmor MA Ribbon (QX)", "SetIndicatorPane 0",
                                      "SetBlankValue 2147483647", "SetLineCount 8"};
    for (int k = 0; k < 8; ++k) {
        calls.push_back("AllocateBuffer " + std::to_string(k + 1));
        calls.push_back("BindLine " + std::to_string(k) + " " + std::to_string(k + 1));
        calls.push_back("SetLineLook " + std::to_string(k));
        calls.push_back("SetLineCaption " + std::to_string(k) + " MA " + std::to_string(k + 1));
    }
    for (const char* c : {"DeclareSettingGroup MA Ribbon", "DeclareSetting Start period kind 1",
                          "SetSettingBounds Start period 1 1000", "DeclareSetting Period step kind 1",
                          "SetSettingBounds Period step 0 1000", "DeclareSetting MA type kind 5",
                          "AddSettingChoice MA type EMA", "AddSettingChoice MA type SMA", "DeclareSettingGroup MTF",
                          "DeclareSetting Timeframe kind 5"})
        calls.push_back(c);
    for (const auto& c : kTimeframes) calls.push_back("AddSettingChoice Timeframe " + c);
    EXPECT_EQ(host->Registration().Calls, calls);

    // Blue is in the high byte and red in the low one: the first colour has FF and 00 there, the
    // last 00 and D0.
    const uint32_t colors[8] = {0xFF6000, 0xE07000, 0xC08000, 0xA08060, 0x6080C0, 0x4070E0, 0x2040E0, 0x0000D0};
    const char* captions[8] = {"MA 1", "MA 2", "MA 3", "MA 4", "MA 5", "MA 6", "MA 7", "MA 8"};
    std::vector<stftest::TExpectedLine> lines;
    for (int k = 0; k < 8; ++k) lines.push_back({captions[k], 0, 0, 1, colors[k], 0});
    stftest::ExpectLines(host->Registration(), lines);
    stftest::ExpectSettings(*host, {{"MA Ribbon", "Start period", 1, "10", std::pair{1.0, 1000.0}, {}},
                                    {"MA Ribbon", "Period step", 1, "10", std::pair{0.0, 1000.0}, {}},
                                    {"MA Ribbon", "MA type", 5, "0 (EMA)", std::nullopt, {"EMA", "SMA"}},
                                    {"MTF", "Timeframe", 5, "0 (Chart)", std::nullopt, kTimeframes}});
    EXPECT_NO_VIOLATIONS(*host);
}

// Worked by hand on the chart's own bars, start 1 and step 1: the SMA of
// line k is the mean of the last k + 1 closes; the EMA of period 1 is the
// close, of period 3 halves the way to each close.
TEST(MARibbon, OnTheChartsOwnBarsHandWorked) {
    const auto bars = vqxtest::BarsFromCloses("2024-03-05 09:00", 15, {1, 2, 4, 4, 0});
    auto sma = vqxtest::Load(kRibbon);
    auto ema = vqxtest::Load(kRibbon);
    ASSERT_TRUE(sma && ema);
    mtfref::RunWith(*sma, bars, 15, 15, {{"Start period", "1"}, {"Period step", "1"}, {"MA type", "SMA"}});
    EXPECT_EQ(vqxtest::Line(*sma, 0), (std::vector<double>{0, 4, 4, 2, 1}));
    // Period 2: (0 + 4) / 2, (4 + 4) / 2, (4 + 2) / 2 and (2 + 1) / 2; the oldest bar has no
    // earlier close and stays blank.
    EXPECT_EQ(vqxtest::Line(*sma, 1), (std::vector<double>{2, 4, 3, 1.5, kBlank}));
    EXPECT_EQ(vqxtest::Line(*sma, 3), (std::vector<double>{2.5, 11.0 / 4, kBlank, kBlank, kBlank}));
    EXPECT_EQ(vqxtest::Line(*sma, 4), (std::vector<double>{11.0 / 5, kBlank, kBlank, kBlank, kBlank}));
    // These lines have periods 6 to 8, more than the five bars there are.
    for (int k = 5; k < 8; ++k) EXPECT_EQ(vqxtest::Line(*sma, k), std::vector<double>(5, kBlank)) << k;
    mtfref::RunWith(*ema, bars, 15, 15, {{"Start period", "1"}, {"Period step", "1"}});
    EXPECT_EQ(vqxtest::Line(*ema, 0), (std::vector<double>{0, 4, 4, 2, 1}));
    // From the oldest bar: 1, (1 + 2) / 2 = 1.5, (1.5 + 4) / 2 = 2.75, (2.75 + 4) / 2 = 3.375 and
    // (3.375 + 0) / 2 = 1.6875. Halving keeps these values exact, so plain equality will do.
    EXPECT_EQ(vqxtest::Line(*ema, 2), (std::vector<double>{1.6875, 3.375, 2.75, 1.5, 1}));
    // Whatever the period, the exponential lines start at the oldest close.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(vqxtest::Line(*ema, k).back(), 1) << k;
}

struct TRibbonCase {
    const char* Name;
    int ChartPeriod;
    const char* Timeframe;
    // The same timeframe as the text above, in minutes, for the reference; "Chart" takes the
    // chart's period. The two must agree, or plugin and reference would average different bars.
    int TF;
    bool Holes;
    int64_t Start, Step;
    bool Simple;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of the type. Failures
// then show the case's name instead of the raw bytes of the struct.
void PrintTo(const TRibbonCase& c, std::ostream* os) { *os << c.Name; }

class MARibbonTimeframes : public ::testing::TestWithParam<TRibbonCase> {};

TEST_P(MARibbonTimeframes, EveryLineFollowsItsAverageOfTheAggregatedCloses) {
    const TRibbonCase& c = GetParam();
    auto bars = mtfref::SampleBars(15, 3);
    if (c.Holes) bars = mtfref::WithHoles(bars);
    auto host = vqxtest::Load(kRibbon);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, bars, 15, c.ChartPeriod,
                    {{"Timeframe", c.Timeframe},
                     {"Start period", std::to_string(c.Start)},
                     {"Period step", std::to_string(c.Step)},
                     {"MA type", c.Simple ? "SMA" : "EMA"}});
    size_t drawn = 0;
    for (int k = 0; k < 8; ++k) {
        // Start 3 and step 4 give the periods 3, 7, 11 and so on up to 31.
        const int64_t n = c.Start + k * c.Step;
        const auto expected = c.Simple ? trendref::SteppedSMA(*host, c.TF, n) : trendref::SteppedEMA(*host, c.TF, n);
        const auto line = vqxtest::Line(*host, k);
        EXPECT_TRUE(trendref::Same(line, expected, "line " + std::to_string(k) + " period " + std::to_string(n)));
        // Counts the lines that have a value on the newest bar. Without the check below, a ribbon
        // that is blank everywhere could match a blank reference.
        drawn += line.front() != kBlank;
    }
    EXPECT_GT(drawn, 0u);
    EXPECT_NO_VIOLATIONS(*host);
    EXPECT_EQ(host->Violations().CountOf(standin::TViolationKind::UnwrittenRead), 0u);
}

// The cases reach from equal periods (step 0) to periods of 1000 up to 8000, where an SMA line
// must stay blank as long as its period exceeds the bars at hand.
INSTANTIATE_TEST_SUITE_P(
    Cases, MARibbonTimeframes,
    ::testing::Values(TRibbonCase{"EMA_defaults_H1_on_M15", 15, "H1", 60, false, 10, 10, false},
                      TRibbonCase{"SMA_defaults_H1_on_M15", 15, "H1", 60, false, 10, 10, true},
                      TRibbonCase{"SMA_H4_on_M15_with_holes", 15, "H4", 240, true, 3, 4, true},
                      TRibbonCase{"EMA_H4_on_H1", 60, "H4", 240, false, 2, 7, false},
                      // Only the shorter lines find enough D1 bars.
                      TRibbonCase{"SMA_D1_on_H1_short_history", 60, "D1", 1440, false, 4, 3, true},
                      TRibbonCase{"SMA_Chart_on_M15", 15, "Chart", 15, true, 10, 10, true},
                      TRibbonCase{"EMA_Chart_on_M15_step_zero", 15, "Chart", 15, false, 25, 0, false},
                      TRibbonCase{"SMA_longest_periods_Chart_on_M15", 15, "Chart", 15, false, 1000, 1000, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(MARibbon, StepZeroDrawsEightEqualLines) {
    auto host = vqxtest::Load(kRibbon);
    ASSERT_TRUE(host);
    // The start period keeps its default of 10, so each line is the mean of ten H1 closes.
    mtfref::RunWith(*host, mtfref::SampleBars(15, 1), 15, 15,
                    {{"Timeframe", "H1"}, {"Period step", "0"}, {"MA type", "SMA"}});
    const auto first = vqxtest::Line(*host, 0);
    for (int k = 1; k < 8; ++k) EXPECT_EQ(vqxtest::Line(*host, k), first) << k;
}

TEST(MARibbon, StartOneSMAIsTheTFClose) {
    auto host = vqxtest::Load(kRibbon);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, mtfref::SampleBars(15, 1), 15, 15,
                    {{"Timeframe", "H4"}, {"Start period", "1"}, {"MA type", "SMA"}});
    EXPECT_TRUE(trendref::Same(vqxtest::Line(*host, 0), trendref::SteppedClose(*host, 240), "line 0"));
}

// Values the dialog never offers: a start below 1 or a negative step blanks
// the ribbon; periods past 32 bits neither overflow nor loop.
TEST(MARibbon, SettingsOutsideTheirBounds) {
    const auto bars = mtfref::SampleBars(15, 1);
    const size_t n = bars.size();
    struct TRaw {
        int32_t Start, Step;
    };
    // The pair 10 and -1 would still give positive periods, 10 down to 3, yet the ribbon must be
    // blank: the step itself is judged, not the periods that result. The last pair is the lowest
    // 32-bit value, written as a difference because 2147483648 does not fit in an int.
    for (const TRaw raw : {TRaw{0, 10}, TRaw{-3, 10}, TRaw{10, -1}, TRaw{-2147483647 - 1, -2147483647 - 1}}) {
        for (const char* type : {"EMA", "SMA"}) {
            auto host = vqxtest::Load(kRibbon);
            ASSERT_TRUE(host);
            std::string error;
            ASSERT_TRUE(host->WriteSetting("MA type", type, &error)) << error;
            stftest::StoreRaw(*host, "Start period", raw.Start);
            stftest::StoreRaw(*host, "Period step", raw.Step);
            // Clears what loading and writing the settings may have counted, so that the zero
            // expected below speaks of the run alone. The plugin has to turn the settings down
            // before it asks for a single close.
            host->ResetCallCounts();
            mtfref::RunWith(*host, bars, 15, 15, {});
            for (int k = 0; k < 8; ++k)
                EXPECT_EQ(vqxtest::Line(*host, k), std::vector<double>(n, kBlank)) << raw.Start << " " << raw.Step;
            EXPECT_EQ(host->CallCount("SeriesClose"), 0u);
        }
    }
    auto sma = vqxtest::Load(kRibbon);
    auto ema = vqxtest::Load(kRibbon);
    ASSERT_TRUE(sma && ema);
    std::string error;
    ASSERT_TRUE(sma->WriteSetting("MA type", "SMA", &error)) << error;
    for (auto* host : {sma.get(), ema.get()}) {
        stftest::StoreRaw(*host, "Start period", 2147483647);
        stftest::StoreRaw(*host, "Period step", 2147483647);
    }
    // Times both runs together. Work that grew with the period, here 2147483647 and more, would go
    // far past two seconds, while work that grows with the bars stays well below.
    const auto start = std::chrono::steady_clock::now();
    mtfref::RunWith(*sma, bars, 15, 15, {});
    mtfref::RunWith(*ema, bars, 15, 15, {});
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(vqxtest::Line(*sma, k), std::vector<double>(n, kBlank)) << k;
        const int64_t period = 2147483647LL * (k + 1);
        EXPECT_TRUE(trendref::Same(vqxtest::Line(*ema, k), trendref::SteppedEMA(*ema, 15, period), "EMA line"));
    }
    EXPECT_NO_VIOLATIONS(*sma);
    EXPECT_NO_VIOLATIONS(*ema);
}

// OnParamsChange does nothing: the next pass reads the settings themselves.
TEST(MARibbon, ChangedSettingsTakeEffectAtTheNextPass) {
    const auto bars = mtfref::SampleBars(15, 2);
    auto host = vqxtest::Load(kRibbon);
    auto fresh = vqxtest::Load(kRibbon);
    ASSERT_TRUE(host && fresh);
    mtfref::RunWith(*host, bars, 15, 15, {{"Timeframe", "H1"}});
    const TSettings changed = {{"MA type", "SMA"}, {"Start period", "6"}, {"Period step", "2"}, {"Timeframe", "H4"}};
    std::string error;
    for (const auto& [name, value] : changed) ASSERT_TRUE(host->WriteSetting(name, value, &error)) << error;
    // Only recalculates, on the market already loaded, so the new settings are the one thing that
    // differs from the first pass.
    standin::FullRecalculation(*host);
    mtfref::RunWith(*fresh, bars, 15, 15, changed);
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *fresh));
}

// History that a host replaces (other prices at the same times) is read
// afresh by the next full recalculation.
TEST(MARibbon, AFullRecalculationOverReplacedHistoryReadsItAfresh) {
    auto bars = mtfref::SampleBars(15, 1);
    const TSettings settings = {{"Timeframe", "H1"}, {"MA type", "SMA"}};
    auto host = vqxtest::Load(kRibbon);
    auto fresh = vqxtest::Load(kRibbon);
    ASSERT_TRUE(host && fresh);
    mtfref::RunWith(*host, bars, 15, 15, settings);
    // Times and the number of bars stay as they were. Closes kept from the first run and
    // recognised by either of these would pass for current and show up as a difference from the
    // fresh host.
    for (auto& b : bars) {
        b.Open += 0.01;
        b.High += 0.01;
        b.Low += 0.01;
        b.Close += 0.01;
    }
    // No settings are passed, so the host goes on with those of its first run.
    mtfref::RunWith(*host, bars, 15, 15, {});
    mtfref::RunWith(*fresh, bars, 15, 15, settings);
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *fresh));
}

// Each closed TF bar's close is asked of the host once per pass, however
// many lines and chart bars read it.
TEST(MARibbon, TheSimpleMeansReadEachClosedTFBarOnce) {
    for (const char* tf : {"Chart", "H1"}) {
        auto host = vqxtest::Load(kRibbon);
        ASSERT_TRUE(host);
        // The market is set by hand here so that the counter can be cleared between the setup and
        // the one pass that is measured.
        host->SetMarket(standin::TMarket(mtfref::SampleBars(15, 2), 15), 15);
        std::string error;
        ASSERT_TRUE(host->WriteSetting("Timeframe", tf, &error)) << error;
        ASSERT_TRUE(host->WriteSetting("MA type", "SMA", &error)) << error;
        host->ResetCallCounts();
        standin::FullRecalculation(*host);
        const int tfMinutes = std::string(tf) == "H1" ? 60 : 15;
        const uint64_t tfBars = static_cast<uint64_t>(host->Market().Series(tfMinutes)->Count());
        // One per chart bar for its TF bar's close, one per closed TF bar.
        EXPECT_LE(host->CallCount("SeriesClose"), static_cast<uint64_t>(host->ChartBarCount()) + tfBars) << tf;
        EXPECT_TRUE(trendref::Same(vqxtest::Line(*host, 7), trendref::SteppedSMA(*host, tfMinutes, 80), "line 7"));
    }
}

// Feeds the bars live and compares the end state with one full pass, first with the default EMA
// and then with SMA periods 2 to 23.
TEST(MARibbon, ALiveReplayOnTheChartsTimeframeEndsEqualToAFullRecalculation) {
    stftest::ExpectReplayEqualsFull(kRibbon, {});
    stftest::ExpectReplayEqualsFull(kRibbon, {{"MA type", "SMA"}, {"Start period", "2"}, {"Period step", "3"}});
}

TEST(MARibbon, ALiveReplayOnAHigherTimeframeEndsWithTheFullRecalculationsClosedTFBars) {
    // The final 60 is "H1" in minutes and must change together with the setting.
    trendref::ExpectReplayOnAHigherTimeframe(kRibbon, {{"Timeframe", "H1"}, {"Start period", "2"}}, 60);
    trendref::ExpectReplayOnAHigherTimeframe(kRibbon, {{"Timeframe", "H1"}, {"Start period", "2"}, {"MA type", "SMA"}},
                                             60);
}

TEST(MARibbon, ACallForABarOutsideTheChartWritesNothing) {
    // Periods 1 to 8 have values on nearly every bar, so a stray write would not go unnoticed for
    // lack of history.
    stftest::ExpectIndexOutsideChartWritesNothing(kRibbon, {{"Start period", "1"}, {"Period step", "1"}, {"MA type", "SMA"}});
}

}  // namespace
