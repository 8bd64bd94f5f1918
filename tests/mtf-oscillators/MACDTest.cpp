/*
 * Checks the MACD plugin by running it in a test host and comparing what it registers and draws
 * with values obtained another way. The calculation tests hand bars and settings to RunWith and
 * then read the filled buffers back. Buffers run from the newest bar to the oldest, while the
 * closes and the reference averages run from the oldest on; Stepped, given the table of TF bars by
 * chart bar, turns the second order into the first. Expected values come from hand work, from
 * mtfref::MACD and DivergenceReference, or from a second run with another setting. Every run loads
 * a host of its own, so no setting or buffer carries over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "BarTable.h"
#include "Drivers.h"
#include "OscillatorCharts.h"
#include "OscillatorReference.h"
#include "OscillatorRegistration.h"
#include "PluginRun.h"

namespace {

using mtfref::kBlank;
using mtfref::TSettings;

const char* kMACD = "Velmor-MACD-QX";
// These index the result of AllBuffers, and the first five are line numbers as well, so the order
// must stay that of the registered captions. The two averages come last because they are buffers
// without a line.
enum { kHistogram, kMACDLine, kSignal, kBullLine, kBearLine, kFastEMA, kSlowEMA };

// The calls are compared as one ordered list, so a call that is added, dropped or moved in the
// plugin fails here even if the final registration comes out the same.
TEST(MACD, RegistersItsLinesStateBuffersAndSettingsInOrder) {
    auto host = vqxtest::Load(kMACD);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    std::vector<std::string> expected = {"SetIndicatorCaption Velmor MACD MTF (QX)", "SetIndicatorPane 1",
                                         "AddGuideLevel 0", "SetBlankValue 2147483647", "SetLineCount 5"};
    for (const auto& c : mtfref::BufferCalls(7)) expected.push_back(c);
    for (int line = 0; line < 5; ++line) {
        expected.push_back("BindLine " + std::to_string(line) + " " + std::to_string(line + 1));
        expected.push_back("SetLineLook " + std::to_string(line));
        if (line == 3) expected.push_back("SetLineGlyph 3 233");
        if (line == 4) expected.push_back("SetLineGlyph 4 234");
    }
    for (const char* c : {"0 Histogram", "1 MACD", "2 Signal", "3 Bull divergence", "4 Bear divergence"})
        expected.push_back(std::string("SetLineCaption ") + c);
    expected.push_back("DeclareSettingGroup MACD");
    for (const char* p : {"Fast EMA period", "Slow EMA period", "Signal period"}) {
        expected.push_back(std::string("DeclareSetting ") + p + " kind 1");
        expected.push_back(std::string("SetSettingBounds ") + p + " 1 2147483647");
    }
    expected.push_back("DeclareSettingGroup MTF");
    for (const auto& c : mtfref::TimeframeSettingCalls()) expected.push_back(c);
    // These three settings expect no SetSettingBounds call, unlike the periods above; the table at
    // the end of the test agrees by giving them no range.
    for (const char* c : {"DeclareSettingGroup Display", "DeclareSetting Show histogram kind 4",
                          "DeclareSetting Show divergence kind 4", "DeclareSetting Divergence lookback kind 1"})
        expected.push_back(c);
    EXPECT_EQ(r.Calls, expected);

    // The five lines and the 2 at the end make up the seven buffers expected above.
    mtfref::ExpectLinesThenHiddenBuffers(r,
                                         {{"Histogram", 1, 0, 2, 0x808080, 0},
                                          {"MACD", 0, 0, 2, 0xFF901E, 0},
                                          {"Signal", 0, 0, 1, 0x0000FF, 0},
                                          {"Bull divergence", 3, 0, 2, 0x00A000, 233},
                                          {"Bear divergence", 3, 0, 2, 0x0000FF, 234}},
                                         2);
    EXPECT_FALSE(r.ScaleBounds);
    stftest::ExpectGuideLevel(r, 0);
    const std::pair<double, double> periods{1, 2147483647};
    stftest::ExpectSettings(*host, {{"MACD", "Fast EMA period", 1, "12", periods, {}},
                                    {"MACD", "Slow EMA period", 1, "26", periods, {}},
                                    {"MACD", "Signal period", 1, "9", periods, {}},
                                    {"MTF", "Timeframe", 5, "0 (Chart)", std::nullopt, mtfref::TimeframeChoices()},
                                    {"Display", "Show histogram", 4, "true", std::nullopt, {}},
                                    {"Display", "Show divergence", 4, "true", std::nullopt, {}},
                                    {"Display", "Divergence lookback", 1, "30", std::nullopt, {}}});
}

// Closes 1.0, 1.1, 1.05 with a fast period of 1 (the close itself) and slow
// and signal periods of 3 (half the way to the new value at each bar).
TEST(MACD, HandWorkedOnTheChartsOwnBars) {
    // The closes go in oldest first and the expected lists below are newest first, so the last
    // entry of each list belongs to the close of 1.0.
    auto host = vqxtest::Load(kMACD);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, vqxtest::BarsFromCloses("2024-03-05 09:00", 15, {1.0, 1.1, 1.05}), 15, 15,
                    {{"Fast EMA period", "1"}, {"Slow EMA period", "3"}, {"Signal period", "3"}});
    const auto all = vqxtest::AllBuffers(*host);
    // The first bar starts both averages at its close: MACD, signal and histogram 0.
    EXPECT_TRUE(mtfref::Near(all[kFastEMA], {1.05, 1.1, 1.0}, "fast", 1e-12));
    // Slow average, oldest first: 1.0, then 1.0 + (1.1 - 1.0) / 2 = 1.05, then 1.05 again because
    // the close equals it.
    EXPECT_TRUE(mtfref::Near(all[kSlowEMA], {1.05, 1.05, 1.0}, "slow", 1e-12));
    EXPECT_TRUE(mtfref::Near(all[kMACDLine], {0, 0.05, 0}, "MACD", 1e-12));
    // The signal averages the MACD values 0, 0.05, 0 by halves: 0, then 0.025, then 0.025 + (0 -
    // 0.025) / 2 = 0.0125. The newest histogram value is therefore 0 - 0.0125 = -0.0125.
    EXPECT_TRUE(mtfref::Near(all[kSignal], {0.0125, 0.025, 0}, "signal", 1e-12));
    EXPECT_TRUE(mtfref::Near(all[kHistogram], {-0.0125, 0.025, 0}, "histogram", 1e-12));
    // The first bar subtracts a close from itself, so its zero must be exact and not merely within
    // the tolerance used above.
    EXPECT_EQ(all[kMACDLine][2], 0.0);
    EXPECT_EQ(all[kHistogram][2], 0.0);
    EXPECT_NO_VIOLATIONS(*host);
}

// Both averages go through the same arithmetic on the same closes, so their difference is exactly
// 0 and so are the signal and histogram built on it. That allows plain equality here instead of a
// tolerance.
TEST(MACD, EqualPeriodsGiveAMACDOfZeroEverywhere) {
    auto host = vqxtest::Load(kMACD);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, mtfref::SampleBars(15, 1), 15, 15,
                    {{"Fast EMA period", "7"}, {"Slow EMA period", "7"}, {"Timeframe", "H1"}});
    const size_t n = static_cast<size_t>(host->ChartBarCount());
    for (int line : {kHistogram, kMACDLine, kSignal})
        EXPECT_EQ(vqxtest::Line(*host, line), std::vector<double>(n, 0.0)) << "line " << line;
    EXPECT_EQ(vqxtest::Line(*host, kFastEMA), vqxtest::Line(*host, kSlowEMA));
}

// On higher timeframes against the averages worked through the aggregated
// closes and stepped onto the chart; the marks against the divergence step
// (no gates) worked through the drawn MACD line.
struct TMtfCase {
    // Also becomes the suffix of the test name, so it may hold only letters, digits and
    // underscores and must differ between cases.
    const char* Name;
    int ChartPeriod;
    const char* Timeframe;
    // Timeframe in minutes, used to fetch the series for the reference. It must agree with the
    // setting text above: 60 for "H1", and the chart period itself for "Chart".
    int TF;
    bool Holes;
    int Fast, Slow, Signal;
    // Kept as text because it is passed on as a setting; the divergence reference parses the same
    // text, so both sides use one value.
    const char* Lookback;
};
// googletest finds this overload by argument lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const TMtfCase& c, std::ostream* os) { *os << c.Name; }

class MACDHigherTimeframe : public ::testing::TestWithParam<TMtfCase> {};

TEST_P(MACDHigherTimeframe, MatchesTheFormulaOnTheAggregatedSeries) {
    const TMtfCase& c = GetParam();
    // The sample is made of 15-minute bars even for the case with an H1 chart, so RunWith takes
    // the period of the bars and the period of the chart separately.
    auto bars = mtfref::SampleBars(15, 3);
    if (c.Holes) bars = mtfref::WithHoles(bars);
    auto host = vqxtest::Load(kMACD);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, bars, 15, c.ChartPeriod,
                    {{"Timeframe", c.Timeframe},
                     {"Fast EMA period", std::to_string(c.Fast)},
                     {"Slow EMA period", std::to_string(c.Slow)},
                     {"Signal period", std::to_string(c.Signal)},
                     {"Divergence lookback", c.Lookback}});
    // The reference reads its closes from the host's own series, so gaps in the bars affect both
    // sides alike and the comparison is about the averaging alone.
    const auto ref = mtfref::MACD(mtfref::Closes(*host->Market().Series(c.TF)), c.Fast, c.Slow, c.Signal);
    std::vector<double> histogram;
    for (size_t t = 0; t < ref.MACD.size(); ++t) histogram.push_back(ref.MACD[t] - ref.Signal[t]);
    const auto tfOf = mtfref::TFBarOfChartBars(*host, c.TF);
    const auto all = vqxtest::AllBuffers(*host);
    // Values near 0 are differences of nearly equal averages: measured against the price.
    const double tolerance = 1e-9;
    EXPECT_TRUE(mtfref::Near(all[kFastEMA], mtfref::Stepped(ref.Fast, tfOf), "fast", tolerance));
    EXPECT_TRUE(mtfref::Near(all[kSlowEMA], mtfref::Stepped(ref.Slow, tfOf), "slow", tolerance));
    // The pairs in the braced list below must share one type. Since ref is const, its members give
    // pointers to const vectors, and this const reference makes the histogram do the same.
    const std::vector<double>& hist = histogram;
    for (auto [buffer, values] : {std::pair{kMACDLine, &ref.MACD}, std::pair{kSignal, &ref.Signal},
                                  std::pair{kHistogram, &hist}}) {
        const auto expected = mtfref::Stepped(*values, tfOf);
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(all[buffer][i], expected[i], 1e-12) << "buffer " << buffer << " bar " << i;
    }
    // The marks are worked from the drawn MACD line and not from the reference line, so rounding
    // between the two cannot shift a trough or peak, and the marks can be compared with a
    // tolerance of 0.
    const mtfref::TMarks m =
        mtfref::DivergenceReference(all[kMACDLine], mtfref::ChartLows(*host), mtfref::ChartHighs(*host),
                                    std::stoll(c.Lookback), true, std::nullopt, tfOf);
    EXPECT_TRUE(mtfref::Near(all[kBullLine], m.Bull, "bull marks", 0));
    EXPECT_TRUE(mtfref::Near(all[kBearLine], m.Bear, "bear marks", 0));
    // Two blank lines would match as well, so each case must also produce at least one mark.
    size_t marks = 0;
    for (int line : {kBullLine, kBearLine})
        for (double v : all[static_cast<size_t>(line)]) marks += v != kBlank;
    EXPECT_GT(marks, 0u);
    EXPECT_NO_VIOLATIONS(*host);
}

// Fast 20 over slow 6 covers averages in reversed order. Fast 1 and signal 1 cover the factor 2 /
// (1 + 1) = 1, where an average is its input and the histogram is 0 up to rounding.
INSTANTIATE_TEST_SUITE_P(Cases, MACDHigherTimeframe,
                         ::testing::Values(TMtfCase{"chart_M15", 15, "Chart", 15, false, 12, 26, 9, "30"},
                                           TMtfCase{"H1_on_M15", 15, "H1", 60, false, 12, 26, 9, "60"},
                                           TMtfCase{"H4_on_M15_with_holes", 15, "H4", 240, true, 5, 13, 4, "100"},
                                           TMtfCase{"H4_on_H1_fast_above_slow", 60, "H4", 240, false, 20, 6, 3,
                                                    "100"},
                                           TMtfCase{"M30_on_M15_with_holes", 15, "M30", 30, true, 1, 8, 1, "30"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// No gates: a bullish mark stands where the MACD line is far above 0. The
// closes climb ever faster with a dip at every sixth bar, so the bar after
// each dip is a trough of the MACD line above the one before; the trough ten
// bars back from the newest gets the lowest low of the chart.
TEST(MACD, ABullishMarkStandsAboveZero) {
    // The step into bar t is 0.001 x (1 + t / 50), less 0.015 at every sixth bar: bar 60 moves by
    // 0.0022 - 0.015 = -0.0128. Six steps outweigh one dip from about bar 75 on, which carries the
    // MACD line above 0 towards the newest bars.
    std::vector<double> closes{1.0};
    for (int t = 1; t < 150; ++t) closes.push_back(closes.back() + 0.001 * (1 + t / 50.0) - (t % 6 == 0 ? 0.015 : 0));
    auto bars = vqxtest::BarsFromCloses("2024-03-05 00:00", 15, closes);
    // Here t counts from the oldest bar and p from the newest. The search stops at t = 139, since
    // 139 = 23 x 6 + 1 and 149 - 139 = 10, so p is 10.
    int p = -1;
    for (int t = 149; t >= 0 && p < 0; --t)
        if (t % 6 == 1 && 149 - t >= 10) p = 149 - t;
    double lowest = bars.front().Low;
    for (const auto& b : bars) lowest = std::min(lowest, b.Low);
    // Only the low changes. The MACD line is worked from closes and keeps its higher trough, while
    // the price makes a lower low, and the two together form the bullish divergence.
    bars[static_cast<size_t>(149 - p)].Low = lowest - 0.01;
    auto host = vqxtest::Load(kMACD);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, bars, 15, 15, {});
    const double h = host->LineValue(kMACDLine, p);
    // Without a value clearly above 0 the mark below would not show that gates are absent, so the
    // test stops here. The mark must then equal the line's value exactly.
    ASSERT_GT(h, 0.005);
    EXPECT_EQ(host->LineValue(kBullLine, p), h);
    // The run above keeps the default settings, so the lookback of 30 given here has to follow the
    // registered default.
    const mtfref::TMarks m = mtfref::DivergenceReference(vqxtest::Line(*host, kMACDLine), mtfref::ChartLows(*host),
                                                         mtfref::ChartHighs(*host), 30, true, std::nullopt,
                                                         mtfref::TFBarsOfLine(*host, "Timeframe"));
    EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, kBullLine), m.Bull, "bull marks", 0));
    EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, kBearLine), m.Bear, "bear marks", 0));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(MACD, WithoutTheHistogramOnlyItsLineStaysBlank) {
    const auto bars = mtfref::SampleBars(15, 2);
    auto shown = vqxtest::Load(kMACD);
    auto hidden = vqxtest::Load(kMACD);
    ASSERT_TRUE(shown && hidden);
    mtfref::RunWith(*shown, bars, 15, 15, {{"Timeframe", "H1"}});
    mtfref::RunWith(*hidden, bars, 15, 15, {{"Timeframe", "H1"}, {"Show histogram", "false"}});
    const auto a = vqxtest::AllBuffers(*shown), b = vqxtest::AllBuffers(*hidden);
    EXPECT_EQ(b[kHistogram], std::vector<double>(bars.size(), kBlank));
    // Starts at 1 because buffer 0 is the histogram. The hidden averages are compared too, so
    // switching the histogram off must leave the whole calculation unchanged.
    for (size_t k = 1; k < a.size(); ++k) EXPECT_EQ(a[k], b[k]) << "buffer " << k;
}

// The factors are taken in Double: at the upper bound the averages barely
// move from the first close, and nothing overflows.
TEST(MACD, PeriodsAtTheUpperBoundGiveTheFormulasSlowAverages) {
    // The factor is 2 / (2147483647 + 1), about 9.3e-10; adding 1 to the period in a 32-bit
    // integer would overflow.
    auto host = vqxtest::Load(kMACD);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, mtfref::SampleBars(15, 2), 15, 15,
                    {{"Fast EMA period", "2147483647"}, {"Slow EMA period", "2147483647"},
                     {"Signal period", "2147483647"}, {"Timeframe", "H1"}});
    const auto& series = *host->Market().Series(60);
    const auto ref = mtfref::MACD(mtfref::Closes(series), 2147483647, 2147483647, 2147483647);
    const auto tfOf = mtfref::TFBarOfChartBars(*host, 60);
    const auto all = vqxtest::AllBuffers(*host);
    EXPECT_TRUE(mtfref::Near(all[kFastEMA], mtfref::Stepped(ref.Fast, tfOf), "fast", 1e-12));
    // The newest and the oldest value must differ: a factor that had collapsed to 0 would leave
    // the average at the first close for good.
    EXPECT_NE(all[kFastEMA][0], all[kFastEMA].back());
    EXPECT_EQ(all[kMACDLine], std::vector<double>(static_cast<size_t>(host->ChartBarCount()), 0.0));
    for (const auto& buffer : all)
        for (double v : buffer) ASSERT_TRUE(std::isfinite(v));
}

// A close near the top of the Double range carries (close - average) x 2
// past it: those averages, the MACD and the signal are blank there, and the
// next TF bar starts again at its close as after any blank, instead of
// carrying NaN on to the newest bar.
TEST(MACD, PricesNearTheTopOfTheDoubleRangeLeaveBlanksAndTheAveragesStartAgain) {
    const auto bars = mtfref::WithExtremePrices(mtfref::SampleBars(15, 1), 200, 10);
    // Runs once on the chart's own bars and once on H1, so that starting again after a blank is
    // checked on aggregated closes as well.
    for (const auto& [timeframe, tf] : {std::pair{"Chart", 15}, std::pair{"H1", 60}}) {
        SCOPED_TRACE(timeframe);
        auto host = vqxtest::Load(kMACD);
        ASSERT_TRUE(host);
        mtfref::RunWith(*host, bars, 15, 15, {{"Timeframe", timeframe}});
        const auto ref = mtfref::MACD(mtfref::Closes(*host->Market().Series(tf)), 12, 26, 9);
        const auto tfOf = mtfref::TFBarOfChartBars(*host, tf);
        const auto all = vqxtest::AllBuffers(*host);
        std::vector<double> histogram;
        // A blank is an ordinary number, so subtracting two of them would give 0 and pass for a
        // real value. The histogram is therefore blank as soon as either input is.
        for (size_t t = 0; t < ref.MACD.size(); ++t)
            histogram.push_back(ref.MACD[t] == kBlank || ref.Signal[t] == kBlank ? kBlank : ref.MACD[t] - ref.Signal[t]);
        const std::pair<int, const std::vector<double>*> buffers[] = {
            {kFastEMA, &ref.Fast}, {kSlowEMA, &ref.Slow}, {kMACDLine, &ref.MACD}, {kSignal, &ref.Signal},
            {kHistogram, &histogram}};
        for (const auto& [buffer, values] : buffers)
            EXPECT_TRUE(mtfref::Near(all[static_cast<size_t>(buffer)], mtfref::Stepped(*values, tfOf),
                                     "buffer " + std::to_string(buffer)));
        // Makes sure the extreme prices really caused blanks; the check after it makes sure the
        // averages have recovered by the newest bar.
        size_t blanks = 0;
        for (double v : ref.MACD) blanks += v == kBlank;
        EXPECT_GT(blanks, 0u);
        EXPECT_NE(all[kMACDLine][0], kBlank);
        // Blanks are finite and pass this check, while a NaN or an infinity left in any buffer
        // does not.
        for (const auto& buffer : all)
            for (double v : buffer) ASSERT_TRUE(std::isfinite(v));
        EXPECT_NO_VIOLATIONS(*host);
    }
}

}  // namespace
