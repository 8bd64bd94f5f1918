#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "../single-timeframe/PluginChecks.h"
#include "BarTable.h"
#include "CaseName.h"
#include "Drivers.h"
#include "OscillatorCharts.h"
#include "OscillatorReference.h"
#include "PluginRun.h"
#include "ThreeLineRuns.h"

namespace {

using mtfref::kBlank;
using mtfref::TSettings;

const char* kRSI3 = "Velmor-RSI3-QX";
const char* const kChoices[] = {"Chart", "M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "MN"};

TEST(RSI3, RegistersAsTheThreeLineFrameInItsOrder) {
    auto host = vqxtest::Load(kRSI3);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    std::vector<std::string> expected = {"SetIndicatorCaption Velmor RSI3 MTF (QX)", "SetIndicatorPane 1",
                                         "SetScaleBounds 0 100", "AddGuideLevel 50", "SetBlankValue 2147483647",
                                         "SetLineCount 7"};
    for (int h = 1; h <= 13; ++h) expected.push_back("AllocateBuffer " + std::to_string(h));
    for (int line = 0; line < 7; ++line) {
        expected.push_back("BindLine " + std::to_string(line) + " " + std::to_string(line + 1));
        expected.push_back("SetLineLook " + std::to_string(line));
        if (line == 3) expected.push_back("SetLineGlyph 3 233");
        if (line == 4) expected.push_back("SetLineGlyph 4 234");
    }
    for (const char* c : {"5 Overbought", "6 Oversold", "0 RSI short", "1 RSI mid", "2 RSI long",
                          "3 Bull divergence", "4 Bear divergence"})
        expected.push_back(std::string("SetLineCaption ") + c);
    expected.push_back("DeclareSettingGroup RSI periods");
    for (const char* p : {"Short period", "Mid period", "Long period"}) {
        expected.push_back(std::string("DeclareSetting ") + p + " kind 1");
        expected.push_back(std::string("SetSettingBounds ") + p + " 1 2147483647");
    }
    expected.push_back("DeclareSettingGroup MTF");
    for (const char* t : {"Short timeframe", "Mid timeframe", "Long timeframe"}) {
        expected.push_back(std::string("DeclareSetting ") + t + " kind 5");
        for (const char* c : kChoices) expected.push_back(std::string("AddSettingChoice ") + t + " " + c);
    }
    expected.push_back("DeclareSettingGroup Display");
    for (const char* d : {"Overbought level kind 2", "Oversold level kind 2", "Show divergence kind 4",
                          "Divergence lookback kind 1"})
        expected.push_back(std::string("DeclareSetting ") + d);
    EXPECT_EQ(r.Calls, expected);

    struct TLook {
        int Kind, Pen, Width;
        uint32_t Color;
    };
    const TLook looks[7] = {{0, 0, 2, 0xFF901E}, {0, 0, 2, 0x0080F0}, {0, 0, 2, 0x0000FF}, {3, 0, 2, 0x00A000},
                            {3, 0, 2, 0x0000FF}, {0, 2, 1, 0xA0A0A0}, {0, 2, 1, 0xA0A0A0}};
    ASSERT_EQ(r.Lines.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(r.Lines[i].Look) << i;
        EXPECT_EQ(r.Lines[i].Look->DrawKind, looks[i].Kind) << i;
        EXPECT_EQ(r.Lines[i].Look->PenStyle, looks[i].Pen) << i;
        EXPECT_EQ(r.Lines[i].Look->Width, looks[i].Width) << i;
        EXPECT_EQ(r.Lines[i].Look->Color, looks[i].Color) << i;
        EXPECT_FALSE(r.Lines[i].Offset) << i;
    }
    stftest::ExpectGuideLevel(r, 50);
    const std::vector<std::pair<const char*, const char*>> defaults = {
        {"Short period", "14"},        {"Mid period", "25"},         {"Long period", "50"},
        {"Short timeframe", "0 (Chart)"}, {"Mid timeframe", "0 (Chart)"}, {"Long timeframe", "0 (Chart)"},
        {"Overbought level", "70"},    {"Oversold level", "30"},     {"Show divergence", "true"},
        {"Divergence lookback", "20"}};
    for (const auto& [name, value] : defaults) EXPECT_EQ(host->SettingText(name), value) << name;
    EXPECT_FALSE(r.FindSetting("Divergence lookback")->Bounds);
}

// Worked by hand on the chart's own bars.
struct TChartCase {
    const char* Name;
    std::vector<double> Closes;  // oldest first
    int Period;
    std::vector<double> Short;  // newest first
};

class RSI3ChartLine : public ::testing::TestWithParam<TChartCase> {};

TEST_P(RSI3ChartLine, IsAWilderRSIOfTheChartsCloses) {
    const TChartCase& c = GetParam();
    auto host = vqxtest::Load(kRSI3);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, vqxtest::BarsFromCloses("2024-03-05 09:00", 15, c.Closes), 15, 15,
                    {{"Short period", std::to_string(c.Period)}});
    EXPECT_EQ(vqxtest::Line(*host, 0), c.Short);
    EXPECT_EQ(vqxtest::Line(*host, 5), std::vector<double>(c.Closes.size(), 70.0));
    EXPECT_EQ(vqxtest::Line(*host, 6), std::vector<double>(c.Closes.size(), 30.0));
    EXPECT_NO_VIOLATIONS(*host);
}

const double B = kBlank;
INSTANTIATE_TEST_SUITE_P(
    Cases, RSI3ChartLine,
    ::testing::Values(
        // Period 1: 100 after a rise, 0 after a fall, 50 after an unchanged close.
        TChartCase{"period one", {1.10, 1.12, 1.11, 1.11, 1.13}, 1, {100, 50, 0, 100, B}},
        TChartCase{"rising only", {1.10, 1.11, 1.12, 1.13, 1.14, 1.15}, 3, {100, 100, 100, B, B, B}},
        TChartCase{"falling only", {1.15, 1.14, 1.13, 1.12, 1.11}, 2, {0, 0, 0, B, B}},
        TChartCase{"flat", {1.2, 1.2, 1.2, 1.2, 1.2}, 3, {50, 50, B, B, B}},
        // Seed over the last two changes (+0.02, -0.01): 2/3 of the moves are gains.
        // Then a Wilder step with a gain of 0.03: gain (0.01 + 0.03) / 2, loss 0.005 / 2.
        TChartCase{"seed then a step", {1.00, 1.02, 1.01, 1.04}, 2,
                   {100 - 100 / ((0.04 / 2) / (0.005 / 2) + 1), 100 - 100 / (0.01 / 0.005 + 1), B, B}},
        TChartCase{"fourteen bars hold no line", std::vector<double>(14, 1.3), 14, std::vector<double>(14, B)},
        TChartCase{"fifteen bars hold one value", std::vector<double>(15, 1.3), 14,
                   [] {
                       std::vector<double> v(15, B);
                       v[0] = 50;
                       return v;
                   }()}),
    vqxtest::TCaseName());

// The three lines on higher timeframes against Wilder's RSI worked through the
// aggregated series and stepped onto the chart.
using mtfref::TLinesCase;

class RSI3HigherTimeframe : public ::testing::TestWithParam<TLinesCase> {};

TEST_P(RSI3HigherTimeframe, MatchesTheFormulaOnTheAggregatedSeries) {
    const TLinesCase& c = GetParam();
    auto host = vqxtest::Load(kRSI3);
    ASSERT_TRUE(host);
    auto bars = mtfref::SampleBars(15, 3);
    if (c.Holes) bars = mtfref::WithHoles(bars);
    mtfref::RunWith(*host, bars, 15, c.ChartPeriod, mtfref::LineSettings(c));
    const auto all = vqxtest::AllBuffers(*host);
    for (int k = 0; k < 3; ++k) {
        const int tf = c.Minutes[k] > c.ChartPeriod ? c.Minutes[k] : c.ChartPeriod;
        const auto tfOf = mtfref::TFBarOfChartBars(*host, tf);
        const auto rsi = mtfref::WilderRSI(mtfref::Closes(*host->Market().Series(tf)), c.Periods[k]);
        EXPECT_TRUE(mtfref::Near(all[static_cast<size_t>(k)], mtfref::Stepped(rsi.RSI, tfOf), "line " + std::to_string(k)));
        EXPECT_TRUE(mtfref::Near(all[static_cast<size_t>(7 + 2 * k)], mtfref::Stepped(rsi.Gain, tfOf), "gain " + std::to_string(k)));
        EXPECT_TRUE(mtfref::Near(all[static_cast<size_t>(8 + 2 * k)], mtfref::Stepped(rsi.Loss, tfOf), "loss " + std::to_string(k)));
        // Not vacuous: the line has values, and they step.
        size_t values = 0;
        for (double v : all[static_cast<size_t>(k)]) values += v != kBlank;
        EXPECT_GT(values, all[0].size() / 2) << "line " << k;
    }
    EXPECT_NO_VIOLATIONS(*host);
    EXPECT_EQ(host->Violations().CountOf(standin::TViolationKind::UnwrittenRead), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RSI3HigherTimeframe,
    ::testing::Values(TLinesCase{"H1_H4_M30_on_M15", false, 15, {60, 240, 30}, {14, 5, 50}},
                      TLinesCase{"H1_H4_D1_on_M15_with_holes", true, 15, {60, 240, 1440}, {14, 25, 3}},
                      TLinesCase{"chart_M15_H1_on_M15_with_holes", true, 15, {0, 15, 60}, {14, 1, 2}},
                      TLinesCase{"H4_D1_on_H1", false, 60, {240, 1440, 60}, {14, 2, 25}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A timeframe at or below the chart's period, or a choice index out of range,
// computes on the chart's own period.
TEST(RSI3, TimeframesAtOrBelowTheChartPeriodAndStrayIndexesGiveTheChartPeriod) {
    const auto bars = mtfref::SampleBars(15, 2);
    auto reference = vqxtest::Load(kRSI3);
    ASSERT_TRUE(reference);
    mtfref::RunWith(*reference, bars, 15, 60, {});
    struct TCase {
        const char* Name;
        int32_t Choice;
    };
    for (const TCase& c : {TCase{"M15 on H1", 3}, TCase{"M1 on H1", 1}, TCase{"H1 on H1", 5}, TCase{"index 10", 10},
                           TCase{"index -1", -1}}) {
        auto host = vqxtest::Load(kRSI3);
        ASSERT_TRUE(host);
        for (const char* name : {"Short timeframe", "Mid timeframe", "Long timeframe"}) {
            void* variable = host->Registration().FindSetting(name)->Variable;
            std::memcpy(variable, &c.Choice, sizeof c.Choice);
        }
        host->SetMarket(standin::TMarket(bars, 15), 60);
        standin::FullRecalculation(*host);
        EXPECT_TRUE(vqxtest::SameBuffers(*host, *reference)) << c.Name;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(RSI3, LevelLinesFollowTheirSettingsOnEveryBar) {
    auto host = vqxtest::Load(kRSI3);
    ASSERT_TRUE(host);
    const auto bars = vqxtest::BarsFromCloses("2024-03-05 09:00", 15, {1.1, 1.2, 1.15, 1.18});
    mtfref::RunWith(*host, bars, 15, 15, {{"Overbought level", "80"}, {"Oversold level", "20"}});
    EXPECT_EQ(vqxtest::Line(*host, 5), std::vector<double>(4, 80.0));
    EXPECT_EQ(vqxtest::Line(*host, 6), std::vector<double>(4, 20.0));
    EXPECT_EQ(vqxtest::Line(*host, 0), std::vector<double>(4, kBlank));  // period 14: no value anywhere
}

TEST(RSI3, ALiveReplayOnTheChartsPeriodEndsEqualToAFullRecalculation) {
    const auto bars = mtfref::SampleBars(15, 2);
    const TSettings settings = {{"Short period", "5"}, {"Divergence lookback", "30"}};
    auto live = vqxtest::Load(kRSI3);
    auto full = vqxtest::Load(kRSI3);
    ASSERT_TRUE(live && full);
    mtfref::RunWith(*live, bars, 15, 15, settings);
    standin::LiveReplay(*live, {/*StartBaseBars=*/100, /*TicksPerBar=*/4});
    mtfref::RunWith(*full, bars, 15, 15, settings);
    EXPECT_TRUE(vqxtest::SameBuffers(*live, *full));
    size_t marks = 0;
    for (int line : {3, 4})
        for (double v : vqxtest::Line(*full, line)) marks += v != kBlank;
    EXPECT_GT(marks, 0u);  // the divergence marks take part in the comparison
    EXPECT_NO_VIOLATIONS(*live);
}

// On a higher timeframe the chart bars of a TF bar are computed while it
// forms; once it has closed, its last chart bar holds the final value, and
// that is what the next TF bar continues from.
TEST(RSI3, ALiveReplayOnHigherTimeframesEndsWithTheFinalValueOnTheLastChartBarOfEachTFBar) {
    const auto bars = mtfref::WithHoles(mtfref::SampleBars(15, 2));
    const TSettings settings = {{"Short timeframe", "H1"}, {"Mid timeframe", "H4"}, {"Mid period", "5"},
                                {"Long timeframe", "M30"}};
    auto live = vqxtest::Load(kRSI3);
    auto full = vqxtest::Load(kRSI3);
    ASSERT_TRUE(live && full);
    mtfref::RunWith(*live, bars, 15, 15, settings);
    standin::LiveReplay(*live, {/*StartBaseBars=*/50, /*TicksPerBar=*/3});
    mtfref::RunWith(*full, bars, 15, 15, settings);
    const auto a = vqxtest::AllBuffers(*live), b = vqxtest::AllBuffers(*full);
    const int minutes[3] = {60, 240, 30};
    for (int k = 0; k < 3; ++k) {
        const auto last = mtfref::LastChartBars(*full, minutes[k]);
        for (size_t buffer : {static_cast<size_t>(k), static_cast<size_t>(7 + 2 * k), static_cast<size_t>(8 + 2 * k)})
            for (size_t i = 0; i < last.size(); ++i) {
                if (!last[i]) continue;
                EXPECT_EQ(a[buffer][i], b[buffer][i]) << "buffer " << buffer << " bar " << i;
            }
    }
    EXPECT_NO_VIOLATIONS(*live);
}

// A host that recalculates the newest bars at every new bar: once a TF bar
// has closed and been recalculated, everything on it, the divergence marks
// included, is as a full recalculation has it; a full recalculation after
// the replay gives the same buffers as on a fresh load.
TEST(RSI3, RecalculatingTheNewestBarsAtEveryNewBarEndsEqualToAFullRecalculationOnClosedTFBars) {
    const auto bars = mtfref::WithHoles(mtfref::SampleBars(15, 2));
    const TSettings settings = {{"Short timeframe", "H1"}, {"Mid timeframe", "M30"}, {"Long period", "9"},
                                {"Divergence lookback", "40"}};
    auto live = vqxtest::Load(kRSI3);
    auto full = vqxtest::Load(kRSI3);
    ASSERT_TRUE(live && full);
    mtfref::RunWith(*live, bars, 15, 15, settings);
    mtfref::ReplayRecalculatingRecent(*live, 40, 3, 4);
    mtfref::RunWith(*full, bars, 15, 15, settings);
    const auto a = vqxtest::AllBuffers(*live), b = vqxtest::AllBuffers(*full);
    // Bars of the forming hour, and the candidate judged against its oldest bar.
    const auto tfOf = mtfref::TFBarOfChartBars(*full, 60);
    size_t closed = 0;
    while (tfOf[closed] == tfOf[0]) ++closed;
    ++closed;
    for (size_t k = 0; k < a.size(); ++k)
        for (size_t i = closed; i < a[k].size(); ++i) ASSERT_EQ(a[k][i], b[k][i]) << "buffer " << k << " bar " << i;
    standin::FullRecalculation(*live);
    EXPECT_TRUE(vqxtest::SameBuffers(*live, *full));
    EXPECT_NO_VIOLATIONS(*live);
}

// A call for a bar the chart does not have would otherwise land on the
// oldest bar's values and read bar times that do not exist.
TEST(RSI3, ACallForABarBeyondTheChartWritesNothingAndReadsNoBar) {
    auto host = vqxtest::Load(kRSI3);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, mtfref::SampleBars(15, 1), 15, 15, {{"Short timeframe", "H1"}});
    const auto before = vqxtest::AllBuffers(*host);
    for (int32_t index : {host->ChartBarCount(), host->ChartBarCount() + 7, 2147483647}) host->Calculate(index);
    EXPECT_EQ(vqxtest::AllBuffers(*host), before);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(RSI3, ChangedSettingsRebuildAsAFreshLoadWithThoseSettings) {
    const auto bars = mtfref::SampleBars(15, 2);
    const TSettings changed = {{"Short timeframe", "H1"}, {"Short period", "9"}, {"Mid timeframe", "H4"},
                               {"Oversold level", "35"}};
    auto host = vqxtest::Load(kRSI3);
    auto fresh = vqxtest::Load(kRSI3);
    ASSERT_TRUE(host && fresh);
    mtfref::RunWith(*host, bars, 15, 15, {});
    std::string error;
    ASSERT_TRUE(standin::ChangeSettings(*host, changed, &error)) << error;
    mtfref::RunWith(*fresh, bars, 15, 15, changed);
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *fresh));
}

// Without the bar lookup every timeframe line is blank; without the chart
// period the frame takes one minute, and bars it finds beyond the chart are
// never read.
struct THostCase {
    const char* Name;
    standin::THostOptions Options;
    bool LinesBlank;
};

class RSI3ThinHost : public ::testing::TestWithParam<THostCase> {};

TEST_P(RSI3ThinHost, LeavesBlanksAndBreaksNoContract) {
    const THostCase& c = GetParam();
    auto host = vqxtest::Load(kRSI3, c.Options);
    ASSERT_TRUE(host);
    // One-minute data on a fifteen-minute chart: a one-minute series exists.
    mtfref::RunWith(*host, mtfref::SampleBars(1, 1), 1, 15, {{"Mid timeframe", "H1"}, {"Long timeframe", "M1"}, {"Long period", "14"}});
    for (int line = 0; line < 3; ++line) {
        for (double v : vqxtest::Line(*host, line)) {
            if (c.LinesBlank) {
                EXPECT_EQ(v, kBlank) << "line " << line;
            } else {
                EXPECT_TRUE(v == kBlank || (v >= 0 && v <= 100)) << "line " << line << ": " << v;
            }
        }
    }
    EXPECT_EQ(vqxtest::Line(*host, 5), std::vector<double>(static_cast<size_t>(host->ChartBarCount()), 70.0));
    if (!c.LinesBlank) {
        // One minute stands in for the chart period: "Chart" and "M1" agree.
        EXPECT_EQ(vqxtest::Line(*host, 0), vqxtest::Line(*host, 2));
    }
    EXPECT_NO_VIOLATIONS(*host);
}

standin::THostOptions Options(bool mandatoryOnly, bool noSeriesBarAt, bool noChartPeriod) {
    standin::THostOptions o;
    o.MandatoryOnly = mandatoryOnly;
    o.NoSeriesBarAt = noSeriesBarAt;
    o.NoChartPeriod = noChartPeriod;
    return o;
}

INSTANTIATE_TEST_SUITE_P(Cases, RSI3ThinHost,
                         ::testing::Values(THostCase{"NoSeriesBarAt", Options(false, true, false), true},
                                           THostCase{"MandatoryOnly", Options(true, false, false), true},
                                           THostCase{"NoChartPeriod", Options(false, false, true), false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RSI3, PeriodsAtTheUpperBoundGiveBlanksFast) {
    auto host = vqxtest::Load(kRSI3);
    ASSERT_TRUE(host);
    const auto bars = mtfref::SampleBars(15, 2);
    const auto start = std::chrono::steady_clock::now();
    mtfref::RunWith(*host, bars, 15, 15,
                    {{"Short period", "2147483647"}, {"Mid period", "2147483647"}, {"Long period", "2147483647"},
                     {"Mid timeframe", "H4"}, {"Divergence lookback", "2147483647"}});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int line = 0; line < 5; ++line)
        EXPECT_EQ(vqxtest::Line(*host, line), std::vector<double>(bars.size(), kBlank)) << "line " << line;
    EXPECT_LT(host->TotalCalls() / bars.size(), 100u);
    EXPECT_LT(seconds, 2.0);
    EXPECT_NO_VIOLATIONS(*host);
}

// Closes near the top of the Double range carry the averages past it; the
// line is blank there and seeds again from its last Period changes once
// they are left behind, as at the chart's start.
TEST(RSI3, PricesNearTheTopOfTheDoubleRangeLeaveBlanksAndTheLineSeedsAgain) {
    for (const auto& [timeframe, tf] : {std::pair{"Chart", 15}, std::pair{"H1", 60}}) {
        SCOPED_TRACE(timeframe);
        // Line 0 and the short line's two averages, the first hidden buffers.
        mtfref::ExpectSeededAgainAfterExtremePrices(kRSI3, {{"Short timeframe", timeframe}}, tf, 14, {7, 8}, {0, 7, 8});
    }
}

}  // namespace
