/*
 * Checks the Keltner plugin: a middle line that is an exponential average of the close, and two
 * outer lines set off from it by a multiple of the average true range. ReferenceChannel works out
 * the three lines and the two running averages oldest first, and the tests compare them with the
 * host's five buffers after reversing these. Further tests use hand-worked prices, charts just too
 * short, flat bars and extreme settings. A period of N needs N + 1 bars throughout, because the
 * true range looks at the close before.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "BarTable.h"
#include "ExactText.h"
#include "MovingAverageReference.h"
#include "PluginChecks.h"
#include "PluginRun.h"
#include "WeekendChart.h"

namespace {

using stftest::kBlank;
using stftest::TSettings;
using vqxtest::ExactText;

const char* kKeltner = "Velmor-Keltner-QX";
// The first three are line numbers and buffer positions alike. The last two are buffers bound to
// no line, so they are read through AllBuffers.
enum { kUpper, kMid, kLower, kEmaState, kAtrState };

TEST(Keltner, RegistersItsLinesAndSettingsInOrder) {
    auto host = vqxtest::Load(kKeltner);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    std::vector<std::string> expected = {"SetIndicatorCaption Velmor Keltner (QX)", "SetIndicatorPane 0",
                                         "SetBlankValue 2147483647", "SetLineCount 3"};
    for (int h = 1; h <= 5; ++h) expected.push_back("AllocateBuffer " + std::to_string(h));
    for (const char* c : {"BindLine 0 1", "SetLineLook 0", "BindLine 1 2", "SetLineLook 1", "BindLine 2 3",
                          "SetLineLook 2", "SetLineCaption 0 Keltner upper", "SetLineCaption 1 Keltner mid",
                          "SetLineCaption 2 Keltner lower", "DeclareSettingGroup Keltner",
                          "DeclareSetting Period (EMA/ATR) kind 1", "SetSettingBounds Period (EMA/ATR) 1 2147483647",
                          "DeclareSetting ATR multiplier kind 2"})
        expected.push_back(c);
    EXPECT_EQ(r.Calls, expected);
    standin::TRegistration lines = r;
    // The copy keeps only the three drawn buffers; the two state buffers are checked on r itself
    // below.
    lines.Buffers.resize(3);
    stftest::ExpectLines(lines, {{"Keltner upper", 0, 0, 2, 0x00E08C20, 0},
                                 {"Keltner mid", 0, 0, 2, 0x00A0A0A0, 0},
                                 {"Keltner lower", 0, 0, 2, 0x008080FF, 0}});
    EXPECT_EQ(r.LineOfBuffer(r.Buffers[kEmaState]), -1);
    EXPECT_EQ(r.LineOfBuffer(r.Buffers[kAtrState]), -1);
    // Period has bounds but the multiplier has none, which is why zero, negative and huge
    // multipliers appear in the tests further down.
    stftest::ExpectSettings(*host, {{"Keltner", "Period (EMA/ATR)", 1, "20", std::make_pair(1.0, 2147483647.0), {}},
                                    {"Keltner", "ATR multiplier", 2, "2", {}, {}}});
    EXPECT_NO_VIOLATIONS(*host);
}

// Five series of equal length, oldest first, blank where there is no channel. Ema and Atr are what
// the plugin's state buffers should hold; Mid repeats Ema.
struct TChannel {
    std::vector<double> Upper, Mid, Lower, Ema, Atr;
};

// Worked oldest first: the true range against the close before (the oldest
// bar's own range), both averages seeded with the simple means of the N bars
// ending at position N, then an EMA of the close and Wilder's average.
TChannel ReferenceChannel(const std::vector<standin::TBar>& bars, int N, double M) {
    const size_t n = bars.size();
    TChannel c{std::vector<double>(n, kBlank), std::vector<double>(n, kBlank), std::vector<double>(n, kBlank),
               std::vector<double>(n, kBlank), std::vector<double>(n, kBlank)};
    std::vector<double> tr(n);
    for (size_t t = 0; t < n; ++t) {
        const auto& b = bars[t];
        // Taking the largest of three distances lets a gap count: a bar wholly above the previous
        // close has a true range greater than its high less its low. The oldest bar's range is
        // filled in only for completeness, as the averages below start at position 1.
        tr[t] = t == 0 ? b.High - b.Low
                       : std::max({b.High - b.Low, std::fabs(b.High - bars[t - 1].Close),
                                   std::fabs(b.Low - bars[t - 1].Close)});
    }
    const double k = 2.0 / (N + 1);
    // Starts at N, not N - 1, so that each of the N ranges in the seed has a close before it. With
    // N or fewer bars the loop does not run and everything stays blank.
    for (size_t t = static_cast<size_t>(N); t < n; ++t) {
        if (t == static_cast<size_t>(N)) {
            double closes = 0, ranges = 0;
            // Covers positions 1 to N. The oldest bar enters only through its close, as part of
            // the true range at position 1.
            for (int j = 0; j < N; ++j) {
                closes += bars[t - static_cast<size_t>(j)].Close;
                ranges += tr[t - static_cast<size_t>(j)];
            }
            c.Ema[t] = closes / N;
            c.Atr[t] = ranges / N;
        } else {
            // The two averages weigh new data differently. For N = 7 the new close counts 2 / 8 =
            // 0.25, while the new range counts 1 / 7. Both need the value at t - 1, so the bars
            // must be taken in order from the seed.
            c.Ema[t] = bars[t].Close * k + c.Ema[t - 1] * (1 - k);
            c.Atr[t] = (tr[t] + c.Atr[t - 1] * (N - 1)) / N;
        }
        c.Mid[t] = c.Ema[t];
        c.Upper[t] = c.Ema[t] + M * c.Atr[t];
        // A negative M swaps the outer lines, with Upper below Mid; the NegativeMultiplier case
        // expects this and no sorting.
        c.Lower[t] = c.Ema[t] - M * c.Atr[t];
    }
    return c;
}

struct TChannelCase {
    const char* Name;
    int Period;
    double Multiplier;
};

class KeltnerChannels : public ::testing::TestWithParam<TChannelCase> {};

TEST_P(KeltnerChannels, MatchTheAveragesWorkedOnTheBars) {
    const TChannelCase& c = GetParam();
    const auto bars = stftest::WeekendChart(60);
    auto host = vqxtest::Load(kKeltner);
    ASSERT_TRUE(host);
    // The multiplier travels as text while the reference takes the double itself, so the text has
    // to stand for the same number for the lines to match within the tolerance.
    stftest::RunWith(*host, bars, 15,
                     {{"Period (EMA/ATR)", std::to_string(c.Period)}, {"ATR multiplier", ExactText(c.Multiplier)}});
    const TChannel expected = ReferenceChannel(bars, c.Period, c.Multiplier);
    // Reads the buffers once, newest first; the index checks at the end use this order directly,
    // while the comparisons reverse it.
    const auto all = vqxtest::AllBuffers(*host);
    stftest::ExpectSameLine(stftest::OldestFirst(all[kUpper]), expected.Upper, "upper");
    stftest::ExpectSameLine(stftest::OldestFirst(all[kMid]), expected.Mid, "mid");
    stftest::ExpectSameLine(stftest::OldestFirst(all[kLower]), expected.Lower, "lower");
    stftest::ExpectSameLine(stftest::OldestFirst(all[kEmaState]), expected.Ema, "EmaState");
    stftest::ExpectSameLine(stftest::OldestFirst(all[kAtrState]), expected.Atr, "AtrState");
    // The first values stand at index BarCount - N - 1.
    EXPECT_NE(all[kMid][bars.size() - static_cast<size_t>(c.Period) - 1], kBlank);
    // Index 60 - N is one bar older than the first value. For N = 59 that is index 1, and only the
    // newest bar has a channel.
    EXPECT_EQ(all[kMid][bars.size() - static_cast<size_t>(c.Period)], kBlank);
    EXPECT_NO_VIOLATIONS(*host);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeltnerChannels,
                         ::testing::Values(TChannelCase{"Defaults", 20, 2.0}, TChannelCase{"Period1", 1, 2.0},
                                           TChannelCase{"Period2", 2, 1.5}, TChannelCase{"Period7", 7, 3.0},
                                           TChannelCase{"MultiplierZero", 5, 0.0},
                                           TChannelCase{"NegativeMultiplier", 5, -1.5},
                                           TChannelCase{"LongestTheChartHolds", 59, 2.0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Period 1: the average is the close and the range the bar's true range.
TEST(Keltner, PeriodOneWorkedByHandWithAGapBar) {
    const std::vector<vqxtest::TRow> rows = {
        {"2024-03-08 21:30", 1.1000, 1.1010, 1.0990, 1.1000, 10},
        {"2024-03-08 21:45", 1.1000, 1.1008, 1.0996, 1.1004, 10},
        {"2024-03-10 22:00", 1.1030, 1.1040, 1.1025, 1.1035, 10},  // gap: low above the close before
        {"2024-03-10 22:15", 1.1035, 1.1035, 1.1035, 1.1035, 0},   // flat
    };
    auto host = vqxtest::Load(kKeltner);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, vqxtest::Bars(rows), 15, {{"Period (EMA/ATR)", "1"}, {"ATR multiplier", "2"}});
    // The bar at index 1 opens above the previous close of 1.1004, so its range is 1.1040 - 1.1004
    // = 0.0036 instead of its own 0.0015, and the upper line there stands at 1.1035 + 0.0072 =
    // 1.1107.
    const double tr[] = {1.1035 - 1.1035, 1.1040 - 1.1004, 1.1008 - 1.0996};  // by bar index
    const double close[] = {1.1035, 1.1035, 1.1004};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(host->LineValue(kMid, i), close[i], 1e-15) << i;
        EXPECT_NEAR(host->LineValue(kUpper, i), close[i] + 2 * tr[i], 1e-12) << i;
        EXPECT_NEAR(host->LineValue(kLower, i), close[i] - 2 * tr[i], 1e-12) << i;
    }
    // The oldest bar has no close before it: no channel there.
    for (int line = kUpper; line <= kLower; ++line) EXPECT_EQ(host->LineValue(line, 3), kBlank) << line;
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Keltner, ShortHistoryLeavesBlanks) {
    // Period 20 needs 21 bars: 20 give nothing, 21 give only the newest bar.
    for (int count : {20, 21}) {
        auto host = vqxtest::Load(kKeltner);
        ASSERT_TRUE(host);
        stftest::RunWith(*host, stftest::WeekendChart(count), 15, {});
        const auto all = vqxtest::AllBuffers(*host);
        for (int b = kUpper; b <= kAtrState; ++b) {
            for (int i = 1; i < count; ++i) EXPECT_EQ(all[b][static_cast<size_t>(i)], kBlank) << b << " at " << i;
            // Tests both directions for each of the five buffers: blank with 20 bars, a value with
            // 21.
            EXPECT_EQ(all[b][0] == kBlank, count == 20) << b;
        }
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(Keltner, ThePeriodAtItsUpperBoundGivesBlanksFast) {
    auto host = vqxtest::Load(kKeltner);
    ASSERT_TRUE(host);
    // Started after loading, so the limit below covers the run alone.
    const auto start = std::chrono::steady_clock::now();
    stftest::RunWith(*host, stftest::SampleChart(), 15, {{"Period (EMA/ATR)", "2147483647"}});
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
    for (const auto& buffer : vqxtest::AllBuffers(*host))
        for (double v : buffer) ASSERT_EQ(v, kBlank);
    // A period that cannot fit must be turned down before any close is read, not after a long
    // loop.
    EXPECT_EQ(host->CallCount("BarClose"), 0u);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Keltner, AHugeMultiplierLeavesTheOuterLinesBlankNotInfinite) {
    // Gold at about 2170: an average true range of a few dollars times 1e308 lies beyond the largest Double.
    auto bars = stftest::WeekendChart(30);
    // All four prices are scaled by the same factor, which keeps each bar's high and low on the
    // right side of its open and close.
    for (auto& bar : bars)
        for (double* price : {&bar.Open, &bar.High, &bar.Low, &bar.Close}) *price *= 2000;
    auto host = vqxtest::Load(kKeltner);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, bars, 15, {{"Period (EMA/ATR)", "3"}, {"ATR multiplier", "1e308"}});
    // Adding or subtracting the oversized width would give plus or minus infinity; such a result
    // has to be left blank.
    EXPECT_EQ(vqxtest::Line(*host, kUpper), std::vector<double>(30, kBlank));
    EXPECT_EQ(vqxtest::Line(*host, kLower), std::vector<double>(30, kBlank));
    // A multiplier of 0 keeps the reference finite. Only Mid is used from it, and that does not
    // depend on the multiplier.
    const TChannel expected = ReferenceChannel(bars, 3, 0);
    stftest::ExpectSameLine(stftest::OldestFirst(vqxtest::Line(*host, kMid)), expected.Mid, "mid");
    EXPECT_EQ(host->Violations().CountOf(standin::TViolationKind::NonFiniteValue), 0u);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Keltner, FlatBarsGiveAChannelOfNoWidth) {
    std::vector<vqxtest::TRow> rows;
    for (const char* t : {"2024-03-08 21:15", "2024-03-08 21:30", "2024-03-08 21:45", "2024-03-10 22:00"})
        rows.push_back({t, 1.2, 1.2, 1.2, 1.2, 0});
    auto host = vqxtest::Load(kKeltner);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, vqxtest::Bars(rows), 15, {{"Period (EMA/ATR)", "2"}});
    const auto mid = vqxtest::Line(*host, kMid);
    // Exact equality is right here: the average range is exactly 0, and adding or subtracting 2 *
    // 0 leaves the middle value unchanged.
    EXPECT_EQ(vqxtest::Line(*host, kUpper), mid);
    EXPECT_EQ(vqxtest::Line(*host, kLower), mid);
    // Period 2 on four bars gives its first value at position 2, which is index 1, so two zeros
    // come before two blanks.
    EXPECT_EQ(vqxtest::AllBuffers(*host)[kAtrState], (std::vector<double>{0, 0, kBlank, kBlank}));
    // The middle line may be off by rounding, as it mixes 1.2 with itself in parts of 2 / 3 and 1
    // / 3.
    EXPECT_NEAR(mid[0], 1.2, 1e-15);
    EXPECT_NEAR(mid[1], 1.2, 1e-15);
    EXPECT_EQ(mid[2], kBlank);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Keltner, AnIndexOutsideTheChartWritesNothing) {
    stftest::ExpectIndexOutsideChartWritesNothing(kKeltner, {{"Period (EMA/ATR)", "1"}});
}

TEST(Keltner, LiveReplayEndsEqualToAFullRecalculation) {
    // The defaults and a short period are both replayed, as each value of the two running averages
    // depends on the one before.
    stftest::ExpectReplayEqualsFull(kKeltner, {});
    stftest::ExpectReplayEqualsFull(kKeltner, {{"Period (EMA/ATR)", "3"}, {"ATR multiplier", "1.25"}});
}

}  // namespace
