#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BarTable.h"
#include "Drivers.h"
#include "PeriodReference.h"
#include "PluginChecks.h"
#include "PluginRun.h"
#include "SampleData.h"

namespace {

using namespace pertest;
using stftest::TSettings;
using vqxtest::Line;

const char* kGap = "Velmor-WeeklyOpenGap-QX";
// The plugin registers this same value as its blank marker, so comparing a line value with B tells
// whether the bar is drawn.
constexpr double B = kBlank;

TEST(WeeklyOpenGap, RegistersThreeStepLinesADotMarkAndTwoSettings) {
    auto host = vqxtest::Load(kGap);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    EXPECT_EQ(r.Caption, "Velmor Weekly Open Gap (QX)");
    EXPECT_EQ(r.Pane, 0);
    EXPECT_EQ(r.BlankMarker, kBlank);
    stftest::ExpectLines(r, {{"Week Open", 0, 0, 2, 0xA0A000, 0},
                             {"Fri Close", 0, 0, 2, 0x008CFF, 0},
                             {"Gap CE", 0, 2, 1, 0x909090, 0},
                             {"Gap filled", 3, 0, 2, 0x0080D0, 159}});
    // The upper bound is the largest int32_t, which later tests pass as a lookback that no chart
    // can exceed.
    stftest::ExpectSettings(*host, {{"Display", "Show gap CE (mid)", 4, "true", {}, {}},
                                    {"Display", "Lookback bars (newest)", 1, "5000",
                                     std::make_pair(1.0, 2147483647.0), {}}});
    EXPECT_NO_VIOLATIONS(*host);
}

// Hourly bars over a weekend and a two-day holiday in mid-week.
const std::vector<vqxtest::TRow> kGapRows = {
    {"2024-03-08 19:00", 1.1000, 1.1010, 1.0990, 1.1005, 5},  // 9
    {"2024-03-08 20:00", 1.1005, 1.1012, 1.1000, 1.1008, 5},  // 8: Friday's close
    {"2024-03-10 22:00", 1.1030, 1.1040, 1.1020, 1.1025, 5},  // 7: the week opens with a gap up
    {"2024-03-10 23:00", 1.1025, 1.1030, 1.1010, 1.1015, 5},  // 6: low still above 1.1008
    {"2024-03-11 00:00", 1.1015, 1.1020, 1.1005, 1.1010, 5},  // 5: trades through 1.1008: the mark
    {"2024-03-11 01:00", 1.1010, 1.1012, 1.1000, 1.1002, 5},  // 4: through again: no mark
    {"2024-03-11 02:00", 1.1002, 1.1006, 1.0998, 1.1004, 5},  // 3: the close before the holiday
    {"2024-03-13 10:00", 1.0990, 1.1004, 1.0985, 1.0995, 5},  // 2: a new week, its high right at 1.1004
    {"2024-03-13 11:00", 1.0995, 1.1010, 1.0990, 1.1000, 5},  // 1
    {"2024-03-13 12:00", 1.1000, 1.1001, 1.0995, 1.0998, 5},  // 0
};

TEST(WeeklyOpenGap, AWeekendAndAMidWeekHolidayWorkedByHand) {
    auto host = vqxtest::Load(kGap);
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, vqxtest::Bars(kGapRows), 60);
    const double a = 1.1030, fa = 1.1008, b = 1.0990, fb = 1.1004;
    // Bars 9 and 8 stay blank because no gap precedes them. The weekend lasts 2 days 2 hours and
    // the holiday 2 days 8 hours, so both open a week, and each week's values run until the next
    // one starts.
    EXPECT_EQ(Line(*host, 0), (std::vector<double>{b, b, b, a, a, a, a, a, B, B}));
    EXPECT_EQ(Line(*host, 1), (std::vector<double>{fb, fb, fb, fa, fa, fa, fa, fa, B, B}));
    // The midpoints are (1.1030 + 1.1008) / 2 = 1.1019 and (1.0990 + 1.1004) / 2 = 1.0997.
    const double ca = (a + fa) / 2, cb = (b + fb) / 2;
    EXPECT_EQ(Line(*host, 2), (std::vector<double>{cb, cb, cb, ca, ca, ca, ca, ca, B, B}));
    // One mark per week, with touching enough: bar 2 has its high exactly at 1.1004. Bar 1 trades
    // through 1.1004 as well but gets no mark, since the week's gap is already filled.
    EXPECT_EQ(Line(*host, 3), (std::vector<double>{B, B, fb, B, B, fa, B, B, B, B}));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(WeeklyOpenGap, WithoutTheMidpointTheOtherLinesStand) {
    auto with = vqxtest::Load(kGap);
    auto without = vqxtest::Load(kGap);
    ASSERT_TRUE(with && without);
    vqxtest::RunFull(*with, vqxtest::Bars(kGapRows), 60);
    stftest::RunWith(*without, vqxtest::Bars(kGapRows), 60, {{"Show gap CE (mid)", "false"}});
    for (double v : Line(*without, 2)) EXPECT_EQ(v, B);
    for (int line : {0, 1, 3}) EXPECT_EQ(Line(*without, line), Line(*with, line)) << line;
}

struct TGapCase {
    const char* Name;
    const char* Friday;  // the last bar before the gap; the bar before it opens a minute earlier
    const char* After;   // the bar after the gap
    bool OpensWeek;
};

class WeekGapBound : public ::testing::TestWithParam<TGapCase> {};

TEST_P(WeekGapBound, OnlyMoreThanADayAndAHalfOpensAWeek) {
    auto host = vqxtest::Load(kGap);
    ASSERT_TRUE(host);
    const double friday = vqxtest::At(GetParam().Friday), after = vqxtest::At(GetParam().After);
    // The bar after the gap has its low at 1.11, above the close of 1.108, so it leaves the gap
    // open. The last bar drops to 1.10 and fills it. That bar comes only half a day later and so
    // cannot open a week of its own.
    vqxtest::RunFull(*host,
                     {{friday - 1.0 / 1440, 1.10, 1.11, 1.09, 1.105, 1},
                      {friday, 1.105, 1.11, 1.10, 1.108, 1},
                      {after, 1.12, 1.13, 1.11, 1.125, 1},
                      {after + 0.5, 1.125, 1.13, 1.10, 1.11, 1}},
                     1);
    // Where no week opens, both values become blank and the three expectations below ask for
    // entirely empty lines.
    const double open = GetParam().OpensWeek ? 1.12 : B, close = GetParam().OpensWeek ? 1.108 : B;
    EXPECT_EQ(Line(*host, 0), (std::vector<double>{open, open, B, B}));
    EXPECT_EQ(Line(*host, 1), (std::vector<double>{close, close, B, B}));
    EXPECT_EQ(Line(*host, 3), (std::vector<double>{close, B, B, B}));
    EXPECT_NO_VIOLATIONS(*host);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WeekGapBound,
    ::testing::Values(TGapCase{"ExactlyADayAndAHalf", "2024-03-08 22:00", "2024-03-10 10:00", false},
                      TGapCase{"AMinuteMore", "2024-03-08 22:00", "2024-03-10 10:01", true},
                      // Day 32768 (Sunday 17 September 1989) starts a binade: the two times'
                      // Doubles lie 1.500000000003638 days apart.
                      TGapCase{"ExactlyADayAndAHalfAcrossTheBinade", "1989-09-15 14:00", "1989-09-17 02:00", false},
                      TGapCase{"AMinuteMoreAcrossTheBinade", "1989-09-15 14:00", "1989-09-17 02:01", true}),
    [](const auto& info) { return std::string(info.param.Name); });

// The lines and marks worked out plainly, by bar index.
struct TGapLines {
    std::vector<double> Open, Close, Mid, Mark;
};

// Walks all bars oldest first and applies the lookback only when copying the result out. A gap
// filled on a bar older than the lookback therefore counts as filled and is not marked again on a
// newer bar.
TGapLines ReferenceGap(const std::vector<TBar>& chart, int32_t lookback) {
    const auto n = static_cast<int32_t>(chart.size());
    TGapLines g;
    int32_t weekOpen = -1;  // position
    bool filled = false;
    std::vector<double> open(n, B), close(n, B), mark(n, B);
    for (int32_t pos = 0; pos < n; ++pos) {
        // The first bar has no predecessor to measure from, so weekOpen is at least 1 once set,
        // and reading the close at weekOpen - 1 stays inside the chart.
        if (pos > 0 && chart[pos].Time - chart[pos - 1].Time > 1.5) {
            weekOpen = pos;
            filled = false;
        }
        if (weekOpen < 0) continue;
        const double fri = chart[weekOpen - 1].Close;
        open[pos] = chart[weekOpen].Open;
        close[pos] = fri;
        // The opening bar is tested too, and both ends of the range count as touching.
        if (!filled && chart[pos].Low <= fri && fri <= chart[pos].High) {
            mark[pos] = fri;
            filled = true;
        }
    }
    for (int32_t index = 0; index < n; ++index) {
        const auto pos = static_cast<size_t>(n - 1 - index);
        // The bound is inclusive: a lookback of 5000 shows indexes 0 to 5000, which is 5001 bars.
        // Positions before the first gap are still blank and stay so.
        const bool shown = index <= lookback && open[pos] != B;
        g.Open.push_back(shown ? open[pos] : B);
        g.Close.push_back(shown ? close[pos] : B);
        g.Mid.push_back(shown ? (open[pos] + close[pos]) / 2 : B);
        g.Mark.push_back(shown ? mark[pos] : B);
    }
    return g;
}

void ExpectGap(const standin::THost& host, const TGapLines& want) {
    EXPECT_EQ(Line(host, 0), want.Open);
    EXPECT_EQ(Line(host, 1), want.Close);
    EXPECT_EQ(Line(host, 2), want.Mid);
    EXPECT_EQ(Line(host, 3), want.Mark);
}

TEST(WeeklyOpenGap, FeedsOfThreeWeeksMatchTheGapsWorkedOutPlainly) {
    for (int period : {5, 15, 60}) {
        SCOPED_TRACE(period);
        auto host = vqxtest::Load(kGap);
        ASSERT_TRUE(host);
        stftest::RunWith(*host, DaylightSavingFeed(period), period, {{"Lookback bars (newest)", "2147483647"}});
        // The reference takes its bars back from the host, so both sides work on the same chart
        // bars at each period.
        const TGapLines want = ReferenceGap(ChartBars(*host), 2147483647);
        ExpectGap(*host, want);
        EXPECT_GE(Drawn(want.Mark), 1u);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(WeeklyOpenGap, TheDefaultLookbackComputesBarsZeroTo5000) {
    standin::TSampleOptions options;
    options.Weeks = 2;
    const auto bars = standin::GenerateSample(options);
    auto host = vqxtest::Load(kGap);
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, bars, 1);
    // Over 7300 bars leave at least 2300 beyond index 5000, so the cut falls inside the chart.
    ASSERT_GT(host->ChartBarCount(), 7300);
    ExpectGap(*host, ReferenceGap(ChartBars(*host), 5000));
    EXPECT_NE(host->LineValue(0, 5000), B);
    EXPECT_EQ(host->LineValue(0, 5001), B);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(WeeklyOpenGap, LiveReplayOverThreeWeeksEndsEqualToAFullRecalculation) {
    const auto bars = DaylightSavingFeed(5);
    for (int chart : {5, 15}) {
        SCOPED_TRACE(chart);
        auto run = ReplayAndFull(kGap, bars, 5, chart, 100, {{"Lookback bars (newest)", "2147483647"}});
        ASSERT_TRUE(run.Live && run.Full);
        EXPECT_TRUE(vqxtest::SameBuffers(*run.Live, *run.Full));
        EXPECT_GE(Drawn(Line(*run.Full, 3)), 1u);
        EXPECT_NO_VIOLATIONS(*run.Live);
    }
}

// Bars within the lookback are calculated only while they are among the
// newest; those that have aged past it keep what they showed then.
TEST(WeeklyOpenGap, LiveReplayKeepsTheValuesOfBarsThatAgedPastTheLookback) {
    const auto bars = DaylightSavingFeed(5);
    auto run = ReplayAndFull(kGap, bars, 5, 5, 100, {{"Lookback bars (newest)", "50"}});
    auto unlimited = vqxtest::Load(kGap);
    ASSERT_TRUE(run.Live && run.Full && unlimited);
    stftest::RunWith(*unlimited, bars, 5, {{"Lookback bars (newest)", "2147483647"}});
    const auto n = run.Live->ChartBarCount();
    for (int line = 0; line < 4; ++line) {
        SCOPED_TRACE(line);
        // The 100 oldest bars, the same number as passed to ReplayAndFull, are left out. Every
        // newer bar must hold what an unlimited lookback gives.
        for (int32_t index = 0; index < n - 100; ++index) {
            ASSERT_EQ(run.Live->LineValue(line, index), unlimited->LineValue(line, index)) << index;
            if (index <= 50) {
                ASSERT_EQ(run.Live->LineValue(line, index), run.Full->LineValue(line, index)) << index;
            }
        }
    }
    // Index 51 is where the two runs part: the live one kept the value from when the bar was
    // newer, the full one never calculated it.
    EXPECT_NE(run.Live->LineValue(0, 51), B);
    EXPECT_EQ(run.Full->LineValue(0, 51), B);
}

// A host at its bar limit: the oldest bar goes as a new one comes, so every
// position moves by one while the bar count stays.
TEST(WeeklyOpenGap, AChartThatDropsItsOldestBarKeepsTheWeekOpen) {
    const auto bars = vqxtest::Bars(kGapRows);
    auto sliding = vqxtest::Load(kGap);
    auto fresh = vqxtest::Load(kGap);
    ASSERT_TRUE(sliding && fresh);
    // The last week opens at position 7 of the ten bars and at position 6 once the oldest is gone.
    // A position held over unchanged would point at the 11:00 bar and give an open of 1.0995 in
    // place of 1.0990.
    SlideOneBar(*sliding, bars, 0, 9, 60);
    vqxtest::RunFull(*fresh, std::vector<TBar>(bars.begin() + 1, bars.end()), 60);
    for (int line = 0; line < 4; ++line)
        for (int32_t index : {0, 1}) EXPECT_EQ(sliding->LineValue(line, index), fresh->LineValue(line, index)) << line;
    EXPECT_NO_VIOLATIONS(*sliding);
}

TEST(WeeklyOpenGap, IndexesOutsideTheChartWriteNothing) {
    auto host = vqxtest::Load(kGap);
    auto reference = vqxtest::Load(kGap);
    ASSERT_TRUE(host && reference);
    vqxtest::RunFull(*host, vqxtest::Bars(kGapRows), 60);
    vqxtest::RunFull(*reference, vqxtest::Bars(kGapRows), 60);
    // Ten bars make 0 to 9 the valid indexes, so 10 is the first one past the end. The smallest
    // int32_t is written as a subtraction to keep every entry an int, as the braced list must have
    // a single type.
    for (int32_t index : {-1, -2147483647 - 1, 10, 11, 2147483647}) host->Calculate(index);
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *reference));
    EXPECT_NO_VIOLATIONS(*host);
}

}  // namespace
