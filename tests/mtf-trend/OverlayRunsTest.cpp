// What the three-average, SuperTrend and double Bollinger plug-ins keep
// alike under the ways a host drives them: replays, recalculations of the
// newest bars, settings changes, periods at their bound, calls beyond the
// chart and hosts without a series lookup.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "Drivers.h"
#include "OscillatorCharts.h"
#include "PluginChecks.h"
#include "PluginRun.h"
#include "SteppedLineReference.h"

namespace {

using mtfref::TSettings;

constexpr double kBlank = 2147483647.0;

// Period settings at their bound, and the lines that are blank everywhere then.
struct TBoundCase {
    std::vector<const char*> Settings;
    std::vector<int> Lines;
};

struct TOverlay {
    const char* Plugin;
    int Lines;
    std::vector<TBoundCase> Bounds;
    TSettings OnTheChart;  // short periods: values from the first bars on
    TSettings OnAnHour;    // every line on H1, and no marks that compare two chart bars
    TSettings Changed;     // another timeframe and other values
};

const std::vector<TOverlay>& Overlays() {
    static const std::vector<TOverlay> overlays = {
        {"Velmor-MAMaster-QX",
         7,
         {{{"Short MA Period"}, {0, 3, 4, 5, 6}},
          {{"Mid MA Period"}, {1, 3, 4, 5, 6}},
          {{"Long MA Period"}, {2, 3, 4}},
          {{"Short MA Period", "Mid MA Period", "Long MA Period"}, {0, 1, 2, 3, 4, 5, 6}}},
         {{"Short MA Period", "2"},
          {"Mid MA Period", "4"},
          {"Long MA Period", "7"},
          {"Short method", "LWMA"},
          {"Mid method", "EMA"},
          {"Long method", "SMMA"}},
         {{"Short MA Period", "3"},
          {"Mid MA Period", "5"},
          {"Long MA Period", "9"},
          {"Mid method", "SMMA"},
          {"Short timeframe", "H1"},
          {"Mid timeframe", "H1"},
          {"Long timeframe", "H1"},
          {"Show Perfect Order arrows", "false"},
          {"Show Cross arrows", "false"}},
         {{"Short MA Period", "4"},
          {"Short method", "EMA"},
          {"Mid method", "LWMA"},
          {"Mid MA Period", "6"},
          {"Long MA Period", "12"},
          {"Short timeframe", "H1"},
          {"Long timeframe", "H4"}}},
        {"Velmor-SuperTrend-QX",
         4,
         {{{"ATR period"}, {0, 1, 2, 3}}},
         {{"ATR period", "3"}, {"ATR multiplier", "1.5"}},
         {{"ATR period", "4"}, {"ATR multiplier", "1.5"}, {"Timeframe", "H1"}},
         {{"ATR period", "5"}, {"ATR multiplier", "2.5"}, {"Use EMA ATR (off=Wilder)", "true"}, {"Timeframe", "H4"}}},
        {"Velmor-BB-QX",
         5,
         {{{"Period"}, {0, 1, 2, 3, 4}}},
         {{"Period", "3"}},
         {{"Period", "6"}, {"Timeframe", "H1"}},
         {{"Period", "8"}, {"Deviation 1 (inner)", "0.5"}, {"Deviation 2 (outer)", "3"}, {"Timeframe", "H4"}}},
    };
    return overlays;
}

class OverlayRuns : public ::testing::TestWithParam<TOverlay> {};

TEST_P(OverlayRuns, ALiveReplayOnTheChartsTimeframeEndsEqualToAFullRecalculation) {
    stftest::ExpectReplayEqualsFull(GetParam().Plugin, {});
    stftest::ExpectReplayEqualsFull(GetParam().Plugin, GetParam().OnTheChart);
}

TEST_P(OverlayRuns, ALiveReplayOnAHigherTimeframeEndsWithTheFinalValuesOfEveryClosedTFBar) {
    trendref::ExpectReplayOnAHigherTimeframe(GetParam().Plugin, GetParam().OnAnHour, 60);
}

TEST_P(OverlayRuns, ChangedSettingsRebuildAsAFreshLoadWithThoseSettings) {
    const TOverlay& o = GetParam();
    const auto bars = mtfref::WithHoles(mtfref::SampleBars(15, 2));
    auto host = vqxtest::Load(o.Plugin);
    auto fresh = vqxtest::Load(o.Plugin);
    ASSERT_TRUE(host && fresh);
    mtfref::RunWith(*host, bars, 15, 15, o.OnAnHour);
    std::string error;
    ASSERT_TRUE(standin::ChangeSettings(*host, o.Changed, &error)) << error;
    TSettings both = o.OnAnHour;
    both.insert(both.end(), o.Changed.begin(), o.Changed.end());
    mtfref::RunWith(*fresh, bars, 15, 15, both);
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *fresh));
}

// The history test is made without 32-bit overflow: no loop over the bars,
// no price read, on the chart's timeframe (every chart bar its own TF bar)
// and on a higher one.
TEST_P(OverlayRuns, APeriodAtTheUpperBoundGivesBlanksFast) {
    const TOverlay& o = GetParam();
    const auto bars = mtfref::SampleBars(15, 3);
    for (const char* timeframe : {"Chart", "H4"}) {
        for (const TBoundCase& c : o.Bounds) {
            SCOPED_TRACE(std::string(timeframe) + ", " + c.Settings.front() + " of " +
                         std::to_string(c.Settings.size()));
            auto host = vqxtest::Load(o.Plugin);
            ASSERT_TRUE(host);
            TSettings settings;
            for (const char* name : c.Settings) settings.push_back({name, "2147483647"});
            for (const char* tf : {"Timeframe", "Short timeframe", "Mid timeframe", "Long timeframe"})
                if (host->Registration().FindSetting(tf)) settings.push_back({tf, timeframe});
            host->ResetCallCounts();
            const auto start = std::chrono::steady_clock::now();
            mtfref::RunWith(*host, bars, 15, 15, settings);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_LT(seconds, 2.0);
            EXPECT_LT(host->TotalCalls() / bars.size(), 60u);
            for (int line : c.Lines)
                EXPECT_EQ(vqxtest::Line(*host, line), std::vector<double>(bars.size(), kBlank)) << "line " << line;
            if (c.Lines.size() == static_cast<size_t>(o.Lines)) {
                for (const char* price : {"BarOpen", "BarHigh", "BarLow", "BarClose"})
                    EXPECT_EQ(host->CallCount(price), 0u) << price;
                // No range is read; the forming TF bar's high and low key what its chart bars share.
                const uint64_t forming =
                    mtfref::ChartBarsOfFormingTFBar(*host, std::string(timeframe) == "H4" ? 240 : 15);
                for (const char* price : {"SeriesHigh", "SeriesLow"})
                    EXPECT_LE(host->CallCount(price), forming) << price;
            }
            EXPECT_NO_VIOLATIONS(*host);
        }
    }
}

TEST_P(OverlayRuns, ACallForABarOutsideTheChartWritesNothing) {
    stftest::ExpectIndexOutsideChartWritesNothing(GetParam().Plugin, GetParam().OnTheChart);
}

// A host that cannot look up the TF bar of a chart bar: every buffer blank.
TEST_P(OverlayRuns, WithoutTheSeriesLookupEveryBufferIsBlank) {
    const TOverlay& o = GetParam();
    for (bool mandatoryOnly : {false, true}) {
        standin::THostOptions options;
        options.NoSeriesBarAt = !mandatoryOnly;
        options.MandatoryOnly = mandatoryOnly;
        auto host = vqxtest::Load(o.Plugin, options);
        ASSERT_TRUE(host);
        const auto bars = mtfref::SampleBars(15, 1);
        mtfref::RunWith(*host, bars, 15, 15, o.OnAnHour);
        for (const auto& buffer : vqxtest::AllBuffers(*host))
            EXPECT_EQ(buffer, std::vector<double>(bars.size(), kBlank)) << mandatoryOnly;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

INSTANTIATE_TEST_SUITE_P(Overlays, OverlayRuns, ::testing::ValuesIn(Overlays()), [](const auto& info) {
    std::string n = info.param.Plugin;
    for (char& ch : n)
        if (ch == '-') ch = '_';
    return n;
});

}  // namespace
