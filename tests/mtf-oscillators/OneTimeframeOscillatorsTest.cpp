// What the stochastic, MACD and ADX plug-ins keep alike: bound tests that a
// period at its upper bound cannot overflow, calls beyond the chart, live
// replays against a full recalculation, settings changes, thin hosts, and
// the work a TF bar shared by many chart bars costs.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "Benchmark.h"
#include "CaseName.h"
#include "Drivers.h"
#include "OscillatorCharts.h"
#include "OscillatorReference.h"
#include "PluginRun.h"

namespace {

using mtfref::kBlank;
using mtfref::TSettings;

struct TPlugin {
    const char* Name;
    // Buffers that hold the TF bar's value at every chart bar of it.
    std::vector<size_t> Values;
    // Buffers equal to a full recalculation at every chart bar, whatever the timeframe.
    std::vector<size_t> Everywhere;
    // Settings that make the sample carry divergence marks (none for the ADX).
    TSettings Marked;
    std::vector<size_t> Marks;
    // Series reads of a tick beyond a recursive line's handful: a tick is a
    // recalculation of its own and reads a window line's whole window.
    double WindowReads = 0;
};
void PrintTo(const TPlugin& c, std::ostream* os) { *os << c.Name; }

// The default stochastic's tick: S + D - 1 = 5 raw values of 2K + 1 = 11 reads.
const TPlugin kStochastic{"Velmor-Stochastic-QX", {0, 1}, {4, 5}, {{"Divergence lookback", "60"}}, {2, 3}, 5 * 11};
const TPlugin kMACD{"Velmor-MACD-QX", {0, 1, 2, 5, 6}, {}, {{"Divergence lookback", "60"}}, {3, 4}};
const TPlugin kADX{"Velmor-ADX-QX", {0, 1, 2, 4, 5, 6}, {3}, {}, {}};

std::string NameOf(const TPlugin& p) { return vqxtest::CaseName(p.Name); }

class OneTimeframeOscillator : public ::testing::TestWithParam<TPlugin> {};

TEST_P(OneTimeframeOscillator, ACallForABarBeyondTheChartWritesNothing) {
    auto host = vqxtest::Load(GetParam().Name);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, mtfref::SampleBars(15, 1), 15, 15, {{"Timeframe", "H1"}});
    const auto before = vqxtest::AllBuffers(*host);
    for (int32_t index : {-1, -2147483647 - 1, host->ChartBarCount(), host->ChartBarCount() + 7, 2147483647})
        host->Calculate(index);
    EXPECT_EQ(vqxtest::AllBuffers(*host), before);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST_P(OneTimeframeOscillator, ALiveReplayOnTheChartsPeriodEndsEqualToAFullRecalculation) {
    const TPlugin& p = GetParam();
    for (const int chartPeriod : {1, 15}) {
        SCOPED_TRACE("chart M" + std::to_string(chartPeriod));
        const auto bars = mtfref::SampleBars(1, 1);
        auto live = vqxtest::Load(p.Name);
        auto full = vqxtest::Load(p.Name);
        ASSERT_TRUE(live && full);
        mtfref::RunWith(*live, bars, 1, chartPeriod, p.Marked);
        standin::LiveReplay(*live, {static_cast<int32_t>(bars.size()) - 1500, 4});
        mtfref::RunWith(*full, bars, 1, chartPeriod, p.Marked);
        EXPECT_TRUE(vqxtest::SameBuffers(*live, *full));
        size_t marks = 0;
        for (size_t line : p.Marks)
            for (double v : vqxtest::Line(*full, static_cast<int>(line))) marks += v != kBlank;
        if (!p.Marks.empty()) {
            EXPECT_GT(marks, 0u);
        }
        EXPECT_NO_VIOLATIONS(*live);
    }
}

// While a TF bar forms, its chart bars carry its value as it was; once it has
// closed its last chart bar holds the final value. A full recalculation after
// the replay gives what a fresh load does.
TEST_P(OneTimeframeOscillator, ALiveReplayOnAHigherTimeframeEndsWithTheFinalValueOfEachTFBar) {
    const TPlugin& p = GetParam();
    const auto bars = mtfref::WithHoles(mtfref::SampleBars(15, 2));
    for (const char* tf : {"H1", "H4"}) {
        SCOPED_TRACE(tf);
        const TSettings settings = {{"Timeframe", tf}};
        auto live = vqxtest::Load(p.Name);
        auto full = vqxtest::Load(p.Name);
        ASSERT_TRUE(live && full);
        mtfref::RunWith(*live, bars, 15, 15, settings);
        standin::LiveReplay(*live, {200, 3});
        mtfref::RunWith(*full, bars, 15, 15, settings);
        const auto a = vqxtest::AllBuffers(*live), b = vqxtest::AllBuffers(*full);
        const auto last = mtfref::LastChartBars(*full, std::string(tf) == "H1" ? 60 : 240);
        size_t compared = 0;
        for (size_t k : p.Values)
            for (size_t i = 0; i < last.size(); ++i)
                if (last[i]) {
                    ASSERT_EQ(a[k][i], b[k][i]) << "buffer " << k << " bar " << i;
                    compared += b[k][i] != kBlank;
                }
        EXPECT_GT(compared, 100u);
        for (size_t k : p.Everywhere) EXPECT_EQ(a[k], b[k]) << "buffer " << k;
        standin::FullRecalculation(*live);
        EXPECT_TRUE(vqxtest::SameBuffers(*live, *full));
        EXPECT_NO_VIOLATIONS(*live);
    }
}

// A host that recalculates the newest bars at every new bar.
TEST_P(OneTimeframeOscillator, RecalculatingTheNewestBarsEndsEqualToAFullRecalculationOnTheChartsPeriod) {
    const TPlugin& p = GetParam();
    const auto bars = mtfref::WithHoles(mtfref::SampleBars(15, 2));
    auto live = vqxtest::Load(p.Name);
    auto full = vqxtest::Load(p.Name);
    ASSERT_TRUE(live && full);
    mtfref::RunWith(*live, bars, 15, 15, p.Marked);
    mtfref::ReplayRecalculatingRecent(*live, 40, 3, 5);
    mtfref::RunWith(*full, bars, 15, 15, p.Marked);
    EXPECT_TRUE(vqxtest::SameBuffers(*live, *full));
    EXPECT_NO_VIOLATIONS(*live);
}

TEST_P(OneTimeframeOscillator, ChangedSettingsRebuildAsAFreshLoadWithThoseSettings) {
    const TPlugin& p = GetParam();
    const auto bars = mtfref::SampleBars(15, 2);
    TSettings changed = p.Marked;
    changed.push_back({"Timeframe", "H4"});
    auto host = vqxtest::Load(p.Name);
    auto fresh = vqxtest::Load(p.Name);
    ASSERT_TRUE(host && fresh);
    mtfref::RunWith(*host, bars, 15, 15, {{"Timeframe", "H1"}});
    std::string error;
    ASSERT_TRUE(standin::ChangeSettings(*host, changed, &error)) << error;
    mtfref::RunWith(*fresh, bars, 15, 15, changed);
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *fresh));
}

// Without a bar lookup no chart bar finds its TF bar: blanks, and the
// levels where the plug-in has them.
TEST_P(OneTimeframeOscillator, WithoutABarLookupTheLinesStayBlank) {
    const TPlugin& p = GetParam();
    for (const bool mandatoryOnly : {false, true}) {
        standin::THostOptions options;
        options.NoSeriesBarAt = !mandatoryOnly;
        options.MandatoryOnly = mandatoryOnly;
        auto host = vqxtest::Load(p.Name, options);
        ASSERT_TRUE(host);
        mtfref::RunWith(*host, mtfref::SampleBars(15, 1), 15, 15, {});
        const auto all = vqxtest::AllBuffers(*host);
        const std::vector<double> blank(static_cast<size_t>(host->ChartBarCount()), kBlank);
        for (size_t k : p.Values) EXPECT_EQ(all[k], blank) << "buffer " << k;
        for (size_t k : p.Marks) EXPECT_EQ(all[k], blank) << "buffer " << k;
        for (size_t k : p.Everywhere) EXPECT_NE(all[k][0], kBlank) << "buffer " << k;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// Many one-minute chart bars share each four-hour bar: a pass computes each
// TF bar once, and a tick recomputes only what the forming bar changes.
TEST_P(OneTimeframeOscillator, ATFBarSharedByManyChartBarsIsComputedOnce) {
    const TPlugin& p = GetParam();
    for (const char* tf : {"Chart", "H4"}) {
        SCOPED_TRACE(tf);
        auto host = vqxtest::Load(p.Name);
        ASSERT_TRUE(host);
        std::string error;
        ASSERT_TRUE(host->WriteSetting("Timeframe", tf, &error)) << error;
        host->OnParamsChange();
        host->SetMarket(standin::TMarket(standin::BenchmarkBars(20000), 1), 1);
        const standin::TBenchmarkResult r = standin::RunBenchmark(*host, 200);
        // Writing its buffers costs two host calls each; the rest is a handful.
        const double writes = 2.0 * static_cast<double>(host->Registration().Buffers.size());
        EXPECT_LT(static_cast<double>(r.FullHostCalls) / r.ChartBars, writes + 30);
        EXPECT_LT(static_cast<double>(r.TickHostCalls) / r.Ticks, writes + 35 + p.WindowReads);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

INSTANTIATE_TEST_SUITE_P(Plugins, OneTimeframeOscillator, ::testing::Values(kStochastic, kMACD, kADX),
                         [](const auto& info) { return NameOf(info.param); });

// A period at the upper bound of its setting: the bound tests do not
// overflow, and the lines that need that history stay blank at once.
struct TLongestPeriodCase {
    const char* Plugin;
    const char* Setting;
    std::vector<int> BlankLines;
    std::vector<int> DrawnLines;
};
void PrintTo(const TLongestPeriodCase& c, std::ostream* os) { *os << c.Plugin << " " << c.Setting; }

class OneTimeframeOscillatorLongestPeriod : public ::testing::TestWithParam<TLongestPeriodCase> {};

TEST_P(OneTimeframeOscillatorLongestPeriod, GivesBlanksFast) {
    const TLongestPeriodCase& c = GetParam();
    for (const char* tf : {"Chart", "H4"}) {
        SCOPED_TRACE(tf);
        const auto bars = mtfref::SampleBars(15, 2);
        auto host = vqxtest::Load(c.Plugin);
        ASSERT_TRUE(host);
        host->ResetCallCounts();
        const auto start = std::chrono::steady_clock::now();
        mtfref::RunWith(*host, bars, 15, 15, {{c.Setting, "2147483647"}, {"Timeframe", tf}});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 2.0);
        EXPECT_LT(host->TotalCalls() / bars.size(), 60u);
        for (int line : c.BlankLines)
            EXPECT_EQ(vqxtest::Line(*host, line), std::vector<double>(bars.size(), kBlank)) << "line " << line;
        for (int line : c.DrawnLines) EXPECT_NE(vqxtest::Line(*host, line)[0], kBlank) << "line " << line;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OneTimeframeOscillatorLongestPeriod,
    ::testing::Values(TLongestPeriodCase{"Velmor-Stochastic-QX", "K period", {0, 1, 2, 3}, {4, 5}},
                      TLongestPeriodCase{"Velmor-Stochastic-QX", "Slowing", {0, 1, 2, 3}, {4, 5}},
                      TLongestPeriodCase{"Velmor-Stochastic-QX", "D period", {1}, {0}},
                      TLongestPeriodCase{"Velmor-ADX-QX", "Period", {0, 1, 2}, {3}}),
    [](const auto& info) { return vqxtest::CaseName(std::string(info.param.Plugin) + "_" + info.param.Setting); });

}  // namespace
