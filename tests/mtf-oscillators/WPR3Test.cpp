// The three-line Williams %R: registration, values worked by hand, flat
// bars, the level lines and the divergence marks within their gates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "../single-timeframe/PluginChecks.h"
#include "BarTable.h"
#include "CaseName.h"
#include "Drivers.h"
#include "OscillatorCharts.h"
#include "OscillatorReference.h"
#include "PluginRun.h"
#include "ThreeLineRegistration.h"
#include "ThreeLineRuns.h"

namespace {

using mtfref::kBlank;
using mtfref::TSettings;

const char* kWPR3 = "Velmor-WPR3-QX";
const double B = kBlank;
enum { kBullLine = 3, kBearLine = 4, kOverboughtLine = 5, kOversoldLine = 6 };

TEST(WPR3, RegistersAsItsTablesGive) {
    auto host = vqxtest::Load(kWPR3);
    ASSERT_TRUE(host);
    mtfref::ExpectThreeLineRegistration(
        *host, {"Velmor WPR3 MTF (QX)",
                mtfref::TRange{-100, 0},
                -50,
                {{"WPR short", 0, 0, 2, 0xFF901E, 0},
                 {"WPR mid", 0, 0, 2, 0x0080F0, 0},
                 {"WPR long", 0, 0, 2, 0x0000FF, 0},
                 {"Bull divergence", 3, 0, 2, 0x00A000, 233},
                 {"Bear divergence", 3, 0, 2, 0x0000FF, 234},
                 {"Overbought", 0, 2, 1, 0xA0A0A0, 0},
                 {"Oversold", 0, 2, 1, 0xA0A0A0, 0}},
                {5, 6, 0, 1, 2, 3, 4},
                "WPR periods",
                {"14", "25", "50"},
                mtfref::TRange{1, 2147483647},
                {{"Overbought level", 2, "-20", std::nullopt}, {"Oversold level", 2, "-80", std::nullopt}},
                std::nullopt});
}

// Three fifteen-minute bars: highs 1.2050, 1.2100, 1.2080; lows 1.2000,
// 1.2030, 1.2040; closes 1.2020, 1.2060, 1.2075.
const std::vector<vqxtest::TRow> kThreeBars = {{"2024-03-05 09:00", 1.2010, 1.2050, 1.2000, 1.2020, 10},
                                               {"2024-03-05 09:15", 1.2020, 1.2100, 1.2030, 1.2060, 10},
                                               {"2024-03-05 09:30", 1.2060, 1.2080, 1.2040, 1.2075, 10}};

struct THandCase {
    const char* Name;
    std::vector<vqxtest::TRow> Rows;  // oldest first
    const char* Period;
    std::vector<double> Short;  // newest first
};
void PrintTo(const THandCase& c, std::ostream* os) { *os << c.Name; }

class WPR3ByHand : public ::testing::TestWithParam<THandCase> {};

TEST_P(WPR3ByHand, GivesTheWorkedValues) {
    const THandCase& c = GetParam();
    auto host = vqxtest::Load(kWPR3);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, vqxtest::Bars(c.Rows), 15, 15, {{"Short period", c.Period}});
    const auto line = vqxtest::Line(*host, 0);
    EXPECT_TRUE(mtfref::Near(line, c.Short, "short line"));
    for (double v : line) EXPECT_TRUE(v == kBlank || std::isfinite(v));
    EXPECT_NO_VIOLATIONS(*host);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WPR3ByHand,
    ::testing::Values(
        // Highest high 1.2100, lowest low 1.2000, close 1.2075.
        THandCase{"three bars", kThreeBars, "3", {-25, B, B}},
        // 1.2100 and 1.2030 around 1.2075; 1.2100 and 1.2000 around 1.2060.
        THandCase{"two bars", kThreeBars, "2", {-100 * 0.0025 / 0.0070, -40, B}},
        THandCase{"each bar alone", kThreeBars, "1", {-12.5, -100 * 0.0040 / 0.0070, -60}},
        THandCase{"more bars than the chart has", kThreeBars, "4", {B, B, B}},
        THandCase{"close at the high and at the low",
                  {{"2024-03-05 09:00", 1.2, 1.21, 1.19, 1.21, 1}, {"2024-03-05 09:15", 1.2, 1.21, 1.19, 1.19, 1}},
                  "1",
                  {-100, 0}},
        // No range: the middle of the scale, never a division by zero.
        THandCase{"flat bars",
                  {{"2024-03-05 09:00", 1.2, 1.2, 1.2, 1.2, 0},
                   {"2024-03-05 09:15", 1.2, 1.2, 1.2, 1.2, 0},
                   {"2024-03-05 09:30", 1.2, 1.2, 1.2, 1.2, 0}},
                  "2",
                  {-50, -50, B}},
        THandCase{"a flat bar next to a moving one",
                  {{"2024-03-05 09:00", 1.2, 1.21, 1.19, 1.205, 0}, {"2024-03-05 09:15", 1.2, 1.2, 1.2, 1.2, 0}},
                  "1",
                  {-50, -25}}),
    vqxtest::TCaseName());

// A period of 1 or less reads the bar alone, down to the most negative period.
TEST(WPR3, PeriodsOfOneOrLessReadTheBarAlone) {
    const auto bars = mtfref::SampleBars(15, 1);
    auto reference = vqxtest::Load(kWPR3);
    ASSERT_TRUE(reference);
    mtfref::RunWith(*reference, bars, 15, 15, {{"Short period", "1"}, {"Short timeframe", "H1"}});
    for (int32_t period : {0, -5, -2147483647 - 1}) {
        auto host = vqxtest::Load(kWPR3);
        ASSERT_TRUE(host);
        ASSERT_TRUE(host->WriteSetting("Short timeframe", "H1", nullptr));
        stftest::StoreRaw(*host, "Short period", period);
        host->OnParamsChange();
        host->SetMarket(standin::TMarket(bars, 15), 15);
        standin::FullRecalculation(*host);
        EXPECT_EQ(vqxtest::Line(*host, 0), vqxtest::Line(*reference, 0)) << period;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// A stretch of flat bars on the fifteen-minute chart: the hourly and
// four-hourly windows inside it have no range and give -50.
TEST(WPR3, FlatBarsOnHigherTimeframesGiveTheMiddleOfTheScale) {
    auto bars = stftest::WithFlatBars(mtfref::SampleBars(15, 2), 200, 120);
    auto host = vqxtest::Load(kWPR3);
    ASSERT_TRUE(host);
    const mtfref::TLinesCase c{"flat", false, 15, {60, 240, 0}, {3, 2, 14}};
    mtfref::RunWith(*host, bars, 15, 15, mtfref::LineSettings(c));
    for (int k = 0; k < 3; ++k) {
        const int tf = c.Minutes[k] ? c.Minutes[k] : 15;
        const auto* series = host->Market().Series(tf);
        const auto line = vqxtest::Line(*host, k);
        EXPECT_TRUE(mtfref::Near(line,
                                 mtfref::Stepped(mtfref::WilliamsR(mtfref::Highs(*series), mtfref::Lows(*series),
                                                                   mtfref::Closes(*series), c.Periods[k]),
                                                 mtfref::TFBarOfChartBars(*host, tf)),
                                 "line " + std::to_string(k)));
        size_t middle = 0;
        for (double v : line) {
            ASSERT_TRUE(v == kBlank || (v >= -100 && v <= 0)) << "line " << k << ": " << v;
            middle += v == -50;
        }
        EXPECT_GT(middle, 8u) << "line " << k;
    }
    EXPECT_NO_VIOLATIONS(*host);
}

// A host that keeps a fixed number of bars drops the oldest as a new one
// opens, so the same indexes hold other bars: bar 0 computed alone then is
// what a full recalculation gives it.
TEST(WPR3, BarZeroAfterTheSeriesShiftsUnderItsIndexesReadsTheNewWindow) {
    const auto bars = mtfref::SampleBars(15, 1);
    const std::vector<standin::TBar> before(bars.begin(), bars.end() - 1), after(bars.begin() + 1, bars.end());
    const TSettings settings = {{"Short period", "5"}, {"Mid timeframe", "H1"}, {"Mid period", "3"}};
    auto host = vqxtest::Load(kWPR3);
    auto fresh = vqxtest::Load(kWPR3);
    ASSERT_TRUE(host && fresh);
    mtfref::RunWith(*host, before, 15, 15, settings);
    host->SetMarket(standin::TMarket(after, 15), 15);
    host->Calculate(0);
    mtfref::RunWith(*fresh, after, 15, 15, settings);
    for (int line = 0; line < 3; ++line) EXPECT_EQ(host->LineValue(line, 0), fresh->LineValue(line, 0)) << line;
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(WPR3, LevelLinesHoldTheirSettingsOnEveryBar) {
    const auto bars = vqxtest::Bars(kThreeBars);
    for (const auto& [overbought, oversold] :
         std::vector<std::pair<double, double>>{{-20, -80}, {-10, -90}, {-35.5, -64.25}}) {
        auto host = vqxtest::Load(kWPR3);
        ASSERT_TRUE(host);
        TSettings settings;
        if (overbought != -20)
            settings = {{"Overbought level", std::to_string(overbought)}, {"Oversold level", std::to_string(oversold)}};
        mtfref::RunWith(*host, bars, 15, 15, settings);
        EXPECT_EQ(vqxtest::Line(*host, kOverboughtLine), std::vector<double>(3, overbought));
        EXPECT_EQ(vqxtest::Line(*host, kOversoldLine), std::vector<double>(3, oversold));
        EXPECT_EQ(vqxtest::Line(*host, 0), std::vector<double>(3, kBlank));  // period 14
    }
}

// Divergence marks. Each chart bar is its own window (period 1), so a bar's
// high, low and close give the line the wanted value; the lows (highs) put
// the candidate below (above) every other bar.
std::vector<standin::TBar> BarsForWPR(const std::vector<double>& newestFirst, int extremeAt, bool lowest) {
    std::vector<standin::TBar> bars;
    const double start = vqxtest::At("2024-03-05 00:00");
    const size_t n = newestFirst.size();
    for (size_t k = 0; k < n; ++k) {
        const int index = static_cast<int>(n - 1 - k);
        standin::TBar b;
        b.Time = start + static_cast<double>(k) * 15 / 1440;
        b.Low = 1.2 + 0.001 * static_cast<double>(k % 7);
        if (index == extremeAt) b.Low = lowest ? 1.15 : 1.25;
        b.High = b.Low + 0.01;
        b.Close = b.High + newestFirst[static_cast<size_t>(index)] / 100 * 0.01;
        b.Open = b.Close;
        b.Volume = 10;
        bars.push_back(b);
    }
    return bars;
}

// Bar 11 is a trough at -77 (an older trough at -85 at bar 19, bars 16 to 18
// no troughs); the mirror has peaks at -23 and -15.
const std::vector<double> kTroughs = {-50, -40, -52, -42, -54, -44, -56, -46, -60, -58, -65, -77, -70, -66, -62,
                                      -58, -60, -64, -80, -85, -78, -70, -74, -66, -72, -62, -68, -58, -64, -56};
std::vector<double> Mirrored(const std::vector<double>& v) {
    std::vector<double> m;
    for (double x : v) m.push_back(-100 - x);
    return m;
}

enum class TExpect { Bull, Bear, None };

struct TDivergenceCase {
    const char* Name;
    bool Peaks;
    std::map<int, double> Changes;  // bar index -> value before mirroring
    TSettings Settings;
    TExpect AtBar11;
};
void PrintTo(const TDivergenceCase& c, std::ostream* os) { *os << c.Name; }

class WPR3Divergence : public ::testing::TestWithParam<TDivergenceCase> {};

TEST_P(WPR3Divergence, MarksBar11WithinTheGates) {
    const TDivergenceCase& c = GetParam();
    std::vector<double> values = kTroughs;
    for (const auto& [index, value] : c.Changes) values[static_cast<size_t>(index)] = value;
    if (c.Peaks) values = Mirrored(values);
    auto host = vqxtest::Load(kWPR3);
    ASSERT_TRUE(host);
    TSettings settings = {{"Short period", "1"}};
    settings.insert(settings.end(), c.Settings.begin(), c.Settings.end());
    mtfref::RunWith(*host, BarsForWPR(values, 11, !c.Peaks), 15, 15, settings);
    const auto line = vqxtest::Line(*host, 0);
    for (size_t i = 0; i < values.size(); ++i) ASSERT_NEAR(line[i], values[i], 1e-9) << "bar " << i;
    EXPECT_EQ(host->LineValue(kBullLine, 11), c.AtBar11 == TExpect::Bull ? line[11] : kBlank);
    EXPECT_EQ(host->LineValue(kBearLine, 11), c.AtBar11 == TExpect::Bear ? line[11] : kBlank);
    EXPECT_NO_VIOLATIONS(*host);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WPR3Divergence,
    ::testing::Values(
        // Gates -75 and -80 for troughs, -25 and -20 for peaks.
        TDivergenceCase{"trough", false, {}, {}, TExpect::Bull},
        TDivergenceCase{"trough not below -75", false, {{11, -74}}, {}, TExpect::None},
        TDivergenceCase{"trough just below -75", false, {{11, -75.5}}, {}, TExpect::Bull},
        TDivergenceCase{"older trough not below -80", false, {{18, -70}, {19, -79}}, {}, TExpect::None},
        TDivergenceCase{"older trough below a raised oversold level",
                        false,
                        {{18, -70}, {19, -79}},
                        {{"Oversold level", "-78"}},
                        TExpect::Bull},
        TDivergenceCase{
            "trough above a lowered oversold level's gate", false, {}, {{"Oversold level", "-90"}}, TExpect::None},
        TDivergenceCase{"show divergence off", false, {}, {{"Show divergence", "false"}}, TExpect::None},
        TDivergenceCase{"peak", true, {}, {}, TExpect::Bear},
        TDivergenceCase{"peak not above -25", true, {{11, -74}}, {}, TExpect::None},
        TDivergenceCase{"peak just above -25", true, {{11, -75.5}}, {}, TExpect::Bear},
        TDivergenceCase{
            "peak below a raised overbought level's gate", true, {}, {{"Overbought level", "-10"}}, TExpect::None},
        TDivergenceCase{
            "peak above a lowered overbought level", true, {{11, -72}}, {{"Overbought level", "-30"}}, TExpect::Bear}),
    vqxtest::TCaseName());

// On the chart's own timeframe the older trough is sought from five bars
// behind the candidate, also when the candidate's value runs on behind it.
// Period 1, values by bar index: bars 11 to 17 hold -78.125 (seven equal
// bars, bar 11 with the chart's lowest low), a trough against -65.625 at bar
// 10 and -71.875, -65.625 at bars 18, 19. Bar 21 is a trough at -87.5 that
// passes every test, but bar 16, inside the run, is the first trough of the
// window: -78.125 is not above itself, so there is no mark. Ranges of 1/64
// and closes on 1/2048 make every value exact.
TEST(WPR3, OnTheChartsTimeframeTheOlderTroughIsSoughtFromFiveBarsBehindTheCandidate) {
    std::vector<int> belowHigh(32);  // high - close in 2048ths, by bar index
    for (size_t i = 0; i < belowHigh.size(); ++i) belowHigh[i] = 16 + static_cast<int>(i % 3) * 2;
    for (int i = 11; i <= 17; ++i) belowHigh[static_cast<size_t>(i)] = 25;
    const std::map<int, int> around = {{10, 21}, {18, 23}, {19, 21}, {20, 24}, {21, 28}, {22, 24}, {23, 22}};
    for (const auto& [index, m] : around) belowHigh[static_cast<size_t>(index)] = m;
    std::vector<standin::TBar> bars;
    const double start = vqxtest::At("2024-03-05 09:00");
    const size_t n = belowHigh.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t index = n - 1 - k;
        const double low = index == 11 ? 1.1 : 1.2 + static_cast<double>(k) / 2048;
        const double high = low + 1.0 / 64, close = high - belowHigh[index] / 2048.0;
        bars.push_back({start + static_cast<double>(k) / 1440, close, high, low, close, 10});
    }
    auto host = vqxtest::Load(kWPR3);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, bars, 1, 1, {{"Short period", "1"}});
    const auto line = vqxtest::Line(*host, 0);
    for (int i = 11; i <= 17; ++i) ASSERT_EQ(line[static_cast<size_t>(i)], -78.125) << "bar " << i;
    ASSERT_EQ(line[10], -65.625);
    ASSERT_EQ(line[18], -71.875);
    ASSERT_EQ(line[21], -87.5);
    EXPECT_EQ(host->LineValue(kBullLine, 11), kBlank);
    const auto m = mtfref::DivergenceReference(line, mtfref::ChartLows(*host), mtfref::ChartHighs(*host), 20, true,
                                               mtfref::TGates{-75, -80, -25, -20},
                                               mtfref::TFBarsOfLine(*host, "Short timeframe"));
    EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, kBullLine), m.Bull, "bull marks", 0));
    EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, kBearLine), m.Bear, "bear marks", 0));
    EXPECT_NO_VIOLATIONS(*host);
}

// Over the sample the marks are the step's with the Williams %R gates, and
// the gates leave out marks the step would set without them.
TEST(WPR3, TheSampleIsMarkedAsTheGatedStepGives) {
    size_t gatedMarks = 0, ungatedMarks = 0;
    for (const char* tf : {"Chart", "M30", "H1"}) {
        for (const TSettings& levels : {TSettings{}, TSettings{{"Overbought level", "-30"}, {"Oversold level", "-70"}},
                                        TSettings{{"Overbought level", "-5"}, {"Oversold level", "-95"}}}) {
            auto host = vqxtest::Load(kWPR3);
            ASSERT_TRUE(host);
            TSettings settings = {{"Short timeframe", tf}, {"Divergence lookback", "60"}};
            settings.insert(settings.end(), levels.begin(), levels.end());
            mtfref::RunWith(*host, mtfref::SampleBars(15, 3), 15, 15, settings);
            const double ob = std::stod(host->SettingText("Overbought level"));
            const double os = std::stod(host->SettingText("Oversold level"));
            const auto line = vqxtest::Line(*host, 0);
            const auto lows = mtfref::ChartLows(*host), highs = mtfref::ChartHighs(*host);
            const auto tfOf = mtfref::TFBarsOfLine(*host, "Short timeframe");
            const auto gated = mtfref::DivergenceReference(line, lows, highs, 60, true,
                                                           mtfref::TGates{os + 5, os, ob - 5, ob}, tfOf);
            const auto ungated = mtfref::DivergenceReference(line, lows, highs, 60, true, std::nullopt, tfOf);
            EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, kBullLine), gated.Bull, std::string("bull ") + tf, 0));
            EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, kBearLine), gated.Bear, std::string("bear ") + tf, 0));
            for (const auto* marks : {&gated.Bull, &gated.Bear})
                for (double v : *marks) gatedMarks += v != kBlank;
            for (const auto* marks : {&ungated.Bull, &ungated.Bear})
                for (double v : *marks) ungatedMarks += v != kBlank;
            EXPECT_NO_VIOLATIONS(*host);
        }
    }
    EXPECT_GT(gatedMarks, 0u);
    EXPECT_GT(ungatedMarks, gatedMarks);
}

}  // namespace
