/*
 * Loads the Heikin Ashi plugin into a simulated host and compares what it registers and draws with
 * hand-worked numbers or an independent calculation. A typical test loads a fresh host, runs it
 * over a bar table with some settings, then reads the four line buffers, which are ordered newest
 * bar first. The reference candles are built oldest first on the timeframe's own series and then
 * stepped onto the chart bars. Live tests feed bars and ticks in a set order, because each
 * candle's open depends on the candle before it. Prices are compared as exact doubles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "BarTable.h"
#include "Drivers.h"
#include "OscillatorCharts.h"
#include "OscillatorReference.h"
#include "PluginChecks.h"
#include "PluginRun.h"

namespace {

using mtfref::kBlank;
using mtfref::TSettings;

const char* kHA = "Velmor-HeikinAshi-QX";
// Line indices as registered, from 0 to 3. They are passed to the buffer readers, and the loops
// from kOpen to kClose rely on them being consecutive.
enum { kOpen, kHigh, kLow, kClose };

// Builds the full call log the plugin should leave on loading and compares it as one ordered list,
// so an extra, missing or moved call fails. The resulting state is then checked separately, since
// the log entries for looks carry only the line index and not the colours or widths.
TEST(HeikinAshiMTF, RegistersFourCandleLinesAndItsSettingsInOrder) {
    auto host = vqxtest::Load(kHA);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    std::vector<std::string> expected = {"SetIndicatorCaption Velmor Heikin Ashi MTF (QX)", "SetIndicatorPane 0",
                                         "SetBlankValue 2147483647", "SetLineCount 4"};
    for (const char* c : {"AllocateBuffer 1", "AllocateBuffer 2", "AllocateBuffer 3", "AllocateBuffer 4", "BindLine 0 1",
                          "BindLine 1 2", "BindLine 2 3", "BindLine 3 4", "SetLineLook 0", "SetLineLook 1",
                          "SetLineLook 2", "SetLineLook 3", "SetLineCaption 0 HA Open", "SetLineCaption 1 HA High",
                          "SetLineCaption 2 HA Low", "SetLineCaption 3 HA Close", "DeclareSettingGroup Heikin Ashi",
                          "DeclareSetting Timeframe kind 5"})
        expected.push_back(c);
    // The order fixes the stored index of each choice: Chart is 0, M1 is 1 and MN is 9. The
    // default shown as "0 (Chart)" and the out-of-range test both depend on it.
    for (const char* c : {"Chart", "M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "MN"})
        expected.push_back(std::string("AddSettingChoice Timeframe ") + c);
    for (const char* c : {"DeclareSettingGroup Colors", "DeclareSetting Up color kind 11",
                          "DeclareSetting Down color kind 11"})
        expected.push_back(c);
    EXPECT_EQ(r.Calls, expected);
    EXPECT_EQ(r.Pane, 0);
    EXPECT_FALSE(r.ScaleBounds);
    EXPECT_TRUE(r.GuideLevels.empty());
    // Three lines not drawn, the fourth the candles: open, high, low, close.
    stftest::ExpectLines(r, {{"HA Open", 10, 0, 1, 0x40A050, 0},
                             {"HA High", 10, 0, 1, 0x40A050, 0},
                             {"HA Low", 10, 0, 1, 0x5078FF, 0},
                             {"HA Close", 6, 0, 1, 0x5078FF, 0}});
    stftest::ExpectSettings(*host, {{"Heikin Ashi", "Timeframe", 5, "0 (Chart)", {},
                                     {"Chart", "M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "MN"}},
                                    {"Colors", "Up color", 11, "0x40A050", {}, {}},
                                    {"Colors", "Down color", 11, "0x5078FF", {}, {}}});
    EXPECT_NO_VIOLATIONS(*host);
}

// Writes both colours, calls OnParamsChange once and expects the open and high lines to take the
// up colour and the low and close lines the down colour.
TEST(HeikinAshiMTF, NewColoursReachTheFourLinesThroughOnParamsChange) {
    auto host = vqxtest::Load(kHA);
    ASSERT_TRUE(host);
    // Marks the end of the load-time calls. Comparing only the entries after it shows that a
    // parameter change sends four looks and does not allocate, bind or caption anything again.
    const size_t before = host->Registration().Calls.size();
    std::string error;
    ASSERT_TRUE(host->WriteSetting("Up color", "0x00FF00", &error)) << error;
    ASSERT_TRUE(host->WriteSetting("Down color", "0x0000FF", &error)) << error;
    host->OnParamsChange();
    const auto& r = host->Registration();
    EXPECT_EQ(std::vector<std::string>(r.Calls.begin() + static_cast<std::ptrdiff_t>(before), r.Calls.end()),
              (std::vector<std::string>{"SetLineLook 0", "SetLineLook 1", "SetLineLook 2", "SetLineLook 3"}));
    stftest::ExpectLines(r, {{"HA Open", 10, 0, 1, 0x00FF00, 0},
                             {"HA High", 10, 0, 1, 0x00FF00, 0},
                             {"HA Low", 10, 0, 1, 0x0000FF, 0},
                             {"HA Close", 6, 0, 1, 0x0000FF, 0}});
    EXPECT_NO_VIOLATIONS(*host);
}

// Four parallel arrays, one entry per bar and oldest first, so index t is the same bar in each of
// them and can be looked up by a timeframe bar index.
struct TCandles {
    std::vector<double> Open, High, Low, Close;
};

// Heikin Ashi of bars listed oldest first, the first candle seeded with the
// midpoint of its own open and close.
TCandles HeikinAshiOf(const std::vector<standin::TBar>& bars) {
    TCandles c;
    for (size_t t = 0; t < bars.size(); ++t) {
        const auto& b = bars[t];
        const double close = (b.Open + b.High + b.Low + b.Close) / 4;
        // Reads the previous candle rather than the previous bar, so a bar's open depends on all
        // the history before it. The loop must run oldest to newest, with candle t - 1 already
        // stored.
        const double open = t == 0 ? (b.Open + b.Close) / 2 : (c.Open[t - 1] + c.Close[t - 1]) / 2;
        c.Open.push_back(open);
        c.Close.push_back(close);
        // The candle's own open and close take part because the open can lie outside the bar's
        // range after a gap. With a bar high of 1.0905 and a candle open of 1.100475, the candle's
        // high is 1.100475.
        c.High.push_back(std::max({b.High, open, close}));
        c.Low.push_back(std::min({b.Low, open, close}));
    }
    return c;
}

// Four M15 bars on an M15 chart with default settings, so no aggregation takes part. They cover
// the seed, an ordinary step, a gap down and a flat bar without volume.
TEST(HeikinAshiMTF, ChartCandlesWorkedByHand) {
    const std::vector<vqxtest::TRow> rows = {
        {"2024-03-08 21:30", 1.1000, 1.1010, 1.0990, 1.1006, 10},
        {"2024-03-08 21:45", 1.1006, 1.1012, 1.1001, 1.1010, 10},
        {"2024-03-10 22:00", 1.0900, 1.0905, 1.0895, 1.0902, 10},  // opens the week far below: the open is the high
        {"2024-03-10 22:15", 1.0902, 1.0902, 1.0902, 1.0902, 0},   // flat
    };
    auto host = vqxtest::Load(kHA);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, vqxtest::Bars(rows), 15, 15, {});

    // The sums add open, high, low and close in that order, because exact comparison of doubles
    // can fail when the order of additions differs. Here c0 is 1.10015 and o0 is 1.1003, so o1
    // becomes 1.100225.
    const double c0 = (1.1000 + 1.1010 + 1.0990 + 1.1006) / 4, o0 = (1.1000 + 1.1006) / 2;
    const double c1 = (1.1006 + 1.1012 + 1.1001 + 1.1010) / 4, o1 = (o0 + c0) / 2;
    const double c2 = (1.0900 + 1.0905 + 1.0895 + 1.0902) / 4, o2 = (o1 + c1) / 2;
    const double c3 = (1.0902 + 1.0902 + 1.0902 + 1.0902) / 4, o3 = (o2 + c2) / 2;
    // Newest first.
    EXPECT_EQ(vqxtest::Line(*host, kOpen), (std::vector<double>{o3, o2, o1, o0}));
    EXPECT_EQ(vqxtest::Line(*host, kClose), (std::vector<double>{c3, c2, c1, c0}));
    // The two newest highs are the candle opens: o2 is 1.100475 against a bar high of 1.0905, and
    // o3 is 1.0952625 against 1.0902. The two oldest are the bars' own highs.
    EXPECT_EQ(vqxtest::Line(*host, kHigh), (std::vector<double>{o3, o2, 1.1012, 1.1010}));
    EXPECT_EQ(vqxtest::Line(*host, kLow), (std::vector<double>{1.0902, 1.0895, 1.1001, 1.0990}));
    // Confirms that the rows really produce an open above the bar's range; otherwise the high line
    // would not exercise that case.
    EXPECT_GT(o2, 1.0905);
    EXPECT_NO_VIOLATIONS(*host);
}

// With one price for the whole bar, the seed and the average both come to 1.0902. The next
// candle's open is the midpoint of two equal values, so it is 1.0902 as well, whatever its own bar
// does.
TEST(HeikinAshiMTF, AFlatFirstBarGivesFourEqualValues) {
    const std::vector<vqxtest::TRow> rows = {{"2024-03-10 22:00", 1.0902, 1.0902, 1.0902, 1.0902, 0},
                                             {"2024-03-10 22:15", 1.0902, 1.0910, 1.0900, 1.0908, 5}};
    auto host = vqxtest::Load(kHA);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, vqxtest::Bars(rows), 15, 15, {});
    // Index 1 is the older of the two bars, since index 0 is the newest.
    for (int line = kOpen; line <= kClose; ++line) EXPECT_EQ(host->LineValue(line, 1), 1.0902) << line;
    EXPECT_EQ(host->LineValue(kOpen, 0), 1.0902);
    EXPECT_NO_VIOLATIONS(*host);
}

// One chart and timeframe pairing. Timeframe is the text written to the setting, while TF is the
// number of minutes expected to result, and the two differ when the chosen timeframe is shorter
// than the chart's.
struct TMtfCase {
    const char* Name;
    int ChartPeriod;
    const char* Timeframe;
    int TF;  // the timeframe the candles stand on
    bool Holes;
};

class HeikinAshiHigherTimeframe : public ::testing::TestWithParam<TMtfCase> {};

// Every chart bar carries the candle of the TF bar holding it, the candles
// running over the TF series itself.
TEST_P(HeikinAshiHigherTimeframe, IsTheHeikinAshiOfTheAggregatedSeriesSteppedOntoTheChart) {
    const TMtfCase& c = GetParam();
    auto bars = mtfref::SampleBars(15, 3);
    if (c.Holes) bars = mtfref::WithHoles(bars);
    auto host = vqxtest::Load(kHA);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, bars, 15, c.ChartPeriod, {{"Timeframe", c.Timeframe}});
    // Gives the timeframe bar index for each chart bar. Stepped uses it to repeat one candle over
    // all the chart bars inside that timeframe bar.
    const auto tfOf = mtfref::TFBarOfChartBars(*host, c.TF);
    // The reference reads the host's own aggregated series, so a failure here points at the candle
    // arithmetic or the stepping and not at a different way of grouping bars.
    const TCandles ha = HeikinAshiOf(host->Market().Series(c.TF)->OldestFirst());
    EXPECT_EQ(vqxtest::Line(*host, kOpen), mtfref::Stepped(ha.Open, tfOf));
    EXPECT_EQ(vqxtest::Line(*host, kHigh), mtfref::Stepped(ha.High, tfOf));
    EXPECT_EQ(vqxtest::Line(*host, kLow), mtfref::Stepped(ha.Low, tfOf));
    EXPECT_EQ(vqxtest::Line(*host, kClose), mtfref::Stepped(ha.Close, tfOf));
    // Not vacuous: every chart bar has a candle, and on a higher timeframe they step.
    const auto open = vqxtest::Line(*host, kOpen);
    EXPECT_EQ(std::count(open.begin(), open.end(), kBlank), 0);
    if (c.TF > c.ChartPeriod) {
        // With H1 on M15 there are about four chart bars to a candle, so twice the candle count
        // still stays below the chart bar count. One candle per chart bar would fail.
        EXPECT_LT(ha.Open.size() * 2, open.size());
    }
    EXPECT_NO_VIOLATIONS(*host);
    EXPECT_EQ(host->Violations().CountOf(standin::TViolationKind::UnwrittenRead), 0u);
}

// The last three cases resolve to the chart's own period by different routes: the Chart choice, a
// timeframe below the chart's (M5 on M15 expects 15) and one equal to it.
INSTANTIATE_TEST_SUITE_P(Cases, HeikinAshiHigherTimeframe,
                         ::testing::Values(TMtfCase{"H1_on_M15", 15, "H1", 60, false},
                                           TMtfCase{"H4_on_M15_with_holes", 15, "H4", 240, true},
                                           TMtfCase{"D1_on_H1", 60, "D1", 1440, false},
                                           TMtfCase{"W1_on_H1_with_holes", 60, "W1", 10080, true},
                                           TMtfCase{"chart_M15_with_holes", 15, "Chart", 15, true},
                                           TMtfCase{"M5_on_M15_is_the_chart", 15, "M5", 15, false},
                                           TMtfCase{"H1_on_H1_is_the_chart", 60, "H1", 60, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The valid choices are 0 to 9, so 10 is one past the end and -1 is just before the start. Both
// must give the same buffers as a host left on the default Chart choice.
TEST(HeikinAshiMTF, ATimeframeIndexOutOfRangeGivesTheChartPeriod) {
    const auto bars = mtfref::SampleBars(15, 1);
    auto reference = vqxtest::Load(kHA);
    ASSERT_TRUE(reference);
    mtfref::RunWith(*reference, bars, 15, 15, {});
    for (int32_t choice : {10, -1}) {
        auto host = vqxtest::Load(kHA);
        ASSERT_TRUE(host);
        // Stored before the market is set and the pass runs, so the recalculation already sees the
        // bad index.
        stftest::StoreRaw(*host, "Timeframe", choice);
        host->SetMarket(standin::TMarket(bars, 15), 15);
        standin::FullRecalculation(*host);
        EXPECT_TRUE(vqxtest::SameBuffers(*host, *reference)) << choice;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// M1 base bars feed both an M1 chart and an M15 chart. In the second case each chart bar is itself
// still forming while its base bars arrive, yet the end state must match a single full pass.
TEST(HeikinAshiMTF, ALiveReplayOnTheChartsPeriodEndsEqualToAFullRecalculation) {
    const auto bars = mtfref::SampleBars(1, 1);
    for (int chartPeriod : {1, 15}) {
        auto live = vqxtest::Load(kHA);
        auto full = vqxtest::Load(kHA);
        ASSERT_TRUE(live && full);
        live->SetMarket(standin::TMarket(bars, 1), chartPeriod);
        // Starts from half of the base bars and replays the rest with four ticks each.
        standin::LiveReplay(*live, {static_cast<int32_t>(bars.size() / 2), 4});
        mtfref::RunWith(*full, bars, 1, chartPeriod, {});
        EXPECT_TRUE(vqxtest::SameBuffers(*live, *full)) << chartPeriod;
        EXPECT_NO_VIOLATIONS(*live);
    }
}

// While a TF bar forms, its chart bars take its candle as it stood; once it
// has closed, its last chart bar holds the final candle, which the next TF
// bar continues from, so those bars match a full recalculation.
TEST(HeikinAshiMTF, ALiveReplayOnAHigherTimeframeEndsWithTheFinalCandleOnTheLastChartBarOfEachTFBar) {
    const auto bars = mtfref::WithHoles(mtfref::SampleBars(15, 2));
    for (const char* tf : {"H1", "H4"}) {
        SCOPED_TRACE(tf);
        const TSettings settings = {{"Timeframe", tf}};
        auto live = vqxtest::Load(kHA);
        auto full = vqxtest::Load(kHA);
        ASSERT_TRUE(live && full);
        mtfref::RunWith(*live, bars, 15, 15, settings);
        standin::LiveReplay(*live, {/*StartBaseBars=*/50, /*TicksPerBar=*/3});
        mtfref::RunWith(*full, bars, 15, 15, settings);
        const auto a = vqxtest::AllBuffers(*live), b = vqxtest::AllBuffers(*full);
        // Flags the chart bars that are the last of their timeframe bar. The minutes passed here
        // must agree with the setting text, 60 for H1 and 240 for H4.
        const auto last = mtfref::LastChartBars(*full, std::string(tf) == "H1" ? 60 : 240);
        // Counts differences on the other chart bars, where the replay may have left an earlier
        // state of the candle. At least one is required, as otherwise the replay would not have
        // shown a forming candle.
        size_t differ = 0;
        for (size_t k = 0; k < 4; ++k)
            for (size_t i = 0; i < last.size(); ++i) {
                if (last[i])
                    EXPECT_EQ(a[k][i], b[k][i]) << "line " << k << " bar " << i;
                else
                    differ += a[k][i] != b[k][i];
            }
        EXPECT_GT(differ, 0u);  // the forming candles did show on the earlier chart bars
        // A full pass over the same host must clear those interim values, after which all bars
        // match and not just the last ones.
        standin::FullRecalculation(*live);
        EXPECT_TRUE(vqxtest::SameBuffers(*live, *full));
        EXPECT_NO_VIOLATIONS(*live);
    }
}

// M1 chart, M5 candles. A host that calls Calculate(0) before Calculate(1)
// when a bar opens, then Calculate(0) at a tick that raises the high and
// lowers the low of the forming M5 bar and leaves its close: bar 0 shows the
// candle of the M5 bar as the tick left it.
TEST(HeikinAshiMTF, ATickThatMovesOnlyTheHighAndLowAfterBarZeroWasCalculatedFirst) {
    const std::vector<vqxtest::TRow> rows = {
        {"2024-03-12 09:55", 1.1000, 1.1004, 1.0998, 1.1002, 10},
        {"2024-03-12 09:56", 1.1002, 1.1006, 1.1001, 1.1005, 10},
        {"2024-03-12 10:00", 1.1003, 1.1003, 1.1003, 1.1003, 10},
        {"2024-03-12 10:01", 1.1003, 1.1003, 1.1003, 1.1003, 10},
    };
    auto host = vqxtest::Load(kHA);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, vqxtest::Bars(rows), 1, 1, {{"Timeframe", "M5"}});
    // Hides the 10:01 row again, so the pass ends with 10:00 as the newest bar and 10:01 can
    // arrive as a live bar.
    host->Market().ShowFirst(3);
    standin::FullRecalculation(*host);
    standin::TBar tick = vqxtest::Bars(rows).back();
    host->Market().AppendBase(tick);
    host->SyncChart();
    // The order matters: bar 0 is calculated before bar 1, so the forming candle has already been
    // worked out when the tick below changes its range.
    host->Calculate(0);
    host->Calculate(1);
    // The high rises and the low falls by the same 0.0100, so the average of the four prices stays
    // at 1.1003. Only the high and low lines can reveal a candle kept from before the tick.
    tick.High = 1.1103;
    tick.Low = 1.0903;
    host->Market().UpdateNewestBase(tick);
    host->Calculate(0);

    // The 09:55 candle is seeded from its own open and close; the 10:00 one
    // (O 1.1003, H 1.1103, L 1.0903, C 1.1003) continues from it.
    const double c0 = (1.1000 + 1.1006 + 1.0998 + 1.1005) / 4, o0 = (1.1000 + 1.1005) / 2;
    // Here o0 is 1.10025 and c0 is 1.100225, so the forming candle opens at 1.1002375. Its high
    // and low are then the tick's own extremes.
    const double c1 = (1.1003 + 1.1103 + 1.0903 + 1.1003) / 4, o1 = (o0 + c0) / 2;
    EXPECT_EQ(host->LineValue(kOpen, 0), o1);
    EXPECT_EQ(host->LineValue(kHigh, 0), 1.1103);
    EXPECT_EQ(host->LineValue(kLow, 0), 1.0903);
    EXPECT_EQ(host->LineValue(kClose, 0), c1);
    EXPECT_NO_VIOLATIONS(*host);
}

// The host option takes away the lookup from a chart bar to its timeframe bar. The lines must then
// hold the blank value on every chart bar, not a candle of some other bar.
TEST(HeikinAshiMTF, WithoutTheBarLookupEveryBarStaysBlank) {
    standin::THostOptions options;
    options.NoSeriesBarAt = true;
    auto host = vqxtest::Load(kHA, options);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, mtfref::SampleBars(15, 1), 15, 15, {{"Timeframe", "H1"}});
    for (int line = kOpen; line <= kClose; ++line)
        EXPECT_EQ(vqxtest::Line(*host, line), std::vector<double>(static_cast<size_t>(host->ChartBarCount()), kBlank));
    EXPECT_NO_VIOLATIONS(*host);
}

// Snapshots all buffers after a normal run and expects them unchanged after calls with invalid
// indices.
TEST(HeikinAshiMTF, ACallForABarOutsideTheChartWritesNothing) {
    auto host = vqxtest::Load(kHA);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, mtfref::SampleBars(15, 1), 15, 15, {{"Timeframe", "H1"}});
    const auto before = vqxtest::AllBuffers(*host);
    // Covers both sides of the valid range, 0 to the bar count minus 1, and both ends of the
    // 32-bit range. The smallest value is written as a subtraction because 2147483648 does not fit
    // in an int literal.
    for (int32_t index : {-1, -2147483647 - 1, host->ChartBarCount(), 2147483647}) host->Calculate(index);
    EXPECT_EQ(vqxtest::AllBuffers(*host), before);
    EXPECT_NO_VIOLATIONS(*host);
}

}  // namespace
