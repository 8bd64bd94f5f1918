/*
 * Tests a plug-in that finds bars whose range holds the next N bars and draws the high and low of
 * each such bar across the whole group. Drawings go round sixteen slots of two lines, so a
 * seventeenth one replaces the first. Small tables with hand-worked lines check single rules,
 * while MastersOf and ReferenceLines recompute the result independently for larger charts. Bar
 * tables are oldest first and line values newest first, so position p of n bars is index n - 1 -
 * p. The newest bar is still forming and never completes a group.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "BarTable.h"
#include "Drivers.h"
#include "PluginChecks.h"
#include "PluginRun.h"

namespace {

using stftest::kBlank;
using stftest::TSettings;

const char* kMaster = "Velmor-MasterCandle-QX";
constexpr int kSlots = 16;

TEST(MasterCandle, RegistersSixteenPairsOfLinesAndItsSettingsInOrder) {
    auto host = vqxtest::Load(kMaster);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    std::vector<std::string> expected = {"SetIndicatorCaption Velmor Master Candle (QX)", "SetIndicatorPane 0",
                                         "SetBlankValue 2147483647", "SetLineCount 32"};
    for (int line = 0; line < 2 * kSlots; ++line) {
        expected.push_back("AllocateBuffer " + std::to_string(line + 1));
        expected.push_back("BindLine " + std::to_string(line) + " " + std::to_string(line + 1));
        expected.push_back("SetLineLook " + std::to_string(line));
    }
    for (const char* c : {"SetLineCaption 0 Master high", "SetLineCaption 1 Master low",
                          "DeclareSettingGroup Master Candle", "DeclareSetting Judge bars (contained) kind 1",
                          "SetSettingBounds Judge bars (contained) 1 500", "DeclareSetting Body-only containment kind 4"})
        expected.push_back(c);
    EXPECT_EQ(r.Calls, expected);
    std::vector<stftest::TExpectedLine> lines;
    for (int k = 0; k < kSlots; ++k) {
        // Only the first pair has captions; the other fifteen are expected to have none, in step
        // with the two SetLineCaption calls above.
        lines.push_back({k == 0 ? "Master high" : nullptr, 0, 0, 2, 0xA08000, 0});
        lines.push_back({k == 0 ? "Master low" : nullptr, 0, 0, 2, 0x0060C0, 0});
    }
    stftest::ExpectLines(r, lines);
    stftest::ExpectSettings(*host, {{"Master Candle", "Judge bars (contained)", 1, "5", std::make_pair(1.0, 500.0), {}},
                                    {"Master Candle", "Body-only containment", 4, "false", {}, {}}});
    EXPECT_EQ(r.Pane, 0);
    EXPECT_NO_VIOLATIONS(*host);
}

// The master candles of a chart (positions oldest first) in the order a pass
// finds them: by the bar that completes the containment, never the newest bar.
struct TMaster {
    // Both positions are inclusive and End is Start + N, so a drawing covers N + 1 bars.
    size_t Start, End;
    // The full range of the master bar, also when only the bodies of the contained bars are
    // judged.
    double High, Low;
};
std::vector<TMaster> MastersOf(const std::vector<standin::TBar>& bars, int N, bool bodyOnly) {
    std::vector<TMaster> found;
    // The first candidate for completion is position N, since the master lies N bars earlier.
    // Writing the bound as e + 1 < size leaves out the newest bar and avoids the unsigned wrap
    // that size - 1 would give on an empty chart.
    for (size_t e = static_cast<size_t>(N); e + 1 < bars.size(); ++e) {
        const auto& master = bars[e - static_cast<size_t>(N)];
        bool inside = true;
        // Checks the N bars after the master and not the master itself: with N = 5 and e = 6 the
        // master is position 1 and b runs from 2 to 6.
        for (size_t b = e - static_cast<size_t>(N) + 1; b <= e; ++b) {
            // Body-only mode narrows the contained bars alone; they are still measured against the
            // master's high and low.
            const double top = bodyOnly ? std::max(bars[b].Open, bars[b].Close) : bars[b].High;
            const double bottom = bodyOnly ? std::min(bars[b].Open, bars[b].Close) : bars[b].Low;
            // Touching the high or the low still counts as inside.
            inside = inside && top <= master.High && bottom >= master.Low;
        }
        if (inside) found.push_back({e - static_cast<size_t>(N), e, master.High, master.Low});
    }
    return found;
}

// The 32 lines (by bar index) after a pass: master i drawn in slot i mod 16,
// the later one in a slot replacing the earlier.
std::vector<std::vector<double>> ReferenceLines(const std::vector<standin::TBar>& bars, int N, bool bodyOnly) {
    const size_t n = bars.size();
    std::vector<std::vector<double>> lines(2 * kSlots, std::vector<double>(n, kBlank));
    const auto masters = MastersOf(bars, N, bodyOnly);
    // Only the last sixteen masters are painted, so a replaced drawing leaves nothing behind on
    // bars its successor doesn't cover. With 17 masters, i runs from 1 to 16, and master 16 lands
    // in slot 0.
    const size_t kept = std::min<size_t>(masters.size(), kSlots);
    for (size_t i = masters.size() - kept; i < masters.size(); ++i) {
        const size_t k = i % kSlots;
        for (size_t p = masters[i].Start; p <= masters[i].End; ++p) {
            // Turns a position into a bar index: with 10 bars, positions 1 to 6 become indexes 8
            // down to 3.
            lines[2 * k][n - 1 - p] = masters[i].High;
            lines[2 * k + 1][n - 1 - p] = masters[i].Low;
        }
    }
    return lines;
}

std::vector<std::vector<double>> AllLines(const standin::THost& host) {
    std::vector<std::vector<double>> lines;
    for (int line = 0; line < 2 * kSlots; ++line) lines.push_back(vqxtest::Line(host, line));
    return lines;
}

void ExpectLinesEqual(const std::vector<std::vector<double>>& actual, const std::vector<std::vector<double>>& expected) {
    // Stops before the loop if the line counts differ, since the loop indexes both lists. The
    // assertion leaves only this helper, not the calling test. Values are compared exactly because
    // lines hold bar prices unchanged.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t line = 0; line < actual.size(); ++line) EXPECT_EQ(actual[line], expected[line]) << "line " << line;
}

TSettings With(int N, bool bodyOnly) {
    return {{"Judge bars (contained)", std::to_string(N)}, {"Body-only containment", bodyOnly ? "true" : "false"}};
}

// Oldest first; N = 5. The master at position 1 holds positions 2 to 6, two
// of them touching its high and low; position 7 pokes out. No other bar holds
// the next five (nor their bodies).
std::vector<vqxtest::TRow> MasterRows(double pokingHigh) {
    // The argument sets the high of position 4: 1.2000 just touches the master's high and 1.2001
    // breaks it, while the body, 1.1925 to 1.1990, stays inside either way. The group spans the
    // jump from 8 to 10 March, so containment has to count bars and not elapsed time.
    return {
        {"2024-03-08 20:30", 1.1950, 1.1952, 1.1948, 1.1950, 10},
        {"2024-03-08 20:45", 1.1905, 1.2000, 1.1900, 1.1995, 10},  // master
        {"2024-03-08 21:00", 1.1942, 1.1950, 1.1940, 1.1948, 10},
        {"2024-03-08 21:15", 1.1935, 1.1960, 1.1930, 1.1955, 10},
        {"2024-03-08 21:30", 1.1925, pokingHigh, 1.1920, 1.1990, 10},
        {"2024-03-08 21:45", 1.1960, 1.1970, 1.1900, 1.1905, 10},  // touches the low
        {"2024-03-10 22:00", 1.1915, 1.1980, 1.1910, 1.1975, 10},  // fifth: completes it
        {"2024-03-10 22:15", 1.1975, 1.2050, 1.1950, 1.2040, 10},  // sixth: outside
        {"2024-03-10 22:30", 1.2040, 1.2100, 1.2000, 1.2090, 10},
        {"2024-03-10 22:45", 1.2090, 1.2150, 1.2050, 1.2140, 10},
    };
}

TEST(MasterCandle, IsDrawnFromTheMasterBarToTheFifthContainedBar) {
    auto host = vqxtest::Load(kMaster);
    ASSERT_TRUE(host);
    // No settings are passed, so the defaults apply: five judged bars, measured by their full
    // range.
    stftest::RunWith(*host, vqxtest::Bars(MasterRows(1.2000)), 15, {});
    // Bar indexes 8 (the master) down to 3 (the fifth bar).
    std::vector<double> high(10, kBlank), low(10, kBlank);
    for (int i = 3; i <= 8; ++i) {
        high[static_cast<size_t>(i)] = 1.2000;
        low[static_cast<size_t>(i)] = 1.1900;
    }
    EXPECT_EQ(vqxtest::Line(*host, 0), high);
    EXPECT_EQ(vqxtest::Line(*host, 1), low);
    // Blank lines in the other fifteen slots show that no second master was found.
    for (int line = 2; line < 2 * kSlots; ++line) EXPECT_EQ(vqxtest::Line(*host, line), std::vector<double>(10, kBlank));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(MasterCandle, ABarPokingAboveTheHighPreventsItUnlessOnlyBodiesCount) {
    const auto bars = vqxtest::Bars(MasterRows(1.2001));
    auto ranges = vqxtest::Load(kMaster);
    ASSERT_TRUE(ranges);
    stftest::RunWith(*ranges, bars, 15, {});
    for (int line = 0; line < 2 * kSlots; ++line) EXPECT_EQ(vqxtest::Line(*ranges, line), std::vector<double>(10, kBlank));

    auto bodies = vqxtest::Load(kMaster);
    ASSERT_TRUE(bodies);
    // The same bars now count, because position 4 pokes out with its wick only. The lines still
    // stand at the master's high and low, 1.2000 and 1.1900, not at the edges of its body.
    stftest::RunWith(*bodies, bars, 15, {{"Body-only containment", "true"}});
    std::vector<double> high(10, kBlank), low(10, kBlank);
    for (int i = 3; i <= 8; ++i) {
        high[static_cast<size_t>(i)] = 1.2000;
        low[static_cast<size_t>(i)] = 1.1900;
    }
    EXPECT_EQ(vqxtest::Line(*bodies, 0), high);
    EXPECT_EQ(vqxtest::Line(*bodies, 1), low);
    for (int line = 2; line < 2 * kSlots; ++line) EXPECT_EQ(vqxtest::Line(*bodies, line), std::vector<double>(10, kBlank));
    EXPECT_NO_VIOLATIONS(*bodies);
}

// N = 1: seventeen pairs of a wide bar and a narrow one inside it, then the forming bar.
std::vector<standin::TBar> SeventeenMasters() {
    std::vector<standin::TBar> bars;
    const double start = vqxtest::At("2024-03-05 08:00");
    for (int j = 0; j < 17; ++j) {
        // Each pair sits 0.01 above the last, more than the wide bar's reach of 0.004, so a narrow
        // bar never holds the wide bar after it. That keeps the count at exactly seventeen. Times
        // step by 1/96 of a day, a quarter of an hour.
        const double mid = 1.10 + 0.01 * j;
        bars.push_back({start + (2 * j) / 96.0, mid, mid + 0.004, mid - 0.004, mid + 0.001, 10});
        bars.push_back({start + (2 * j + 1) / 96.0, mid, mid + 0.001, mid - 0.001, mid, 10});
    }
    bars.push_back({start + 34 / 96.0, 1.5, 1.6, 1.4, 1.55, 10});
    return bars;
}

TEST(MasterCandle, TheSeventeenthTakesSlotZeroAndErasesTheFirst) {
    const auto bars = SeventeenMasters();
    auto host = vqxtest::Load(kMaster);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, bars, 15, With(1, false));
    const size_t n = bars.size();
    // Slot 0: the seventeenth, at positions 32 and 33 (bar indexes 2 and 1).
    std::vector<double> high(n, kBlank), low(n, kBlank);
    // The sum is written in the same order as in SeventeenMasters, so the doubles agree to the
    // last bit and can be compared exactly.
    high[1] = high[2] = 1.10 + 0.01 * 16 + 0.004;
    low[1] = low[2] = 1.10 + 0.01 * 16 - 0.004;
    EXPECT_EQ(vqxtest::Line(*host, 0), high);
    EXPECT_EQ(vqxtest::Line(*host, 1), low);
    // Slot 1 still holds the second, at positions 2 and 3; the first's bars are blank everywhere.
    EXPECT_EQ(host->LineValue(2, static_cast<int32_t>(n - 3)), 1.10 + 0.01 + 0.004);
    EXPECT_EQ(host->LineValue(2, static_cast<int32_t>(n - 4)), 1.10 + 0.01 + 0.004);
    // Positions 0 and 1 are indexes 34 and 33 of the 35 bars. Every line is checked there, so the
    // first master can't have survived in another slot either.
    for (int line = 0; line < 2 * kSlots; ++line) {
        EXPECT_EQ(host->LineValue(line, static_cast<int32_t>(n - 1)), kBlank) << line;
        EXPECT_EQ(host->LineValue(line, static_cast<int32_t>(n - 2)), kBlank) << line;
    }
    ExpectLinesEqual(AllLines(*host), ReferenceLines(bars, 1, false));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(MasterCandle, OverlappingMastersUseTwoSlotsAndBothShow) {
    // Oldest first, N = 1: each of the first two bars holds the next one.
    const std::vector<vqxtest::TRow> rows = {
        {"2024-03-08 21:15", 1.1000, 1.1100, 1.0900, 1.1050, 10},
        {"2024-03-08 21:30", 1.1050, 1.1080, 1.0950, 1.1000, 10},
        {"2024-03-08 21:45", 1.1000, 1.1060, 1.0970, 1.1040, 10},
        {"2024-03-10 22:00", 1.1040, 1.1200, 1.1030, 1.1150, 10},
    };
    auto host = vqxtest::Load(kMaster);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, vqxtest::Bars(rows), 15, With(1, false));
    EXPECT_EQ(vqxtest::Line(*host, 0), (std::vector<double>{kBlank, kBlank, 1.1100, 1.1100}));
    EXPECT_EQ(vqxtest::Line(*host, 1), (std::vector<double>{kBlank, kBlank, 1.0900, 1.0900}));
    EXPECT_EQ(vqxtest::Line(*host, 2), (std::vector<double>{kBlank, 1.1080, 1.1080, kBlank}));
    EXPECT_EQ(vqxtest::Line(*host, 3), (std::vector<double>{kBlank, 1.0950, 1.0950, kBlank}));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(MasterCandle, TheFormingBarNeverCompletesOneAndStaysBlank) {
    // The newest bar lies inside the one before: not a master candle while it forms.
    const std::vector<vqxtest::TRow> rows = {
        {"2024-03-08 21:30", 1.1000, 1.1010, 1.0990, 1.1005, 10},
        {"2024-03-08 21:45", 1.1005, 1.1100, 1.0900, 1.1050, 10},
        {"2024-03-10 22:00", 1.1050, 1.1060, 1.1040, 1.1045, 10},
    };
    auto host = vqxtest::Load(kMaster);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, vqxtest::Bars(rows), 15, With(1, false));
    for (int line = 0; line < 2 * kSlots; ++line) EXPECT_EQ(vqxtest::Line(*host, line), std::vector<double>(3, kBlank));
    EXPECT_NO_VIOLATIONS(*host);
}

struct TChartCase {
    const char* Name;
    int N;
    bool BodyOnly;
    // The least number of masters the sample chart must yield, so that a comparison of blank lines
    // can't pass unnoticed. A floor above 16 also proves that slots were reused.
    size_t MinMasters;
};

class MasterCandleCharts : public ::testing::TestWithParam<TChartCase> {};

TEST_P(MasterCandleCharts, ShowTheSixteenNewestMastersOfAFullPass) {
    const TChartCase& c = GetParam();
    const auto bars = stftest::SampleChart();
    auto host = vqxtest::Load(kMaster);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, bars, 15, With(c.N, c.BodyOnly));
    ExpectLinesEqual(AllLines(*host), ReferenceLines(bars, c.N, c.BodyOnly));
    // Not vacuous: enough masters that the ring went round, some overlapping.
    const auto masters = MastersOf(bars, c.N, c.BodyOnly);
    EXPECT_GE(masters.size(), c.MinMasters);
    EXPECT_NO_VIOLATIONS(*host);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, MasterCandleCharts,
                         ::testing::Values(TChartCase{"N1", 1, false, 100}, TChartCase{"N2", 2, false, 40},
                                           TChartCase{"N3Bodies", 3, true, 40}, TChartCase{"N5", 5, false, 3},
                                           TChartCase{"N5Bodies", 5, true, 17}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MasterCandle, AfterASettingsChangeTheRecalculationIsAsOnAFreshLoad) {
    const auto bars = stftest::SampleChart();
    auto host = vqxtest::Load(kMaster);
    auto fresh = vqxtest::Load(kMaster);
    ASSERT_TRUE(host && fresh);
    // The first pass fills the slots with N = 1 drawings. Any of them left after the change to N =
    // 3 would make the buffers differ from those of the fresh host.
    stftest::RunWith(*host, bars, 15, With(1, false));
    std::string error;
    ASSERT_TRUE(standin::ChangeSettings(*host, With(3, true), &error)) << error;
    stftest::RunWith(*fresh, bars, 15, With(3, true));
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *fresh));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(MasterCandle, FewerBarsEraseTheDrawingsThatReachedTheNewestBars) {
    // Two masters (N = 1): positions 0-1 and 2-3; the chart then loses its newest bar.
    const std::vector<vqxtest::TRow> rows = {
        {"2024-03-08 21:00", 1.1000, 1.1100, 1.0900, 1.1050, 10},
        {"2024-03-08 21:15", 1.1050, 1.1080, 1.0950, 1.1000, 10},
        {"2024-03-08 21:30", 1.1000, 1.1300, 1.0990, 1.1200, 10},
        {"2024-03-08 21:45", 1.1200, 1.1250, 1.1100, 1.1150, 10},
        {"2024-03-10 22:00", 1.1150, 1.1400, 1.1140, 1.1350, 10},
    };
    auto host = vqxtest::Load(kMaster);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, vqxtest::Bars(rows), 15, With(1, false));
    // Confirms that the second master was drawn before the chart shrinks; otherwise the blank
    // checks below would prove nothing.
    ASSERT_EQ(vqxtest::Line(*host, 2), (std::vector<double>{kBlank, 1.1300, 1.1300, kBlank, kBlank}));
    // The market is cut first, then the chart synced, and only then is the calculation run, so
    // that it meets four bars. Position 3 is now the newest bar and can't complete the second
    // master, while the first moves from indexes 3 and 4 to 2 and 3.
    host->Market().ShowFirst(4);
    host->SyncChart();
    host->Calculate(0);
    EXPECT_EQ(vqxtest::Line(*host, 0), (std::vector<double>{kBlank, kBlank, 1.1100, 1.1100}));
    EXPECT_EQ(vqxtest::Line(*host, 2), std::vector<double>(4, kBlank));
    EXPECT_EQ(vqxtest::Line(*host, 3), std::vector<double>(4, kBlank));
    EXPECT_NO_VIOLATIONS(*host);
}

// Values the dialog never offers, stored straight into the variable.
TEST(MasterCandle, AJudgeCountBelowOneOrAt2147483647DrawsNothingFast) {
    for (int32_t N : {0, -5, 2147483647}) {
        SCOPED_TRACE(N);
        auto host = vqxtest::Load(kMaster);
        ASSERT_TRUE(host);
        // The value is stored before the run, and the run passes no settings that would replace
        // it. At 2147483647, adding even 1 would overflow a 32-bit integer.
        stftest::StoreRaw(*host, "Judge bars (contained)", N);
        const auto start = std::chrono::steady_clock::now();
        stftest::RunWith(*host, stftest::SampleChart(), 15, {});
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
        for (int line = 0; line < 2 * kSlots; ++line)
            for (double v : vqxtest::Line(*host, line)) ASSERT_EQ(v, kBlank) << line;
        // No high was ever read, so the pass gave up before looking at the bars. This backs the
        // two-second limit with a check that doesn't depend on the machine's speed.
        EXPECT_EQ(host->CallCount("BarHigh"), 0u);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(MasterCandle, AnIndexOutsideTheChartWritesNothing) {
    stftest::ExpectIndexOutsideChartWritesNothing(kMaster, With(1, false));
}

TEST(MasterCandle, LiveReplayEndsEqualToAFullRecalculation) {
    // One run judges full ranges and the other bodies, so both ways of measuring are compared
    // between live replay and full calculation.
    stftest::ExpectReplayEqualsFull(kMaster, With(2, false));
    stftest::ExpectReplayEqualsFull(kMaster, With(3, true));
}

}  // namespace
