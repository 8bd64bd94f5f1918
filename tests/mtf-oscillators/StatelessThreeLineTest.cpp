// The three-line members whose lines need no running state (Williams %R,
// momentum, rate of change): each line on its timeframe against the formula
// worked through the aggregated series, replays, and periods at the bound.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "../single-timeframe/PluginChecks.h"
#include "CaseName.h"
#include "Drivers.h"
#include "OscillatorCharts.h"
#include "OscillatorReference.h"
#include "PluginRun.h"
#include "ThreeLineRuns.h"

namespace {

using mtfref::kBlank;
using mtfref::TSettings;

// One plugin under test. StatelessLines pairs each row with a timeframe layout and checks the
// plugin against Reference, while StatelessMember leaves Reference aside and mostly compares one
// run of the plugin with another.
struct TMember {
    const char* Plugin;
    // The line of a TF series, oldest first.
    std::vector<double> (*Reference)(const standin::TPeriodSeries& series, int period);
    // Line numbers of the divergence marks as the host counts them. They differ between the
    // members, so the tests take them from here instead of fixing 3 and 4.
    int BullLine, BearLine;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TMember. Failure messages then show the plugin's name instead of raw bytes.
void PrintTo(const TMember& c, std::ostream* os) { *os << c.Plugin; }

// Williams %R needs highs and lows besides closes, the other two formulas closes alone. These
// wrappers take the whole series so that all three fit the one function pointer type in TMember.
std::vector<double> WPROf(const standin::TPeriodSeries& s, int period) {
    return mtfref::WilliamsR(mtfref::Highs(s), mtfref::Lows(s), mtfref::Closes(s), period);
}
std::vector<double> MomentumOf(const standin::TPeriodSeries& s, int period) {
    return mtfref::Momentum(mtfref::Closes(s), period);
}
std::vector<double> ROCOf(const standin::TPeriodSeries& s, int period) {
    return mtfref::RateOfChange(mtfref::Closes(s), period);
}

// A row added here runs through both suites.
const TMember kMembers[] = {
    {"Velmor-WPR3-QX", WPROf, 3, 4},
    {"Velmor-Momentum3-QX", MomentumOf, 4, 5},
    {"Velmor-ROC3-QX", ROCOf, 4, 5},
};

// GoogleTest allows only letters, digits and underscores in parameter names, and the plugin names
// contain hyphens, so they go through CaseName first.
std::string MemberName(const TMember& m) { return vqxtest::CaseName(m.Plugin); }

// Counts the bars that hold a mark on either divergence line; each comparison adds 0 or 1. The
// tests use it to show that marks were there to compare, or that none are left.
size_t Marks(const standin::THost& host, const TMember& m) {
    size_t marks = 0;
    for (int line : {m.BullLine, m.BearLine})
        for (double v : vqxtest::Line(host, line)) marks += v != kBlank;
    return marks;
}

class StatelessLines : public ::testing::TestWithParam<std::tuple<TMember, mtfref::TLinesCase>> {};

TEST_P(StatelessLines, MatchTheFormulaOnTheAggregatedSeriesSteppedOntoTheChart) {
    const auto& [m, c] = GetParam();
    mtfref::ExpectLinesAsReference(m.Plugin, mtfref::SampleBars(15, 3), c, m.Reference);
}

// Three members times four layouts give twelve tests. In the minutes, 0 is the chart's own
// timeframe, and the M5 entry lies below the fifteen-minute chart period. The last layout builds
// an H1 chart from fifteen-minute bars.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatelessLines,
    ::testing::Combine(
        ::testing::ValuesIn(kMembers),
        ::testing::Values(mtfref::TLinesCase{"chart_H1_H4_on_M15", false, 15, {0, 60, 240}, {14, 5, 3}},
                          mtfref::TLinesCase{"H1_H4_D1_on_M15_with_holes", true, 15, {60, 240, 1440}, {14, 2, 1}},
                          mtfref::TLinesCase{"M30_chart_M5_on_M15_with_holes", true, 15, {30, 0, 5}, {1, 50, 25}},
                          mtfref::TLinesCase{"H4_D1_chart_on_H1", false, 60, {240, 1440, 0}, {3, 2, 25}})),
    [](const auto& info) { return MemberName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).Name; });

class StatelessMember : public ::testing::TestWithParam<TMember> {};

TEST_P(StatelessMember, ALiveReplayOnChartTimeframesEndsEqualToAFullRecalculation) {
    const TMember& m = GetParam();
    mtfref::ExpectChartReplayEqualsFull(
        m.Plugin, {{"Short period", "3"}, {"Mid period", "9"}, {"Long period", "30"}, {"Divergence lookback", "40"}},
        m.BullLine);
}

TEST_P(StatelessMember, ALiveReplayOnHigherTimeframesEndsWithTheFinalValueOnTheLastChartBarOfEachTFBar) {
    // On the H1 chart, 60 and 0 both come to the chart's own period, once named outright and once
    // as the default choice.
    for (const mtfref::TLinesCase& c :
         {mtfref::TLinesCase{"H1_H4_M30_on_M15_with_holes", true, 15, {60, 240, 30}, {14, 3, 5}},
          mtfref::TLinesCase{"H4_chart_on_H1", false, 60, {240, 60, 0}, {2, 1, 9}}}) {
        SCOPED_TRACE(c.Name);
        mtfref::ExpectReplayEndsWithFinalValues(GetParam().Plugin, c);
    }
}

// A host that recalculates the newest bars at every new bar and the newest
// at every tick: on the chart's own timeframe every bar ends as a full
// recalculation has it. Then other prices on the same bar times, recalculated
// in full, give what a fresh load gives on them: nothing kept from the old
// prices survives.
TEST_P(StatelessMember, RecalculatingTheNewestBarsEndsEqualToAFullRecalculationAndKeepsNothingStale) {
    const TMember& m = GetParam();
    const TSettings settings = {
        {"Short period", "3"}, {"Mid period", "9"}, {"Long period", "30"}, {"Divergence lookback", "40"}};
    const auto bars = mtfref::WithHoles(mtfref::SampleBars(15, 2));
    auto live = vqxtest::Load(m.Plugin);
    auto full = vqxtest::Load(m.Plugin);
    ASSERT_TRUE(live && full);
    mtfref::RunWith(*live, bars, 15, 15, settings);
    mtfref::ReplayRecalculatingRecent(*live, 40, 3, 4);
    mtfref::RunWith(*full, bars, 15, 15, settings);
    EXPECT_TRUE(vqxtest::SameBuffers(*live, *full));
    // Without marks, the buffer comparison above would say nothing about the divergence lines.
    EXPECT_GT(Marks(*full, m), 0u);

    auto other = bars;
    for (size_t i = 0; i < other.size(); ++i) {
        // The shift climbs from -0.004 at i = 0 through 0 at i = 4 to +0.006 at i = 10, then drops
        // back to -0.004 at i = 11. One constant shift would not do: Williams %R is built from
        // price differences and would come out unchanged.
        const double shift = 0.001 * static_cast<double>(i % 11) - 0.004;
        other[i].Open += shift;
        other[i].High += shift + 0.0003;
        other[i].Low += shift;
        other[i].Close += shift;
    }
    auto fresh = vqxtest::Load(m.Plugin);
    ASSERT_TRUE(fresh);
    // live got its settings in the first run and is given none here, whereas fresh needs them. The
    // comparison therefore also relies on live having kept them.
    mtfref::RunWith(*live, other, 15, 15, {});
    mtfref::RunWith(*fresh, other, 15, 15, settings);
    EXPECT_TRUE(vqxtest::SameBuffers(*live, *fresh));
    EXPECT_NO_VIOLATIONS(*live);
}

TEST_P(StatelessMember, PeriodsAtTheUpperBoundGiveBlanksFast) {
    const TMember& m = GetParam();
    auto host = vqxtest::Load(m.Plugin);
    ASSERT_TRUE(host);
    const auto bars = mtfref::SampleBars(15, 2);
    const auto start = std::chrono::steady_clock::now();
    // 2147483647 is the largest 32-bit signed value, so even period + 1 would overflow in that
    // type. No series here is that long, so each line, and with it the marks, must stay blank.
    mtfref::RunWith(*host, bars, 15, 15,
                    {{"Short period", "2147483647"},
                     {"Mid period", "2147483647"},
                     {"Long period", "2147483647"},
                     {"Mid timeframe", "H4"},
                     {"Long timeframe", "D1"},
                     {"Divergence lookback", "2147483647"}});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int line : {0, 1, 2, m.BullLine, m.BearLine})
        EXPECT_EQ(vqxtest::Line(*host, line), std::vector<double>(bars.size(), kBlank)) << "line " << line;
    // Integer division: this passes while the total stays below 100 calls per bar. The count does
    // not depend on the speed of the machine, unlike the two-second limit below, which catches
    // long loops that make no host calls.
    EXPECT_LT(host->TotalCalls() / bars.size(), 100u);
    EXPECT_LT(seconds, 2.0);
    EXPECT_NO_VIOLATIONS(*host);
}

// The long line stands on H1 while the other two keep their default timeframe, and the short
// periods need little history before a line has values.
TEST_P(StatelessMember, CallsForBarsOutsideTheChartWriteNothing) {
    stftest::ExpectIndexOutsideChartWritesNothing(
        GetParam().Plugin, {{"Short period", "1"}, {"Mid period", "3"}, {"Long timeframe", "H1"}});
}

TEST_P(StatelessMember, ChangedSettingsRebuildAsAFreshLoadWithThoseSettings) {
    const TMember& m = GetParam();
    const auto bars = mtfref::SampleBars(15, 2);
    const TSettings changed = {
        {"Short timeframe", "H1"}, {"Short period", "9"}, {"Mid timeframe", "H4"}, {"Show divergence", "false"}};
    auto host = vqxtest::Load(m.Plugin);
    auto fresh = vqxtest::Load(m.Plugin);
    ASSERT_TRUE(host && fresh);
    mtfref::RunWith(*host, bars, 15, 15, {});
    // Marks must exist before the change; otherwise the zero count at the end would hold even if
    // switching the divergence off cleared nothing.
    ASSERT_GT(Marks(*host, m), 0u);
    std::string error;
    ASSERT_TRUE(standin::ChangeSettings(*host, changed, &error)) << error;
    mtfref::RunWith(*fresh, bars, 15, 15, changed);
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *fresh));
    EXPECT_EQ(Marks(*host, m), 0u);
}

// Runs every StatelessMember test once for each row of kMembers, with the plugin's name in the
// test name.
INSTANTIATE_TEST_SUITE_P(Members, StatelessMember, ::testing::ValuesIn(kMembers),
                         [](const auto& info) { return MemberName(info.param); });

}  // namespace
