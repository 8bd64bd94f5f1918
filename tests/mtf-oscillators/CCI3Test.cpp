/*
 * Runs the CCI3 plug-in over built charts and compares what it writes into its buffers with values
 * worked by hand or with the reference formulas in mtfref. Charts and price series run oldest
 * first, while lines read back from the host run newest first, so a position must be flipped, or
 * mapped through Stepped, before the two are compared. The hand-worked cases pin the formula down;
 * the aggregated, flat and divergence cases then rely on the reference. The remaining tests cover
 * replays, changed settings and inputs at or beyond their bounds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "../single-timeframe/PluginChecks.h"
#include "BarTable.h"
#include "DateTime.h"
#include "Drivers.h"
#include "OscillatorCharts.h"
#include "OscillatorReference.h"
#include "PluginRun.h"
#include "ThreeLineRegistration.h"
#include "ThreeLineRuns.h"

namespace {

using mtfref::kBlank;
using mtfref::TSettings;

const char* kCCI3 = "Velmor-CCI3-QX";
enum { kBullLine = 3, kBearLine = 4, kOverboughtLine = 5, kOversoldLine = 6 };

TEST(CCI3, RegistersAsItsTablesSay) {
    auto host = vqxtest::Load(kCCI3);
    ASSERT_TRUE(host);
    mtfref::ExpectThreeLineRegistration(
        *host, {"Velmor CCI3 MTF (QX)",
                std::nullopt,
                0.0,
                {{"CCI short", 0, 0, 2, 0xFF901E, 0},
                 {"CCI mid", 0, 0, 2, 0x0080F0, 0},
                 {"CCI long", 0, 0, 2, 0x0000FF, 0},
                 {"Bull divergence", 3, 0, 2, 0x00A000, 233},
                 {"Bear divergence", 3, 0, 2, 0x0000FF, 234},
                 {"Overbought", 0, 2, 1, 0xA0A0A0, 0},
                 {"Oversold", 0, 2, 1, 0xA0A0A0, 0}},
                {5, 6, 0, 1, 2, 3, 4},
                "CCI periods",
                {"14", "25", "50"},
                {1, 2147483647},
                {{"Overbought level", 2, "100", std::nullopt}, {"Oversold level", 2, "-100", std::nullopt}},
                std::nullopt});
}

// Bars with the given high, low and close every fifteen minutes, oldest first.
struct THLC {
    double High, Low, Close;
};
// Each row's close also serves as its opening price, since the CCI reads only high, low and close.
// Row i opens i * 15 minutes after 09:00, so the rows leave no gap in time.
std::vector<standin::TBar> BarsOf(const std::vector<THLC>& rows) {
    std::vector<standin::TBar> bars;
    const int64_t first = standin::MinutesOf(vqxtest::At("2024-03-05 09:00"));
    for (size_t i = 0; i < rows.size(); ++i)
        bars.push_back({standin::FromMinutes(first + static_cast<int64_t>(i) * 15), rows[i].Close, rows[i].High,
                        rows[i].Low, rows[i].Close, 100});
    return bars;
}
// With high, low and close equal, the typical price is the price itself, apart from rounding in
// the division by three.
THLC Flat(double price) { return {price, price, price}; }

// Worked by hand on the chart's own bars.
struct TChartCase {
    const char* Name;
    std::vector<THLC> Bars;  // oldest first
    int Period;
    // The reverse order of Bars: Short[0] belongs to the last bar given. The oldest Period - 1
    // entries must be blank, as no full window ends there.
    std::vector<double> Short;  // newest first
};

class CCI3ChartLine : public ::testing::TestWithParam<TChartCase> {};

// Only the short period is set, so the level lines must show their defaults of 100 and -100, and
// must do so on the bars where the CCI is still blank.
TEST_P(CCI3ChartLine, MeasuresTheTypicalPriceInMeanDeviations) {
    const TChartCase& c = GetParam();
    auto host = vqxtest::Load(kCCI3);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, BarsOf(c.Bars), 15, 15, {{"Short period", std::to_string(c.Period)}});
    EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, 0), c.Short, "short line", 1e-12));
    const size_t n = c.Bars.size();
    EXPECT_EQ(vqxtest::Line(*host, kOverboughtLine), std::vector<double>(n, 100.0));
    EXPECT_EQ(vqxtest::Line(*host, kOversoldLine), std::vector<double>(n, -100.0));
    EXPECT_NO_VIOLATIONS(*host);
}

const double B = kBlank;
// The value is (newest typical price - mean) / (0.015 * mean deviation). Period three: (13 - 11) /
// (0.015 * 4/3) = 2 / 0.02 = 100. In a window of two the newest price lies exactly one mean
// deviation from the mean, so a rise gives 1 / 0.015 = 200/3 whatever its size. In a window of one
// the price is its own mean, the deviation is 0 and the result is defined as 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, CCI3ChartLine,
    ::testing::Values(
        // Newest first 13, 11, 9: mean 11, mean deviation 4/3.
        TChartCase{"period three", {Flat(9), Flat(11), Flat(13)}, 3, {100, B, B}},
        // Newest first 4, 1, 2, 1: mean 2, mean deviation 1.
        TChartCase{"period four", {Flat(1), Flat(2), Flat(1), Flat(4)}, 4, {2 / 0.015, B, B, B}},
        // The close falls but the typical price rises: (1.6 + 1.3 + 1.31) / 3 against 1.33.
        TChartCase{"typical price, not close", {{1.35, 1.30, 1.34}, {1.60, 1.30, 1.31}}, 2, {200.0 / 3, B}},
        TChartCase{"period one", {{1.2, 1.1, 1.15}, {1.3, 1.1, 1.12}, {1.25, 1.2, 1.21}}, 1, {0, 0, 0}},
        TChartCase{"flat market", std::vector<THLC>(6, Flat(1.2345)), 3, {0, 0, 0, 0, B, B}},
        TChartCase{"too few bars", std::vector<THLC>(4, Flat(1.2)), 14, {B, B, B, B}}),
    [](const auto& info) {
        // A test name may hold only letters, digits and underscores, so "typical price, not close"
        // becomes "typical_price__not_close". The cast matters because isalnum is undefined for
        // negative char values.
        std::string n = info.param.Name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

class CCI3HigherTimeframe : public ::testing::TestWithParam<mtfref::TLinesCase> {};

// Gives the reference CCI the signature that ExpectLinesAsReference calls with a series and a
// period.
std::vector<double> CCIOfSeries(const standin::TPeriodSeries& series, int period) {
    return mtfref::CCI(mtfref::TypicalPrices(series), period);
}

TEST_P(CCI3HigherTimeframe, MatchesTheCCIOfTheAggregatedSeries) {
    mtfref::ExpectLinesAsReference(kCCI3, mtfref::SampleBars(15, 3), GetParam(), CCIOfSeries);
}

// Minutes and periods are listed in the order short, mid, long; 0 minutes stands for the chart's
// own timeframe. The third case names the chart's period outright as 15, and its period of 1 gives
// 0 wherever there is a value.
INSTANTIATE_TEST_SUITE_P(
    Cases, CCI3HigherTimeframe,
    ::testing::Values(mtfref::TLinesCase{"H1_H4_chart_on_M15", false, 15, {60, 240, 0}, {14, 25, 50}},
                      mtfref::TLinesCase{"H1_H4_D1_on_M15_with_holes", true, 15, {60, 240, 1440}, {20, 3, 5}},
                      mtfref::TLinesCase{"M30_H1_M15_on_M15_with_holes", true, 15, {30, 60, 15}, {1, 2, 400}},
                      mtfref::TLinesCase{"H4_D1_on_H1", false, 60, {240, 1440, 60}, {14, 3, 25}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Five flat hours: the hourly and four-hour windows inside them have a mean
// deviation of 0 and give 0, never a division by zero.
TEST(CCI3, FlatBarsGiveZeroOnEveryTimeframe) {
    // 20 * 4 * 4 is 320 fifteen-minute bars, the length of twenty four-hour bars, so windows of 3
    // hourly, 2 four-hour and 14 chart bars all fit inside the flat stretch.
    auto bars = stftest::WithFlatBars(mtfref::SampleBars(15, 2), 400, 20 * 4 * 4);
    auto host = vqxtest::Load(kCCI3);
    ASSERT_TRUE(host);
    const mtfref::TLinesCase c{"flat", false, 15, {60, 240, 0}, {3, 2, 14}};
    mtfref::RunWith(*host, bars, 15, 15, mtfref::LineSettings(c));
    for (int k = 0; k < 3; ++k) {
        // The 0 of the long line has to become 15 here, because the series and the bar map are
        // looked up by a real number of minutes.
        const int tf = c.Minutes[k] > 15 ? c.Minutes[k] : 15;
        const auto line = vqxtest::Line(*host, k);
        EXPECT_TRUE(mtfref::Near(line, mtfref::Stepped(CCIOfSeries(*host->Market().Series(tf), c.Periods[k]),
                                                       mtfref::TFBarOfChartBars(*host, tf)),
                                 "line " + std::to_string(k)));
        size_t zeros = 0;
        for (double v : line) {
            EXPECT_TRUE(std::isfinite(v)) << "line " << k;
            zeros += v == 0;
        }
        // Agreement with the reference alone would also hold on a chart without flat windows; this
        // count shows that the zero case was really reached on each line.
        EXPECT_GT(zeros, 20u) << "line " << k;
    }
    for (const auto& buffer : vqxtest::AllBuffers(*host))
        for (double v : buffer) EXPECT_TRUE(std::isfinite(v));
    EXPECT_NO_VIOLATIONS(*host);
}

// A window whose typical prices are all equal gives exactly 0, though their
// mean can miss them by a rounding residue (fourteen of 1.00007 average to
// 1.0000700000000005). Runs of 50 equal bars at five-decimal prices, each
// period from 3 to 50 on one of the three lines.
TEST(CCI3, EveryWindowOfEqualTypicalPricesGivesExactlyZero) {
    const auto bars = mtfref::RunsOfEqualBars(mtfref::FiveDecimalPrices(40, {"1.00007", "1.28002"}), 50);
    size_t equalWindows = 0;
    // Each pass tests three neighbouring periods at once: 3, 4, 5, then 6, 7, 8, up to 48, 49, 50.
    for (int period = 3; period <= 50; period += 3) {
        const int periods[3] = {period, period + 1, period + 2};
        auto host = vqxtest::Load(kCCI3);
        ASSERT_TRUE(host);
        mtfref::RunWith(*host, bars, 15, 15,
                        {{"Short period", std::to_string(periods[0])},
                         {"Mid period", std::to_string(periods[1])},
                         {"Long period", std::to_string(periods[2])}});
        const auto tp = mtfref::TypicalPrices(*host->ChartSeries());  // oldest first
        for (int k = 0; k < 3; ++k) {
            const auto line = vqxtest::Line(*host, k);
            const auto expected = mtfref::Stepped(mtfref::CCI(tp, periods[k]), mtfref::TFBarOfChartBars(*host, 15));
            ASSERT_TRUE(mtfref::Near(line, expected, "period " + std::to_string(periods[k])));
            // The bound keeps the whole window on the chart: its oldest element is newest -
            // (period - 1), which is at least 0 as long as i + period does not exceed the number
            // of bars.
            for (size_t i = 0; i + static_cast<size_t>(periods[k]) <= line.size(); ++i) {
                // The line counts from the newest bar and tp from the oldest, so bar 0 is the last
                // element of tp.
                const size_t newest = tp.size() - 1 - i;
                bool equal = true;
                for (int j = 1; j < periods[k]; ++j) equal = equal && tp[newest - static_cast<size_t>(j)] == tp[newest];
                if (!equal) continue;
                ++equalWindows;
                // Near allows a tolerance and would accept a small residue, so the zero is
                // compared exactly here.
                ASSERT_EQ(line[i], 0.0) << "period " << periods[k] << ", bar " << i << ", typical price "
                                        << tp[newest];
            }
        }
        EXPECT_NO_VIOLATIONS(*host);
    }
    // A run of 50 equal bars holds 51 - p windows of period p, which is 48 + 47 + ... + 1 = 1176
    // over the periods 3 to 50. It takes about 35 such runs to pass this mark, so a chart that
    // lost its equal runs fails here.
    EXPECT_GT(equalWindows, 40000u);
}

// Prices whose sum overflows give no number: the line stays blank.
TEST(CCI3, PricesBeyondWhatTheirSumCanHoldLeaveBlanks) {
    std::vector<THLC> rows;
    // High plus low alone is above 3.2e308, past the largest double of about 1.8e308, so even a
    // single bar's typical price overflows. The low changes from bar to bar so that the window is
    // not a flat one.
    for (int i = 0; i < 20; ++i) rows.push_back({1.7e308, 1.6e308 - i * 1e305, 1.65e308});
    auto host = vqxtest::Load(kCCI3);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, BarsOf(rows), 15, 15, {{"Short period", "3"}});
    // The blank value is itself a finite number, so the loop below can demand finite values
    // everywhere and still catch an infinity or NaN that slipped into a buffer.
    EXPECT_EQ(vqxtest::Line(*host, 0), std::vector<double>(rows.size(), kBlank));
    for (const auto& buffer : vqxtest::AllBuffers(*host))
        for (double v : buffer) EXPECT_TRUE(std::isfinite(v));
    EXPECT_NO_VIOLATIONS(*host);
}

// A chart whose period-5 CCI takes the wanted values at bars 10 to 22: each
// typical price there is found by bisection; the bars around them move on a
// fixed pattern, which keeps the window from closing up. Each bar spreads
// evenly around its typical price; the widened bar holds the chart's lowest
// low and highest high.
constexpr int kDivergencePeriod = 5;
// Bars 52 to 23 are the lead-in on the fixed pattern, so the window of five is full long before
// the first target at bar 22; bars 9 to 0 return to the pattern.
constexpr int kNewestTarget = 10, kOldestTarget = 22, kChartBars = 53;

std::vector<standin::TBar> ChartForShortCCI(const std::map<int, double>& targets, int widenedBar) {
    std::vector<double> tp;  // oldest first
    // The CCI the next bar would have if its typical price were x: the last four prices already
    // placed, plus x as the newest. It needs four earlier prices, so no target may lie among the
    // four oldest bars.
    const auto cci = [&](double x) {
        std::vector<double> w(tp.end() - (kDivergencePeriod - 1), tp.end());
        w.push_back(x);
        return mtfref::CCI(w, kDivergencePeriod).back();
    };
    for (int index = kChartBars - 1; index >= 0; --index) {
        const auto target = targets.find(index);
        if (target == targets.end()) {
            // Five neighbouring indexes give five different remainders, so these prices spread
            // over 1.499 to 1.501 and a window of them never has a mean deviation of 0.
            tp.push_back(1.5 + 0.0005 * ((index * 7) % 5 - 2));
            continue;
        }
        // The search relies on the CCI rising with x. With a period of 5 it cannot go beyond 1 /
        // (0.015 * 0.4), about 166.7 either way, so a target outside that range would never be
        // met.
        double lo = tp.back() - 1, hi = tp.back() + 1;
        for (int k = 0; k < 200; ++k) {
            const double mid = (lo + hi) / 2;
            (cci(mid) < target->second ? lo : hi) = mid;
        }
        tp.push_back((lo + hi) / 2);
    }
    std::vector<THLC> rows;
    for (double x : tp) rows.push_back({x + 0.0002, x - 0.0002, x});
    // Moving high and low apart by the same amount leaves the typical price, and so the CCI, as it
    // was. The index is flipped because rows are oldest first: bar 11 of 53 is row 41.
    THLC& w = rows[rows.size() - 1 - static_cast<size_t>(widenedBar)];
    w.High += 1;
    w.Low -= 1;
    return BarsOf(rows);
}

// Bar 11 is a trough at -90 and bar 19 the first older trough, at -120;
// bars 16 to 18 fall towards it.
const std::map<int, double> kBullish = {{10, -40}, {11, -90},  {12, -50},  {13, -20}, {14, 0},
                                        {15, -40}, {16, -60},  {17, -80},  {18, -100}, {19, -120},
                                        {20, -100}, {21, -60}, {22, 20}};

enum class TExpect { Bull, Bear, None };

struct TDivergenceCase {
    const char* Name;
    bool Bearish;
    // Laid over kBullish, so a case lists only the bars that differ. Bearish cases are written
    // with bullish signs too: -70 here becomes a peak at 70.
    std::map<int, double> Changes;  // bar index -> CCI wanted there (before mirroring)
    TSettings Settings;
    TExpect AtBar11;
};

class CCI3Divergence : public ::testing::TestWithParam<TDivergenceCase> {};

TEST_P(CCI3Divergence, MarksBar11AsTheGatesSay) {
    const TDivergenceCase& c = GetParam();
    // The changes must go in before the signs are turned, since they are given in bullish terms.
    std::map<int, double> targets = kBullish;
    for (const auto& [index, value] : c.Changes) targets[index] = value;
    if (c.Bearish)
        for (auto& target : targets) target.second = -target.second;
    auto host = vqxtest::Load(kCCI3);
    ASSERT_TRUE(host);
    TSettings settings = c.Settings;
    settings.push_back({"Short period", std::to_string(kDivergencePeriod)});
    // Bar 11 holds both the lowest low and the highest high, so one chart shape serves the bullish
    // and the bearish cases.
    mtfref::RunWith(*host, ChartForShortCCI(targets, 11), 15, 15, settings);

    const auto line = vqxtest::Line(*host, 0);
    // If the chart missed its wanted values, the marks would say nothing about the gates, so the
    // test stops here in that case.
    for (const auto& [index, value] : targets) ASSERT_NEAR(line[static_cast<size_t>(index)], value, 1e-6) << "bar " << index;
    // A mark carries the line's own value at its bar, so the expectation uses the drawn value and
    // not the target, which is met only to within 1e-6.
    const double h = line[11];
    EXPECT_EQ(host->LineValue(kBullLine, 11), c.AtBar11 == TExpect::Bull ? h : kBlank);
    EXPECT_EQ(host->LineValue(kBearLine, 11), c.AtBar11 == TExpect::Bear ? h : kBlank);

    // Over the whole chart: the step worked through the drawn line.
    const double ob = std::stod(host->SettingText("Overbought level"));
    const double os = std::stod(host->SettingText("Oversold level"));
    // The gates are strict and differ for the two pivots: at the default levels a new trough must
    // be below -80 and the older one below -100, a new peak above 80 and the older one above 100.
    // The lookback is a fixed 20 because no case changes that setting.
    const auto m = mtfref::DivergenceReference(line, mtfref::ChartLows(*host), mtfref::ChartHighs(*host), 20,
                                               host->SettingText("Show divergence") == "true",
                                               mtfref::TGates{os + 20, os, ob - 20, ob},
                                               mtfref::TFBarsOfLine(*host, "Short timeframe"));
    EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, kBullLine), m.Bull, "bull marks", 0));
    EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, kBearLine), m.Bear, "bear marks", 0));
    EXPECT_NO_VIOLATIONS(*host);
}

// Where a case moves the older trough it moves the neighbours as well, so bar 19 stays a trough
// and only the gate decides. With overbought at 125 the gates are 105 and 125, and the peaks at 90
// and 120 miss both.
INSTANTIATE_TEST_SUITE_P(
    Cases, CCI3Divergence,
    ::testing::Values(
        TDivergenceCase{"bullish", false, {}, {}, TExpect::Bull},
        TDivergenceCase{"bearish", true, {}, {}, TExpect::Bear},
        // -70 is not below -80; -95 not below -100.
        TDivergenceCase{"new trough above the gate", false, {{11, -70}}, {}, TExpect::None},
        TDivergenceCase{"old trough above the gate", false, {{18, -90}, {19, -95}, {20, -80}}, {}, TExpect::None},
        TDivergenceCase{"new peak below the gate", true, {{11, -70}}, {}, TExpect::None},
        TDivergenceCase{"old peak below the gate", true, {{18, -90}, {19, -95}, {20, -80}}, {}, TExpect::None},
        // Oversold -60: gates -40 and -60. Oversold -105: -85 and -105, and -90 passes.
        // Oversold -115: the new trough must lie below -95.
        TDivergenceCase{"oversold -60", false, {{11, -55}, {17, -50}, {18, -60}, {19, -70}, {20, -60}},
                        {{"Oversold level", "-60"}}, TExpect::Bull},
        TDivergenceCase{"oversold -105", false, {}, {{"Oversold level", "-105"}}, TExpect::Bull},
        TDivergenceCase{"oversold -115", false, {}, {{"Oversold level", "-115"}}, TExpect::None},
        TDivergenceCase{"overbought 125", true, {}, {{"Overbought level", "125"}}, TExpect::None},
        TDivergenceCase{"show divergence off", false, {}, {{"Show divergence", "false"}}, TExpect::None}),
    [](const auto& info) {
        // "oversold -60" becomes "oversold__60". The names must still differ after this
        // replacement, because the test framework rejects duplicates.
        std::string n = info.param.Name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(CCI3, LevelLinesFollowTheirSettingsAlsoWhereTheLinesAreBlank) {
    auto host = vqxtest::Load(kCCI3);
    ASSERT_TRUE(host);
    // The periods keep their defaults, and five bars are fewer than the shortest of them, 14, so
    // no CCI line can have a value.
    mtfref::RunWith(*host, BarsOf(std::vector<THLC>(5, Flat(1.2))), 15, 15,
                    {{"Overbought level", "150"}, {"Oversold level", "-175.5"}});
    EXPECT_EQ(vqxtest::Line(*host, kOverboughtLine), std::vector<double>(5, 150.0));
    EXPECT_EQ(vqxtest::Line(*host, kOversoldLine), std::vector<double>(5, -175.5));
    EXPECT_EQ(vqxtest::Line(*host, 0), std::vector<double>(5, kBlank));
}

TEST(CCI3, ALiveReplayOnTheChartsPeriodEndsEqualToAFullRecalculation) {
    mtfref::ExpectChartReplayEqualsFull(kCCI3, {{"Short period", "9"}, {"Divergence lookback", "40"}}, kBullLine);
}

TEST(CCI3, RecalculatingTheNewestBarsEndsEqualToAFullRecalculationAndKeepsNothingStale) {
    mtfref::ExpectRecentRecalculationEqualsFull(kCCI3, {{"Short period", "5"}, {"Long period", "30"}, {"Divergence lookback", "40"}}, kBullLine);
}

// All three lines run on timeframes above the chart's fifteen minutes, so each TF bar is still
// forming while its first chart bars arrive.
TEST(CCI3, ALiveReplayOnHigherTimeframesEndsWithTheFinalValueOnTheLastChartBarOfEachTFBar) {
    mtfref::ExpectReplayEndsWithFinalValues(kCCI3, {"H1_H4_M30", true, 15, {60, 240, 30}, {14, 5, 20}});
}

TEST(CCI3, ChangedSettingsRebuildAsAFreshLoadWithThoseSettings) {
    const auto bars = mtfref::SampleBars(15, 2);
    const TSettings changed = {{"Short timeframe", "H1"}, {"Short period", "9"}, {"Mid timeframe", "H4"},
                               {"Oversold level", "-120"}};
    auto host = vqxtest::Load(kCCI3);
    auto fresh = vqxtest::Load(kCCI3);
    ASSERT_TRUE(host && fresh);
    // The first run fills the buffers under the default settings; anything left over from it after
    // the change shows up as a difference from the fresh host.
    mtfref::RunWith(*host, bars, 15, 15, {});
    std::string error;
    ASSERT_TRUE(standin::ChangeSettings(*host, changed, &error)) << error;
    mtfref::RunWith(*fresh, bars, 15, 15, changed);
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *fresh));
}

// The short line stays on the chart's own bars and the mid line goes to H1, so both kinds of line
// meet the outside index.
TEST(CCI3, ACallForABarBeyondTheChartWritesNothing) {
    stftest::ExpectIndexOutsideChartWritesNothing(kCCI3, {{"Short period", "3"}, {"Mid timeframe", "H1"}});
}

TEST(CCI3, PeriodsAtTheUpperBoundGiveBlanksFast) {
    const auto bars = mtfref::SampleBars(15, 2);
    auto host = vqxtest::Load(kCCI3);
    ASSERT_TRUE(host);
    const auto start = std::chrono::steady_clock::now();
    mtfref::RunWith(*host, bars, 15, 15,
                    {{"Short period", "2147483647"}, {"Mid period", "2147483647"}, {"Long period", "2147483647"},
                     {"Mid timeframe", "H4"}, {"Long timeframe", "MN"}, {"Divergence lookback", "2147483647"}});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int line = 0; line < 5; ++line)
        EXPECT_EQ(vqxtest::Line(*host, line), std::vector<double>(bars.size(), kBlank)) << "line " << line;
    // The average number of host calls per bar does not depend on the machine, unlike the time
    // limit below it. Walking a window or a lookback of 2147483647 bars would break it at once.
    EXPECT_LT(host->TotalCalls() / bars.size(), 100u);
    EXPECT_LT(seconds, 2.0);
    EXPECT_NO_VIOLATIONS(*host);
}

// A period below 1 never comes from the dialog; the mean would be 0 / 0.
TEST(CCI3, APeriodBelowOneWrittenStraightIntoItsVariableGivesBlanks) {
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an
    // int, so it cannot simply be negated.
    for (const int32_t period : {0, -1, -2147483647 - 1}) {
        auto host = vqxtest::Load(kCCI3);
        ASSERT_TRUE(host);
        // Stored before the run, and the run's settings leave this period out, so the bounds of 1
        // to 2147483647 are never applied to it.
        stftest::StoreRaw(*host, "Short period", period);
        mtfref::RunWith(*host, mtfref::SampleBars(15, 1), 15, 15, {{"Short timeframe", "H1"}});
        const auto line = vqxtest::Line(*host, 0);
        EXPECT_EQ(line, std::vector<double>(line.size(), kBlank)) << period;
        // The mid line keeps its default period and must still have values: a bad period blanks
        // its own line only, and the blanks above do not come from a chart that was never
        // calculated.
        EXPECT_NE(vqxtest::Line(*host, 1), std::vector<double>(line.size(), kBlank));
        EXPECT_NO_VIOLATIONS(*host);
    }
}

}  // namespace
