/*
 * Runs the Donchian channel plugin in a test host and compares its five lines with values worked
 * out independently. Some tests trace small hand-made charts; others give the same bars and
 * settings to the plugin and to ReferenceChannel and compare the results line by line. Bars go in
 * oldest first while lines come back newest first, so index 0 of a line is the newest bar. Each
 * test loads its own plugin instance, passes the settings with the run and reads the lines
 * afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BarTable.h"
#include "PluginChecks.h"
#include "PluginRun.h"

namespace {

using stftest::kBlank;
using stftest::TSettings;
using vqxtest::Line;

const char* kDonchian = "Velmor-Donchian-QX";

struct TChannel {
    // Each vector holds one entry per bar. Drawn fills them by position, so their order here must
    // stay the plugin's line order 0 to 4.
    std::vector<double> Upper, Lower, Mid, BreakUp, BreakDown;  // newest first
};

// The defaults repeat those the plugin registers, so a case written as {} means period 20 with all
// three switches on.
struct TDonchianSettings {
    int Period = 20;
    bool Exclude = true, Middle = true, Arrows = true;
    // Passes all four settings under their registered names, so a run with this list does not lean
    // on the plugin's own defaults.
    TSettings AsSettings() const {
        return {{"Period", std::to_string(Period)},
                {"Exclude current bar", Exclude ? "true" : "false"},
                {"Show middle", Middle ? "true" : "false"},
                {"Show breakout arrows", Arrows ? "true" : "false"}};
    }
};

// The channel worked out plainly, bars oldest first.
TChannel ReferenceChannel(const std::vector<standin::TBar>& oldestFirst, const TDonchianSettings& s,
                          double priceStep) {
    const int n = static_cast<int>(oldestFirst.size());
    // Turns a newest-first index into a place in the oldest-first vector: with 6 bars, index 0
    // reads element 5 and index 5 reads element 0.
    auto bar = [&](int index) -> const standin::TBar& { return oldestFirst[n - 1 - index]; };
    TChannel c;
    for (auto* line : {&c.Upper, &c.Lower, &c.Mid, &c.BreakUp, &c.BreakDown}) line->assign(n, kBlank);
    // Goes from the oldest bar to the newest because the breakout check for bar i reads Upper[i +
    // 1] and Lower[i + 1], which must already be filled.
    for (int i = n - 1; i >= 0; --i) {
        // The window runs from first towards older bars. With 6 bars, Period 1 and the current bar
        // excluded, index 4 uses bar 5 alone, while index 5 would need a bar 6 and stays blank.
        const int first = s.Exclude ? i + 1 : i;
        if (first + s.Period > n) continue;
        double hi = -1e300, lo = 1e300;
        for (int b = first; b < first + s.Period; ++b) {
            hi = std::max(hi, bar(b).High);
            lo = std::min(lo, bar(b).Low);
        }
        c.Upper[i] = hi;
        c.Lower[i] = lo;
        if (s.Middle) c.Mid[i] = (hi + lo) / 2;
        // The newest bar gets no arrow, and neither does a bar whose older neighbour has no
        // channel to compare with. i + 1 >= n is tested before Upper[i + 1] is read, which keeps
        // that index in range.
        if (!s.Arrows || i == 0 || i + 1 >= n || c.Upper[i + 1] == kBlank) continue;
        double gap = (bar(i).High - bar(i).Low) * 0.6;
        // A flat bar has no range, so without this the arrow would sit right on its price.
        if (gap <= 0) gap = priceStep * 10;
        // Only the first close outside gives an arrow: the close before must still have been
        // inside or on the edge of its own channel. A close equal to the edge is no breakout.
        if (bar(i).Close > hi && bar(i + 1).Close <= c.Upper[i + 1])
            c.BreakUp[i] = bar(i).Low - gap;
        else if (bar(i).Close < lo && bar(i + 1).Close >= c.Lower[i + 1])
            c.BreakDown[i] = bar(i).High + gap;
    }
    return c;
}

TChannel Drawn(const standin::THost& host) {
    return {Line(host, 0), Line(host, 1), Line(host, 2), Line(host, 3), Line(host, 4)};
}

// The vectors are compared exactly, without a tolerance, so rearranging the arithmetic in
// ReferenceChannel can break the match in the last digit.
void ExpectChannel(const TChannel& got, const TChannel& want) {
    EXPECT_EQ(got.Upper, want.Upper);
    EXPECT_EQ(got.Lower, want.Lower);
    EXPECT_EQ(got.Mid, want.Mid);
    EXPECT_EQ(got.BreakUp, want.BreakUp);
    EXPECT_EQ(got.BreakDown, want.BreakDown);
}

// Lets a test prove that lines hold real values, as two blank lines would also compare equal.
size_t Marks(const std::vector<double>& line) {
    size_t count = 0;
    for (double v : line) count += v != kBlank;
    return count;
}

TEST(Donchian, RegistersFiveLinesOnThePriceChartAndItsFourSettings) {
    auto host = vqxtest::Load(kDonchian);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    const std::vector<std::string> calls = {
        "SetIndicatorCaption Velmor Donchian (QX)", "SetIndicatorPane 0", "SetBlankValue 2147483647",
        "SetLineCount 5", "AllocateBuffer 1", "AllocateBuffer 2", "AllocateBuffer 3", "AllocateBuffer 4",
        "AllocateBuffer 5", "BindLine 0 1", "SetLineLook 0", "BindLine 1 2", "SetLineLook 1", "BindLine 2 3",
        "SetLineLook 2", "BindLine 3 4", "SetLineLook 3", "SetLineGlyph 3 233", "BindLine 4 5", "SetLineLook 4",
        "SetLineGlyph 4 234", "SetLineCaption 0 Donchian upper", "SetLineCaption 1 Donchian lower",
        "SetLineCaption 2 Donchian mid", "DeclareSettingGroup Donchian", "DeclareSetting Period kind 1",
        "SetSettingBounds Period 1 2147483647", "DeclareSetting Exclude current bar kind 4",
        "DeclareSetting Show middle kind 4", "DeclareSetting Show breakout arrows kind 4"};
    EXPECT_EQ(r.Calls, calls);
    stftest::ExpectLines(r, {{"Donchian upper", 0, 0, 2, 0x00E08C20, 0},
                             {"Donchian lower", 0, 0, 2, 0x008078FF, 0},
                             {"Donchian mid", 0, 2, 1, 0x00968282, 0},
                             {nullptr, 3, 0, 2, 0x0050A000, 233},
                             {nullptr, 3, 0, 2, 0x00505AFF, 234}});
    stftest::ExpectSettings(*host, {{"Donchian", "Period", 1, "20", std::make_pair(1.0, 2147483647.0), {}},
                                    {"Donchian", "Exclude current bar", 4, "true", {}, {}},
                                    {"Donchian", "Show middle", 4, "true", {}, {}},
                                    {"Donchian", "Show breakout arrows", 4, "true", {}, {}}});
    EXPECT_FALSE(r.ScaleBounds);
    EXPECT_TRUE(r.GuideLevels.empty());
    EXPECT_NO_VIOLATIONS(*host);
}

// Period 1 across a weekend: the channel is the bar before's range.
const std::vector<vqxtest::TRow> kWeekendRows = {
    {"2024-03-08 21:50", 1.1000, 1.1010, 1.0990, 1.1005, 40},
    {"2024-03-08 21:55", 1.1005, 1.1008, 1.0995, 1.1000, 35},
    {"2024-03-10 22:00", 1.1020, 1.1030, 1.1015, 1.1025, 12},  // gap up, closes above 1.1008: up arrow
    {"2024-03-10 22:05", 1.1025, 1.1040, 1.1022, 1.1035, 20},  // above again, but so was the close before
    {"2024-03-10 22:10", 1.1010, 1.1010, 1.1010, 1.1010, 0},   // flat, below 1.1022: down arrow 10 steps up
    {"2024-03-10 22:15", 1.1010, 1.1050, 1.1005, 1.1045, 9},   // forming bar: never an arrow
};

TEST(Donchian, PeriodOneAcrossAWeekendWorkedByHand) {
    auto host = vqxtest::Load(kDonchian);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, vqxtest::Bars(kWeekendRows), 5, {{"Period", "1"}});
    // Entry 0 belongs to the 22:15 bar and holds the high of the 22:10 bar before it, 1.1010. The
    // oldest bar has none before it, hence the last blank.
    const std::vector<double> upper = {1.1010, 1.1040, 1.1030, 1.1008, 1.1010, kBlank};
    const std::vector<double> lower = {1.1010, 1.1022, 1.1015, 1.0995, 1.0990, kBlank};
    std::vector<double> mid(6, kBlank);
    for (int i = 0; i < 5; ++i) mid[i] = (upper[i] + lower[i]) / 2;
    EXPECT_EQ(Line(*host, 0), upper);
    EXPECT_EQ(Line(*host, 1), lower);
    EXPECT_EQ(Line(*host, 2), mid);
    // The 22:00 bar closes at 1.1025, above 1.1008, after a close of 1.1000 that was within its
    // channel up to 1.1010. Its arrow stands 0.6 of its range of 0.0015 below the low, at about
    // 1.1006.
    EXPECT_EQ(Line(*host, 3), (std::vector<double>{kBlank, kBlank, kBlank, 1.1015 - (1.1030 - 1.1015) * 0.6, kBlank,
                                                   kBlank}));
    // The host's price step is 0.00001.
    EXPECT_EQ(Line(*host, 4), (std::vector<double>{kBlank, 1.1010 + 0.00001 * 10, kBlank, kBlank, kBlank, kBlank}));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Donchian, AFlatBreakoutBarTakesTenOfTheSymbolsPriceSteps) {
    standin::THostOptions options;
    options.PriceStep = 0.01;
    options.PriceDecimals = 2;
    auto host = vqxtest::Load(kDonchian, options);
    ASSERT_TRUE(host);
    stftest::RunWith(*host,
                     vqxtest::Bars({{"2024-03-04 08:00", 150.00, 150.60, 149.40, 150.00, 5},
                                    {"2024-03-04 09:00", 150.00, 150.50, 149.50, 150.10, 5},
                                    {"2024-03-04 10:00", 150.10, 150.40, 149.80, 150.20, 5},
                                    {"2024-03-04 11:00", 151.00, 151.00, 151.00, 151.00, 0},
                                    {"2024-03-04 12:00", 151.00, 151.20, 150.90, 151.10, 5}}),
                     60, {{"Period", "2"}});
    // The 11:00 bar closes at 151.00, above the 150.50 high of the two bars before it, and the
    // previous close of 150.20 was under its own upper line of 150.60. The range is zero, so the
    // gap is ten steps of 0.01 and the arrow stands at 150.90.
    EXPECT_EQ(host->LineValue(3, 1), 151.00 - 0.01 * 10);
    EXPECT_EQ(host->LineValue(4, 1), kBlank);
    EXPECT_NO_VIOLATIONS(*host);
}

struct TDonchianCase {
    const char* Name;
    TDonchianSettings Settings;
};

class DonchianOnTheSample : public ::testing::TestWithParam<TDonchianCase> {};

TEST_P(DonchianOnTheSample, MatchesTheChannelWorkedOutPlainly) {
    const auto& c = GetParam();
    const auto bars = stftest::WithFlatBars(stftest::SampleChart(), 300, 30);
    auto host = vqxtest::Load(kDonchian);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, bars, 15, c.Settings.AsSettings());
    // The price step must equal the host's, or the arrows at flat bars would differ.
    const TChannel want = ReferenceChannel(bars, c.Settings, 0.00001);
    ExpectChannel(Drawn(*host), want);
    // Makes sure the chart has breakouts both ways. With the current bar included there can be
    // none, so that case is left out.
    if (c.Settings.Arrows && c.Settings.Exclude) {
        EXPECT_GT(Marks(want.BreakUp), 3u);
        EXPECT_GT(Marks(want.BreakDown), 3u);
    }
    EXPECT_NO_VIOLATIONS(*host);
}

// The braces fill Period, Exclude, Middle and Arrows in that order. The names become part of the
// test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Settings, DonchianOnTheSample,
                         ::testing::Values(TDonchianCase{"Defaults", {}},
                                           TDonchianCase{"PeriodOne", {1, true, true, true}},
                                           TDonchianCase{"CurrentBarIncluded", {5, false, true, true}},
                                           TDonchianCase{"NoMiddle", {3, true, false, true}},
                                           TDonchianCase{"NoArrows", {20, true, true, false}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Donchian, WithTheCurrentBarInsideTheChannelNoArrowIsEverWritten) {
    auto host = vqxtest::Load(kDonchian);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, stftest::SampleChart(), 15, {{"Period", "2"}, {"Exclude current bar", "false"}});
    // A bar's close cannot pass its own high or low, and both are part of the channel here, so the
    // strict comparison with the edge never succeeds.
    EXPECT_EQ(Marks(Line(*host, 3)), 0u);
    EXPECT_EQ(Marks(Line(*host, 4)), 0u);
    EXPECT_GT(Marks(Line(*host, 0)), 1000u);
}

TEST(Donchian, MiddleAndArrowsSwitchOffIndependently) {
    const auto bars = stftest::SampleChart();
    auto all = vqxtest::Load(kDonchian);
    auto noMiddle = vqxtest::Load(kDonchian);
    auto noArrows = vqxtest::Load(kDonchian);
    ASSERT_TRUE(all && noMiddle && noArrows);
    stftest::RunWith(*all, bars, 15, {});
    stftest::RunWith(*noMiddle, bars, 15, {{"Show middle", "false"}});
    stftest::RunWith(*noArrows, bars, 15, {{"Show breakout arrows", "false"}});
    EXPECT_EQ(Marks(Line(*noMiddle, 2)), 0u);
    EXPECT_EQ(Marks(Line(*noArrows, 3)) + Marks(Line(*noArrows, 4)), 0u);
    for (int line : {0, 1, 3, 4}) EXPECT_EQ(Line(*noMiddle, line), Line(*all, line)) << line;
    for (int line : {0, 1, 2}) EXPECT_EQ(Line(*noArrows, line), Line(*all, line)) << line;
    EXPECT_GT(Marks(Line(*all, 3)), 0u);
}

TEST(Donchian, FirstChannelValueNeedsAFullWindow) {
    const auto bars = stftest::SampleChart();
    const int n = static_cast<int>(bars.size());
    for (bool exclude : {true, false}) {
        SCOPED_TRACE(exclude ? "current bar excluded" : "current bar included");
        auto host = vqxtest::Load(kDonchian);
        ASSERT_TRUE(host);
        stftest::RunWith(*host, bars, 15, {{"Exclude current bar", exclude ? "true" : "false"}});
        // The oldest index with a full window of the default 20 bars. Excluding the current bar,
        // the window ends at index first + 20, which must be n - 1, so first is n - 21; including
        // it gives n - 20.
        const int first = exclude ? n - 20 - 1 : n - 20;
        EXPECT_NE(host->LineValue(0, first), kBlank);
        EXPECT_NE(host->LineValue(1, first), kBlank);
        for (int line = 0; line < 5; ++line) EXPECT_EQ(host->LineValue(line, first + 1), kBlank) << line;
    }
}

TEST(Donchian, ShortHistoryLeavesEveryLineBlank) {
    auto host = vqxtest::Load(kDonchian);
    ASSERT_TRUE(host);
    auto bars = stftest::SampleChart();
    bars.resize(20);  // one bar short of a full window before the newest bar
    stftest::RunWith(*host, bars, 15, {});
    for (int line = 0; line < 5; ++line) EXPECT_EQ(Marks(Line(*host, line)), 0u) << line;
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Donchian, LongestPeriodGivesBlanksFast) { stftest::ExpectBlankAtLongestPeriod(kDonchian, {0, 1, 2, 3, 4}); }

TEST(Donchian, AnIndexOutsideTheChartWritesNothing) {
    // With period 1 and the current bar included, every bar on the chart has a full window, so a
    // lack of history cannot be what keeps the lines blank.
    stftest::ExpectIndexOutsideChartWritesNothing(kDonchian, {{"Period", "1"}, {"Exclude current bar", "false"}});
}

TEST(Donchian, LiveReplayEndsEqualToAFullRecalculation) {
    stftest::ExpectReplayEqualsFull(kDonchian, {});
    // Here the channel includes the newest bar, so its value can change while that bar grows; in
    // the run above it rests on older bars alone.
    stftest::ExpectReplayEqualsFull(kDonchian, {{"Period", "3"}, {"Exclude current bar", "false"}});
}

}  // namespace
