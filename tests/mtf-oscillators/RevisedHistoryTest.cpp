// A host that corrects a closed bar of its history, the bar count unchanged,
// and then calls Calculate(0) alone: the newest bar must show what the
// corrected data give, on the chart's timeframe and on a higher one, and so
// must the bars of the next chart bar to open.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Drivers.h"
#include "OscillatorCharts.h"
#include "OscillatorReference.h"
#include "PluginRun.h"

namespace {

using mtfref::TSettings;

struct TRevisionCase {
    const char* Name;
    const char* Plugin;
    TSettings Settings;
    std::vector<int> Lines;  // the lines compared
    // A line of the TF series (oldest first), worked out from its bars; null
    // where the fresh load alone is the reference.
    std::vector<double> (*Reference)(const standin::TPeriodSeries& series);
    int TF;  // the timeframe the reference line stands on
};
void PrintTo(const TRevisionCase& c, std::ostream* os) { *os << c.Name; }

std::vector<double> StochasticK(const standin::TPeriodSeries& s) {
    return mtfref::Stochastic(mtfref::Highs(s), mtfref::Lows(s), mtfref::Closes(s), 5, 3, 3).K;
}
std::vector<double> ShortCCI(const standin::TPeriodSeries& s) { return mtfref::CCI(mtfref::TypicalPrices(s), 14); }
std::vector<double> ShortRCI(const standin::TPeriodSeries& s) { return mtfref::RCI(mtfref::Closes(s), 9); }
std::vector<double> ShortWPR(const standin::TPeriodSeries& s) {
    return mtfref::WilliamsR(mtfref::Highs(s), mtfref::Lows(s), mtfref::Closes(s), 14);
}

const TSettings kThreeOnH1 = {{"Short timeframe", "H1"}, {"Mid timeframe", "H1"}, {"Long timeframe", "H1"}};

const TRevisionCase kCases[] = {
    {"Stochastic_chart", "Velmor-Stochastic-QX", {}, {0, 1}, StochasticK, 15},
    {"Stochastic_H1", "Velmor-Stochastic-QX", {{"Timeframe", "H1"}}, {0, 1}, StochasticK, 60},
    {"CCI3_chart", "Velmor-CCI3-QX", {}, {0, 1, 2}, ShortCCI, 15},
    {"CCI3_H1", "Velmor-CCI3-QX", kThreeOnH1, {0, 1, 2}, ShortCCI, 60},
    {"RCI3_chart", "Velmor-RCI3-QX", {}, {0, 1, 2}, ShortRCI, 15},
    {"RCI3_H1", "Velmor-RCI3-QX", kThreeOnH1, {0, 1, 2}, ShortRCI, 60},
    {"WPR3_chart", "Velmor-WPR3-QX", {}, {0, 1, 2}, ShortWPR, 15},
    {"WPR3_H1", "Velmor-WPR3-QX", kThreeOnH1, {0, 1, 2}, ShortWPR, 60},
    // The other lines made of windows over the TF series.
    {"Ichimoku_chart", "Velmor-Ichimoku-QX", {}, {0, 1, 3, 4}, nullptr, 15},
    {"Ichimoku_H1", "Velmor-Ichimoku-QX", {{"Timeframe", "H1"}}, {0, 1, 3, 4}, nullptr, 60},
    {"BB_chart", "Velmor-BB-QX", {}, {0, 1, 2, 3, 4}, nullptr, 15},
    {"BB_H1", "Velmor-BB-QX", {{"Timeframe", "H1"}}, {0, 1, 2, 3, 4}, nullptr, 60},
    {"MARibbon_SMA_H1", "Velmor-MARibbon-QX", {{"MA type", "SMA"}, {"Timeframe", "H1"}}, {0, 1, 2}, nullptr, 60},
    {"MAMaster_SMA_chart",
     "Velmor-MAMaster-QX",
     {{"Short method", "SMA"}, {"Mid method", "SMA"}, {"Long MA Period", "20"}, {"Long method", "LWMA"}},
     {0, 1, 2},
     nullptr,
     15},
};

// Fifteen-minute bars, cut so that the last one opens inside the hour of the
// one before: opening it leaves the H1 series as long as it was.
std::vector<standin::TBar> Chart() {
    std::vector<standin::TBar> bars = mtfref::SampleBars(15, 1);
    while (standin::PeriodStart(bars.back().Time, 60) != standin::PeriodStart(bars[bars.size() - 2].Time, 60) ||
           standin::PeriodStart(bars.back().Time, 60) == bars.back().Time)
        bars.pop_back();
    return bars;
}

// The chart without its last bar, recalculated in full.
std::unique_ptr<standin::THost> Shown(const TRevisionCase& c, const std::vector<standin::TBar>& bars) {
    auto host = vqxtest::Load(c.Plugin);
    if (!host) return host;
    mtfref::RunWith(*host, bars, 15, 15, c.Settings);
    host->Market().ShowFirst(static_cast<int32_t>(bars.size()) - 1);
    standin::FullRecalculation(*host);
    return host;
}

class RevisedHistory : public ::testing::TestWithParam<TRevisionCase> {};

TEST_P(RevisedHistory, ALoneCalculateOfTheNewestBarShowsTheCorrectedBarsAndSoDoesTheNextChartBar) {
    const TRevisionCase& c = GetParam();
    const std::vector<standin::TBar> bars = Chart();
    const auto shown = static_cast<int32_t>(bars.size()) - 1;
    // The last bar of the hour before the newest bar's: its close is that
    // hour's close.
    int32_t lastOfHourBefore = 1;
    while (standin::PeriodStart(bars[static_cast<size_t>(shown - 1 - lastOfHourBefore)].Time, 60) ==
           standin::PeriodStart(bars[static_cast<size_t>(shown - 1)].Time, 60))
        ++lastOfHourBefore;
    // The newest closed bar, and that one.
    for (int32_t k : {1, lastOfHourBefore}) {
        SCOPED_TRACE("bar " + std::to_string(k) + " before the newest corrected");
        auto live = Shown(c, bars);
        ASSERT_TRUE(live);
        std::vector<double> before;
        for (int line : c.Lines) before.push_back(live->LineValue(line, 0));
        standin::ReviseClosedBar(*live, k);

        // A fresh load on the corrected bars.
        std::vector<standin::TBar> revised = bars;
        const size_t at = static_cast<size_t>(shown - 1 - k);
        revised[at] = standin::RevisedBar(bars[at]);
        auto fresh = Shown(c, revised);
        ASSERT_TRUE(fresh);
        ASSERT_EQ(live->ChartBarCount(), fresh->ChartBarCount());
        size_t moved = 0;
        for (size_t i = 0; i < c.Lines.size(); ++i) {
            EXPECT_EQ(live->LineValue(c.Lines[i], 0), fresh->LineValue(c.Lines[i], 0)) << "line " << c.Lines[i];
            moved += live->LineValue(c.Lines[i], 0) != before[i];
        }
        if (k == lastOfHourBefore) {
            EXPECT_GT(moved, 0u);  // the correction reaches bar 0
        }
        // The first line worked out from the corrected series.
        if (c.Reference) {
            const std::vector<double> reference = c.Reference(*fresh->Market().Series(c.TF));
            EXPECT_NEAR(live->LineValue(c.Lines[0], 0), reference.back(), 1e-9);
        }

        // The next chart bar opens inside the same hour.
        const standin::TBar first = standin::TicksOf(bars.back(), 3).front();
        for (standin::THost* host : {live.get(), fresh.get()}) {
            host->Market().AppendBase(first);
            host->SyncChart();
        }
        live->Calculate(1);
        live->Calculate(0);
        standin::FullRecalculation(*fresh);
        for (int line : c.Lines)
            for (int32_t i : {0, 1}) EXPECT_EQ(live->LineValue(line, i), fresh->LineValue(line, i)) << line << " " << i;
        EXPECT_NO_VIOLATIONS(*live);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RevisedHistory, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
