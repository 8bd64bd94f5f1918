#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "BarTable.h"
#include "Drivers.h"
#include "OscillatorCharts.h"
#include "OscillatorReference.h"
#include "PluginChecks.h"
#include "PluginRun.h"
#include "SteppedLineReference.h"

namespace {

using trendref::kBlank;
using trendref::TSettings;

const char* kGMMA = "Velmor-GMMA-QX";
const char* const kTimeframes[] = {"Chart", "M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "MN"};
// Position k stands for line k, its period setting and its default in kDefaultPeriods, with 0 to 5
// the short group and 6 to 11 the long one. The tests index all three alike, so their orders must
// stay in step.
const char* const kPeriodNames[12] = {"Short EMA 1", "Short EMA 2", "Short EMA 3", "Short EMA 4",
                                      "Short EMA 5", "Short EMA 6", "Long EMA 1",  "Long EMA 2",
                                      "Long EMA 3",  "Long EMA 4",  "Long EMA 5",  "Long EMA 6"};
const int64_t kDefaultPeriods[12] = {3, 5, 8, 10, 12, 15, 30, 35, 40, 45, 50, 60};

TEST(GMMA, RegistersTwelveLinesInTwoGroupsAndTheTimeframe) {
    auto host = vqxtest::Load(kGMMA);
    ASSERT_TRUE(host);
    std::vector<std::string> calls = {"SetIndicatorCaption Velmor GMMA MTF (QX)", "SetIndicatorPane 0",
                                      "SetBlankValue 2147483647", "SetLineCount 12"};
    for (int k = 0; k < 12; ++k) {
        // Each buffer is allocated, bound and styled before the next one, so line k gets handle k
        // + 1. Separate loops for the three calls would change the recorded order and fail the
        // test.
        calls.push_back("AllocateBuffer " + std::to_string(k + 1));
        calls.push_back("BindLine " + std::to_string(k) + " " + std::to_string(k + 1));
        calls.push_back("SetLineLook " + std::to_string(k));
    }
    // Only the first line of each group is given a caption; the other ten get no caption call.
    calls.push_back("SetLineCaption 0 GMMA short");
    calls.push_back("SetLineCaption 6 GMMA long");
    for (int k = 0; k < 12; ++k) {
        if (k == 0) calls.push_back("DeclareSettingGroup GMMA short group");
        if (k == 6) calls.push_back("DeclareSettingGroup GMMA long group");
        calls.push_back(std::string("DeclareSetting ") + kPeriodNames[k] + " kind 1");
    }
    calls.push_back("DeclareSettingGroup MTF");
    calls.push_back("DeclareSetting Timeframe kind 5");
    for (const char* c : kTimeframes) calls.push_back(std::string("AddSettingChoice Timeframe ") + c);
    EXPECT_EQ(host->Registration().Calls, calls);

    std::vector<stftest::TExpectedLine> lines;
    for (int k = 0; k < 12; ++k)
        lines.push_back({k == 0 ? "GMMA short" : k == 6 ? "GMMA long" : nullptr, 0, 0, 1,
                         k < 6 ? 0xFF901Eu : 0x0000FFu, 0});
    stftest::ExpectLines(host->Registration(), lines);

    const auto& r = host->Registration();
    // Twelve periods come first and the timeframe last, which is why it is read at index 12 below.
    ASSERT_EQ(r.Settings.size(), 13u);
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(kPeriodNames[k]);
        EXPECT_EQ(r.Settings[k].Name, kPeriodNames[k]);
        EXPECT_EQ(r.Settings[k].Group, k < 6 ? "GMMA short group" : "GMMA long group");
        EXPECT_EQ(r.Settings[k].Kind, 1);
        // Without bounds, periods such as 0 or -5 can reach the plug-in, which has to handle them
        // itself; PeriodsAtTheEdgesOfTheIntegerRange covers that.
        EXPECT_FALSE(r.Settings[k].Bounds);
        EXPECT_EQ(host->SettingText(kPeriodNames[k]), std::to_string(kDefaultPeriods[k]));
    }
    EXPECT_EQ(r.Settings[12].Group, "MTF");
    EXPECT_EQ(host->SettingText("Timeframe"), "0 (Chart)");
    EXPECT_EQ(r.Settings[12].Choices, std::vector<std::string>(std::begin(kTimeframes), std::end(kTimeframes)));
    EXPECT_NO_VIOLATIONS(*host);
}

// Worked by hand on the chart's own bars: period 3 has the factor 1/2,
// period 1 is the close itself.
TEST(GMMA, OnTheChartsOwnBarsEachLineIsACloseSeededEMA) {
    auto host = vqxtest::Load(kGMMA);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, vqxtest::BarsFromCloses("2024-03-05 09:00", 15, {1, 2, 4, 4, 0}), 15, 15,
                    {{"Short EMA 2", "1"}});
    // Short EMA 1 keeps its period of 3. From the seed 1 it goes to (2 + 1) / 2 = 1.5, then 2.75,
    // 3.375 and 1.6875, listed here newest first. Halves are exact in binary, so the comparison
    // can be exact.
    EXPECT_EQ(vqxtest::Line(*host, 0), (std::vector<double>{1.6875, 3.375, 2.75, 1.5, 1}));
    EXPECT_EQ(vqxtest::Line(*host, 1), (std::vector<double>{0, 4, 4, 2, 1}));
    // Every line starts at the oldest close.
    for (int k = 0; k < 12; ++k) EXPECT_EQ(vqxtest::Line(*host, k).back(), 1) << k;
    EXPECT_NO_VIOLATIONS(*host);
}

struct TTimeframeCase {
    const char* Name;
    int ChartPeriod;
    const char* Timeframe;
    int TF;  // the timeframe the lines must follow
    bool Holes;
};

void PrintTo(const TTimeframeCase& c, std::ostream* os) { *os << c.Name; }

class GMMATimeframes : public ::testing::TestWithParam<TTimeframeCase> {};

TEST_P(GMMATimeframes, EveryLineFollowsTheEMAOfTheAggregatedCloses) {
    const TTimeframeCase& c = GetParam();
    auto bars = mtfref::SampleBars(15, 3);
    if (c.Holes) bars = mtfref::WithHoles(bars);
    auto host = vqxtest::Load(kGMMA);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, bars, 15, c.ChartPeriod, {{"Timeframe", c.Timeframe}});
    for (int k = 0; k < 12; ++k)
        EXPECT_TRUE(trendref::Same(vqxtest::Line(*host, k), trendref::SteppedEMA(*host, c.TF, kDefaultPeriods[k]),
                                   "line " + std::to_string(k)));
    EXPECT_NO_VIOLATIONS(*host);
    // An EMA builds on the previous TF bar's stored value, so reading a slot before it is written
    // would carry a wrong start into all later bars.
    EXPECT_EQ(host->Violations().CountOf(standin::TViolationKind::UnwrittenRead), 0u);
}

// A timeframe shorter than the chart's falls back to the chart's period: M15 on an hourly chart
// must give the lines of 60 minutes.
INSTANTIATE_TEST_SUITE_P(Cases, GMMATimeframes,
                         ::testing::Values(TTimeframeCase{"H1_on_M15", 15, "H1", 60, false},
                                           TTimeframeCase{"H4_on_M15_with_holes", 15, "H4", 240, true},
                                           TTimeframeCase{"D1_on_H1_over_weekends", 60, "D1", 1440, false},
                                           TTimeframeCase{"M15_on_H1_is_the_chart", 60, "M15", 60, false},
                                           TTimeframeCase{"Chart_on_M15", 15, "Chart", 15, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(GMMA, ATimeframeIndexOutsideTheChoicesIsTheChartsPeriod) {
    const auto bars = mtfref::SampleBars(15, 1);
    // The ten choices have indexes 0 to 9, so these two lie just past either end. The index is
    // stored raw, and the run is given no settings that would replace it.
    for (int32_t raw : {10, -1}) {
        auto host = vqxtest::Load(kGMMA);
        ASSERT_TRUE(host);
        stftest::StoreRaw(*host, "Timeframe", raw);
        mtfref::RunWith(*host, bars, 15, 15, {});
        EXPECT_TRUE(trendref::Same(vqxtest::Line(*host, 11), trendref::SteppedEMA(*host, 15, 60), "line 11")) << raw;
    }
}

// A period below 1 leaves only its own line blank; one at the largest
// integer barely moves from the first close, but never overflows.
TEST(GMMA, PeriodsAtTheEdgesOfTheIntegerRange) {
    const auto bars = mtfref::SampleBars(15, 3);
    auto host = vqxtest::Load(kGMMA);
    ASSERT_TRUE(host);
    const auto start = std::chrono::steady_clock::now();
    mtfref::RunWith(*host, bars, 15, 15,
                    {{"Timeframe", "H1"},
                     {"Long EMA 1", "0"},
                     {"Long EMA 2", "-5"},
                     {"Long EMA 3", "-2147483648"},
                     {"Long EMA 6", "2147483647"}});
    // The limit catches work that grows with the period, since 2147483647 steps per bar could not
    // finish in time.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
    const size_t n = static_cast<size_t>(host->ChartBarCount());
    for (int k : {6, 7, 8}) EXPECT_EQ(vqxtest::Line(*host, k), std::vector<double>(n, kBlank)) << k;
    const auto longest = vqxtest::Line(*host, 11);
    EXPECT_TRUE(trendref::Same(longest, trendref::SteppedEMA(*host, 60, 2147483647), "line 11"));
    // The factor is 2 / (2147483647 + 1), about 9.3e-10, so the line hardly leaves its seed, found
    // at the oldest bar in back(). Adding the 1 in 32 bits would overflow and spoil the factor.
    for (double v : longest) ASSERT_TRUE(std::isfinite(v) && std::fabs(v - longest.back()) < 1e-6) << v;
    for (int k : {0, 5, 9, 10})
        EXPECT_TRUE(trendref::Same(vqxtest::Line(*host, k), trendref::SteppedEMA(*host, 60, kDefaultPeriods[k]),
                                   "line " + std::to_string(k)));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(GMMA, NewPeriodsTakeEffectOnlyOnceTheHostCallsOnParamsChange) {
    const auto bars = mtfref::SampleBars(15, 1);
    auto host = vqxtest::Load(kGMMA);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, bars, 15, 15, {{"Timeframe", "H1"}});
    std::string error;
    ASSERT_TRUE(host->WriteSetting("Short EMA 1", "7", &error)) << error;
    standin::FullRecalculation(*host);
    // The stored setting is already 7 here, yet even a full recalculation must still use 3.
    EXPECT_TRUE(trendref::Same(vqxtest::Line(*host, 0), trendref::SteppedEMA(*host, 60, 3), "old period"));
    host->OnParamsChange();
    standin::FullRecalculation(*host);
    EXPECT_TRUE(trendref::Same(vqxtest::Line(*host, 0), trendref::SteppedEMA(*host, 60, 7), "new period"));
    // The timeframe is read at every call.
    ASSERT_TRUE(host->WriteSetting("Timeframe", "H4", &error)) << error;
    standin::FullRecalculation(*host);
    // No OnParamsChange comes before this recalculation, so the change to 240 minutes shows that
    // the timeframe needs none. The period stays at 7.
    EXPECT_TRUE(trendref::Same(vqxtest::Line(*host, 0), trendref::SteppedEMA(*host, 240, 7), "new timeframe"));
}

TEST(GMMA, ShortHistoryAndAHostWithoutTheBarLookup) {
    {
        auto host = vqxtest::Load(kGMMA);
        ASSERT_TRUE(host);
        // With a single bar each EMA is still at its seed, so all twelve lines equal the close
        // whatever their periods.
        mtfref::RunWith(*host, vqxtest::BarsFromCloses("2024-03-05 09:00", 15, {1.25}), 15, 15, {{"Timeframe", "H4"}});
        for (int k = 0; k < 12; ++k) EXPECT_EQ(vqxtest::Line(*host, k), std::vector<double>{1.25}) << k;
    }
    standin::THostOptions options;
    // Without this lookup the lines must stay blank, even on the chart's own timeframe, and the
    // plug-in must do so without a violation.
    options.NoSeriesBarAt = true;
    auto host = vqxtest::Load(kGMMA, options);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, mtfref::SampleBars(15, 1), 15, 15, {});
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(vqxtest::Line(*host, k), std::vector<double>(static_cast<size_t>(host->ChartBarCount()), kBlank));
    EXPECT_NO_VIOLATIONS(*host);
}

// The chart bars of one TF bar share its values: they are worked out, and
// the previous TF bar's values read, once per TF bar.
TEST(GMMA, ATFBarIsWorkedOutOnceForAllItsChartBars) {
    auto host = vqxtest::Load(kGMMA);
    ASSERT_TRUE(host);
    host->SetMarket(standin::TMarket(mtfref::SampleBars(1, 1), 1), 1);
    std::string error;
    ASSERT_TRUE(host->WriteSetting("Timeframe", "H1", &error)) << error;
    // The counts are cleared after the market and the setting are in place, so the limits below
    // apply to the recalculation alone.
    host->ResetCallCounts();
    standin::FullRecalculation(*host);
    const uint64_t tfBars = static_cast<uint64_t>(host->Market().Series(60)->Count());
    EXPECT_LE(host->CallCount("SeriesTime"), tfBars);
    // One read per line and TF bar. An hour holds up to 60 one-minute bars, so reading at each
    // chart bar could take 720 reads where 12 are allowed.
    EXPECT_LE(host->CallCount("ReadBufferValue"), 12 * tfBars);
    // Few calls prove nothing if the values are wrong, so Long EMA 1, with period 30, is checked
    // as well.
    EXPECT_TRUE(trendref::Same(vqxtest::Line(*host, 6), trendref::SteppedEMA(*host, 60, 30), "line 6"));
}

TEST(GMMA, ALiveReplayOnTheChartsTimeframeEndsEqualToAFullRecalculation) {
    // No settings are given, so the timeframe stays at Chart and every chart bar is its own TF
    // bar.
    stftest::ExpectReplayEqualsFull(kGMMA, {});
}

TEST(GMMA, ALiveReplayOnAHigherTimeframeEndsWithTheFullRecalculationsClosedTFBars) {
    // The final 60 is H1 in minutes and must change together with the setting.
    trendref::ExpectReplayOnAHigherTimeframe(kGMMA, {{"Timeframe", "H1"}}, 60);
}

TEST(GMMA, ACallForABarOutsideTheChartWritesNothing) {
    // Period 1 gives the factor 1, so the first line is the plain close and takes nothing from an
    // earlier value.
    stftest::ExpectIndexOutsideChartWritesNothing(kGMMA, {{"Short EMA 1", "1"}});
}

}  // namespace
