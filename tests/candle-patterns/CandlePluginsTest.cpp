// What every candle-pattern plug-in keeps, whatever its pattern: a live
// replay ends as a full recalculation does, flat bars give no mark and no
// NaN, calls beyond the chart write nothing, and a setting at its upper
// bound gives blanks fast.
#include <gtest/gtest.h>

#include <chrono>

#include "CandleTables.h"
#include "PluginChecks.h"
#include "PluginRun.h"

namespace {

using namespace cdltest;

struct TCandlePlugin {
    const char* Deliverable;
    // The first entry is read as the up line and the second as the down line. For GimmeeBar the
    // first is the sell line, so the order merely tells the two directions apart and carries no
    // meaning for the checks.
    std::vector<int> PatternLines;
    const char* HistorySetting;  // the setting that sets how far back the tests read
    int LineCount;
};

const std::vector<TCandlePlugin> kPlugins = {
    {"Velmor-MorningStar-QX", {0, 1}, "Avg-range bars (4)", 2},
    {"Velmor-PinBar-QX", {0, 1}, "Compare bars (3)", 2},
    {"Velmor-Marubozu-QX", {0, 1}, "Avg-range bars (4)", 2},
    {"Velmor-Engulfing-QX", {0, 1}, "Avg-range bars (4)", 2},
    {"Velmor-GimmeeBar-QX", {2, 3}, "BB period", 6},
};

// Googletest finds this by argument-dependent lookup, so it must stay in the same namespace as
// TCandlePlugin; otherwise failures would print the raw bytes of the struct.
void PrintTo(const TCandlePlugin& plugin, std::ostream* os) { *os << plugin.Deliverable; }

class CandlePlugins : public ::testing::TestWithParam<TCandlePlugin> {};

size_t MarkCount(const standin::THost& host, int line) {
    size_t count = 0;
    // The exact comparison works because a double holds 2147483647 without rounding; each true
    // counts as 1.
    for (double v : vqxtest::Line(host, line)) count += v != kBlank;
    return count;
}

TEST_P(CandlePlugins, ALiveReplayEndsAsAFullRecalculation) {
    stftest::ExpectReplayEqualsFull(GetParam().Deliverable, {});
}

TEST_P(CandlePlugins, MarksBothDirectionsOnASampleChartButNeverBothOnOneBar) {
    auto host = vqxtest::Load(GetParam().Deliverable);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, stftest::SampleChart(), 15, {});
    const int up = GetParam().PatternLines[0], down = GetParam().PatternLines[1];
    // A replay that never marks would prove little.
    EXPECT_GT(MarkCount(*host, up), 0u);
    EXPECT_GT(MarkCount(*host, down), 0u);
    for (int32_t i = 0; i < host->ChartBarCount(); ++i)
        EXPECT_FALSE(host->LineValue(up, i) != kBlank && host->LineValue(down, i) != kBlank) << "bar " << i;
    EXPECT_TRUE(AllFinite(*host));
}

TEST_P(CandlePlugins, FlatBarsGetNoMarkAndNoNaN) {
    auto bars = stftest::WithFlatBars(stftest::SampleChart(), 300, 40);
    auto host = vqxtest::Load(GetParam().Deliverable);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, bars, 15, {});
    EXPECT_TRUE(AllFinite(*host));
    const auto n = static_cast<int32_t>(bars.size());
    // Positions count from the oldest bar while LineValue counts from the newest, hence n - 1 -
    // position: in a chart of 1000 bars, position 300 is bar index 699.
    for (int32_t position = 300; position < 340; ++position)
        for (int line : GetParam().PatternLines)
            EXPECT_EQ(host->LineValue(line, n - 1 - position), kBlank) << "line " << line << " position " << position;

    // A chart that never moves: every range and yardstick is 0.
    TCandles still(60, TCandle{1.1, 1.1, 1.1, 1.1});
    auto flat = RunTable(GetParam().Deliverable, still);
    ASSERT_TRUE(flat);
    EXPECT_TRUE(AllFinite(*flat));
    // Restricted to the pattern lines because GimmeeBar's bands hold real values on a flat chart.
    EXPECT_TRUE(OnlyMarks(*flat, GetParam().PatternLines, {}));
    EXPECT_NO_VIOLATIONS(*flat);
}

TEST_P(CandlePlugins, CallsOutsideTheChartWriteNothing) {
    stftest::ExpectIndexOutsideChartWritesNothing(GetParam().Deliverable, {});
}

TEST_P(CandlePlugins, TheLongestHistorySettingGivesBlanksFast) {
    auto host = vqxtest::Load(GetParam().Deliverable);
    ASSERT_TRUE(host);
    const auto bars = stftest::SampleChart();
    // The counts must start at zero here, so that the price reads checked below come from this run
    // alone.
    host->ResetCallCounts();
    const auto start = std::chrono::steady_clock::now();
    // This is the largest 32-bit int, so adding even 1 to it in int arithmetic would overflow.
    stftest::RunWith(*host, bars, 15, {{GetParam().HistorySetting, "2147483647"}});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 2.0);
    // Zero price reads show that the plug-in decides from the bar count alone, which the time
    // limit by itself could not prove on a fast machine.
    for (const char* price : {"BarOpen", "BarHigh", "BarLow", "BarClose"}) EXPECT_EQ(host->CallCount(price), 0u) << price;
    for (int line = 0; line < GetParam().LineCount; ++line) EXPECT_TRUE(OnlyMarks(*host, {line}, {}));
    EXPECT_NO_VIOLATIONS(*host);
}

INSTANTIATE_TEST_SUITE_P(All, CandlePlugins, ::testing::ValuesIn(kPlugins),
                         [](const ::testing::TestParamInfo<TCandlePlugin>& info) {
                             // Googletest allows only letters, digits and underscores in a
                             // parameter name, so Velmor-PinBar-QX becomes Velmor_PinBar_QX.
                             std::string name = info.param.Deliverable;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

}  // namespace
