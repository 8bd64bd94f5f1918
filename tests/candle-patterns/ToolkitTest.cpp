// The yardstick, the Sunday-bar rule and the mark placement that the star,
// pin bar, marubozu and engulfing plug-ins share, seen through the marks of
// the marubozu and pin bar plug-ins: a mark sits A/4 beyond its bar.
#include <gtest/gtest.h>

#include "BarTable.h"
#include "Drivers.h"
#include "CandleTables.h"
#include "PluginRun.h"

namespace {

using namespace cdltest;

const char* kMarubozu = "Velmor-Marubozu-QX";
const char* kPinBar = "Velmor-PinBar-QX";

// A marubozu of range 8 from 100 to 108, body 7: a bullish mark at 100 - A/4
// for any yardstick A up to 8.
const TCandle kLongBullishBar = {100.5, 108, 100, 107.5};

std::unique_ptr<standin::THost> RunRows(const char* plugin, const std::vector<vqxtest::TRow>& rows, int period,
                                        const stftest::TSettings& settings = {}, int chartPeriod = 0,
                                        standin::THostOptions options = QuarterStep()) {
    auto host = vqxtest::Load(plugin, options);
    if (host) stftest::RunWith(*host, vqxtest::Bars(rows), period, settings, chartPeriod);
    return host;
}

vqxtest::TRow Row(const char* time, const TCandle& c) { return {time, c.Open, c.High, c.Low, c.Close, 10}; }

TEST(Yardstick, ASundayBarIsLeftOutAndTheNextOlderBarTakesItsPlace) {
    // Bar 3 opens on Sunday 23:00 in the data's own time; bar 2 on Monday 00:00.
    auto host = RunRows(kMarubozu,
                        {Row("2024-03-08 20:00", {100, 104, 100, 102}),   // bar 5, range 4
                         Row("2024-03-08 21:00", {100, 106, 100, 103}),   // bar 4, range 6
                         Row("2024-03-10 23:00", {100, 102, 100, 101}),   // bar 3, Sunday, range 2
                         Row("2024-03-11 00:00", {100, 106, 100, 105}),   // bar 2, range 6
                         Row("2024-03-11 01:00", kLongBullishBar),        // bar 1, range 8
                         Row("2024-03-11 02:00", {107, 108, 106, 107})},  // bar 0
                        60);
    ASSERT_TRUE(host);
    // (8 + 6 + 6 + 4) / 4 = 6; with the Sunday bar it would be 5.5.
    EXPECT_TRUE(OnlyMarks(*host, {0, 1}, {{0, 1, 100 - 6.0 / 4}}));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Yardstick, TheWholeSundaySessionIsLeftOut) {
    // The week opens on Sunday 22:00; the Monday bar's yardstick reaches back to Friday.
    auto host = RunRows(kMarubozu,
                        {Row("2024-03-08 19:00", {100, 104, 100, 102}),   // range 4
                         Row("2024-03-08 20:00", {100, 108, 100, 104}),   // range 8
                         Row("2024-03-08 21:00", {100, 108, 100, 104}),   // range 8
                         Row("2024-03-10 22:00", {100, 102, 100, 101}),   // Sunday
                         Row("2024-03-10 23:00", {100, 102, 100, 101}),   // Sunday
                         Row("2024-03-11 00:00", kLongBullishBar),        // bar 1
                         Row("2024-03-11 01:00", {107, 108, 106, 107})},
                        60);
    ASSERT_TRUE(host);
    EXPECT_TRUE(OnlyMarks(*host, {0, 1}, {{0, 1, 100 - (8 + 8 + 8 + 4) / 4.0 / 4}}));
}

TEST(Yardstick, AChartOfSundayBarsOnlyMeasuresFiftyPriceSteps) {
    std::vector<vqxtest::TRow> rows;
    for (const char* time : {"2024-03-10 10:00", "2024-03-10 11:00", "2024-03-10 12:00", "2024-03-10 13:00",
                             "2024-03-10 14:00", "2024-03-10 15:00"})
        rows.push_back(Row(time, kLongBullishBar));
    auto host = RunRows(kMarubozu, rows, 60);
    ASSERT_TRUE(host);
    // 50 steps of 0.25 give A = 12.5: the body 7 falls short of A x 0.8 = 10,
    // but not of A x 0.5.
    EXPECT_TRUE(OnlyMarks(*host, {0, 1}, {}));
    auto loose = RunRows(kMarubozu, rows, 60, {{"Min body vs avg (0.80)", "0.5"}});
    ASSERT_TRUE(loose);
    // Only bar 1 has the history; bar 0 is forming.
    const std::vector<TMark> marks = {{0, 1, 100 - (0.25 * 50.0) / 4}};
    EXPECT_TRUE(OnlyMarks(*loose, {0, 1}, marks));
}

TEST(Yardstick, ShortHistoryAveragesTheBarsThereAre) {
    // A pin bar (see the pin bar tests) comparing one bar, with ten bars asked
    // for and only bars 1 to 4 there: ranges 4, 4, 4 and 6.
    const TCandles table = {
        {103, 107, 101, 104},       // bar 4
        {103, 105, 101, 102},       // bar 3
        {104, 106.5, 102.5, 105},   // bar 2
        {103.5, 104, 100, 103.75},  // bar 1
        {103.75, 104.5, 103, 104},
    };
    auto host = RunTable(kPinBar, table, {{"Compare bars (3)", "1"}, {"Avg-range bars (4)", "10"}});
    ASSERT_TRUE(host);
    EXPECT_TRUE(OnlyMarks(*host, {0, 1}, {{0, 1, 100 - (18.0 / 4) / 4}}));
}

TEST(Yardstick, ALongestCountAveragesTheWholeHistoryWithoutOverflow) {
    const auto bars = stftest::SampleChart();
    auto longest = vqxtest::Load(kPinBar);
    auto whole = vqxtest::Load(kPinBar);
    ASSERT_TRUE(longest && whole);
    stftest::RunWith(*longest, bars, 15, {{"Avg-range bars (4)", "2147483647"}});
    stftest::RunWith(*whole, bars, 15, {{"Avg-range bars (4)", std::to_string(bars.size())}});
    EXPECT_TRUE(vqxtest::SameBuffers(*longest, *whole));
    EXPECT_NO_VIOLATIONS(*longest);
}

// Daily bars shown on a chart of days, weeks or months: weekly bars open on
// Sunday 00:00 and some months on a Sunday, and there a Sunday bar is a
// whole week or month, counted like any other. Bar 1 is the long bullish
// marubozu, so its mark at 100 - A/4 shows the yardstick A.
struct TChartPeriodCase {
    const char* Name;
    int ChartPeriod;
    std::vector<vqxtest::TRow> Rows;
    double A;  // 0: 50 price steps, too long for the body, so no mark
    bool NoChartPeriod = false;
};

class YardstickOnLongCharts : public ::testing::TestWithParam<TChartPeriodCase> {};

TEST_P(YardstickOnLongCharts, SkipsSundayBarsOnlyBelowAWeek) {
    const auto& c = GetParam();
    standin::THostOptions options = QuarterStep();
    options.NoChartPeriod = c.NoChartPeriod;
    auto host = RunRows(kMarubozu, c.Rows, 1440, {}, c.ChartPeriod, options);
    ASSERT_TRUE(host);
    ASSERT_EQ(host->ChartBarCount(), 6);
    const std::vector<TMark> marks = c.A > 0 ? std::vector<TMark>{{0, 1, 100 - c.A / 4}} : std::vector<TMark>{};
    EXPECT_TRUE(OnlyMarks(*host, {0, 1}, marks));
    EXPECT_NO_VIOLATIONS(*host);
}

const std::vector<vqxtest::TRow> kWeeks = {
    Row("2024-02-05 00:00", {100, 104, 100, 102}),  // range 4
    Row("2024-02-12 00:00", {100, 106, 100, 103}),  // range 6
    Row("2024-02-19 00:00", {100, 102, 100, 101}),  // range 2
    Row("2024-02-26 00:00", {100, 106, 100, 105}),  // range 6
    Row("2024-03-04 00:00", kLongBullishBar),       // range 8
    Row("2024-03-11 00:00", {107, 108, 106, 107}),
};

INSTANTIATE_TEST_SUITE_P(
    Periods, YardstickOnLongCharts,
    ::testing::Values(
        // Every week opens on a Sunday: (8 + 6 + 2 + 6) / 4.
        TChartPeriodCase{"Weeks", 10080, kWeeks, 5.5},
        // September 2024 opens on a Sunday, with a range of 10: (8 + 10 + 2 + 6) / 4,
        // not (8 + 2 + 6 + 4) / 4 = 5 without it.
        TChartPeriodCase{"Months",
                         43200,
                         {Row("2024-06-03 00:00", {100, 104, 100, 102}), Row("2024-07-03 00:00", {100, 106, 100, 103}),
                          Row("2024-08-03 00:00", {100, 102, 100, 101}), Row("2024-09-03 00:00", {100, 110, 100, 101}),
                          Row("2024-10-03 00:00", kLongBullishBar), Row("2024-11-04 00:00", {107, 108, 106, 107})},
                         6.5},
        // Days: the Sunday bar is left out, (8 + 6 + 6 + 4) / 4.
        TChartPeriodCase{"Days",
                         1440,
                         {Row("2024-03-06 00:00", {100, 104, 100, 102}), Row("2024-03-07 00:00", {100, 106, 100, 103}),
                          Row("2024-03-08 00:00", {100, 106, 100, 105}), Row("2024-03-10 00:00", {100, 102, 100, 101}),
                          Row("2024-03-11 00:00", kLongBullishBar), Row("2024-03-12 00:00", {107, 108, 106, 107})},
                         6.0},
        // A host that reports no chart period stands for one minute.
        TChartPeriodCase{"WeeksWithoutAReportedPeriod", 10080, kWeeks, 0.0, true}),
    [](const auto& info) { return std::string(info.param.Name); });

// On a weekly chart the yardstick reads its few bars, not every bar back to
// the oldest one.
TEST(Yardstick, AWeeklyChartReadsFewBarsPerBar) {
    std::vector<standin::TBar> bars;
    const double monday = vqxtest::At("1970-01-05 00:00");
    for (int k = 0; k < 3000; ++k) {
        const double low = 100 + (k % 17), range = 2 + (k % 5);
        bars.push_back({monday + 7.0 * k, low + range / 2, low + range, low, low + range / 3, 10});
    }
    auto host = vqxtest::Load(kMarubozu, QuarterStep());
    ASSERT_TRUE(host);
    host->SetMarket(standin::TMarket(bars, 1440), 10080);
    host->ResetCallCounts();
    standin::FullRecalculation(*host);
    // A bar skipped as a Sunday bar costs its BarTime, one counted its BarHigh.
    const double reads = static_cast<double>(host->CallCount("BarTime") + host->CallCount("BarHigh"));
    EXPECT_LT(reads / host->ChartBarCount(), 10.0);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Marks, SitAQuarterOfTheYardstickBeyondTheBar) {
    // Ranges 0.004 on bars 1 to 4 give A = 0.0040 (in decimals, within rounding).
    const TCandles bullish = {
        {1.2000, 1.2040, 1.2000, 1.2020}, {1.2000, 1.2040, 1.2000, 1.2030}, {1.2030, 1.2040, 1.2000, 1.2005},
        {1.2005, 1.2040, 1.2000, 1.2035}, {1.2002, 1.2040, 1.2000, 1.2038}, {1.2038, 1.2040, 1.2030, 1.2039},
    };
    auto up = RunTable(kMarubozu, bullish, {}, {});
    ASSERT_TRUE(up);
    EXPECT_NEAR(up->LineValue(0, 1), 1.1990, 1e-12);
    const TCandles bearish = Mirrored(bullish, 1.2050);  // bar 1 spans 1.2060 to 1.2100
    auto down = RunTable(kMarubozu, bearish, {}, {});
    ASSERT_TRUE(down);
    EXPECT_NEAR(down->LineValue(1, 1), 1.2110, 1e-12);
}

TEST(Marks, TheFormingBarIsNeverMarked) {
    TCandles table(8, kLongBullishBar);
    for (const char* plugin : {kMarubozu, kPinBar, "Velmor-MorningStar-QX", "Velmor-Engulfing-QX"}) {
        SCOPED_TRACE(plugin);
        auto host = RunTable(plugin, table);
        ASSERT_TRUE(host);
        EXPECT_EQ(host->LineValue(0, 0), kBlank);
        EXPECT_EQ(host->LineValue(1, 0), kBlank);
        // Calculate(0) again, as on a tick, also leaves it blank.
        host->Calculate(0);
        EXPECT_EQ(host->LineValue(0, 0), kBlank);
        EXPECT_EQ(host->LineValue(1, 0), kBlank);
    }
    auto marubozu = RunTable(kMarubozu, table);
    ASSERT_TRUE(marubozu);
    EXPECT_EQ(marubozu->LineValue(0, 1), 98.0);  // the same bar one step older is marked
}

}  // namespace
