#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BarTable.h"
#include "DateTime.h"
#include "Drivers.h"
#include "PeriodReference.h"
#include "PluginChecks.h"
#include "PluginRun.h"
#include "SampleData.h"

namespace {

using namespace pertest;
using stftest::TSettings;
using vqxtest::Line;

const char* kADR = "Velmor-ADRATRDayRange-QX";
constexpr double B = kBlank;

TEST(ADRATRDayRange, RegistersSevenLinesFourArrowLinesAndItsSettings) {
    auto host = vqxtest::Load(kADR);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    EXPECT_EQ(r.Caption, "Velmor ADR / ATR Day Range (QX)");
    EXPECT_EQ(r.Pane, 0);
    EXPECT_EQ(r.BlankMarker, kBlank);
    stftest::ExpectLines(r, {{"Day Open", 0, 1, 1, 0xA0A0A0, 0},
                             {"Day High", 0, 2, 1, 0x0090C0, 0},
                             {"Day Low", 0, 2, 1, 0x0090C0, 0},
                             {"ADR Upper", 0, 0, 1, 0xFF8000, 0},
                             {"ADR Lower", 0, 0, 1, 0xFF8000, 0},
                             {"DATR Upper", 0, 1, 1, 0x0080FF, 0},
                             {"DATR Lower", 0, 1, 1, 0x0080FF, 0},
                             {"ADR Hit Up", 3, 0, 2, 0x00A000, 233},
                             {"ADR Hit Down", 3, 0, 2, 0x00A000, 234},
                             {"DATR Hit Up", 3, 0, 2, 0x0000FF, 233},
                             {"DATR Hit Down", 3, 0, 2, 0x0000FF, 234}});
    const auto period = std::make_pair(1.0, 2147483647.0);
    stftest::ExpectSettings(*host, {{"ADR / ATR", "ADR period", 1, "14", period, {}},
                                    {"ADR / ATR", "ATR period", 1, "14", period, {}},
                                    {"ADR / ATR", "ADR multiplier", 2, "1", {}, {}},
                                    {"ADR / ATR", "ATR multiplier", 2, "1", {}, {}},
                                    {"ADR / ATR", "Require full period", 4, "true", {}, {}},
                                    {"Display", "Show day open", 4, "true", {}, {}},
                                    {"Display", "Show day high/low", 4, "true", {}, {}},
                                    {"Display", "Show ADR lines", 4, "true", {}, {}},
                                    {"Display", "Show ATR lines", 4, "true", {}, {}},
                                    {"Display", "Show hit arrows", 4, "true", {}, {}},
                                    {"Display", "Hit on close only", 4, "false", {}, {}}});
    EXPECT_EQ(r.Groups, (std::vector<std::string>{"ADR / ATR", "Display"}));
    EXPECT_NO_VIOLATIONS(*host);
}

// Hourly bars of Thursday, Friday, a Sunday evening and Monday. The daily
// bars: Thu O100 H106 L98 C104 (range 8, the oldest: true range 8), Fri O107
// H110 L106 C107.5 (range 4, true range 6 from Thursday's close), Sun range 2
// (never averaged), Mon O101 H108.5 L93. With periods of 2, Monday's ADR is
// (4 + 8) / 2 = 6 (bands 107 and 95) and its ATR (6 + 8) / 2 = 7 (108 and 94).
const std::vector<vqxtest::TRow> kDayRows = {
    {"2024-03-07 08:00", 100, 105, 98, 102, 5},   {"2024-03-07 16:00", 102, 106, 100, 104, 5},
    {"2024-03-08 08:00", 107, 110, 106.5, 108, 5}, {"2024-03-08 16:00", 108, 109, 106, 107.5, 5},
    {"2024-03-10 22:00", 100, 101, 99, 100.5, 5},
    {"2024-03-11 00:00", 101, 103, 100, 102, 5},    // index 4
    {"2024-03-11 01:00", 102, 107, 101.5, 106, 5},  // 3: high right at the ADR band
    {"2024-03-11 02:00", 106, 108.5, 105, 108, 5},  // 2: through the ATR band, closing on it
    {"2024-03-11 03:00", 108, 108.2, 94.5, 95, 5},  // 1: down to the lower ADR band, closing on it
    {"2024-03-11 04:00", 95, 96, 93, 93.5, 5},      // 0: through the lower ATR band
};

const TSettings kTwoDays = {{"ADR period", "2"}, {"ATR period", "2"}};

TSettings With(TSettings settings, const TSettings& more) {
    settings.insert(settings.end(), more.begin(), more.end());
    return settings;
}

std::vector<double> Monday(double v) { return {v, v, v, v, v}; }

// The first five values of a line (Monday's bars, newest first).
std::vector<double> MondayOf(const standin::THost& host, int line) {
    const auto all = Line(host, line);
    return {all.begin(), all.begin() + 5};
}

TEST(ADRATRDayRange, MondayBandsAndFirstHitsWorkedByHand) {
    auto host = vqxtest::Load(kADR);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, vqxtest::Bars(kDayRows), 60, kTwoDays);
    EXPECT_EQ(MondayOf(*host, 0), Monday(101));
    EXPECT_EQ(MondayOf(*host, 1), Monday(108.5));
    EXPECT_EQ(MondayOf(*host, 2), Monday(93));
    EXPECT_EQ(MondayOf(*host, 3), Monday(107));
    EXPECT_EQ(MondayOf(*host, 4), Monday(95));
    EXPECT_EQ(MondayOf(*host, 5), Monday(108));
    EXPECT_EQ(MondayOf(*host, 6), Monday(94));
    EXPECT_EQ(MondayOf(*host, 7), (std::vector<double>{B, B, B, 107, B}));
    EXPECT_EQ(MondayOf(*host, 8), (std::vector<double>{B, 95, B, B, B}));
    EXPECT_EQ(MondayOf(*host, 9), (std::vector<double>{B, B, 108, B, B}));
    EXPECT_EQ(MondayOf(*host, 10), (std::vector<double>{94, B, B, B, B}));
    // Sunday's day: ADR and ATR from Friday and Thursday around its open 100.
    EXPECT_EQ(host->LineValue(3, 5), 106);
    EXPECT_EQ(host->LineValue(6, 5), 93);
    // Friday has one daily bar before it: too few for periods of 2.
    for (int line = 0; line < 11; ++line) EXPECT_EQ(host->LineValue(line, 6), B) << line;
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(ADRATRDayRange, OnCloseOnlyACloseOnTheEdgeMarksUnlessAnEarlierBarReachedIt) {
    auto host = vqxtest::Load(kADR);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, vqxtest::Bars(kDayRows), 60, With(kTwoDays, {{"Hit on close only", "true"}}));
    // Bar 2 closes at 108 beyond 107, but bar 3's high already reached 107.
    EXPECT_EQ(MondayOf(*host, 7), Monday(B));
    EXPECT_EQ(MondayOf(*host, 9), (std::vector<double>{B, B, 108, B, B}));
    EXPECT_EQ(MondayOf(*host, 8), (std::vector<double>{B, 95, B, B, B}));
    // The forming bar never gets a close-only mark.
    EXPECT_EQ(MondayOf(*host, 10), Monday(B));
    EXPECT_NO_VIOLATIONS(*host);
}

struct TSwitchCase {
    const char* Name;
    TSettings Settings;
    std::vector<int> BlankLines;  // blank on Monday; the others as with every switch on
};

class ADRSwitches : public ::testing::TestWithParam<TSwitchCase> {};

TEST_P(ADRSwitches, SwitchOffOnlyTheirOwnLines) {
    auto all = vqxtest::Load(kADR);
    auto host = vqxtest::Load(kADR);
    ASSERT_TRUE(all && host);
    stftest::RunWith(*all, vqxtest::Bars(kDayRows), 60, kTwoDays);
    stftest::RunWith(*host, vqxtest::Bars(kDayRows), 60, With(kTwoDays, GetParam().Settings));
    const auto& blank = GetParam().BlankLines;
    for (int line = 0; line < 11; ++line) {
        if (std::find(blank.begin(), blank.end(), line) != blank.end())
            EXPECT_EQ(MondayOf(*host, line), Monday(B)) << line;
        else
            EXPECT_EQ(MondayOf(*host, line), MondayOf(*all, line)) << line;
    }
    EXPECT_NO_VIOLATIONS(*host);
}

INSTANTIATE_TEST_SUITE_P(Table, ADRSwitches,
                         ::testing::Values(TSwitchCase{"DayOpen", {{"Show day open", "false"}}, {0}},
                                           TSwitchCase{"DayHighLow", {{"Show day high/low", "false"}}, {1, 2}},
                                           // The marks stay with the band lines off.
                                           TSwitchCase{"ADRLines", {{"Show ADR lines", "false"}}, {3, 4}},
                                           TSwitchCase{"ATRLines", {{"Show ATR lines", "false"}}, {5, 6}},
                                           TSwitchCase{"Arrows", {{"Show hit arrows", "false"}}, {7, 8, 9, 10}}),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TFullPeriodCase {
    const char* Name;
    TSettings Settings;
    bool Drawn;
};

class ADRFullPeriod : public ::testing::TestWithParam<TFullPeriodCase> {};

// Monday has three daily bars before it, Sunday's among them.
TEST_P(ADRFullPeriod, NeedsThatManyDailyBarsBeforeTheDay) {
    auto host = vqxtest::Load(kADR);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, vqxtest::Bars(kDayRows), 60, GetParam().Settings);
    if (GetParam().Drawn) {
        // The walk skips the Sunday bar and ends at Thursday: still (4 + 8) / 2.
        EXPECT_EQ(MondayOf(*host, 3), Monday(107));
        EXPECT_EQ(MondayOf(*host, 5), Monday(108));
    } else {
        for (int line = 0; line < 11; ++line) EXPECT_EQ(MondayOf(*host, line), Monday(B)) << line;
    }
    EXPECT_NO_VIOLATIONS(*host);
}

INSTANTIATE_TEST_SUITE_P(Table, ADRFullPeriod,
                         ::testing::Values(TFullPeriodCase{"ExactlyThree", {{"ADR period", "3"}, {"ATR period", "3"}}, true},
                                           TFullPeriodCase{"ADROneMore", {{"ADR period", "4"}, {"ATR period", "3"}}, false},
                                           TFullPeriodCase{"ATROneMore", {{"ADR period", "3"}, {"ATR period", "4"}}, false},
                                           TFullPeriodCase{"NotRequired",
                                                           {{"Require full period", "false"},
                                                            {"ADR period", "2147483647"},
                                                            {"ATR period", "2147483647"}},
                                                           true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ADRATRDayRange, WithoutAnOlderDayTheBandsStayBlankWhileTheDayIsDrawn) {
    auto host = vqxtest::Load(kADR);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, vqxtest::Bars(kDayRows), 60, {{"Require full period", "false"}});
    const auto n = host->ChartBarCount();
    // Thursday, the oldest day: open, high and low only.
    for (int32_t index : {n - 1, n - 2}) {
        EXPECT_EQ(host->LineValue(0, index), 100);
        EXPECT_EQ(host->LineValue(1, index), 106);
        EXPECT_EQ(host->LineValue(2, index), 98);
        for (int line = 3; line < 11; ++line) EXPECT_EQ(host->LineValue(line, index), B) << line;
    }
    // Friday: one older day, range 8 (true range 8 on the oldest bar) around 107.
    EXPECT_EQ(host->LineValue(3, n - 3), 115);
    EXPECT_EQ(host->LineValue(6, n - 3), 99);
    EXPECT_NO_VIOLATIONS(*host);
}

// The day's first bar opens at 01:00, so the chart bar found for the daily
// bar's 00:00 open is Sunday's 22:00 bar, whose high is above Monday's band.
TEST(ADRATRDayRange, ADayWithoutABarAtMidnightStartsAtItsOwnFirstBar) {
    auto rows = kDayRows;
    rows[4] = {"2024-03-10 22:00", 100, 107.5, 99, 100.5, 5};
    rows.erase(rows.begin() + 5);
    rows[5] = {"2024-03-11 01:00", 101, 107, 100, 106, 5};
    auto host = vqxtest::Load(kADR);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, vqxtest::Bars(rows), 60, kTwoDays);
    EXPECT_EQ(host->LineValue(3, 3), 107);
    EXPECT_EQ(host->LineValue(7, 3), 107);
    EXPECT_EQ(host->LineValue(7, 2), B);
    EXPECT_NO_VIOLATIONS(*host);
}

// Without the chart-period slot the plug-in takes the chart for M1 and finds
// the day's first bar in the one-minute series, whose indexes run far past
// the fifteen-minute chart's; no bar beyond the chart is read.
TEST(ADRATRDayRange, ADayStartFoundInALongerSeriesReadsNoBarBeyondTheChart) {
    standin::THostOptions options;
    options.NoChartPeriod = true;
    auto host = vqxtest::Load(kADR, options);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, DaylightSavingFeed(1), 1, {{"ADR period", "2"}, {"ATR period", "2"}}, 15);
    EXPECT_NE(host->LineValue(3, 0), B);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(ADRATRDayRange, AMultiplierThatOverflowsTheBandLeavesItBlank) {
    for (const char* multiplier : {"1e308", "-1e308"}) {
        SCOPED_TRACE(multiplier);
        auto host = vqxtest::Load(kADR);
        ASSERT_TRUE(host);
        stftest::RunWith(*host, vqxtest::Bars(kDayRows), 60, With(kTwoDays, {{"ADR multiplier", multiplier}}));
        for (int line : {3, 4, 7, 8}) EXPECT_EQ(MondayOf(*host, line), Monday(B)) << line;
        EXPECT_EQ(MondayOf(*host, 5), Monday(108));
        EXPECT_EQ(MondayOf(*host, 9), (std::vector<double>{B, B, 108, B, B}));
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// The bands worked out plainly from the host's daily series.
struct TDayBands {
    std::vector<double> Open, High, Low, ADRUp, ADRDown, ATRUp, ATRDown, Marks[4];
};

TDayBands ReferenceBands(const standin::THost& host, int period) {
    const auto& daily = *host.Market().Series(1440);
    const auto chart = ChartBars(host);
    const auto n = static_cast<int32_t>(chart.size());
    TDayBands r;
    std::vector<double>* lines[7] = {&r.Open, &r.High, &r.Low, &r.ADRUp, &r.ADRDown, &r.ATRUp, &r.ATRDown};
    for (auto* l : lines) l->assign(n, B);
    for (auto& m : r.Marks) m.assign(n, B);
    for (int32_t pos = 0; pos < n; ++pos) {
        const int32_t b = daily.BarAt(chart[pos].Time);
        if (b < 0 || b + period >= daily.Count()) continue;
        double adr = 0, atr = 0;
        int counted = 0;
        for (int32_t d = b + 1; d < daily.Count() && counted < period; ++d) {
            if (standin::DayOfWeek(daily.At(d).Time) == 1) continue;
            const auto& x = daily.At(d);
            adr += x.High - x.Low;
            double tr = x.High - x.Low;
            if (d + 1 < daily.Count()) {
                const double pc = daily.At(d + 1).Close;
                tr = std::max({tr, std::fabs(x.High - pc), std::fabs(x.Low - pc)});
            }
            atr += tr;
            ++counted;
        }
        const auto index = static_cast<size_t>(n - 1 - pos);
        const auto& day = daily.At(b);
        r.Open[index] = day.Open, r.High[index] = day.High, r.Low[index] = day.Low;
        if (counted == 0) continue;
        adr /= counted, atr /= counted;
        const double edges[4] = {day.Open + adr, day.Open - adr, day.Open + atr, day.Open - atr};
        r.ADRUp[index] = edges[0], r.ADRDown[index] = edges[1], r.ATRUp[index] = edges[2], r.ATRDown[index] = edges[3];
        // Earlier bars of the same day on the chart.
        double priorHigh = -1e308, priorLow = 1e308;
        for (int32_t p = pos - 1; p >= 0 && daily.BarAt(chart[p].Time) == b; --p)
            priorHigh = std::max(priorHigh, chart[p].High), priorLow = std::min(priorLow, chart[p].Low);
        const auto& bar = chart[pos];
        if (bar.High >= edges[0] && priorHigh < edges[0]) r.Marks[0][index] = edges[0];
        if (bar.Low <= edges[1] && priorLow > edges[1]) r.Marks[1][index] = edges[1];
        if (bar.High >= edges[2] && priorHigh < edges[2]) r.Marks[2][index] = edges[2];
        if (bar.Low <= edges[3] && priorLow > edges[3]) r.Marks[3][index] = edges[3];
    }
    return r;
}

void ExpectBands(const standin::THost& host, const TDayBands& want, bool dayExtremes = true) {
    EXPECT_TRUE(NearOrBlank(Line(host, 0), want.Open, 0)) << "open";
    if (dayExtremes) {
        EXPECT_TRUE(NearOrBlank(Line(host, 1), want.High, 0)) << "high";
        EXPECT_TRUE(NearOrBlank(Line(host, 2), want.Low, 0)) << "low";
    }
    EXPECT_TRUE(NearOrBlank(Line(host, 3), want.ADRUp, 1e-12)) << "ADR upper";
    EXPECT_TRUE(NearOrBlank(Line(host, 4), want.ADRDown, 1e-12)) << "ADR lower";
    EXPECT_TRUE(NearOrBlank(Line(host, 5), want.ATRUp, 1e-12)) << "ATR upper";
    EXPECT_TRUE(NearOrBlank(Line(host, 6), want.ATRDown, 1e-12)) << "ATR lower";
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(NearOrBlank(Line(host, 7 + k), want.Marks[k], 1e-12)) << "marks " << k;
}

TEST(ADRATRDayRange, FeedsWithSundaysHolidaysAndGapsMatchThePlainBands) {
    for (int chart : {15, 60}) {
        SCOPED_TRACE(chart);
        auto host = vqxtest::Load(kADR);
        ASSERT_TRUE(host);
        stftest::RunWith(*host, DaylightSavingFeed(15), 15, {{"ADR period", "5"}, {"ATR period", "5"}}, chart);
        const TDayBands want = ReferenceBands(*host, 5);
        ExpectBands(*host, want);
        EXPECT_GE(Drawn(want.Marks[0]) + Drawn(want.Marks[1]) + Drawn(want.Marks[2]) + Drawn(want.Marks[3]), 4u);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// In a live replay a bar of the current day keeps the day's extremes as
// they stood up to the first tick of the bar after it; once a new day opens,
// every bar of the day before carries its final high and low, so past days
// and everything else end as a full recalculation draws them.
TEST(ADRATRDayRange, LiveReplayKeepsRunningExtremesOnlyOnTheCurrentDay) {
    const auto bars = DaylightSavingFeed(5);
    for (const auto& [chart, newestFirst] :
         std::vector<std::pair<int, bool>>{{5, false}, {15, false}, {5, true}, {15, true}}) {
        SCOPED_TRACE(std::to_string(chart) + (newestFirst ? ", bar 0 before bar 1" : ""));
        const TSettings settings = {{"ADR period", "3"}, {"ATR period", "3"}};
        auto run = ReplayAndFull(kADR, bars, 5, chart, 1, settings, newestFirst);
        ASSERT_TRUE(run.Live && run.Full);
        ExpectBands(*run.Live, ReferenceBands(*run.Full, 3), false);
        const auto chartBars = ChartBars(*run.Full);
        const auto n = static_cast<int32_t>(chartBars.size());
        const auto liveHigh = LineByPosition(*run.Live, 1), liveLow = LineByPosition(*run.Live, 2);
        const auto fullHigh = LineByPosition(*run.Full, 1);
        const double today = std::floor(bars.back().Time);
        size_t base = 0, pastDays = 0, runningBars = 0;
        for (int32_t pos = 0; pos < n; ++pos) {
            if (fullHigh[static_cast<size_t>(pos)] == B) continue;
            const double day = std::floor(chartBars[pos].Time);
            // Past days: all of the day's base bars. The current day: those
            // before the next chart bar, and that bar's first tick.
            const double next = pos + 1 < n ? chartBars[pos + 1].Time : 1e300;
            const double until = day < today ? 1e300 : next;
            double high = -1e300, low = 1e300;
            for (const auto& b : bars)
                if (std::floor(b.Time) == day && b.Time < until) high = std::max(high, b.High), low = std::min(low, b.Low);
            while (base < bars.size() && bars[base].Time < next) ++base;
            if (day == today && pos + 1 < n) {
                const TBar tick = standin::TicksOf(bars[base], 4).front();
                high = std::max(high, tick.High), low = std::min(low, tick.Low);
            }
            ASSERT_EQ(liveHigh[static_cast<size_t>(pos)], high) << "position " << pos;
            ASSERT_EQ(liveLow[static_cast<size_t>(pos)], low) << "position " << pos;
            pastDays += day < today;
            runningBars += day == today && liveHigh[static_cast<size_t>(pos)] != fullHigh[static_cast<size_t>(pos)];
        }
        EXPECT_GT(pastDays, 0u);
        EXPECT_GT(runningBars, 0u) << "the feed's last day never set a new high";
        EXPECT_NO_VIOLATIONS(*run.Live);
    }
}

// The earlier bars of the day are not read again at every bar: a pass over
// a day of one-minute bars would otherwise cost about 1400 reads per bar.
TEST(ADRATRDayRange, APassReadsEachEarlierBarOfTheDayOnce) {
    standin::TSampleOptions sample;
    sample.Weeks = 1;
    const auto bars = standin::GenerateSample(sample);
    auto host = vqxtest::Load(kADR);
    ASSERT_TRUE(host);
    host->SetMarket(standin::TMarket(bars, 1), 1);
    host->ResetCallCounts();
    standin::FullRecalculation(*host);
    const double perBar = static_cast<double>(host->CallCount("BarHigh")) / host->ChartBarCount();
    EXPECT_LT(perBar, 3.0);
    // The marks still match the plain computation over the same bars.
    ExpectBands(*host, ReferenceBands(*host, 14));
    EXPECT_NO_VIOLATIONS(*host);
}

// A corrected bar of the day before: recalculating from it down to bar 0
// passes the current day's first bar, which gives the closed day's bars its
// corrected final high and low, as a full recalculation of the corrected
// chart does.
TEST(ADRATRDayRange, ACorrectedBarOfAClosedDayReachesAllOfItsBars) {
    auto bars = DaylightSavingFeed(15);
    const double today = std::floor(bars.back().Time);
    int32_t k = 0;
    while (std::floor(bars[bars.size() - 1 - static_cast<size_t>(k)].Time) == today) ++k;
    k += 5;  // a bar of the day before
    const TSettings settings = {{"ADR period", "3"}, {"ATR period", "3"}};
    auto revised = vqxtest::Load(kADR);
    ASSERT_TRUE(revised);
    stftest::RunWith(*revised, bars, 15, settings);
    standin::ReviseClosedBar(*revised, k);
    for (int32_t i = k; i >= 0; --i) revised->Calculate(i);
    auto& bar = bars[bars.size() - 1 - static_cast<size_t>(k)];
    bar = standin::RevisedBar(bar);
    auto fresh = vqxtest::Load(kADR);
    ASSERT_TRUE(fresh);
    stftest::RunWith(*fresh, bars, 15, settings);
    EXPECT_TRUE(vqxtest::SameBuffers(*revised, *fresh));
    EXPECT_NE(Line(*fresh, 1)[static_cast<size_t>(k)], B);
    EXPECT_NO_VIOLATIONS(*revised);
}

// The closed day is rewritten once, when its next day's first bar comes:
// the later ticks of that bar cost what any tick costs.
TEST(ADRATRDayRange, TicksOnANewDaysFirstBarDoNotRewriteTheDayBefore) {
    standin::TSampleOptions sample;
    sample.Weeks = 1;
    auto bars = standin::GenerateSample(sample);
    // End on the first bar of the week's last day.
    const double lastDay = std::floor(bars.back().Time);
    while (std::floor(bars[bars.size() - 2].Time) == lastDay) bars.pop_back();
    auto host = vqxtest::Load(kADR);
    ASSERT_TRUE(host);
    ASSERT_TRUE(host->WriteSetting("Require full period", "false", nullptr));
    host->SetMarket(standin::TMarket(bars, 1), 1);
    standin::LiveReplay(*host, {static_cast<int32_t>(bars.size()) - 2000, 2});
    const auto high = Line(*host, 1);
    const auto& daily = *host->Market().Series(1440);
    for (int32_t i = 1; i < 1000; ++i) ASSERT_EQ(high[static_cast<size_t>(i)], daily.At(1).High) << "bar " << i;
    host->ResetCallCounts();
    for (int tick = 0; tick < 10; ++tick) host->Calculate(0);
    EXPECT_LE(host->CallCount("WriteBufferValue"), 10u * 22u);
    EXPECT_LE(host->CallCount("BarTime"), 10u * 4u);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(ADRATRDayRange, IndexesOutsideTheChartWriteNothing) {
    stftest::ExpectIndexOutsideChartWritesNothing(kADR, {{"Require full period", "false"}});
}

}  // namespace
