#include <gtest/gtest.h>

#include <cmath>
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

const char* kBB = "Velmor-BB-QX";
// Lines: middle, +D1, -D1, +D2, -D2; buffers: middle, +D1, +D2, -D1, -D2.
enum { kMiddle, kInnerUp, kInnerDown, kOuterUp, kOuterDown };
constexpr int kBufferOfLine[5] = {0, 1, 3, 2, 4};

// The calls are compared as one ordered list, so a call that moves fails the test even if the
// final registration is the same. Lines and settings are then checked separately for what the call
// text leaves out, such as colours, pen styles and defaults.
TEST(DoubleBB, RegistersItsLinesOutOfBufferOrderAndItsSettings) {
    auto host = vqxtest::Load(kBB);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    std::vector<std::string> expected = {"SetIndicatorCaption Velmor Double BB MTF (QX)", "SetIndicatorPane 0",
                                         "SetBlankValue 2147483647", "SetLineCount 5"};
    // All five buffers are allocated before the first line is bound.
    for (int h = 1; h <= 5; ++h) expected.push_back("AllocateBuffer " + std::to_string(h));
    for (int k = 0; k < 5; ++k) {
        expected.push_back("BindLine " + std::to_string(k) + " " + std::to_string(r.Buffers[kBufferOfLine[k]]));
        expected.push_back("SetLineLook " + std::to_string(k));
    }
    for (const char* c : {"0 BB middle", "1 BB +1sigma", "2 BB -1sigma", "3 BB +2sigma", "4 BB -2sigma"})
        expected.push_back(std::string("SetLineCaption ") + c);
    for (const char* c :
         {"DeclareSettingGroup Bollinger Bands", "DeclareSetting Period kind 1", "SetSettingBounds Period 1 2147483647",
          "DeclareSetting Deviation 1 (inner) kind 2", "DeclareSetting Deviation 2 (outer) kind 2",
          "DeclareSettingGroup MTF", "DeclareSetting Timeframe kind 5"})
        expected.push_back(c);
    const std::vector<std::string> timeframes = {"Chart", "M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "MN"};
    for (const auto& c : timeframes) expected.push_back("AddSettingChoice Timeframe " + c);
    EXPECT_EQ(r.Calls, expected);
    EXPECT_EQ(r.Buffers, (std::vector<int32_t>{1, 2, 3, 4, 5}));

    struct TLook {
        int Pen;
        uint32_t Color;
        const char* Caption;
    };
    const TLook looks[5] = {{0, 0x0088FF, "BB middle"},
                            {2, 0xA0A0A0, "BB +1sigma"},
                            {2, 0xA0A0A0, "BB -1sigma"},
                            {0, 0x404040, "BB +2sigma"},
                            {0, 0x404040, "BB -2sigma"}};
    // The loop below indexes five lines, so a wrong count has to stop the test here.
    ASSERT_EQ(r.Lines.size(), 5u);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        const auto& line = r.Lines[static_cast<size_t>(k)];
        EXPECT_EQ(line.BufferHandle, r.Buffers[kBufferOfLine[k]]);
        ASSERT_TRUE(line.Look);
        EXPECT_EQ(line.Look->DrawKind, 0);
        EXPECT_EQ(line.Look->PenStyle, looks[k].Pen);
        EXPECT_EQ(line.Look->Width, 1);
        EXPECT_EQ(line.Look->Color, looks[k].Color);
        EXPECT_FALSE(line.Glyph);
        EXPECT_EQ(line.Caption, std::optional<std::string>(looks[k].Caption));
        EXPECT_FALSE(line.Offset);
    }
    // Only the period has bounds. The deviations have none, and later tests use that to set
    // negative and huge ones.
    stftest::ExpectSettings(*host,
                            {{"Bollinger Bands", "Period", 1, "20", std::pair<double, double>{1, 2147483647}, {}},
                             {"Bollinger Bands", "Deviation 1 (inner)", 2, "1", {}, {}},
                             {"Bollinger Bands", "Deviation 2 (outer)", 2, "2", {}, {}},
                             {"MTF", "Timeframe", 5, "0 (Chart)", {}, timeframes}});
}

TEST(DoubleBB, FourClosesHandWorked) {
    auto host = vqxtest::Load(kBB);
    ASSERT_TRUE(host);
    // The period equals the number of bars, so only bar 0 has a full window and the three older
    // bars must be blank. The deviations keep their defaults, 1 and 2.
    mtfref::RunWith(*host, vqxtest::BarsFromCloses("2024-03-05 09:00", 15, {1, 2, 3, 4}), 15, 15, {{"Period", "4"}});
    // Sum 10, sum of squares 30: mean 2.5, variance 7.5 - 6.25 = 1.25.
    const double sigma = std::sqrt(1.25);
    const double newest[5] = {2.5, 2.5 + sigma, 2.5 - sigma, 2.5 + 2 * sigma, 2.5 - 2 * sigma};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(vqxtest::Line(*host, k), (std::vector<double>{newest[k], kBlank, kBlank, kBlank})) << "line " << k;
        EXPECT_EQ(vqxtest::AllBuffers(*host)[static_cast<size_t>(kBufferOfLine[k])][0], newest[k]) << "line " << k;
    }
    EXPECT_NEAR(sigma, 1.1180339887, 1e-10);
    EXPECT_NO_VIOLATIONS(*host);
}

// The bands of each TF bar against the mean and population deviation worked
// (in two passes) through the aggregated series, stepped onto the chart.
struct TMtfCase {
    const char* Name;
    int ChartPeriod;
    const char* Timeframe;
    // The same timeframe in minutes, used for the reference. It must agree with the setting above:
    // 60 for H1, and the chart's own period for Chart.
    int TF;
    bool Holes;
    int Period;
    double Inner, Outer;
};

class DoubleBBHigherTimeframe : public ::testing::TestWithParam<TMtfCase> {};

// The reference reads the closes of the host's own TF series, works out mean and sigma per TF bar,
// and spreads them over the chart bars through tfOf. Only then are the bands built, so each chart
// bar inside a TF bar expects the same five values.
TEST_P(DoubleBBHigherTimeframe, MatchesTheFormulaOnTheAggregatedSeries) {
    const TMtfCase& c = GetParam();
    // The base bars are fifteen-minute bars in every case, also when the chart itself is hourly.
    auto bars = mtfref::SampleBars(15, 3);
    if (c.Holes) bars = mtfref::WithHoles(bars);
    auto host = vqxtest::Load(kBB);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, bars, 15, c.ChartPeriod,
                    {{"Timeframe", c.Timeframe},
                     {"Period", std::to_string(c.Period)},
                     {"Deviation 1 (inner)", ExactText(c.Inner)},
                     {"Deviation 2 (outer)", ExactText(c.Outer)}});
    const auto bands = overlayref::Bollinger(mtfref::Closes(*host->Market().Series(c.TF)), c.Period);
    const auto tfOf = mtfref::TFBarOfChartBars(*host, c.TF);
    const auto mean = mtfref::Stepped(bands.Mean, tfOf), sigma = mtfref::Stepped(bands.Sigma, tfOf);
    const double factors[5] = {0, c.Inner, -c.Inner, c.Outer, -c.Outer};
    size_t values = 0;
    for (int k = 0; k < 5; ++k) {
        // The blank value is an ordinary large number, so a bar without a mean must be left out of
        // the arithmetic or it would turn into a false band.
        std::vector<double> expected(mean.size(), kBlank);
        for (size_t i = 0; i < mean.size(); ++i)
            if (mean[i] != kBlank) expected[i] = mean[i] + factors[k] * sigma[i];
        EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, k), expected, "line " + std::to_string(k)));
        for (double v : expected) values += v != kBlank;
    }
    // Lines that are blank throughout would match a blank reference, so the case must also yield
    // more than 1000 real values over the five lines.
    EXPECT_GT(values, 1000u);
    EXPECT_NO_VIOLATIONS(*host);
}

INSTANTIATE_TEST_SUITE_P(Cases, DoubleBBHigherTimeframe,
                         ::testing::Values(TMtfCase{"H1_on_M15_defaults", 15, "H1", 60, false, 20, 1.0, 2.0},
                                           TMtfCase{"H4_on_M15", 15, "H4", 240, false, 10, 1.0, 2.0},
                                           TMtfCase{"H1_on_M15_with_holes", 15, "H1", 60, true, 5, 0.5, 3.0},
                                           TMtfCase{"H4_on_H1_with_holes", 60, "H4", 240, true, 6, 1.5, 2.5},
                                           TMtfCase{"chart_M15", 15, "Chart", 15, false, 20, 1.0, 2.0},
                                           // The values are used unchanged: inner beyond outer, and
                                           // negative deviations that swap the lines of a pair.
                                           TMtfCase{"inner_beyond_outer", 15, "H1", 60, false, 8, 3.0, 0.5},
                                           TMtfCase{"negative_deviations", 15, "H4", 240, false, 6, -1.0, -2.0},
                                           // Sigma 0: every line on the close.
                                           TMtfCase{"period_one", 15, "H1", 60, false, 1, 1.0, 2.0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Constant closes: in one pass the variance is a rounding residue of either
// sign; below zero it counts as zero, so no line is ever the root of a
// negative number, and every line stays on the close within that residue.
TEST(DoubleBB, FlatClosesGiveNoDeviation) {
    // 1.25 and its square are exact in binary, so its sums leave no residue and sigma is exactly
    // 0. The other prices are rounded as soon as they are stored.
    const double prices[] = {1.1, 1.2, 1.3, 0.7, 1.08537, 109.371, 1.25};
    int negative = 0;
    for (double price : prices) {
        SCOPED_TRACE(price);
        // Repeats the one-pass sums over 20 closes, the default period, to see which prices leave
        // a variance below zero.
        double sum = 0, sumsq = 0;
        for (int i = 0; i < 20; ++i) {
            sum += price;
            sumsq += price * price;
        }
        negative += sumsq / 20 - (sum / 20) * (sum / 20) < 0;
        auto host = vqxtest::Load(kBB);
        ASSERT_TRUE(host);
        mtfref::RunWith(*host, vqxtest::BarsFromCloses("2024-03-05 09:00", 15, std::vector<double>(40, price)), 15, 15,
                        {});
        for (int k = 0; k < 5; ++k) {
            const auto v = vqxtest::Line(*host, k);
            // Of the 40 bars, only bars 0 to 20 have twenty closes behind them; the older 19 are
            // skipped.
            for (size_t i = 0; i + 19 < v.size(); ++i) {
                if (price == 1.25) {
                    EXPECT_EQ(v[i], 1.25);
                } else {
                    // Taking the root enlarges the residue: 1e-15 of the squared price becomes
                    // about 3.2e-8 of the price, and the outer band doubles that to 6.3e-8, still
                    // within 1e-7. A NaN from the root of a negative number would fail here too.
                    EXPECT_NEAR(v[i], price, price * 1e-7) << "line " << k << " bar " << i;
                }
            }
        }
        EXPECT_NO_VIOLATIONS(*host);
    }
    // At least one price must really give a negative variance, or the rule that it counts as zero
    // would go untested.
    EXPECT_GT(negative, 0);
}

// Deviations the dialog leaves unbounded, large enough that a band lies
// beyond a Double: that band is blank, the others are drawn.
TEST(DoubleBB, BandsBeyondADoubleStayBlank) {
    std::vector<double> closes;
    // Any four neighbouring closes are two of 100 and two of 110, so every full window has the
    // same variance: 11050 - 11025 = 25.
    for (int i = 0; i < 12; ++i) closes.push_back(i % 2 ? 110.0 : 100.0);
    auto host = vqxtest::Load(kBB);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, vqxtest::BarsFromCloses("2024-03-05 09:00", 15, closes), 15, 15,
                    {{"Period", "4"}, {"Deviation 1 (inner)", "-1e308"}, {"Deviation 2 (outer)", "1.5"}});
    // Mean 105, sigma 5.
    for (int32_t i = 0; i + 3 < static_cast<int32_t>(closes.size()); ++i) {
        EXPECT_EQ(host->LineValue(kMiddle, i), 105.0);
        // -1e308 times 5 is past the largest double, about 1.8e308, so this band overflows
        // downwards and its partner upwards. Both must be blank.
        EXPECT_EQ(host->LineValue(kInnerUp, i), kBlank);
        EXPECT_EQ(host->LineValue(kInnerDown, i), kBlank);
        // The outer pair is 105 plus and minus 1.5 * 5, untouched by the overflow of the inner
        // pair.
        EXPECT_EQ(host->LineValue(kOuterUp, i), 112.5);
        EXPECT_EQ(host->LineValue(kOuterDown, i), 97.5);
    }
    EXPECT_NO_VIOLATIONS(*host);
}

}  // namespace
