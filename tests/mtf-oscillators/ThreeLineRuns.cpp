/*
 * Runs a three-line plugin on sample bars and checks its buffers in two ways: against a reference
 * computed on the aggregated series, and against a second instance calculated in full after the
 * first was replayed live. The replay checks give both instances the same bars and settings, so a
 * difference can only come from the way the bars arrived. Each check also requires a minimum of
 * drawn values or marks, since blank lines would otherwise compare equal and prove nothing.
 */
#include "ThreeLineRuns.h"

#include <gtest/gtest.h>

#include "Drivers.h"
#include "OscillatorReference.h"
#include "PluginRun.h"
#include "SampleData.h"

namespace mtfref {

// Minutes outside the list give "?", which is not among the timeframe choices.
const char* ChoiceOf(int minutes) {
    switch (minutes) {
        case 0: return "Chart";
        case 1: return "M1";
        case 5: return "M5";
        case 15: return "M15";
        case 30: return "M30";
        case 60: return "H1";
        case 240: return "H4";
        case 1440: return "D1";
        case 10080: return "W1";
        case 43200: return "MN";
    }
    return "?";
}

std::vector<standin::TBar> CoarseBars(double step, int weeks) {
    standin::TSampleOptions options;
    options.PeriodMinutes = 15;
    options.Weeks = weeks;
    options.PriceStep = step;
    return standin::GenerateSample(options);
}

// Pairs each period with the timeframe of the same line, so index k means the same line here as in
// the checks.
TSettings LineSettings(const TLinesCase& c) {
    const char* periods[3] = {"Short period", "Mid period", "Long period"};
    const char* timeframes[3] = {"Short timeframe", "Mid timeframe", "Long timeframe"};
    TSettings s;
    for (int k = 0; k < 3; ++k) {
        s.push_back({periods[k], std::to_string(c.Periods[k])});
        s.push_back({timeframes[k], ChoiceOf(c.Minutes[k])});
    }
    return s;
}

void ExpectLinesAsReference(const std::string& plugin, const std::vector<standin::TBar>& source, const TLinesCase& c,
                            const TSeriesReference& reference) {
    auto host = vqxtest::Load(plugin);
    ASSERT_TRUE(host);
    const auto bars = c.Holes ? WithHoles(source) : source;
    RunWith(*host, bars, 15, c.ChartPeriod, LineSettings(c));
    for (int k = 0; k < 3; ++k) {
        // The chart's own period is the floor: on a 60-minute chart both 0 ("Chart") and 15 give
        // 60, while 240 stays 240.
        const int tf = c.Minutes[k] > c.ChartPeriod ? c.Minutes[k] : c.ChartPeriod;
        const auto line = vqxtest::Line(*host, k);
        const auto expected = Stepped(reference(*host->Market().Series(tf), c.Periods[k]), TFBarOfChartBars(*host, tf));
        EXPECT_TRUE(Near(line, expected, "line " + std::to_string(k)));
        size_t values = 0;
        for (double v : line) values += v != kBlank;
        // More than half the bars must hold a value; the blanks at the old end, before a window
        // fills, are allowed for.
        EXPECT_GT(values, line.size() / 2) << "line " << k;
    }
    EXPECT_NO_VIOLATIONS(*host);
    EXPECT_EQ(host->Violations().CountOf(standin::TViolationKind::UnwrittenRead), 0u);
}

void ExpectChartReplayEqualsFull(const std::string& plugin, const TSettings& settings, int marksLine) {
    // Five-minute data on a fifteen-minute chart: each chart bar forms over
    // three data bars of four ticks.
    const auto bars = SampleBars(5, 1);
    auto live = vqxtest::Load(plugin);
    auto full = vqxtest::Load(plugin);
    ASSERT_TRUE(live && full);
    // The full run comes first because it loads the bars and settings that the replay then works
    // through.
    RunWith(*live, bars, 5, 15, settings);
    standin::LiveReplay(*live, {/*StartBaseBars=*/150, /*TicksPerBar=*/4});
    RunWith(*full, bars, 5, 15, settings);
    EXPECT_TRUE(vqxtest::SameBuffers(*live, *full));
    size_t marks = 0;
    // The two kinds of marks sit on neighbouring lines, so the first index is enough to count
    // both.
    for (int line : {marksLine, marksLine + 1})
        for (double v : vqxtest::Line(*full, line)) marks += v != kBlank;
    EXPECT_GT(marks, 0u);  // the divergence marks take part in the comparison
    EXPECT_NO_VIOLATIONS(*live);
}

void ExpectReplayEndsWithFinalValues(const std::string& plugin, const TLinesCase& c) {
    const auto bars = c.Holes ? WithHoles(SampleBars(15, 2)) : SampleBars(15, 2);
    auto live = vqxtest::Load(plugin);
    auto full = vqxtest::Load(plugin);
    ASSERT_TRUE(live && full);
    RunWith(*live, bars, 15, c.ChartPeriod, LineSettings(c));
    standin::LiveReplay(*live, {/*StartBaseBars=*/60, /*TicksPerBar=*/3});
    RunWith(*full, bars, 15, c.ChartPeriod, LineSettings(c));
    for (int k = 0; k < 3; ++k) {
        const int tf = c.Minutes[k] > c.ChartPeriod ? c.Minutes[k] : c.ChartPeriod;
        const auto last = LastChartBars(*full, tf);
        const auto a = vqxtest::Line(*live, k), b = vqxtest::Line(*full, k);
        size_t compared = 0;
        for (size_t i = 0; i < last.size(); ++i) {
            // Earlier chart bars of a TF bar may keep values computed while it was still forming,
            // so only its last chart bar is compared, and there exactly.
            if (!last[i]) continue;
            EXPECT_EQ(a[i], b[i]) << "line " << k << " bar " << i;
            compared += b[i] != kBlank;
        }
        // Guards against a pass in which nearly all compared bars were blank.
        EXPECT_GT(compared, 10u) << "line " << k;
    }
    EXPECT_NO_VIOLATIONS(*live);
}

void ExpectRecentRecalculationEqualsFull(const std::string& plugin, const TSettings& settings, int marksLine) {
    const auto bars = WithHoles(SampleBars(15, 2));
    auto live = vqxtest::Load(plugin);
    auto full = vqxtest::Load(plugin);
    ASSERT_TRUE(live && full);
    RunWith(*live, bars, 15, 15, settings);
    ReplayRecalculatingRecent(*live, 40, 3, 4);
    RunWith(*full, bars, 15, 15, settings);
    EXPECT_TRUE(vqxtest::SameBuffers(*live, *full));
    size_t marks = 0;
    for (int line : {marksLine, marksLine + 1})
        for (double v : vqxtest::Line(*full, line)) marks += v != kBlank;
    EXPECT_GT(marks, 0u);

    auto other = bars;
    for (size_t i = 0; i < other.size(); ++i) {
        // The shift cycles over eleven bars from -0.004 to 0.006, so the new prices differ in
        // shape and not just in level. Open, Low and Close move together and High a little
        // further, which keeps High on top.
        const double shift = 0.001 * static_cast<double>(i % 11) - 0.004;
        other[i].Open += shift;
        other[i].High += shift + 0.0003;
        other[i].Low += shift;
        other[i].Close += shift;
    }
    auto fresh = vqxtest::Load(plugin);
    ASSERT_TRUE(fresh);
    // No settings are passed here: the comparison relies on this instance still having those of
    // its first run, while the fresh one must be given them.
    RunWith(*live, other, 15, 15, {});
    RunWith(*fresh, other, 15, 15, settings);
    EXPECT_TRUE(vqxtest::SameBuffers(*live, *fresh));
    EXPECT_NO_VIOLATIONS(*live);
}

}  // namespace mtfref
