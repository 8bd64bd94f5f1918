/*
 * Runs the moving average envelope plugin in a test host and checks its bands, its middle line,
 * its touch arrows and the buffer that holds the exponential average. Bands are compared with
 * averages computed separately from the closes, while arrows are compared with ReferenceArrows,
 * which starts from the bands the plugin has drawn. The plugin's lines come back newest first and
 * are mostly turned round with OldestFirst, so that position p means the same bar in the chart,
 * the reference and the result. Further tests cover short history, extreme settings and live
 * replay.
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

const char* kEnvelope = "Velmor-Envelope-QX";
// The first five values serve as line numbers and also as positions in AllBuffers, which works
// because line k is bound to the buffer at position k. kEmaState is a buffer position only, so it
// has to be read through AllBuffers.
enum { kUpper, kMid, kLower, kUpArrow, kDownArrow, kEmaState };

TEST(Envelope, RegistersItsLinesAndSettingsInOrder) {
    auto host = vqxtest::Load(kEnvelope);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    std::vector<std::string> expected = {"SetIndicatorCaption Velmor Envelope (QX)", "SetIndicatorPane 0",
                                         "SetBlankValue 2147483647", "SetLineCount 5"};
    // Six buffers are allocated for five lines; the last one never appears in a BindLine call.
    for (int h = 1; h <= 6; ++h) expected.push_back("AllocateBuffer " + std::to_string(h));
    for (const char* c : {"BindLine 0 1", "SetLineLook 0", "BindLine 1 2", "SetLineLook 1", "BindLine 2 3",
                          "SetLineLook 2", "BindLine 3 4", "SetLineLook 3", "SetLineGlyph 3 233", "BindLine 4 5",
                          "SetLineLook 4", "SetLineGlyph 4 234", "SetLineCaption 0 Envelope upper",
                          "SetLineCaption 1 Envelope mid", "SetLineCaption 2 Envelope lower",
                          "DeclareSettingGroup Envelope", "DeclareSetting MA period kind 1",
                          "SetSettingBounds MA period 1 2147483647", "DeclareSetting MA type kind 5",
                          "AddSettingChoice MA type SMA", "AddSettingChoice MA type EMA",
                          "DeclareSetting Deviation % kind 2", "DeclareSetting Show middle kind 4",
                          "DeclareSetting Show signals kind 4"})
        expected.push_back(c);
    EXPECT_EQ(r.Calls, expected);
    EXPECT_EQ(r.Caption, "Velmor Envelope (QX)");
    EXPECT_EQ(r.Pane, 0);
    EXPECT_EQ(r.Buffers.size(), 6u);
    // Buffer 5, the average's state, is bound to no line.
    standin::TRegistration lines = r;
    // The copy is cut to the five buffers that have a line, matching the five rows below, while r
    // keeps all six for the LineOfBuffer check.
    lines.Buffers.resize(5);
    stftest::ExpectLines(lines, {{"Envelope upper", 0, 0, 1, 0x008078FF, 0},
                                 {"Envelope mid", 0, 2, 1, 0x00968282, 0},
                                 {"Envelope lower", 0, 0, 1, 0x00E0A040, 0},
                                 {nullptr, 3, 0, 2, 0x0050A000, 233},
                                 {nullptr, 3, 0, 2, 0x00505AFF, 234}});
    EXPECT_EQ(r.LineOfBuffer(r.Buffers[5]), -1);
    stftest::ExpectSettings(*host, {{"Envelope", "MA period", 1, "20", std::make_pair(1.0, 2147483647.0), {}},
                                    {"Envelope", "MA type", 5, "0 (SMA)", {}, {"SMA", "EMA"}},
                                    {"Envelope", "Deviation %", 2, "0.5", {}, {}},
                                    {"Envelope", "Show middle", 4, "true", {}, {}},
                                    {"Envelope", "Show signals", 4, "true", {}, {}}});
    EXPECT_TRUE(r.GuideLevels.empty());
    EXPECT_FALSE(r.ScaleBounds);
    EXPECT_NO_VIOLATIONS(*host);
}

// Settings goes to the plugin, while Period, Exponential, Deviation and ShowMiddle tell the
// reference the same thing as plain values. A case must keep the two in step, or the test compares
// different averages.
struct TMethodCase {
    const char* Name;
    TSettings Settings;
    int32_t RawMAType;  // written straight into the variable, as a host may
    int Period;
    // True just for the raw type 1; the cases with 0, 7 and -1 expect the simple average.
    bool Exponential;
    double Deviation;
    bool ShowMiddle;
};

class EnvelopeMethods : public ::testing::TestWithParam<TMethodCase> {};

TEST_P(EnvelopeMethods, BandsStandTheDeviationAroundTheAverage) {
    const TMethodCase& c = GetParam();
    const auto bars = stftest::WeekendChart(24);
    auto host = vqxtest::Load(kEnvelope);
    ASSERT_TRUE(host);
    // Has to come before RunWith, which does the calculation. No case names "MA type" in its
    // Settings, so the raw value is the one under test.
    stftest::StoreRaw(*host, "MA type", c.RawMAType);
    stftest::RunWith(*host, bars, 15, c.Settings);

    const auto closes = stftest::ClosesOf(bars);
    const auto ma = c.Exponential ? stftest::ExponentialAverage(closes, c.Period)
                                  : stftest::SimpleAverage(closes, c.Period);
    std::vector<double> upper(ma.size(), kBlank), mid(ma.size(), kBlank), lower(ma.size(), kBlank);
    for (size_t p = 0; p < ma.size(); ++p) {
        // Bars before the first full average stay blank in all three lines; multiplying the blank
        // value would turn it into a false price.
        if (ma[p] == kBlank) continue;
        // A deviation of 2.5 gives factors of 1.025 and 0.975. A negative one swaps the sides:
        // -1.5 gives 0.985 for upper and 1.015 for lower, so the upper line runs below the lower
        // one.
        upper[p] = (c.Deviation / 100 + 1) * ma[p];
        lower[p] = (1 - c.Deviation / 100) * ma[p];
        if (c.ShowMiddle) mid[p] = ma[p];
    }
    stftest::ExpectSameLine(stftest::OldestFirst(vqxtest::Line(*host, kUpper)), upper, "upper");
    stftest::ExpectSameLine(stftest::OldestFirst(vqxtest::Line(*host, kMid)), mid, "mid");
    stftest::ExpectSameLine(stftest::OldestFirst(vqxtest::Line(*host, kLower)), lower, "lower");
    const auto state = stftest::OldestFirst(vqxtest::AllBuffers(*host)[kEmaState]);
    // The state must hold the exponential average even when the middle line is switched off, as
    // the MiddleOff case shows. For a simple average it stays blank.
    if (c.Exponential)
        stftest::ExpectSameLine(state, ma, "EmaState");
    else
        EXPECT_EQ(state, std::vector<double>(ma.size(), kBlank));
    EXPECT_NO_VIOLATIONS(*host);
}

// EMADefaultPeriod passes no settings at all, so its 20 has to match the registered default of "MA
// period".
INSTANTIATE_TEST_SUITE_P(
    Cases, EnvelopeMethods,
    ::testing::Values(TMethodCase{"SMA", {{"MA period", "4"}}, 0, 4, false, 0.5, true},
                      TMethodCase{"EMA", {{"MA period", "4"}}, 1, 4, true, 0.5, true},
                      TMethodCase{"AnyOtherTypeValueIsSimple", {{"MA period", "4"}}, 7, 4, false, 0.5, true},
                      TMethodCase{"NegativeTypeValueIsSimple", {{"MA period", "4"}}, -1, 4, false, 0.5, true},
                      TMethodCase{"SMAPeriod1", {{"MA period", "1"}}, 0, 1, false, 0.5, true},
                      TMethodCase{"EMAPeriod1", {{"MA period", "1"}}, 1, 1, true, 0.5, true},
                      TMethodCase{"EMADefaultPeriod", {}, 1, 20, true, 0.5, true},
                      TMethodCase{"WideDeviation", {{"MA period", "6"}, {"Deviation %", "2.5"}}, 0, 6, false, 2.5, true},
                      TMethodCase{"ZeroDeviation", {{"MA period", "3"}, {"Deviation %", "0"}}, 1, 3, true, 0, true},
                      TMethodCase{"NegativeDeviation", {{"MA period", "3"}, {"Deviation %", "-1.5"}}, 0, 3, false,
                                  -1.5, true},
                      TMethodCase{"MiddleOff", {{"MA period", "5"}, {"Show middle", "false"}}, 1, 5, true, 0.5,
                                  false}),
    [](const auto& info) { return std::string(info.param.Name); });

// Arrows as the rules place them, worked out on the stored bands: a touch of
// the lower band after a bar whose low stayed above its own lower band, else
// a touch of the upper band after a bar whose high stayed below its own.
struct TArrows {
    // One entry per bar, oldest first like the bars, and blank where no arrow stands.
    std::vector<double> Up, Down;
};
// Takes the bands as drawn instead of working them out again, so a failure here points to the
// arrow rule; the bands themselves are checked in EnvelopeMethods.
TArrows ReferenceArrows(const std::vector<standin::TBar>& bars, const std::vector<double>& upper,
                        const std::vector<double>& lower, double priceStep) {
    const size_t n = bars.size();
    TArrows a{std::vector<double>(n, kBlank), std::vector<double>(n, kBlank)};
    // Written as p + 1 < n because n is unsigned: n - 1 would wrap round for an empty chart. With
    // fewer than three bars the loop does not run.
    for (size_t p = 1; p + 1 < n; ++p) {  // never the oldest bar, never the newest
        // Looks at the upper band alone and so relies on both bands being blank on the same bars.
        if (upper[p] == kBlank || upper[p - 1] == kBlank) continue;
        double gap = (bars[p].High - bars[p].Low) * 0.6;
        // Covers flat bars, whose arrow would otherwise sit on the price itself.
        if (!(gap > 0)) gap = priceStep * 5;
        // Reaching the band exactly counts as a touch, but a previous low that was exactly on its
        // band blocks the arrow. When the lower check fails for either reason the upper band is
        // still tried, and a bar gets one arrow at most.
        if (bars[p].Low <= lower[p] && lower[p - 1] < bars[p - 1].Low)
            a.Up[p] = bars[p].Low - gap;
        else if (bars[p].High >= upper[p] && upper[p - 1] > bars[p - 1].High)
            a.Down[p] = bars[p].High + gap;
    }
    return a;
}

TEST(Envelope, ArrowsOnAWavingChartFollowTheStoredBands) {
    // Counted over all four settings together, so a single setting may give few arrows, but the
    // comparison as a whole cannot pass on blanks alone.
    int ups = 0, downs = 0;
    for (const TSettings& settings : std::vector<TSettings>{{{"MA period", "3"}, {"Deviation %", "0.05"}},
                                                            {{"MA period", "2"}, {"Deviation %", "0"}},
                                                            {{"MA period", "3"}, {"Deviation %", "-0.05"}},
                                                            {{"MA period", "4"}, {"MA type", "EMA"}, {"Deviation %", "0.03"}}}) {
        // Labels a failure with the first and last setting values, for example "3 0.05".
        SCOPED_TRACE(settings.front().second + " " + settings.back().second);
        const auto bars = stftest::WeekendChart(80);
        auto host = vqxtest::Load(kEnvelope);
        ASSERT_TRUE(host);
        stftest::RunWith(*host, bars, 15, settings);
        const auto upper = stftest::OldestFirst(vqxtest::Line(*host, kUpper));
        const auto lower = stftest::OldestFirst(vqxtest::Line(*host, kLower));
        // The step is read from the host, so flat bars get the same gap on both sides.
        const TArrows expected = ReferenceArrows(bars, upper, lower, host->Options().PriceStep);
        EXPECT_EQ(stftest::OldestFirst(vqxtest::Line(*host, kUpArrow)), expected.Up);
        EXPECT_EQ(stftest::OldestFirst(vqxtest::Line(*host, kDownArrow)), expected.Down);
        for (size_t p = 0; p < bars.size(); ++p) {
            ups += expected.Up[p] != kBlank;
            downs += expected.Down[p] != kBlank;
        }
        EXPECT_NO_VIOLATIONS(*host);
    }
    EXPECT_GT(ups, 3);
    EXPECT_GT(downs, 3);
}

// Period 1 and 10 %: the average is the close, the bands 90 % and 110 % of it.
const std::vector<vqxtest::TRow> kTouches = {
    {"2024-03-08 21:30", 100, 101, 99, 100, 10},
    {"2024-03-08 21:45", 100, 101, 89, 100, 10},  // low at or below 90 after a bar inside: up arrow
    {"2024-03-10 22:00", 100, 101, 88, 100, 10},  // the bar before already reached its band: none
    {"2024-03-10 22:15", 100, 111, 95, 100, 10},  // high at or above 110: down arrow
    {"2024-03-10 22:30", 100, 101, 99, 100, 10},
    {"2024-03-10 22:45", 100, 112, 89, 100, 10},  // both bands: the lower one wins
    {"2024-03-10 23:00", 100, 101, 99, 100, 10},
    {"2024-03-10 23:15", 100, 111, 95, 100, 10},  // the forming bar gets no arrow
};

TEST(Envelope, TouchArrowsWorkedByHand) {
    auto host = vqxtest::Load(kEnvelope);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, vqxtest::Bars(kTouches), 15, {{"MA period", "1"}, {"Deviation %", "10"}});
    std::vector<double> up(8, kBlank), down(8, kBlank);
    // Bar 1 has a low of 89 and a range of 12, so the arrow stands at 89 - 7.2 = 81.8. Bar 3 adds
    // 0.6 of 16 to its high of 111, giving 120.6. Bar 5 reaches both bands and gets just the up
    // arrow, at 89 - 13.8 = 75.2.
    up[1] = 89 - (101 - 89) * 0.6;
    down[3] = 111 + (111 - 95) * 0.6;
    up[5] = 89 - (112 - 89) * 0.6;
    EXPECT_EQ(stftest::OldestFirst(vqxtest::Line(*host, kUpArrow)), up);
    EXPECT_EQ(stftest::OldestFirst(vqxtest::Line(*host, kDownArrow)), down);
    // The sum is spelled out because (10.0 / 100 + 1) * 100 comes out slightly above 110 in double
    // arithmetic, and EXPECT_EQ allows no difference.
    EXPECT_EQ(host->LineValue(kUpper, 0), (10.0 / 100 + 1) * 100);
    EXPECT_EQ(host->LineValue(kLower, 0), (1 - 10.0 / 100) * 100);
    EXPECT_NO_VIOLATIONS(*host);

    // The same chart with signals off must lose both kinds of arrow and keep the upper band
    // unchanged.
    auto quiet = vqxtest::Load(kEnvelope);
    ASSERT_TRUE(quiet);
    stftest::RunWith(*quiet, vqxtest::Bars(kTouches), 15,
                     {{"MA period", "1"}, {"Deviation %", "10"}, {"Show signals", "false"}});
    EXPECT_EQ(vqxtest::Line(*quiet, kUpArrow), std::vector<double>(8, kBlank));
    EXPECT_EQ(vqxtest::Line(*quiet, kDownArrow), std::vector<double>(8, kBlank));
    EXPECT_EQ(vqxtest::Line(*quiet, kUpper), vqxtest::Line(*host, kUpper));
}

TEST(Envelope, AFlatBarsArrowStandsFivePriceStepsBeyondIt) {
    // Period 2, no deviation: the bands are the average itself.
    const std::vector<vqxtest::TRow> rows = {
        {"2024-03-08 21:30", 90, 91, 89, 90, 10},
        {"2024-03-08 21:45", 96.5, 101, 96, 100, 10},  // average 95, low above it
        {"2024-03-10 22:00", 90, 90, 90, 90, 0},       // flat, average 95: touched
        {"2024-03-10 22:15", 90, 91, 89, 90, 10},
    };
    auto host = vqxtest::Load(kEnvelope);
    ASSERT_TRUE(host);
    // The second bar averages (90 + 100) / 2 = 95 and its low of 96 stays above that. The third
    // averages 95 as well and lies at 90, so it touches, and with no range its arrow goes to 90 -
    // 0.00005.
    stftest::RunWith(*host, vqxtest::Bars(rows), 15, {{"MA period", "2"}, {"Deviation %", "0"}});
    EXPECT_EQ(stftest::OldestFirst(vqxtest::Line(*host, kUpArrow)),
              (std::vector<double>{kBlank, kBlank, 90 - 0.00001 * 5, kBlank}));
    EXPECT_EQ(vqxtest::Line(*host, kDownArrow), std::vector<double>(4, kBlank));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Envelope, ShortHistoryLeavesBlanksAndTheEMASeedsWithTheMean) {
    const auto bars = stftest::WeekendChart(20);
    auto sma = vqxtest::Load(kEnvelope);
    ASSERT_TRUE(sma);
    // Dropping the newest bar leaves 19, one fewer than the default period of 20, so no bar has a
    // full window.
    stftest::RunWith(*sma, std::vector<standin::TBar>(bars.begin(), bars.end() - 1), 15, {});
    for (int line = kUpper; line <= kEmaState; ++line)
        EXPECT_EQ(vqxtest::AllBuffers(*sma)[line], std::vector<double>(19, kBlank)) << line;
    EXPECT_NO_VIOLATIONS(*sma);

    // Exactly "MA period" bars: only the newest has a value, the mean of all.
    auto ema = vqxtest::Load(kEnvelope);
    ASSERT_TRUE(ema);
    stftest::RunWith(*ema, bars, 15, {{"MA type", "EMA"}});
    // The averages run oldest first, so back() is the newest bar's value and covers all 20 closes.
    // The plugin's line is newest first, which puts the same value at index 0.
    const double mean = stftest::SimpleAverage(stftest::ClosesOf(bars), 20).back();
    std::vector<double> expected(20, kBlank);
    expected[0] = mean;
    EXPECT_EQ(vqxtest::Line(*ema, kMid), expected);
    EXPECT_EQ(vqxtest::AllBuffers(*ema)[kEmaState], expected);
    EXPECT_NO_VIOLATIONS(*ema);
}

TEST(Envelope, AnAverageOfZeroDrawsNothing) {
    std::vector<vqxtest::TRow> rows;
    for (const char* t : {"2024-03-08 21:30", "2024-03-08 21:45", "2024-03-10 22:00", "2024-03-10 22:15"})
        rows.push_back({t, 0, 0, 0, 0, 0});
    auto host = vqxtest::Load(kEnvelope);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, vqxtest::Bars(rows), 15, {{"MA period", "2"}});
    // Stops at kDownArrow, so this test says nothing about the contents of the state buffer.
    for (int line = kUpper; line <= kDownArrow; ++line)
        EXPECT_EQ(vqxtest::Line(*host, line), std::vector<double>(4, kBlank)) << line;
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Envelope, AHugeDeviationBlanksTheBandsButKeepsTheAverage) {
    // Gold at about 2170: a deviation of 1e308 % puts the bands beyond the largest Double.
    auto bars = stftest::WeekendChart(30);
    // The scaling is what causes the overflow: 1e308 / 100 is 1e306, which times about 2170 passes
    // the largest double of roughly 1.8e308, while at an unscaled price of about 1.085 the product
    // would still fit.
    for (auto& bar : bars)
        for (double* price : {&bar.Open, &bar.High, &bar.Low, &bar.Close}) *price *= 2000;
    for (const bool exponential : {false, true}) {
        SCOPED_TRACE(exponential ? "EMA" : "SMA");
        // With the negative value the upper band overflows towards minus infinity and the lower
        // one towards plus infinity, so both directions are tried on each band.
        for (const char* deviation : {"1e308", "-1e308"}) {
            SCOPED_TRACE(deviation);
            auto host = vqxtest::Load(kEnvelope);
            ASSERT_TRUE(host);
            stftest::RunWith(*host, bars, 15,
                             {{"MA period", "3"}, {"MA type", exponential ? "EMA" : "SMA"}, {"Deviation %", deviation}});
            for (int line : {kUpper, kLower, kUpArrow, kDownArrow})
                EXPECT_EQ(vqxtest::Line(*host, line), std::vector<double>(30, kBlank)) << line;
            const auto closes = stftest::ClosesOf(bars);
            stftest::ExpectSameLine(stftest::OldestFirst(vqxtest::Line(*host, kMid)),
                                    exponential ? stftest::ExponentialAverage(closes, 3)
                                                : stftest::SimpleAverage(closes, 3),
                                    "mid");
            // Blank bands alone would not show this: no infinite or undefined number may have been
            // handed to the host on the way.
            EXPECT_EQ(host->Violations().CountOf(standin::TViolationKind::NonFiniteValue), 0u);
            EXPECT_NO_VIOLATIONS(*host);
        }
    }
}

TEST(Envelope, ThePeriodAtItsUpperBoundGivesBlanksFast) {
    for (const char* type : {"SMA", "EMA"}) {
        SCOPED_TRACE(type);
        auto host = vqxtest::Load(kEnvelope);
        ASSERT_TRUE(host);
        const auto start = std::chrono::steady_clock::now();
        // The period is the largest signed 32-bit value, so adding even 1 to it in that type would
        // overflow. With 400 bars the window can never be full.
        stftest::RunWith(*host, stftest::WeekendChart(400), 15, {{"MA period", "2147483647"}, {"MA type", type}});
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
        for (int line = kUpper; line <= kEmaState; ++line)
            EXPECT_EQ(vqxtest::AllBuffers(*host)[line], std::vector<double>(400, kBlank)) << line;
        // No close may be read at all, which means the plugin has to compare the period with the
        // history before it starts on any sum.
        EXPECT_EQ(host->CallCount("BarClose"), 0u);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(Envelope, AnIndexOutsideTheChartWritesNothing) {
    // Period 1 gives every bar of the chart an average, so missing history cannot explain an empty
    // result. Both types are tried because the exponential one also writes the state buffer.
    stftest::ExpectIndexOutsideChartWritesNothing(kEnvelope, {{"MA period", "1"}});
    stftest::ExpectIndexOutsideChartWritesNothing(kEnvelope, {{"MA period", "1"}, {"MA type", "EMA"}});
}

TEST(Envelope, LiveReplayEndsEqualToAFullRecalculation) {
    // The narrow deviation of 0.02 % keeps the bands close to the price. The second run repeats
    // the check with the exponential average, whose stored state must also survive the replay.
    stftest::ExpectReplayEqualsFull(kEnvelope, {{"MA period", "5"}, {"Deviation %", "0.02"}});
    stftest::ExpectReplayEqualsFull(kEnvelope, {{"MA period", "5"}, {"MA type", "EMA"}, {"Deviation %", "0.02"}});
}

}  // namespace
