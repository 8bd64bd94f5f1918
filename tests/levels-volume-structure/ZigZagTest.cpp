#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BarTable.h"
#include "ChartSteps.h"
#include "Drivers.h"
#include "PluginRun.h"
#include "SampleData.h"

namespace {

using lvstest::ByPosition;
using lvstest::kBlank;
using vqxtest::Bars;

const char* kZigZag = "Velmor-ZigZag-QX";
constexpr double B = kBlank;

using TSettings = std::vector<std::pair<std::string, std::string>>;

// Writes all values first and notifies the plugin once, so it never reacts to a half-applied pair
// of settings. A rejected write ends only this helper, before OnParamsChange; the failure is
// recorded, but the calling test carries on.
void Set(standin::THost& host, const TSettings& settings) {
    std::string error;
    for (const auto& [name, value] : settings) ASSERT_TRUE(host.WriteSetting(name, value, &error)) << error;
    host.OnParamsChange();
}

// An index future priced in steps of 0.25.
standin::THostOptions IndexFuture() {
    // The coarse step keeps thresholds easy to work out: a deviation of 4 points is 4 * 0.25 = 1.0
    // in price, and 8 points is 2.0.
    standin::THostOptions options;
    options.Symbol = "US500";
    options.PriceStep = 0.25;
    options.PriceDecimals = 2;
    return options;
}

// Blanks must match the marker exactly, while prices get a small tolerance because interpolated
// values such as 107 - 1/3 are not exact in binary. The size check returns early on a mismatch, so
// the loop cannot index past the shorter vector.
void ExpectLine(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t q = 0; q < actual.size(); ++q) {
        if (expected[q] == B)
            EXPECT_EQ(actual[q], B) << "position " << q;
        else
            EXPECT_NEAR(actual[q], expected[q], 1e-9) << "position " << q;
    }
}

// Checks everything the plugin declares on loading, before any setting is written, so the setting
// texts read here are the defaults. The size and presence checks are assertions because the lines
// after them index or dereference what they guard.
TEST(ZigZag, RegistersOneLineAndTwoSettings) {
    auto host = vqxtest::Load(kZigZag);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    EXPECT_EQ(r.Caption, "Velmor ZigZag (QX)");
    EXPECT_EQ(r.Pane, 0);
    EXPECT_EQ(r.BlankMarker, 2147483647.0);
    EXPECT_EQ(r.LineCount, 1);
    ASSERT_EQ(r.Buffers.size(), 1u);
    ASSERT_EQ(r.Lines.size(), 1u);
    EXPECT_EQ(r.Lines[0].BufferHandle, r.Buffers[0]);
    ASSERT_TRUE(r.Lines[0].Look);
    EXPECT_EQ(r.Lines[0].Look->DrawKind, 0);
    EXPECT_EQ(r.Lines[0].Look->PenStyle, 0);
    EXPECT_EQ(r.Lines[0].Look->Width, 2);
    EXPECT_EQ(r.Lines[0].Look->Color, 0xFF901Eu);
    EXPECT_EQ(r.Lines[0].Caption, "ZigZag");
    EXPECT_FALSE(r.Lines[0].Glyph || r.Lines[0].Offset);
    EXPECT_EQ(r.Groups, std::vector<std::string>{"ZigZag"});
    ASSERT_EQ(r.Settings.size(), 2u);
    EXPECT_EQ(r.Settings[0].Name, "Depth");
    EXPECT_EQ(r.Settings[0].Kind, 1);
    // The upper bound is the largest 32-bit signed integer, so that depth is legal input; a later
    // test runs with it.
    EXPECT_EQ(r.Settings[0].Bounds, std::make_pair(1.0, 2147483647.0));
    EXPECT_EQ(host->SettingText("Depth"), "12");
    EXPECT_EQ(r.Settings[1].Name, "Deviation (points)");
    EXPECT_EQ(r.Settings[1].Kind, 1);
    // No bounds are declared for the deviation, and 0 is used by later tests as a threshold that
    // filters out nothing.
    EXPECT_FALSE(r.Settings[1].Bounds);
    EXPECT_EQ(host->SettingText("Deviation (points)"), "5");
    for (const auto& s : r.Settings) EXPECT_EQ(s.Group, "ZigZag");
    // The comparison covers the whole call sequence, so an extra, missing or reordered
    // registration call fails it. The buffer handle is taken from the host's record rather than
    // fixed, and it must be the same in the allocation and in the binding.
    const std::vector<std::string> order = {
        "SetIndicatorCaption Velmor ZigZag (QX)", "SetIndicatorPane 0", "SetBlankValue 2147483647",
        "SetLineCount 1", "AllocateBuffer " + std::to_string(r.Buffers[0]),
        "BindLine 0 " + std::to_string(r.Buffers[0]), "SetLineLook 0", "SetLineCaption 0 ZigZag",
        "DeclareSettingGroup ZigZag", "DeclareSetting Depth kind 1", "SetSettingBounds Depth 1 2147483647",
        "DeclareSetting Deviation (points) kind 1"};
    EXPECT_EQ(r.Calls, order);
    EXPECT_NO_VIOLATIONS(*host);
}

// Fifteen-minute bars over a weekend, worked by hand with "Depth" 1 (a swing
// is beyond both neighbours). Swings: high 104 at 1, low 97 at 3, high 106 at
// 5, high 107 at 7, low 106.25 at 8, low 106 at 10, high 108 at 11, low 105
// at 12, low 104.5 at 14. Position 9 ties its high with 8. Bar 16 forms;
// bars 15 and 16 lie too near it to be tested.
const std::vector<vqxtest::TRow> kHandChart = {
    {"2024-03-08 20:00", 99, 100, 98, 99.5, 900},       {"2024-03-08 20:15", 100.5, 104, 100, 103, 1200},
    {"2024-03-08 20:30", 101, 102, 99, 100, 800},       {"2024-03-08 20:45", 100, 101, 97, 98, 1500},
    {"2024-03-08 21:00", 98.5, 103, 98, 102, 1100},     {"2024-03-08 21:15", 102, 106, 101, 105, 1300},
    {"2024-03-08 21:30", 104, 105, 101.5, 102, 700},    {"2024-03-10 23:00", 106.5, 107, 106.5, 106.75, 400},
    {"2024-03-10 23:15", 106.5, 106.75, 106.25, 106.5, 200}, {"2024-03-10 23:30", 106.5, 106.75, 106.5, 106.5, 150},
    {"2024-03-10 23:45", 106.25, 106.5, 106, 106.25, 180}, {"2024-03-11 00:00", 106.5, 108, 106.25, 107.5, 600},
    {"2024-03-11 00:15", 107, 107.5, 105, 105.5, 650},  {"2024-03-11 00:30", 105.5, 106, 105.5, 105.75, 300},
    {"2024-03-11 00:45", 106, 106.5, 104.5, 105, 350},  {"2024-03-11 01:00", 105, 107, 105, 106.5, 250},
    {"2024-03-11 01:15", 106, 106, 104.75, 105, 90},
};

// The four deviations run over the same bars, so only the threshold decides which swings become
// pivots. An opposite swing at least the threshold away starts a leg, and a more extreme swing of
// the same kind moves the current pivot. Between pivots the line is interpolated per bar: from 108
// at 11 to 104.5 at 14 it falls 3.5 / 3 a bar. Positions before the first pivot and after the last
// stay blank.
TEST(ZigZag, LegsBetweenAlternatingPivotsOnAHandWorkedChart) {
    const double third = 1.0 / 3;
    const struct {
        const char* Deviation;
        const char* Why;
        std::vector<double> Line;
    } cases[] = {
        // Threshold 1.0: the low 106.25 lies 0.75 below the high 107 and is
        // ignored; the low 106 at exactly 1.0 starts a leg. The high 107
        // replaces 106 and the low 104.5 replaces 105, their legs redrawn.
        {"4",
         "pivots 104@1 97@3 107@7 106@10 108@11 104.5@14",
         {B, 104, 100.5, 97, 99.5, 102, 104.5, 107, 107 - third, 107 - 2 * third, 106, 108, 108 - 3.5 * third,
          108 - 7 * third, 104.5, B, B}},
        // Threshold 0: the low 106.25 starts a leg that the low 106 then takes over.
        {"0",
         "the same legs",
         {B, 104, 100.5, 97, 99.5, 102, 104.5, 107, 107 - third, 107 - 2 * third, 106, 108, 108 - 3.5 * third,
          108 - 7 * third, 104.5, B, B}},
        // Threshold 2.0: both lows near 107 are ignored, so 108 replaces 107.
        {"8",
         "pivots 104@1 97@3 108@11 104.5@14",
         {B, 104, 100.5, 97, 98.375, 99.75, 101.125, 102.5, 103.875, 105.25, 106.625, 108, 108 - 3.5 * third,
          108 - 7 * third, 104.5, B, B}},
        // Threshold 10: no swing of the other kind lies far enough from the first pivot.
        {"40", "one pivot, no leg", std::vector<double>(17, B)},
    };
    // A new host for each deviation keeps pivots and buffer values of one case out of the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("deviation ") + c.Deviation + ": " + c.Why);
        auto host = vqxtest::Load(kZigZag, IndexFuture());
        ASSERT_TRUE(host);
        Set(*host, {{"Depth", "1"}, {"Deviation (points)", c.Deviation}});
        vqxtest::RunFull(*host, Bars(kHandChart), 15);
        ExpectLine(ByPosition(*host, 0), c.Line);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// The values here are compared exactly, which works because a slope of 10 / 4 = 2.5 and its sums
// are exact in binary. The end iterator is exclusive, so begin + 8 takes in position 7, the
// closing pivot.
TEST(ZigZag, ASegmentRunsStraightFromPivotToPivotBothEndsIncluded) {
    // The leg from the low 97 at 3 to the high 107 at 7: 2.5 a bar.
    auto host = vqxtest::Load(kZigZag, IndexFuture());
    ASSERT_TRUE(host);
    Set(*host, {{"Depth", "1"}, {"Deviation (points)", "4"}});
    vqxtest::RunFull(*host, Bars(kHandChart), 15);
    const auto line = ByPosition(*host, 0);
    EXPECT_EQ(std::vector<double>(line.begin() + 3, line.begin() + 8),
              (std::vector<double>{97, 99.5, 102, 104.5, 107}));
}

// EURUSD, step 0.00001, "Deviation (points)" 5: a swing low 4 points below
// the swing high 1.10050 starts no leg, 5 points below it does.
TEST(ZigZag, DeviationInPriceStepsOnEURUSD) {
    // The deviation is left at its default of 5. Prices like these are not exact in binary, so the
    // second case also requires that rounding does not drop a distance equal to the threshold.
    for (const auto& [low, leg] : {std::pair{1.10046, false}, std::pair{1.10045, true}}) {
        SCOPED_TRACE(low);
        auto host = vqxtest::Load(kZigZag);
        ASSERT_TRUE(host);
        Set(*host, {{"Depth", "1"}});
        vqxtest::RunFull(*host,
                         Bars({{"2024-03-11 08:00", 1.10010, 1.10020, 1.10000, 1.10015, 50},
                               {"2024-03-11 08:01", 1.10015, 1.10050, 1.10030, 1.10040, 70},
                               {"2024-03-11 08:02", 1.10048, 1.10049, 1.10047, 1.10048, 20},
                               {"2024-03-11 08:03", 1.10048, 1.10049, low, 1.10047, 40},
                               {"2024-03-11 08:04", 1.10048, 1.10049, 1.10048, 1.10049, 10},
                               {"2024-03-11 08:05", 1.10049, 1.10050, 1.10048, 1.10049, 5}}),
                         1);
        // With a leg, position 2 is the midpoint, 1.10050 - 0.00005 / 2 = 1.100475. Without one,
        // the high at position 1 remains a lone pivot and nothing is drawn, not even at the pivot
        // itself.
        const std::vector<double> expected =
            leg ? std::vector<double>{B, 1.10050, 1.10050 + (low - 1.10050) / 2, low, B, B} : std::vector<double>(6, B);
        ExpectLine(ByPosition(*host, 0), expected);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// Checks both the cost and the result of an incremental step. The run starts with 3 bars, where
// depth 1 leaves nothing to test, and each arrival up to the full 17 makes one more position
// testable: with n bars that is position n - 3.
TEST(ZigZag, OneNewBarTestsOnlyTheBarItMakesTestable) {
    auto host = vqxtest::Load(kZigZag, IndexFuture());
    ASSERT_TRUE(host);
    Set(*host, {{"Depth", "1"}, {"Deviation (points)", "4"}});
    lvstest::ShowFirstAndRun(*host, Bars(kHandChart), 3, 15);
    for (int32_t n = 4; n <= 17; ++n) {
        SCOPED_TRACE(n);
        // Clearing the counters before each arrival makes the limits below apply to that one bar
        // instead of the whole run.
        host->ResetCallCounts();
        lvstest::Arrive(*host);
        // One swing test each way over bars 1 .. 3, and the pivot's price.
        EXPECT_LE(host->CallCount("BarHigh"), 4u);
        EXPECT_LE(host->CallCount("BarLow"), 4u);
        // The reference is calculated from scratch over just the first n bars, so a pivot that
        // moved or a leg left undrawn at any step shows up at that step, not only at the end.
        auto full = vqxtest::Load(kZigZag, IndexFuture());
        ASSERT_TRUE(full);
        Set(*full, {{"Depth", "1"}, {"Deviation (points)", "4"}});
        auto bars = Bars(kHandChart);
        bars.resize(static_cast<size_t>(n));
        vqxtest::RunFull(*full, bars, 15);
        EXPECT_TRUE(vqxtest::SameBuffers(*host, *full));
    }
    EXPECT_NO_VIOLATIONS(*host);
}

// The steps run on one host without a reset, so each starts from the state the previous one left.
// The single-bar step after a drop checks that ordinary updating works again from rebuilt pivots.
TEST(ZigZag, AnyOtherChangeOfTheBarCountRebuilds) {
    const TSettings settings = {{"Depth", "1"}, {"Deviation (points)", "4"}};
    auto host = vqxtest::Load(kZigZag, IndexFuture());
    ASSERT_TRUE(host);
    Set(*host, settings);
    lvstest::ShowFirstAndRun(*host, Bars(kHandChart), 13, 15);
    const struct {
        const char* Name;
        int Change;  // bars added (> 0) or dropped (< 0), the host calling for bar 0
        int32_t Count;
    } steps[] = {{"three bars at once", 3, 16}, {"two bars fewer", -2, 14}, {"one more after that", 1, 15},
                 {"four fewer", -4, 11}, {"six more at once", 6, 17}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        // Dropping bars can take back pivots. With 16 bars the low 105 at position 12 is testable
        // and ends a leg; with 14 only positions 1 to 11 are, so that leg must disappear and the
        // line must end at the high 108.
        if (step.Change > 0)
            lvstest::Arrive(*host, step.Change);
        else
            lvstest::DropNewest(*host, -step.Change);
        ASSERT_EQ(host->ChartBarCount(), step.Count);
        auto full = vqxtest::Load(kZigZag, IndexFuture());
        ASSERT_TRUE(full);
        Set(*full, settings);
        auto bars = Bars(kHandChart);
        bars.resize(static_cast<size_t>(step.Count));
        vqxtest::RunFull(*full, bars, 15);
        EXPECT_TRUE(vqxtest::SameBuffers(*host, *full));
    }
    EXPECT_NO_VIOLATIONS(*host);
}

// No bar arrives between the two calculations, so the bar count alone gives no reason to redraw.
// Raising the threshold from 1.0 to 2.0 removes the pivots at 7 and 10, and position 4, for
// example, must go from 99.5 to 98.375.
TEST(ZigZag, ASettingsChangeRedrawsTheWholeLineAtTheNextCall) {
    auto host = vqxtest::Load(kZigZag, IndexFuture());
    ASSERT_TRUE(host);
    Set(*host, {{"Depth", "1"}, {"Deviation (points)", "4"}});
    vqxtest::RunFull(*host, Bars(kHandChart), 15);
    // Only the deviation is rewritten, as the depth stays at 1 on this host; the fresh host below
    // starts from defaults and needs both.
    Set(*host, {{"Deviation (points)", "8"}});
    host->Calculate(0);
    auto fresh = vqxtest::Load(kZigZag, IndexFuture());
    ASSERT_TRUE(fresh);
    Set(*fresh, {{"Depth", "1"}, {"Deviation (points)", "8"}});
    vqxtest::RunFull(*fresh, Bars(kHandChart), 15);
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *fresh));
    EXPECT_NO_VIOLATIONS(*host);
}

// The line is blank on both sides of the limit, so the count of price reads is what shows whether
// a swing test took place. The window takes 12 + 1 + 12 = 25 bars, and the forming bar makes 26;
// at that size only position 12 can be tested, which is not enough for a leg.
TEST(ZigZag, TooFewBarsForASwingWindowLeaveTheLineBlank) {
    standin::TSampleOptions sample;
    sample.Weeks = 1;
    const auto all = standin::GenerateSample(sample);
    // Depth 12: a swing needs 12 bars either side and bar 0 outside them.
    for (const auto& [count, tested] : {std::pair{25, false}, std::pair{26, true}}) {
        SCOPED_TRACE(count);
        auto host = vqxtest::Load(kZigZag);
        ASSERT_TRUE(host);
        std::vector<standin::TBar> bars(all.begin(), all.begin() + count);
        vqxtest::RunFull(*host, bars, 1);
        EXPECT_EQ(host->CallCount("BarHigh") > 0, tested);
        EXPECT_EQ(ByPosition(*host, 0), std::vector<double>(static_cast<size_t>(count), B));
        EXPECT_NO_VIOLATIONS(*host);
    }
    // One and two bars are far shorter than the window, so the bar arithmetic must cope with a
    // range that comes out negative.
    for (size_t count : {1u, 2u}) {
        SCOPED_TRACE(count);
        auto host = vqxtest::Load(kZigZag);
        ASSERT_TRUE(host);
        vqxtest::RunFull(*host, std::vector<standin::TBar>(all.begin(), all.begin() + static_cast<long>(count)), 1);
        EXPECT_EQ(ByPosition(*host, 0), std::vector<double>(count, B));
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// A swing must be strictly beyond its neighbours, so equal prices give none. Deviation 0 matters
// here: with a positive threshold the line could stay blank even if ties were accepted as swings.
TEST(ZigZag, FlatBarsHaveNoSwings) {
    std::vector<standin::TBar> flat;
    // Times are in days, so k / 1440.0 spaces the bars one minute apart.
    for (int k = 0; k < 80; ++k) flat.push_back({vqxtest::At("2024-03-11 09:00") + k / 1440.0, 1.2, 1.2, 1.2, 1.2, 0});
    auto host = vqxtest::Load(kZigZag);
    ASSERT_TRUE(host);
    Set(*host, {{"Depth", "2"}, {"Deviation (points)", "0"}});
    vqxtest::RunFull(*host, flat, 1);
    EXPECT_EQ(ByPosition(*host, 0), std::vector<double>(80, B));
    EXPECT_NO_VIOLATIONS(*host);
}

// Twice this depth does not fit in 32 bits, so a window size computed that way would overflow and
// could seem to fit the chart. Zero price reads show that no bar was tested, either in the first
// run over 15 bars or in the two single-bar updates after it.
TEST(ZigZag, TheLargestDepthGivesBlanksAlsoBarByBar) {
    auto host = vqxtest::Load(kZigZag, IndexFuture());
    ASSERT_TRUE(host);
    Set(*host, {{"Depth", "2147483647"}});
    lvstest::ShowFirstAndRun(*host, Bars(kHandChart), 15, 15);
    lvstest::Arrive(*host);
    lvstest::Arrive(*host);
    EXPECT_EQ(host->CallCount("BarHigh"), 0u);
    EXPECT_EQ(ByPosition(*host, 0), std::vector<double>(17, B));
    EXPECT_NO_VIOLATIONS(*host);
}

// Both hosts get the same one-minute bars and settings, but one receives part of them as live
// updates. The chart periods of 5 and 15 build each chart bar from several source bars, so the
// forming bar changes repeatedly before it closes, and those changes must leave no trace in the
// final line.
TEST(ZigZag, LiveReplayEndsEqualToAFullRecalculation) {
    standin::TSampleOptions sample;
    sample.Weeks = 1;
    const auto bars = standin::GenerateSample(sample);
    for (const auto& [chartPeriod, depth] : {std::pair{1, "12"}, std::pair{5, "3"}, std::pair{15, "1"}}) {
        SCOPED_TRACE(chartPeriod);
        const TSettings settings = {{"Depth", depth}, {"Deviation (points)", "2"}};
        auto live = vqxtest::Load(kZigZag);
        auto full = vqxtest::Load(kZigZag);
        ASSERT_TRUE(live && full);
        Set(*live, settings);
        Set(*full, settings);
        live->SetMarket(standin::TMarket(bars, 1), chartPeriod);
        standin::LiveReplay(*live, {static_cast<int32_t>(bars.size() / 2), 3});
        vqxtest::RunFull(*full, bars, 1, chartPeriod);
        EXPECT_TRUE(vqxtest::SameBuffers(*live, *full));
        // Two entirely blank lines would also compare equal, so this makes sure that each
        // combination draws at least one leg.
        EXPECT_NE(ByPosition(*full, 0), std::vector<double>(static_cast<size_t>(full->ChartBarCount()), B));
        EXPECT_NO_VIOLATIONS(*live);
    }
}

}  // namespace
