#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BarTable.h"
#include "ExactText.h"
#include "OscillatorCharts.h"
#include "OscillatorReference.h"
#include "OverlayReference.h"
#include "PluginChecks.h"
#include "PluginRun.h"

namespace {

using mtfref::TSettings;
using overlayref::kBlank;
using vqxtest::ExactText;

const char* kSuperTrend = "Velmor-SuperTrend-QX";
enum { kUp, kDown, kBuy, kSell, kAtr, kUpper, kLower, kTrend };

TEST(SuperTrend, RegistersItsLinesStateBuffersAndSettingsInOrder) {
    auto host = vqxtest::Load(kSuperTrend);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    std::vector<std::string> expected = {"SetIndicatorCaption Velmor SuperTrend MTF (QX)", "SetIndicatorPane 0",
                                         "SetBlankValue 2147483647", "SetLineCount 4"};
    for (int h = 1; h <= 8; ++h) expected.push_back("AllocateBuffer " + std::to_string(h));
    const char* glyphs[4] = {"158", "158", "233", "234"};
    for (int k = 0; k < 4; ++k) {
        expected.push_back("BindLine " + std::to_string(k) + " " + std::to_string(k + 1));
        expected.push_back("SetLineLook " + std::to_string(k));
        expected.push_back("SetLineGlyph " + std::to_string(k) + " " + glyphs[k]);
    }
    for (const char* c : {"0 SuperTrend up", "1 SuperTrend down", "2 Buy (trend flip)", "3 Sell (trend flip)"})
        expected.push_back(std::string("SetLineCaption ") + c);
    for (const char* c : {"DeclareSettingGroup SuperTrend", "DeclareSetting ATR period kind 1",
                          "SetSettingBounds ATR period 1 2147483647", "DeclareSetting ATR multiplier kind 2",
                          "DeclareSetting Use EMA ATR (off=Wilder) kind 4", "DeclareSettingGroup MTF",
                          "DeclareSetting Timeframe kind 5"})
        expected.push_back(c);
    const std::vector<std::string> timeframes = {"Chart", "M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "MN"};
    for (const auto& c : timeframes) expected.push_back("AddSettingChoice Timeframe " + c);
    expected.push_back("DeclareSettingGroup Signals / Display");
    expected.push_back("DeclareSetting Show flip arrows kind 4");
    EXPECT_EQ(r.Calls, expected);

    // Four lines bound to the first four buffers; the other four stay unbound.
    ASSERT_EQ(r.Buffers.size(), 8u);
    ASSERT_EQ(r.Lines.size(), 4u);
    const stftest::TExpectedLine lines[4] = {{"SuperTrend up", 3, 0, 1, 0x00A000, 158},
                                             {"SuperTrend down", 3, 0, 1, 0x0000FF, 158},
                                             {"Buy (trend flip)", 3, 0, 3, 0xA0A000, 233},
                                             {"Sell (trend flip)", 3, 0, 3, 0x3C14DC, 234}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const auto& got = r.Lines[static_cast<size_t>(k)];
        EXPECT_EQ(got.BufferHandle, r.Buffers[static_cast<size_t>(k)]);
        ASSERT_TRUE(got.Look && got.Glyph);
        EXPECT_EQ(got.Look->DrawKind, lines[k].DrawKind);
        EXPECT_EQ(got.Look->PenStyle, lines[k].PenStyle);
        EXPECT_EQ(got.Look->Width, lines[k].Width);
        EXPECT_EQ(got.Look->Color, lines[k].Color);
        EXPECT_EQ(got.Glyph->Code, lines[k].Glyph);
        EXPECT_EQ(got.Caption, std::optional<std::string>(lines[k].Caption));
        EXPECT_FALSE(got.Offset);
    }
    for (size_t h = 4; h < 8; ++h) EXPECT_EQ(r.LineOfBuffer(r.Buffers[h]), -1);
    stftest::ExpectSettings(*host, {{"SuperTrend", "ATR period", 1, "10", std::pair<double, double>{1, 2147483647}, {}},
                                    {"SuperTrend", "ATR multiplier", 2, "3", {}, {}},
                                    {"SuperTrend", "Use EMA ATR (off=Wilder)", 4, "false", {}, {}},
                                    {"MTF", "Timeframe", 5, "0 (Chart)", {}, timeframes},
                                    {"Signals / Display", "Show flip arrows", 4, "true", {}, {}}});
}

// Worked by hand on the chart's own bars with ATR period 1 (the ATR is the
// bar's true range, in both modes) and multiplier 1:
//   position 1: the seed; bands 11 -+ 2, trend up.
//   2: the basic lower band rises to 10 and raises the final one.
//   3: the basic lower band falls to 9.5; the final one stays at 10.
//   4: the close lies exactly on the final lower band: the trend flips down.
//   5: the upper band falls with the basic one.
//   6: the close before lay below the lower band, which starts again at the
//      basic 8; the close lies exactly on the final upper band: up again.
//   7: up; the upper band keeps 11 (the close before equals it, not above).
//   8: the close before lay above the upper band (basic 14.5 taken); the
//      close falls onto the lower band: down, but the newest bar has no mark.
const std::vector<vqxtest::TRow> kHandRows = {
    {"2024-03-05 09:00", 10, 11, 9, 10, 100},      {"2024-03-05 09:15", 10, 12, 10, 11, 100},
    {"2024-03-05 09:30", 11, 13, 11, 12, 100},     {"2024-03-05 09:45", 12, 12.5, 10.5, 11, 100},
    {"2024-03-05 10:00", 11, 11, 9, 10, 100},      {"2024-03-05 10:15", 10, 10, 8, 9, 100},
    {"2024-03-05 10:30", 9.5, 11.5, 9.5, 11, 100}, {"2024-03-05 10:45", 11, 12, 10, 11.5, 100},
    {"2024-03-05 11:00", 11.5, 12, 7, 7.5, 100}};
struct THandBar {
    double Atr, Upper, Lower, Trend;
};
const THandBar kHand[9] = {{kBlank, kBlank, kBlank, kBlank},
                           {2, 13, 9, 1},
                           {2, 13, 10, 1},
                           {2, 13, 10, 1},
                           {2, 12, 10, -1},
                           {2, 11, 10, -1},
                           {2.5, 11, 8, 1},
                           {2, 11, 9, 1},
                           {5, 14.5, 9, -1}};

struct THandCase {
    const char* Name;
    TSettings Settings;
    bool Marks;
};

class SuperTrendHandWorked : public ::testing::TestWithParam<THandCase> {};

TEST_P(SuperTrendHandWorked, RatchetsTheBandsAndFlipsOnTheBand) {
    const THandCase& c = GetParam();
    auto host = vqxtest::Load(kSuperTrend);
    ASSERT_TRUE(host);
    TSettings settings = {{"ATR period", "1"}, {"ATR multiplier", "1"}};
    settings.insert(settings.end(), c.Settings.begin(), c.Settings.end());
    mtfref::RunWith(*host, vqxtest::Bars(kHandRows), 15, 15, settings);
    auto all = vqxtest::AllBuffers(*host);
    for (auto& b : all) std::reverse(b.begin(), b.end());  // by position
    for (size_t p = 0; p < 9; ++p) {
        SCOPED_TRACE("position " + std::to_string(p));
        const THandBar& h = kHand[p];
        EXPECT_EQ(all[kAtr][p], h.Atr);
        EXPECT_EQ(all[kUpper][p], h.Upper);
        EXPECT_EQ(all[kLower][p], h.Lower);
        EXPECT_EQ(all[kTrend][p], h.Trend);
        EXPECT_EQ(all[kUp][p], h.Trend == 1 ? h.Lower : kBlank);
        EXPECT_EQ(all[kDown][p], h.Trend == -1 ? h.Upper : kBlank);
        const auto& row = kHandRows[p];
        const bool flip = c.Marks && p >= 2 && p < 8 && h.Trend != kHand[p - 1].Trend;
        EXPECT_EQ(all[kBuy][p], flip && h.Trend == 1 ? row.Low - 0.3 * (row.High - row.Low) : kBlank);
        EXPECT_EQ(all[kSell][p], flip && h.Trend == -1 ? row.High + 0.3 * (row.High - row.Low) : kBlank);
    }
    EXPECT_EQ(all[kSell][4] != kBlank, c.Marks);
    EXPECT_NO_VIOLATIONS(*host);
}

INSTANTIATE_TEST_SUITE_P(Cases, SuperTrendHandWorked,
                         ::testing::Values(THandCase{"Wilder", {}, true},
                                           THandCase{"EMA", {{"Use EMA ATR (off=Wilder)", "true"}}, true},
                                           THandCase{"arrows_off", {{"Show flip arrows", "false"}}, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The state of each TF bar against the formula worked through the
// aggregated series, stepped onto the chart; flip marks on the last chart bar
// of the TF bar where the trend turned.
struct TMtfCase {
    const char* Name;
    int ChartPeriod;
    const char* Timeframe;
    int TF;
    bool Holes, Flat;
    int Period;
    double Multiplier;
    bool Ema;
    int MinFlips;
};

class SuperTrendHigherTimeframe : public ::testing::TestWithParam<TMtfCase> {};

TEST_P(SuperTrendHigherTimeframe, MatchesTheFormulaOnTheAggregatedSeries) {
    const TMtfCase& c = GetParam();
    auto bars = mtfref::SampleBars(15, 3);
    if (c.Holes) bars = mtfref::WithHoles(bars);
    // A quiet day and a half without a tick: true ranges of 0.
    if (c.Flat) bars = stftest::WithFlatBars(bars, 300, 150);
    auto host = vqxtest::Load(kSuperTrend);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, bars, 15, c.ChartPeriod,
                    {{"Timeframe", c.Timeframe},
                     {"ATR period", std::to_string(c.Period)},
                     {"ATR multiplier", ExactText(c.Multiplier)},
                     {"Use EMA ATR (off=Wilder)", c.Ema ? "true" : "false"}});
    const auto& series = *host->Market().Series(c.TF);
    const auto st = overlayref::SuperTrend(series.OldestFirst(), c.Period, c.Multiplier, c.Ema);
    const auto tfOf = mtfref::TFBarOfChartBars(*host, c.TF);
    const auto atr = mtfref::Stepped(st.Atr, tfOf), upper = mtfref::Stepped(st.Upper, tfOf);
    const auto lower = mtfref::Stepped(st.Lower, tfOf), trend = mtfref::Stepped(st.Trend, tfOf);
    const auto all = vqxtest::AllBuffers(*host);
    EXPECT_TRUE(mtfref::Near(all[kAtr], atr, "ATR"));
    EXPECT_TRUE(mtfref::Near(all[kUpper], upper, "upper band"));
    EXPECT_TRUE(mtfref::Near(all[kLower], lower, "lower band"));
    EXPECT_EQ(all[kTrend], trend);

    const size_t n = tfOf.size();
    std::vector<double> up(n, kBlank), down(n, kBlank), buy(n, kBlank), sell(n, kBlank);
    const auto last = mtfref::LastChartBars(*host, c.TF);
    const auto* chart = host->ChartSeries();
    int flips = 0;
    for (size_t i = 0; i < n; ++i) {
        if (trend[i] == 1) up[i] = lower[i];
        if (trend[i] == -1) down[i] = upper[i];
        const int32_t t = tfOf[i];
        if (i == 0 || !last[i] || t < 1 || st.Trend[static_cast<size_t>(t - 1)] == kBlank || trend[i] == kBlank ||
            trend[i] == st.Trend[static_cast<size_t>(t - 1)])
            continue;
        const auto& bar = chart->At(static_cast<int32_t>(i));
        const double range = bar.High - bar.Low;
        (trend[i] == 1 ? buy : sell)[i] = trend[i] == 1 ? bar.Low - 0.3 * range : bar.High + 0.3 * range;
        ++flips;
    }
    EXPECT_TRUE(mtfref::Near(all[kUp], up, "up line"));
    EXPECT_TRUE(mtfref::Near(all[kDown], down, "down line"));
    EXPECT_EQ(all[kBuy], buy);
    EXPECT_EQ(all[kSell], sell);
    EXPECT_GE(flips, c.MinFlips);
    EXPECT_NO_VIOLATIONS(*host);
    EXPECT_EQ(host->Violations().CountOf(standin::TViolationKind::UnwrittenRead), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SuperTrendHigherTimeframe,
    ::testing::Values(TMtfCase{"H1_on_M15_Wilder", 15, "H1", 60, false, false, 10, 3.0, false, 3},
                      TMtfCase{"H4_on_M15_EMA", 15, "H4", 240, false, false, 5, 2.0, true, 2},
                      TMtfCase{"H1_on_M15_with_holes_EMA", 15, "H1", 60, true, false, 3, 1.5, true, 5},
                      TMtfCase{"H4_on_H1_with_holes", 60, "H4", 240, true, false, 4, 1.0, false, 3},
                      TMtfCase{"chart_M15", 15, "Chart", 15, false, false, 10, 3.0, false, 10},
                      TMtfCase{"M5_on_M15_is_the_chart", 15, "M5", 15, false, false, 7, 2.5, true, 10},
                      TMtfCase{"period_one", 15, "H1", 60, false, false, 1, 2.0, false, 5},
                      // Both bands on the midpoint.
                      TMtfCase{"multiplier_zero", 15, "H1", 60, false, false, 10, 0.0, false, 20},
                      TMtfCase{"negative_multiplier", 15, "H1", 60, false, false, 6, -1.5, true, 20},
                      TMtfCase{"flat_bars", 15, "H1", 60, false, true, 3, 3.0, false, 3},
                      // A range of 0 and an ATR of 0: the close lies on both bands.
                      TMtfCase{"flat_bars_period_one", 15, "H1", 60, false, true, 1, 3.0, false, 20}),
    [](const auto& info) { return std::string(info.param.Name); });

// A multiplier the dialog leaves unbounded, large enough that the bands lie
// beyond a Double: no infinity is written, the ATR still is.
TEST(SuperTrend, BandsBeyondADoubleStayBlank) {
    std::vector<double> closes;
    for (int i = 0; i < 40; ++i) closes.push_back(i % 2 ? 103.0 : 100.0);
    auto host = vqxtest::Load(kSuperTrend);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, vqxtest::BarsFromCloses("2024-03-05 09:00", 15, closes), 15, 15,
                    {{"ATR period", "3"}, {"ATR multiplier", "1e308"}});
    const auto all = vqxtest::AllBuffers(*host);
    for (int k : {kUp, kDown, kBuy, kSell, kUpper, kLower, kTrend})
        EXPECT_EQ(all[static_cast<size_t>(k)], std::vector<double>(closes.size(), kBlank)) << "buffer " << k;
    for (size_t i = 0; i + 3 < closes.size(); ++i) EXPECT_NEAR(all[kAtr][i], 3.0004, 1e-9) << i;
    EXPECT_NO_VIOLATIONS(*host);
}

}  // namespace
