// Divergence marks on the short line of the three-line RSI. The charts are
// built so that the RSI takes wanted values; the marks are checked at the
// bar the case is about and, over the whole chart, against the step worked
// through the line the plug-in drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BarTable.h"
#include "CaseName.h"
#include "Drivers.h"
#include "ExactText.h"
#include "OscillatorCharts.h"
#include "OscillatorReference.h"
#include "PluginRun.h"

namespace {

using mtfref::kBlank;
using mtfref::TSettings;
using vqxtest::ExactText;

const char* kRSI3 = "Velmor-RSI3-QX";
enum { kBullLine = 3, kBearLine = 4 };

// Targets by chart bar index for the short RSI (period 14) on the chart's own
// bars; the oldest fourteen bars have no value.
std::vector<standin::TBar> ChartForShortRSI(const std::vector<double>& newestFirst) {
    std::vector<double> targets(newestFirst.rbegin(), newestFirst.rend());
    return vqxtest::BarsFromCloses("2024-03-05 00:00", 15, mtfref::ClosesForRSI(targets, 14));
}

// Bars are oldest first; a bar index counts from the newest.
standin::TBar& AtIndex(std::vector<standin::TBar>& bars, int index) {
    return bars[bars.size() - 1 - static_cast<size_t>(index)];
}

void LowestLowAt(std::vector<standin::TBar>& bars, int index) {
    double low = bars.front().Low;
    for (const auto& b : bars) low = std::min(low, b.Low);
    AtIndex(bars, index).Low = low - 0.01;
}

void HighestHighAt(std::vector<standin::TBar>& bars, int index) {
    double high = bars.front().High;
    for (const auto& b : bars) high = std::max(high, b.High);
    AtIndex(bars, index).High = high + 0.01;
}

double SettingValue(const standin::THost& host, const char* name) { return std::stod(host.SettingText(name)); }

// The whole of both mark lines against the step worked through the drawn line.
::testing::AssertionResult MarksAsTheStepGives(const standin::THost& host, bool gated = true) {
    const double ob = SettingValue(host, "Overbought level"), os = SettingValue(host, "Oversold level");
    std::optional<mtfref::TGates> gates;
    if (gated) gates = mtfref::TGates{os + 5, os, ob - 5, ob};
    const mtfref::TMarks m = mtfref::DivergenceReference(
        vqxtest::Line(host, 0), mtfref::ChartLows(host), mtfref::ChartHighs(host),
        std::stoll(host.SettingText("Divergence lookback")), host.SettingText("Show divergence") == "true", gates,
        mtfref::TFBarsOfLine(host, "Short timeframe"));
    const auto bull = mtfref::Near(vqxtest::Line(host, kBullLine), m.Bull, "bull marks", 0);
    if (!bull) return bull;
    return mtfref::Near(vqxtest::Line(host, kBearLine), m.Bear, "bear marks", 0);
}

// Bar 11 is a trough at 33 below a lower low on the chart; bars 16 to 18 are
// no troughs and bar 19 is one at 28.
const std::vector<double> kBullish = {50, 56, 47, 55, 48, 54, 46, 52, 44, 45, 40, 33, 38, 42, 45,
                                      48, 46, 44, 36, 28, 34, 40, 37, 43, 39, 47, 41, 49, 43, 51,
                                      45, 53, 47, 55, 49, 57, 48, 56, 50, 54, 49, 53, 51, 52};
// The mirror: a peak at 67 at bar 11 over a higher high, an older peak at 72 at bar 19.
const std::vector<double> kBearish = {50, 44, 53, 45, 52, 46, 51, 47, 56, 55, 60, 67, 62, 58, 55,
                                      52, 54, 56, 64, 72, 66, 60, 63, 57, 61, 53, 59, 51, 57, 49,
                                      55, 47, 53, 45, 52, 44, 51, 43, 50, 46, 52, 48, 51, 49};

enum class TExpect { Bull, Bear, None };

struct TCase {
    const char* Name;
    const std::vector<double>* Base;
    std::map<int, double> Changes;  // bar index -> RSI wanted there
    TSettings Settings;
    TExpect AtBar11;
    int EqualLowAt = -1;  // gives this bar the same low as bar 11
};

class Divergence : public ::testing::TestWithParam<TCase> {};

TEST_P(Divergence, MarksBar11AsTheCaseSays) {
    const TCase& c = GetParam();
    std::vector<double> targets = *c.Base;
    for (const auto& [index, value] : c.Changes) targets[static_cast<size_t>(index)] = value;
    auto bars = ChartForShortRSI(targets);
    const bool bullish = c.Base == &kBullish;
    if (bullish)
        LowestLowAt(bars, 11);
    else
        HighestHighAt(bars, 11);
    if (c.EqualLowAt >= 0) AtIndex(bars, c.EqualLowAt).Low = AtIndex(bars, 11).Low;
    auto host = vqxtest::Load(kRSI3);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, bars, 15, 15, c.Settings);

    // The chart gives the RSI it was built for.
    const auto line = vqxtest::Line(*host, 0);
    for (size_t i = 0; i < targets.size(); ++i) ASSERT_NEAR(line[i], targets[i], 1e-6) << "bar " << i;

    const double h = line[11];
    EXPECT_EQ(host->LineValue(kBullLine, 11), c.AtBar11 == TExpect::Bull ? h : kBlank);
    EXPECT_EQ(host->LineValue(kBearLine, 11), c.AtBar11 == TExpect::Bear ? h : kBlank);
    EXPECT_TRUE(MarksAsTheStepGives(*host));
    EXPECT_NO_VIOLATIONS(*host);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Divergence,
    ::testing::Values(
        TCase{"bullish", &kBullish, {}, {}, TExpect::Bull},
        TCase{"bearish", &kBearish, {}, {}, TExpect::Bear},
        // The first trough of the window decides, even when it fails and an
        // older one would pass: bar 17 at 31 is not below 30.
        TCase{"first trough fails the old gate", &kBullish, {{17, 31}, {18, 36}, {19, 40}, {20, 34}, {21, 28}, {22, 34}, {23, 40}}, {}, TExpect::None},
        TCase{"older trough found past a non-trough", &kBullish, {{17, 38}, {18, 36}, {19, 40}, {20, 34}, {21, 28}, {22, 34}, {23, 40}}, {}, TExpect::Bull},
        TCase{"equal lows", &kBullish, {}, {}, TExpect::None, 19},
        TCase{"show divergence off", &kBullish, {}, {{"Show divergence", "false"}}, TExpect::None},
        // Oversold 20: the new trough must be below 25. 27: the old one below 27.
        TCase{"oversold 20", &kBullish, {}, {{"Oversold level", "20"}}, TExpect::None},
        TCase{"oversold 27", &kBullish, {}, {{"Oversold level", "27"}}, TExpect::None},
        TCase{"oversold 29", &kBullish, {}, {{"Oversold level", "29"}}, TExpect::Bull},
        TCase{"overbought 80", &kBearish, {}, {{"Overbought level", "80"}}, TExpect::None},
        // An older trough five bars behind the candidate (bar 16) is the only
        // one lookback 5 reaches; one at bar 17 needs lookback 6.
        TCase{"trough at p+5, lookback 5", &kBullish, {{15, 40}, {16, 28}, {17, 36}, {18, 44}, {19, 50}}, {{"Divergence lookback", "5"}}, TExpect::Bull},
        TCase{"trough at p+5, lookback 4", &kBullish, {{15, 40}, {16, 28}, {17, 36}, {18, 44}, {19, 50}}, {{"Divergence lookback", "4"}}, TExpect::None},
        TCase{"trough at p+5, lookback -3", &kBullish, {{15, 40}, {16, 28}, {17, 36}, {18, 44}, {19, 50}}, {{"Divergence lookback", "-3"}}, TExpect::None},
        TCase{"trough at p+6, lookback 5", &kBullish, {{15, 44}, {16, 40}, {17, 28}, {18, 36}, {19, 44}}, {{"Divergence lookback", "5"}}, TExpect::None},
        TCase{"trough at p+6, lookback 6", &kBullish, {{15, 44}, {16, 40}, {17, 28}, {18, 36}, {19, 44}}, {{"Divergence lookback", "6"}}, TExpect::Bull},
        TCase{"lookback at the upper bound", &kBullish, {}, {{"Divergence lookback", "2147483647"}}, TExpect::Bull}),
    vqxtest::TCaseName());

// The new trough must lie strictly below the gate: at exactly the gate there is no mark.
TEST(Divergence, ATroughExactlyAtTheNewGateIsNotMarked) {
    std::vector<double> targets = kBullish;
    targets[11] = 35;
    targets[19] = 25;
    auto bars = ChartForShortRSI(targets);
    LowestLowAt(bars, 11);
    auto host = vqxtest::Load(kRSI3);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, bars, 15, 15, {});
    const double h = host->LineValue(0, 11);
    // The oversold level whose gate (level + 5) is the trough's value itself.
    double level = h - 5;
    for (int k = 0; k < 8 && level + 5 != h; ++k) level = std::nextafter(level, level + 5 < h ? 100.0 : 0.0);
    ASSERT_EQ(level + 5, h);
    std::string error;
    ASSERT_TRUE(standin::ChangeSettings(*host, {{"Oversold level", ExactText(level)}}, &error)) << error;
    EXPECT_EQ(host->LineValue(kBullLine, 11), kBlank);
    double above = level;
    while (above + 5 <= h) above = std::nextafter(above, 100.0);
    ASSERT_TRUE(standin::ChangeSettings(*host, {{"Oversold level", ExactText(above)}}, &error)) << error;
    EXPECT_EQ(host->LineValue(kBullLine, 11), h);
}

// A line on a half-hour timeframe over fifteen-minute bars holds each value
// on two chart bars. Bar 11 (with bar 12) is a trough at exactly 50 against
// the higher values on its newer side (bars 9, 10) and on its older side
// (bars 13, 14, then 15, 16); an older trough at 31 lies at bars 17, 18.
// With bars 15, 16 at exactly 50 as well, bar 11 is no trough. The closes
// move by binary fractions, so a Wilder RSI of period 2 is exact: equal
// average gain and loss give 50.
std::vector<standin::TBar> HalfHourPlateaus(bool fEqualsV) {
    const double u = 1.0 / 1024;
    // Half-hour close changes, oldest first; the half-hour bar k places
    // from the newest is element 17 - k.
    const std::vector<double> changes = {0, 8 * u, -8 * u, 4 * u, -6 * u, 3 * u, 2 * u, -2 * u, -1 * u,
                                         // k = 8: gain = loss, or more gain
                                         (fEqualsV ? 0.6875 : 1.0) * u,
                                         // k = 7: a rise; k = 6: the fall that brings gain and loss level
                                         1 * u, -(fEqualsV ? 0.5 : 0.578125) * u,
                                         1 * u, -1 * u, 0.5 * u, -0.5 * u, 1 * u, -0.25 * u};
    std::vector<double> closes;
    double close = 1.5;
    for (double d : changes) closes.push_back(close += d);
    auto bars = mtfref::SteppedBars("2024-03-05 00:00", 15, closes, 2);
    bars.pop_back();  // the newest half hour has one bar so far
    return bars;
}

TEST(Divergence, APivotIsJudgedAcrossPlateausOfEqualValues) {
    for (const bool fEqualsV : {false, true}) {
        auto bars = HalfHourPlateaus(fEqualsV);
        LowestLowAt(bars, 11);
        auto host = vqxtest::Load(kRSI3);
        ASSERT_TRUE(host);
        mtfref::RunWith(*host, bars, 15, 15,
                        {{"Short period", "2"}, {"Short timeframe", "M30"}, {"Oversold level", "50"}});
        const auto line = vqxtest::Line(*host, 0);
        ASSERT_EQ(line[11], 50);
        ASSERT_EQ(line[12], 50);
        ASSERT_GT(line[10], 50);
        ASSERT_GT(line[13], 50);
        ASSERT_EQ(line[13], line[14]);
        ASSERT_EQ(line[15] == 50, fEqualsV);
        ASSERT_LT(line[17], line[16]);
        EXPECT_EQ(host->LineValue(kBullLine, 11), fEqualsV ? kBlank : 50) << "f equals v: " << fEqualsV;
        EXPECT_TRUE(MarksAsTheStepGives(*host)) << "f equals v: " << fEqualsV;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// An hourly line on five-minute bars holds each value on twelve chart bars.
// The trough at 33 (hour 2) lies one hour before a trough at 28 (hour 5),
// which begins 36 chart bars behind the candidate; the search starts past
// the candidate's own twelve bars, so a window that reaches the older hour
// finds it.
const std::vector<double> kHourly = {50, 45, 33, 40, 45, 28, 38, 44, 39, 47, 42, 49, 44, 51};

struct THourlyCase {
    const char* Lookback;
    bool Marked;
};

TEST(Divergence, AnHourlyLineOnFiveMinuteBarsIsMarkedOnceTheWindowReachesTheOlderHour) {
    std::vector<double> targets(kHourly.rbegin(), kHourly.rend());
    auto bars = mtfref::SteppedBars("2024-03-05 00:00", 5, mtfref::ClosesForRSI(targets, 14), 12);
    bars.resize(bars.size() - 7);  // five bars of the newest hour so far
    const int p = 5 + 12;          // the newest chart bar of hour 2
    LowestLowAt(bars, p);
    for (const THourlyCase& c : {THourlyCase{"20", false}, THourlyCase{"35", false}, THourlyCase{"36", true},
                                 THourlyCase{"100", true}}) {
        auto host = vqxtest::Load(kRSI3);
        ASSERT_TRUE(host);
        mtfref::RunWith(*host, bars, 5, 5,
                        {{"Short timeframe", "H1"}, {"Divergence lookback", c.Lookback}});
        const auto line = vqxtest::Line(*host, 0);
        ASSERT_NEAR(line[p], 33, 1e-6);
        ASSERT_NEAR(line[p + 36], 28, 1e-6);
        ASSERT_EQ(line[p], line[p + 11]);
        EXPECT_EQ(host->LineValue(kBullLine, p), c.Marked ? line[p] : kBlank) << "lookback " << c.Lookback;
        EXPECT_TRUE(MarksAsTheStepGives(*host)) << "lookback " << c.Lookback;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(Divergence, OnAOneBarChartOnlyBarZeroOfTheMarkLinesIsWritten) {
    auto host = vqxtest::Load(kRSI3);
    ASSERT_TRUE(host);
    host->SetMarket(standin::TMarket(vqxtest::Bars({{"2024-03-05 10:00", 1.1, 1.2, 1.0, 1.15, 10}}), 15), 15);
    host->Calculate(0);
    EXPECT_EQ(vqxtest::Line(*host, kBullLine), std::vector<double>{kBlank});
    EXPECT_EQ(vqxtest::Line(*host, kBearLine), std::vector<double>{kBlank});
    EXPECT_NO_VIOLATIONS(*host);
    EXPECT_EQ(host->Violations().CountOf(standin::TViolationKind::UnwrittenRead), 0u);
}

// The sample on its own and on higher timeframes, every setting at its default.
TEST(Divergence, TheSampleIsMarkedAsTheStepGives) {
    for (const char* tf : {"Chart", "M30", "H1"}) {
        auto host = vqxtest::Load(kRSI3);
        ASSERT_TRUE(host);
        mtfref::RunWith(*host, mtfref::SampleBars(15, 3), 15, 15, {{"Short timeframe", tf}, {"Divergence lookback", "60"}});
        EXPECT_TRUE(MarksAsTheStepGives(*host)) << tf;
        size_t marks = 0;
        for (int line : {kBullLine, kBearLine})
            for (double v : vqxtest::Line(*host, line)) marks += v != kBlank;
        EXPECT_GT(marks, 0u) << tf;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

}  // namespace
