#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "BarTable.h"
#include "PluginChecks.h"
#include "PluginRun.h"

namespace {

using stftest::kBlank;
using stftest::TSettings;
using vqxtest::Line;

const char* kRVI = "Velmor-RVI-QX";

struct TVigor {
    std::vector<double> RVI, Signal, Buy, Sell;  // newest first
};

// The index worked out plainly, bars oldest first; zeroCross picks the rule.
TVigor ReferenceVigor(const std::vector<standin::TBar>& oldestFirst, int period, bool zeroCross, bool arrows) {
    const int n = static_cast<int>(oldestFirst.size());
    // Turns a newest-first index into a position in the oldest-first vector: with 10 bars, index 0
    // reads element 9 and index 9 reads element 0.
    auto bar = [&](int index) -> const standin::TBar& { return oldestFirst[n - 1 - index]; };
    // The weights 1, 2, 2, 1 add up to 6, so a constant input comes back unchanged. It reads as
    // far as index i + 3, which the caller must have checked against the bar count.
    auto weighted = [&](int i, auto x) { return (x(bar(i)) + 2 * x(bar(i + 1)) + 2 * x(bar(i + 2)) + x(bar(i + 3))) / 6; };
    auto body = [](const standin::TBar& b) { return b.Close - b.Open; };
    auto range = [](const standin::TBar& b) { return b.High - b.Low; };
    TVigor v;
    for (auto* line : {&v.RVI, &v.Signal, &v.Buy, &v.Sell}) line->assign(n, kBlank);
    // Runs from the oldest bar to the newest, because the signal needs the index of the three
    // older bars and a mark needs the signal of the bar before.
    for (int i = n - 1; i >= 0; --i) {
        // The oldest bar read is i + period - 1 + 3. With 16 bars and period 2, index 11 is the
        // last that fits, and index 12 is skipped.
        if (i + period + 3 > n) continue;
        double num = 0, den = 0;
        for (int j = 0; j < period; ++j) {
            num += weighted(i + j, body);
            den += weighted(i + j, range);
        }
        // Without any range there is nothing to divide by, so the bar stays blank.
        if (den == 0) continue;
        const double rvi = num / den;
        v.RVI[i] = rvi;
        // The bound is tested first, so the three lookups after it stay inside the vector. One
        // blank among the four values leaves the signal blank as well.
        if (i + 3 >= n || v.RVI[i + 1] == kBlank || v.RVI[i + 2] == kBlank || v.RVI[i + 3] == kBlank) continue;
        const double signal = (2 * v.RVI[i + 1] + rvi + 2 * v.RVI[i + 2] + v.RVI[i + 3]) / 6;
        v.Signal[i] = signal;
        // The forming bar at index 0 gets no mark. The previous signal is required in zero-cross
        // mode too, although its value is not used there, so both modes can mark from the same bar
        // on.
        if (!arrows || i == 0 || v.Signal[i + 1] == kBlank) continue;
        const double prev = v.RVI[i + 1];
        const double prevLevel = zeroCross ? 0 : v.Signal[i + 1];
        const double level = zeroCross ? 0 : signal;
        // The old side of the comparison admits equality and the new side does not. Going from
        // exactly 0 to 1/12 over a level of 0 is a Buy, while staying at 0.5 on a signal of 0.5 is
        // neither.
        if (prev <= prevLevel && rvi > level)
            v.Buy[i] = rvi;
        else if (prev >= prevLevel && rvi < level)
            v.Sell[i] = rvi;
    }
    return v;
}

size_t Marks(const std::vector<double>& line) {
    size_t count = 0;
    for (double v : line) count += v != kBlank;
    return count;
}

void ExpectNear(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        // Blanks must match exactly before numbers are compared within the tolerance, which leaves
        // room for sums rounded in a different order.
        ASSERT_EQ(got[i] == kBlank, want[i] == kBlank) << what << " at bar index " << i;
        if (want[i] != kBlank) {
            EXPECT_NEAR(got[i], want[i], 1e-12) << what << " at bar index " << i;
        }
    }
}

void ExpectVigor(const standin::THost& host, const TVigor& want) {
    ExpectNear(Line(host, 0), want.RVI, "RVI");
    ExpectNear(Line(host, 1), want.Signal, "Signal");
    ExpectNear(Line(host, 2), want.Buy, "Buy");
    ExpectNear(Line(host, 3), want.Sell, "Sell");
}

// Prices that are whole binary fractions, so sums and ratios are exact.
std::vector<standin::TBar> BarsOf(const std::vector<std::array<double, 4>>& ohlc) {
    std::vector<standin::TBar> bars;
    // Friday afternoon into the week after: the weekend gap falls inside.
    const double friday = vqxtest::At("2024-03-08 20:00");
    const double sunday = vqxtest::At("2024-03-10 22:00");
    for (size_t i = 0; i < ohlc.size(); ++i) {
        // Times count in days, so 1 / 24 is an hour. The first six bars run from Friday 20:00 to
        // Saturday 01:00, and the seventh opens on Sunday at 22:00.
        const double t = i < 6 ? friday + i / 24.0 : sunday + (i - 6) / 24.0;
        bars.push_back({t, ohlc[i][0], ohlc[i][1], ohlc[i][2], ohlc[i][3], 100});
    }
    return bars;
}

TEST(RVI, RegistersFourLinesAZeroGuideAndItsSettings) {
    auto host = vqxtest::Load(kRVI);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    // The whole call log is compared, order included. Buffer handles in it start at 1 while lines
    // start at 0, hence "BindLine 0 1". SetLineLook shows only its line number here, so the look
    // itself is checked through ExpectLines.
    const std::vector<std::string> calls = {
        "SetIndicatorCaption Velmor RVI (QX)", "SetIndicatorPane 1", "AddGuideLevel 0", "SetBlankValue 2147483647",
        "SetLineCount 4", "AllocateBuffer 1", "AllocateBuffer 2", "AllocateBuffer 3", "AllocateBuffer 4",
        "BindLine 0 1", "SetLineLook 0", "SetLineCaption 0 RVI", "BindLine 1 2", "SetLineLook 1",
        "SetLineCaption 1 Signal", "BindLine 2 3", "SetLineLook 2", "SetLineGlyph 2 233", "SetLineCaption 2 Buy",
        "BindLine 3 4", "SetLineLook 3", "SetLineGlyph 3 234", "SetLineCaption 3 Sell", "DeclareSettingGroup RVI",
        "DeclareSetting Period kind 1", "SetSettingBounds Period 1 2147483647", "DeclareSetting Arrow on kind 5",
        "AddSettingChoice Arrow on Signal cross", "AddSettingChoice Arrow on Zero cross",
        "DeclareSetting Show arrows kind 4"};
    EXPECT_EQ(r.Calls, calls);
    stftest::ExpectLines(r, {{"RVI", 0, 0, 2, 0x000080F0, 0},
                             {"Signal", 0, 0, 2, 0x00FF901E, 0},
                             {"Buy", 3, 0, 2, 0x0000A000, 233},
                             {"Sell", 3, 0, 2, 0x000000FF, 234}});
    stftest::ExpectSettings(*host, {{"RVI", "Period", 1, "10", std::make_pair(1.0, 2147483647.0), {}},
                                    {"RVI", "Arrow on", 5, "0 (Signal cross)", {}, {"Signal cross", "Zero cross"}},
                                    {"RVI", "Show arrows", 4, "true", {}, {}}});
    stftest::ExpectGuideLevel(r, 0);
    EXPECT_FALSE(r.ScaleBounds);
    EXPECT_NO_VIOLATIONS(*host);
}

// Ten bars with a range and no body, then one with a body, then the forming
// bar: with period 1 the index is exactly 0 before the bar with the body.
std::vector<standin::TBar> BodyAfterDojis(double open, double close) {
    std::vector<std::array<double, 4>> ohlc(10, {100, 101, 99, 100});
    // This bar lands at index 1, since index 0 cannot carry a mark. Its range of 2 equals that of
    // the other bars, so only the body differs.
    ohlc.push_back({open, 101.5, 99.5, close});
    ohlc.push_back({100, 101, 99, 100});
    return BarsOf(ohlc);
}

struct TZeroCrossCase {
    const char* Name;
    double Open, Close;
    int MarkLine;
    double Expected;
};

class RVIFromExactlyZero : public ::testing::TestWithParam<TZeroCrossCase> {};

// Worked by hand: bodies 0, 0, 0 before the bar's own body of +-1; ranges 2,
// 2, 2 before its range of 2: RVI = (+-1 / 6) / ((2 + 4 + 4 + 2) / 6).
TEST_P(RVIFromExactlyZero, MarksTheBarThatLeavesZeroInBothModes) {
    const auto& c = GetParam();
    for (const char* mode : {"Zero cross", "Signal cross"}) {
        SCOPED_TRACE(mode);
        auto host = vqxtest::Load(kRVI);
        ASSERT_TRUE(host);
        stftest::RunWith(*host, BodyAfterDojis(c.Open, c.Close), 60, {{"Period", "1"}, {"Arrow on", mode}});
        // The case depends on the previous value being exactly 0, so the test stops if it is not.
        ASSERT_EQ(host->LineValue(0, 2), 0.0);
        EXPECT_EQ(host->LineValue(0, 1), c.Expected);
        // Signal mode agrees with zero mode here: the signal was 0 at index 2 and is (1/12) / 6 =
        // 1/72 at index 1 in the Buy case, so the index rises above it.
        EXPECT_EQ(host->LineValue(c.MarkLine, 1), c.Expected);
        EXPECT_EQ(host->LineValue(c.MarkLine == 2 ? 3 : 2, 1), kBlank);
        EXPECT_EQ(Marks(Line(*host, 2)) + Marks(Line(*host, 3)), 1u);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RVIFromExactlyZero,
                         ::testing::Values(TZeroCrossCase{"Buy", 100, 101, 2, (1.0 / 6) / (12.0 / 6)},
                                           TZeroCrossCase{"Sell", 101, 100, 3, (-1.0 / 6) / (12.0 / 6)}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RVI, AnIndexEqualToItsSignalIsNoCross) {
    // Every body half its range: RVI 0.5 and signal 0.5 everywhere.
    auto host = vqxtest::Load(kRVI);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, BarsOf(std::vector<std::array<double, 4>>(16, {100, 102, 100, 101})), 60,
                     {{"Period", "2"}});
    const int n = 16;
    for (int i = 0; i < n; ++i) {
        // With 16 bars and period 2 the index reaches back to bar 11, and the signal, which needs
        // three older values, to bar 8.
        EXPECT_EQ(host->LineValue(0, i), i <= n - 2 - 3 ? 0.5 : kBlank) << i;
        EXPECT_EQ(host->LineValue(1, i), i <= n - 2 - 6 ? 0.5 : kBlank) << i;
    }
    EXPECT_EQ(Marks(Line(*host, 2)) + Marks(Line(*host, 3)), 0u);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(RVI, BarsWithoutBodiesGiveZeroWhereverTheyHaveARange) {
    auto host = vqxtest::Load(kRVI);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, BarsOf(std::vector<std::array<double, 4>>(20, {100, 101, 99, 100})), 60, {});
    const auto rvi = Line(*host, 0);
    // A sum of bodies equal to 0 is a real value, whereas a sum of ranges equal to 0 gives a
    // blank. With the default period of 10, indexes 0 to 7 have enough history.
    for (int i = 0; i <= 20 - 10 - 3; ++i) EXPECT_EQ(rvi[i], 0.0) << i;
    EXPECT_EQ(Marks(Line(*host, 2)) + Marks(Line(*host, 3)), 0u);
}

TEST(RVI, AWindowOfFlatBarsLeavesTheIndexAndTheNextThreeSignalsBlank) {
    // Period 2 reads the bar and the four before it, so five flat bars in a
    // row leave exactly one window without a range.
    std::vector<std::array<double, 4>> ohlc;
    for (int i = 0; i < 30; ++i) {
        const double base = 100 + (i * 5 % 7) * 0.25;
        // Each bar has a range of 1.5 and a body of -0.5, 0 or 0.5, so the blank further down can
        // come only from the flat bars.
        ohlc.push_back({base, base + 1, base - 0.5, base + (i % 3 - 1) * 0.5});
    }
    for (int i = 10; i < 15; ++i) ohlc[i] = {100, 100, 100, 100};  // five flat bars: one full window of 2 + 3
    const auto bars = BarsOf(ohlc);
    auto host = vqxtest::Load(kRVI);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, bars, 60, {{"Period", "2"}});
    // Flat bars at indexes 15 to 19: only the window of bar index 15 lies wholly among them.
    EXPECT_EQ(host->LineValue(0, 15), kBlank);
    EXPECT_NE(host->LineValue(0, 14), kBlank);
    EXPECT_NE(host->LineValue(0, 16), kBlank);
    // The signal at i reads the index at i to i + 3, so a blank at 15 reaches the signals at 12,
    // 13 and 14, while 11 reads only up to 14.
    for (int i : {12, 13, 14}) EXPECT_EQ(host->LineValue(1, i), kBlank) << i;
    EXPECT_NE(host->LineValue(1, 11), kBlank);
    ExpectVigor(*host, ReferenceVigor(bars, 2, false, true));
    EXPECT_NO_VIOLATIONS(*host);
}

struct TRVICase {
    const char* Name;
    int Period;
    bool ZeroCross, Arrows;
};

class RVIOnTheSample : public ::testing::TestWithParam<TRVICase> {};

TEST_P(RVIOnTheSample, MatchesTheIndexWorkedOutPlainly) {
    const auto& c = GetParam();
    // The 40 flat bars outlast the longest window used here, period 10 plus 3, so each case passes
    // through bars without a range.
    const auto bars = stftest::WithFlatBars(stftest::SampleChart(), 400, 40);
    auto host = vqxtest::Load(kRVI);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, bars, 15,
                     {{"Period", std::to_string(c.Period)},
                      {"Arrow on", c.ZeroCross ? "Zero cross" : "Signal cross"},
                      {"Show arrows", c.Arrows ? "true" : "false"}});
    const TVigor want = ReferenceVigor(bars, c.Period, c.ZeroCross, c.Arrows);
    ExpectVigor(*host, want);
    // The reference itself must hold several marks; otherwise the comparison could pass on two
    // blank lines.
    if (c.Arrows) {
        EXPECT_GT(Marks(want.Buy), 3u);
        EXPECT_GT(Marks(want.Sell), 3u);
    }
    EXPECT_NO_VIOLATIONS(*host);
}

INSTANTIATE_TEST_SUITE_P(Settings, RVIOnTheSample,
                         ::testing::Values(TRVICase{"Defaults", 10, false, true}, TRVICase{"PeriodOne", 1, false, true},
                                           TRVICase{"ZeroCross", 4, true, true},
                                           TRVICase{"NoArrows", 10, false, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RVI, FirstValuesAndMarksNeedTheirHistory) {
    const auto bars = stftest::SampleChart();
    const int n = static_cast<int>(bars.size());
    auto host = vqxtest::Load(kRVI);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, bars, 15, {});
    // The default period of 10 needs 13 bars, so n - 13 is the oldest index value. The signal
    // starts three bars later at n - 16, and a mark also needs the signal before it, so none can
    // appear before n - 17.
    EXPECT_NE(host->LineValue(0, n - 13), kBlank);
    EXPECT_EQ(host->LineValue(0, n - 12), kBlank);
    EXPECT_NE(host->LineValue(1, n - 16), kBlank);
    EXPECT_EQ(host->LineValue(1, n - 15), kBlank);
    for (int i = n - 16; i < n; ++i) {
        EXPECT_EQ(host->LineValue(2, i), kBlank) << i;
        EXPECT_EQ(host->LineValue(3, i), kBlank) << i;
    }
}

TEST(RVI, AnArrowChoiceOtherThanZeroCrossGivesTheSignalCross) {
    const auto bars = stftest::SampleChart();
    auto signal = vqxtest::Load(kRVI);
    auto zero = vqxtest::Load(kRVI);
    auto two = vqxtest::Load(kRVI);
    ASSERT_TRUE(signal && zero && two);
    stftest::RunWith(*signal, bars, 15, {});
    stftest::RunWith(*zero, bars, 15, {{"Arrow on", "Zero cross"}});
    // The declared choices are 0 and 1. RunFull is called directly in this test, so OnParamsChange
    // has to follow the raw store by hand.
    stftest::StoreRaw(*two, "Arrow on", 2);
    two->OnParamsChange();
    vqxtest::RunFull(*two, bars, 15);
    EXPECT_TRUE(vqxtest::SameBuffers(*two, *signal));
    // Shows that the two rules differ on this chart, without which the equality above would say
    // little about the rule chosen.
    EXPECT_NE(Line(*zero, 2), Line(*signal, 2));
}

TEST(RVI, ArrowsOffLeavesTheMarkLinesBlankAndTheIndexAlone) {
    const auto bars = stftest::SampleChart();
    auto on = vqxtest::Load(kRVI);
    auto off = vqxtest::Load(kRVI);
    ASSERT_TRUE(on && off);
    stftest::RunWith(*on, bars, 15, {});
    stftest::RunWith(*off, bars, 15, {{"Show arrows", "false"}});
    EXPECT_EQ(Marks(Line(*off, 2)) + Marks(Line(*off, 3)), 0u);
    EXPECT_GT(Marks(Line(*on, 2)), 0u);
    for (int line : {0, 1}) EXPECT_EQ(Line(*off, line), Line(*on, line)) << line;
}

TEST(RVI, AFlatChartAndShortHistoryStayBlank) {
    // One bar and 12 bars both fall short of the 13 that period 10 needs. The 200 bars are plenty,
    // but they are all flat and have no range to divide by.
    for (size_t count : {1u, 12u, 200u}) {
        SCOPED_TRACE(count);
        auto host = vqxtest::Load(kRVI);
        ASSERT_TRUE(host);
        auto bars = count == 200 ? BarsOf(std::vector<std::array<double, 4>>(count, {1.2, 1.2, 1.2, 1.2}))
                                 : stftest::SampleChart();
        bars.resize(count);
        stftest::RunWith(*host, bars, count == 200 ? 60 : 15, {});
        for (int line = 0; line < 4; ++line) EXPECT_EQ(Marks(Line(*host, line)), 0u) << line;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// ReferenceVigor cannot be used at this period, because i + period + 3 would overflow an int.
TEST(RVI, LongestPeriodGivesBlanksFast) { stftest::ExpectBlankAtLongestPeriod(kRVI, {0, 1, 2, 3}); }

TEST(RVI, AnIndexOutsideTheChartWritesNothing) {
    stftest::ExpectIndexOutsideChartWritesNothing(kRVI, {{"Period", "1"}});
}

TEST(RVI, LiveReplayEndsEqualToAFullRecalculation) {
    stftest::ExpectReplayEqualsFull(kRVI, {});
    stftest::ExpectReplayEqualsFull(kRVI, {{"Period", "3"}, {"Arrow on", "Zero cross"}});
}

}  // namespace
