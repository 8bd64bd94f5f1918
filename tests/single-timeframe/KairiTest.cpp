/*
 * Checks the Kairi plugin, which plots how far the close stands from its moving average, in
 * percent of that average, with an optional pair of constant levels. The expected lines are built
 * from the shared reference averages, simple or exponential, and compared oldest first with what
 * the host holds. Besides the three drawn lines, the tests look at a fourth buffer that carries
 * the exponential average from bar to bar. Edge cases cover short charts, flat and zero prices,
 * and a period far longer than the chart.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "BarTable.h"
#include "MovingAverageReference.h"
#include "PluginChecks.h"
#include "PluginRun.h"
#include "WeekendChart.h"

namespace {

using stftest::kBlank;
using stftest::TSettings;

const char* kKairi = "Velmor-Kairi-QX";
// The first three serve both as line numbers and as positions in the buffer list; kEmaState is a
// buffer position only, since no line is bound to it.
enum { kKairiLine, kUpperLevel, kLowerLevel, kEmaState };

TEST(Kairi, RegistersItsPaneLinesAndSettingsInOrder) {
    auto host = vqxtest::Load(kKairi);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    std::vector<std::string> expected = {"SetIndicatorCaption Velmor Kairi (QX)", "SetIndicatorPane 1",
                                         "AddGuideLevel 0", "SetBlankValue 2147483647", "SetLineCount 3"};
    // Handles run from 1 to 4 while positions in r.Buffers run from 0 to 3, so the state buffer
    // has handle 4 and position 3.
    for (int h = 1; h <= 4; ++h) expected.push_back("AllocateBuffer " + std::to_string(h));
    for (const char* c : {"BindLine 0 1", "SetLineLook 0", "SetLineCaption 0 Kairi %", "BindLine 1 2",
                          "SetLineLook 1", "SetLineCaption 1 Upper level", "BindLine 2 3", "SetLineLook 2",
                          "SetLineCaption 2 Lower level", "DeclareSettingGroup Kairi",
                          "DeclareSetting MA period kind 1", "SetSettingBounds MA period 1 2147483647",
                          "DeclareSetting MA type kind 5", "AddSettingChoice MA type SMA",
                          "AddSettingChoice MA type EMA", "DeclareSetting Band level % (0=off) kind 2",
                          "SetSettingBounds Band level % (0=off) 0 100"})
        expected.push_back(c);
    EXPECT_EQ(r.Calls, expected);
    stftest::ExpectGuideLevel(r, 0.0);
    EXPECT_EQ(r.Buffers.size(), 4u);
    // Buffer 3, the average's state, is bound to no line.
    standin::TRegistration lines = r;
    // Works on a copy cut down to the drawn buffers, so that r still has the state buffer for the
    // check on LineOfBuffer below.
    lines.Buffers.resize(3);
    stftest::ExpectLines(lines, {{"Kairi %", 0, 0, 2, 0x00C07000, 0},
                                 {"Upper level", 0, 2, 1, 0x00A0A0A0, 0},
                                 {"Lower level", 0, 2, 1, 0x00A0A0A0, 0}});
    EXPECT_EQ(r.LineOfBuffer(r.Buffers[3]), -1);
    stftest::ExpectSettings(*host, {{"Kairi", "MA period", 1, "20", std::make_pair(1.0, 2147483647.0), {}},
                                    {"Kairi", "MA type", 5, "0 (SMA)", {}, {"SMA", "EMA"}},
                                    {"Kairi", "Band level % (0=off)", 2, "0", std::make_pair(0.0, 100.0), {}}});
    EXPECT_NO_VIOLATIONS(*host);
}

// One run of the plugin and what the reference needs to repeat it. Period and Band must agree by
// hand with the texts in Settings, or with the plugin's defaults where Settings leaves them out.
struct TMethodCase {
    const char* Name;
    TSettings Settings;
    int32_t RawMAType;  // written straight into the variable, as a host may
    int Period;
    bool Exponential;
    double Band;
};

class KairiMethods : public ::testing::TestWithParam<TMethodCase> {};

TEST_P(KairiMethods, DeviationOfTheCloseInPercentOfTheAverage) {
    const TMethodCase& c = GetParam();
    const auto bars = stftest::WeekendChart(30);
    auto host = vqxtest::Load(kKairi);
    ASSERT_TRUE(host);
    // Goes in before RunWith so that the calculation sees it. No case names "MA type" in its
    // Settings, so no listed setting competes with the raw number; 2 matches neither of the two
    // choices and is expected to act as SMA.
    stftest::StoreRaw(*host, "MA type", c.RawMAType);
    stftest::RunWith(*host, bars, 15, c.Settings);

    const auto closes = stftest::ClosesOf(bars);
    const auto ma = c.Exponential ? stftest::ExponentialAverage(closes, c.Period)
                                  : stftest::SimpleAverage(closes, c.Period);
    std::vector<double> kairi(ma.size(), kBlank), upper(ma.size(), kBlank), lower(ma.size(), kBlank);
    for (size_t p = 0; p < ma.size(); ++p) {
        // Where the average has no value, the two levels stay blank along with the deviation, so
        // the band starts at the same bar as the main line.
        if (ma[p] == kBlank) continue;
        kairi[p] = (closes[p] - ma[p]) / ma[p] * 100;
        // A band of 0 means off: the levels are then blank, not lines drawn at zero.
        if (c.Band > 0) {
            upper[p] = c.Band;
            lower[p] = -c.Band;
        }
    }
    stftest::ExpectSameLine(stftest::OldestFirst(vqxtest::Line(*host, kKairiLine)), kairi, "kairi");
    // The levels are the setting itself and its negative, with no rounding on the way, so they are
    // compared exactly, unlike the deviation.
    EXPECT_EQ(stftest::OldestFirst(vqxtest::Line(*host, kUpperLevel)), upper);
    EXPECT_EQ(stftest::OldestFirst(vqxtest::Line(*host, kLowerLevel)), lower);
    const auto state = stftest::OldestFirst(vqxtest::AllBuffers(*host)[kEmaState]);
    if (c.Exponential)
        stftest::ExpectSameLine(state, ma, "EmaState");
    else  // blanked at every bar whatever the type
        EXPECT_EQ(state, std::vector<double>(ma.size(), kBlank));
    EXPECT_EQ(host->Violations().CountOf(standin::TViolationKind::UnwrittenRead), 0u);
    EXPECT_NO_VIOLATIONS(*host);
}

// DefaultPeriodEMA passes no settings, so its 20 reaches only the reference and the case fails if
// the plugin's own default differs. BandLevelsEMA uses 100, the upper bound of the band setting.
INSTANTIATE_TEST_SUITE_P(
    Cases, KairiMethods,
    ::testing::Values(TMethodCase{"SMA", {{"MA period", "5"}}, 0, 5, false, 0},
                      TMethodCase{"EMA", {{"MA period", "5"}}, 1, 5, true, 0},
                      TMethodCase{"AnyOtherTypeValueIsSimple", {{"MA period", "5"}}, 2, 5, false, 0},
                      TMethodCase{"DefaultPeriodEMA", {}, 1, 20, true, 0},
                      TMethodCase{"BandLevels", {{"MA period", "4"}, {"Band level % (0=off)", "2.5"}}, 0, 4, false,
                                  2.5},
                      TMethodCase{"BandLevelsEMA", {{"MA period", "4"}, {"Band level % (0=off)", "100"}}, 1, 4, true,
                                  100}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Kairi, HandWorkedValues) {
    // Period 2: the average of 99 and 101 is 100, and 101 stands 1 % above it.
    const std::vector<vqxtest::TRow> rows = {{"2024-03-08 21:45", 99, 99.5, 98.5, 99, 10},
                                             {"2024-03-10 22:00", 100, 101.5, 99.5, 101, 10},
                                             {"2024-03-10 22:15", 101, 101, 101, 101, 0}};
    for (const char* type : {"SMA", "EMA"}) {
        SCOPED_TRACE(type);
        auto host = vqxtest::Load(kKairi);
        ASSERT_TRUE(host);
        stftest::RunWith(*host, vqxtest::Bars(rows), 15, {{"MA period", "2"}, {"MA type", type}});
        // Seed 100 at bar 1; then SMA (101 + 101) / 2 = 101, or EMA 101 / 3 + 100 * 2 / 3.
        const double ma0 = std::string(type) == "SMA" ? 101.0 : 101 * (2.0 / 3) + 100 * (1 - 2.0 / 3);
        // Index 2 is the oldest bar and has a single close, one short of period 2.
        EXPECT_EQ(host->LineValue(kKairiLine, 2), kBlank);
        EXPECT_EQ(host->LineValue(kKairiLine, 1), 1.0);
        // For SMA the result is 0, as the close equals the average. For EMA the factor is 2 / (2 +
        // 1), the average about 100.6667 and the deviation about 0.331 %.
        EXPECT_NEAR(host->LineValue(kKairiLine, 0), (101 - ma0) / ma0 * 100, 1e-12);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// With period 1 both averages equal the close: the simple one has a single term, and the
// exponential factor is 2 / (1 + 1) = 1, which leaves nothing of the older value. On a flat market
// the average equals the close at any period.
TEST(Kairi, PeriodOneOrAFlatMarketGivesZero) {
    std::vector<standin::TBar> flat = stftest::WeekendChart(30);
    for (auto& bar : flat) bar.Open = bar.High = bar.Low = bar.Close = 1.2;
    struct {
        const char* Name;
        std::vector<standin::TBar> Bars;
        TSettings Settings;
        // For the default period of 20 the first average stands at position 19, so 19 bars stay
        // blank; period 1 has a value from the oldest bar on.
        int FirstBlank;  // bars from the oldest that stay blank
    } cases[] = {{"period 1 SMA", stftest::WeekendChart(30), {{"MA period", "1"}}, 0},
                 {"period 1 EMA", stftest::WeekendChart(30), {{"MA period", "1"}, {"MA type", "EMA"}}, 0},
                 {"flat SMA", flat, {}, 19},
                 {"flat EMA", flat, {{"MA type", "EMA"}}, 19}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto host = vqxtest::Load(kKairi);
        ASSERT_TRUE(host);
        stftest::RunWith(*host, c.Bars, 15, c.Settings);
        const auto line = stftest::OldestFirst(vqxtest::Line(*host, kKairiLine));
        for (size_t p = 0; p < line.size(); ++p) {
            // The tolerance allows for rounding, since adding 1.2 twenty times and dividing need
            // not give back exactly 1.2.
            if (static_cast<int>(p) < c.FirstBlank)
                EXPECT_EQ(line[p], kBlank) << p;
            else
                EXPECT_NEAR(line[p], 0.0, 1e-12) << p;
        }
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// The deviation divides by the average, so an average of zero has no result and must leave a
// blank. The band is switched on in each case, which shows that blank levels come from the missing
// deviation and not from a band of 0.
TEST(Kairi, ShortHistoryAndAZeroAverageLeaveEveryLineBlank) {
    std::vector<vqxtest::TRow> zero;
    for (const char* t : {"2024-03-08 21:30", "2024-03-08 21:45", "2024-03-10 22:00"}) zero.push_back({t, 0, 0, 0, 0, 0});
    struct {
        const char* Name;
        std::vector<standin::TBar> Bars;
        TSettings Settings;
    } cases[] = {{"19 bars for 20", stftest::WeekendChart(19), {{"Band level % (0=off)", "3"}}},
                 {"19 bars for 20, EMA", stftest::WeekendChart(19), {{"MA type", "EMA"}, {"Band level % (0=off)", "3"}}},
                 {"zero prices", vqxtest::Bars(zero), {{"MA period", "2"}, {"Band level % (0=off)", "3"}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto host = vqxtest::Load(kKairi);
        ASSERT_TRUE(host);
        stftest::RunWith(*host, c.Bars, 15, c.Settings);
        EXPECT_NO_VIOLATIONS(*host);
        const size_t n = c.Bars.size();
        // Includes the state buffer. The zero-price case runs with the default SMA, where that
        // buffer is blank in any case.
        for (int line = kKairiLine; line <= kEmaState; ++line)
            EXPECT_EQ(vqxtest::AllBuffers(*host)[line], std::vector<double>(n, kBlank)) << line;
    }
}

TEST(Kairi, ThePeriodAtItsUpperBoundGivesBlanksFast) {
    for (const char* type : {"SMA", "EMA"}) {
        SCOPED_TRACE(type);
        auto host = vqxtest::Load(kKairi);
        ASSERT_TRUE(host);
        // The clock starts after loading, so that only the run itself counts.
        const auto start = std::chrono::steady_clock::now();
        stftest::RunWith(*host, stftest::WeekendChart(400), 15,
                         {{"MA period", "2147483647"}, {"MA type", type}, {"Band level % (0=off)", "5"}});
        // Summing over the period at each of 400 bars would take some 859 billion steps, so the
        // limit holds only if the period is checked against the chart length first.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
        for (int line = kKairiLine; line <= kEmaState; ++line)
            EXPECT_EQ(vqxtest::AllBuffers(*host)[line], std::vector<double>(400, kBlank)) << line;
        // Stricter than the time limit: not a single close may be read when the period cannot fit
        // the chart.
        EXPECT_EQ(host->CallCount("BarClose"), 0u);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// Both types are replayed because they work differently: the simple average can be taken from the
// closes alone, while the exponential one builds on the value of the bar before.
TEST(Kairi, LiveReplayEndsEqualToAFullRecalculation) {
    stftest::ExpectReplayEqualsFull(kKairi, {{"MA period", "6"}, {"Band level % (0=off)", "0.1"}});
    stftest::ExpectReplayEqualsFull(kKairi, {{"MA period", "6"}, {"MA type", "EMA"}, {"Band level % (0=off)", "0.1"}});
}

TEST(Kairi, AnIndexOutsideTheChartWritesNothing) {
    stftest::ExpectIndexOutsideChartWritesNothing(kKairi, {{"MA period", "1"}, {"Band level % (0=off)", "1"}});
    stftest::ExpectIndexOutsideChartWritesNothing(kKairi, {{"MA period", "1"}, {"MA type", "EMA"}});
}

}  // namespace
