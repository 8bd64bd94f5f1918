/*
 * Loads the Stochastic RSI plug-in into a test host and checks its registration, its numbers and
 * its behaviour at awkward settings. ReferenceStochRSI works the same stages independently from
 * the closes, oldest first, while the host's buffers come newest first, so ExpectReference turns
 * them round before comparing. The tests that use it pass one TPeriods to both RunPeriods and
 * ExpectReference, since plug-in and reference must work with the same periods. Other tests pin
 * results that can be worked by hand: where a stage starts, flat ranges, and periods too long for
 * the chart.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "BarTable.h"
#include "MovingAverageReference.h"
#include "OscillatorReference.h"
#include "PluginChecks.h"
#include "PluginRun.h"
#include "WeekendChart.h"

namespace {

using stftest::kBlank;
using stftest::TSettings;

const char* kStochRSI = "Velmor-StochRSI-QX";
// These index the result of AllBuffers, so their order must be that in which the plug-in allocates
// its buffers; kK and kD double as line numbers 0 and 1. kBufferCount stays last so that it equals
// the number of buffers, 7.
enum { kK, kD, kGain, kLoss, kRsi, kRaw, kSmoothedK, kBufferCount };

TEST(StochRSI, RegistersItsPaneLinesStateBuffersAndSettingsInOrder) {
    auto host = vqxtest::Load(kStochRSI);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    std::vector<std::string> expected = {"SetIndicatorCaption Velmor Stoch RSI (QX)", "SetIndicatorPane 1",
                                         "SetScaleBounds 0 100", "AddGuideLevel 20", "AddGuideLevel 50",
                                         "AddGuideLevel 80", "SetBlankValue 2147483647", "SetLineCount 2"};
    for (int h = 1; h <= kBufferCount; ++h) expected.push_back("AllocateBuffer " + std::to_string(h));
    for (const char* c : {"BindLine 0 1", "SetLineLook 0", "SetLineCaption 0 %K", "BindLine 1 2", "SetLineLook 1",
                          "SetLineCaption 1 %D", "DeclareSettingGroup Stochastic RSI"})
        expected.push_back(c);
    for (const char* name : {"RSI period", "Stoch period", "Smooth K", "Smooth D"}) {
        expected.push_back(std::string("DeclareSetting ") + name + " kind 1");
        expected.push_back(std::string("SetSettingBounds ") + name + " 1 2147483647");
    }
    EXPECT_EQ(r.Calls, expected);
    // A copy cut to the first two buffers leaves just the drawn lines for ExpectLines; the five
    // hidden buffers are checked below to belong to no line.
    standin::TRegistration lines = r;
    lines.Buffers.resize(2);
    stftest::ExpectLines(lines, {{"%K", 0, 0, 2, 0x00FF901E, 0}, {"%D", 0, 0, 1, 0x000045FF, 0}});
    for (size_t b = 2; b < kBufferCount; ++b) EXPECT_EQ(r.LineOfBuffer(r.Buffers[b]), -1) << b;
    ASSERT_EQ(r.GuideLevels.size(), 3u);
    for (size_t g = 0; g < 3; ++g) {
        EXPECT_EQ(r.GuideLevels[g].Value, 20.0 + 30.0 * static_cast<double>(g));
        EXPECT_EQ(r.GuideLevels[g].PenStyle, 2);
        EXPECT_EQ(r.GuideLevels[g].Width, 1);
        EXPECT_EQ(r.GuideLevels[g].Color, 0x01000000u);
    }
    EXPECT_EQ(r.ScaleBounds, std::make_pair(0.0, 100.0));
    const auto bounds = std::make_pair(1.0, 2147483647.0);
    stftest::ExpectSettings(*host, {{"Stochastic RSI", "RSI period", 1, "14", bounds, {}},
                                    {"Stochastic RSI", "Stoch period", 1, "14", bounds, {}},
                                    {"Stochastic RSI", "Smooth K", 1, "3", bounds, {}},
                                    {"Stochastic RSI", "Smooth D", 1, "3", bounds, {}}});
    EXPECT_NO_VIOLATIONS(*host);
}

struct TPeriods {
    int R, S, K, D;
};

// The seven buffers worked oldest first: Wilder's RSI, its place within its
// range over S bars (0 on a flat range), and the simple means over K and D.
std::vector<std::vector<double>> ReferenceStochRSI(const std::vector<double>& closes, const TPeriods& p) {
    const size_t n = closes.size();
    const mtfref::TWilderRSI rsi = mtfref::WilderRSI(closes, p.R);
    std::vector<double> raw(n, kBlank), k(n, kBlank), d(n, kBlank);
    // The mean of v over the `period` values ending at t; kBlank when one is missing.
    const auto mean = [](const std::vector<double>& v, size_t t, int period) {
        // As t is unsigned, this also keeps t - j from wrapping below 0. For a period of 3 the
        // first full window ends at t = 2.
        if (t + 1 < static_cast<size_t>(period)) return kBlank;
        double sum = 0;
        for (int j = 0; j < period; ++j) {
            const double x = v[t - static_cast<size_t>(j)];
            // One blank makes the whole mean blank, so a smoothing stage starts period - 1 bars
            // after the stage it reads.
            if (x == kBlank) return kBlank;
            sum += x;
        }
        return sum / period;
    };
    for (size_t t = 0; t < n; ++t) {
        if (rsi.RSI[t] == kBlank || t + 1 < static_cast<size_t>(p.S)) continue;
        double lo = rsi.RSI[t], hi = rsi.RSI[t];
        bool all = true;
        for (int j = 0; j < p.S; ++j) {
            const double x = rsi.RSI[t - static_cast<size_t>(j)];
            // A blank in the window spoils lo and hi too, but such a bar is dropped after the
            // loop, before they are used.
            all = all && x != kBlank;
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        if (!all) continue;
        // The flat case must come first, or it would divide 0 by 0. For a window of 40, 60, 55
        // ending at 55, the result is (55 - 40) / 20 * 100 = 75.
        raw[t] = hi == lo ? 0 : (rsi.RSI[t] - lo) / (hi - lo) * 100;
    }
    // k must be complete before d, which averages it. With periods 14, 14, 3, 3 the RSI starts at
    // t = 14, raw at 27, k at 29 and d at 31.
    for (size_t t = 0; t < n; ++t) k[t] = mean(raw, t, p.K);
    for (size_t t = 0; t < n; ++t) d[t] = mean(k, t, p.D);
    std::vector<std::vector<double>> buffers(kBufferCount);
    buffers[kK] = k;
    buffers[kD] = d;
    buffers[kGain] = rsi.Gain;
    buffers[kLoss] = rsi.Loss;
    buffers[kRsi] = rsi.RSI;
    buffers[kRaw] = raw;
    buffers[kSmoothedK] = k;
    return buffers;
}

// Sets all four periods, so no default takes part; the names must match those the plug-in
// declares.
void RunPeriods(standin::THost& host, const std::vector<standin::TBar>& bars, const TPeriods& p) {
    stftest::RunWith(host, bars, 15,
                     {{"RSI period", std::to_string(p.R)},
                      {"Stoch period", std::to_string(p.S)},
                      {"Smooth K", std::to_string(p.K)},
                      {"Smooth D", std::to_string(p.D)}});
}

// Compares the hidden buffers as well as the lines, so a fault in an early stage shows under that
// stage's name and not just as a wrong %D.
void ExpectReference(const standin::THost& host, const std::vector<standin::TBar>& bars, const TPeriods& p) {
    const auto expected = ReferenceStochRSI(stftest::ClosesOf(bars), p);
    const auto all = vqxtest::AllBuffers(host);
    const char* names[kBufferCount] = {"%K", "%D", "GainAverage", "LossAverage", "RsiLine", "RawStoch", "SmoothedK"};
    for (size_t b = 0; b < kBufferCount; ++b) stftest::ExpectSameLine(stftest::OldestFirst(all[b]), expected[b], names[b]);
}

struct TPeriodCase {
    const char* Name;
    TPeriods Periods;
};

class StochRSIPeriods : public ::testing::TestWithParam<TPeriodCase> {};

TEST_P(StochRSIPeriods, MatchesTheStagesWorkedOnTheCloses) {
    const TPeriods& p = GetParam().Periods;
    // Every seventh bar flat: unchanged closes count as falls of 0.
    const auto bars = stftest::WeekendChart(90);
    auto host = vqxtest::Load(kStochRSI);
    ASSERT_TRUE(host);
    RunPeriods(*host, bars, p);
    ExpectReference(*host, bars, p);
    // %D starts at BarCount - R - S - K - D + 2.
    const auto d = vqxtest::Line(*host, kD);
    // The RSI needs R changes and each later stage its period less one more bars, so %D starts at
    // t = R + S + K + D - 3, which is index BarCount - 1 - t. For 14, 14, 3, 3 on 90 bars that is
    // t = 31, index 58.
    const size_t first = bars.size() - static_cast<size_t>(p.R + p.S + p.K + p.D) + 2;
    EXPECT_NE(d[first], kBlank);
    // The next index is the bar before, where %D must still be blank. It exists because four
    // periods of at least 1 put first at BarCount - 2 or lower.
    EXPECT_EQ(d[first + 1], kBlank);
    EXPECT_NO_VIOLATIONS(*host);
}

// The periods add up to 34, 16, 4, 17 and 17, well below the 90 bars; a sum above BarCount + 2
// would wrap the unsigned start index.
INSTANTIATE_TEST_SUITE_P(Cases, StochRSIPeriods,
                         ::testing::Values(TPeriodCase{"Defaults", {14, 14, 3, 3}}, TPeriodCase{"Short", {5, 5, 3, 3}},
                                           TPeriodCase{"AllOne", {1, 1, 1, 1}}, TPeriodCase{"Mixed", {2, 10, 1, 4}},
                                           TPeriodCase{"LongSmoothing", {3, 2, 7, 5}}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(StochRSI, TheDefaultsStartEachStageWhereItsHistoryAllows) {
    const auto bars = stftest::WeekendChart(40);
    auto host = vqxtest::Load(kStochRSI);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, bars, 15, {});
    const auto all = vqxtest::AllBuffers(*host);
    const size_t n = bars.size();
    // Indices count back from the newest bar, so t = 14, 27, 29 and 31 become n - 15, n - 28, n -
    // 30 and n - 32.
    const std::pair<int, size_t> starts[] = {{kRsi, n - 15}, {kRaw, n - 28}, {kK, n - 30}, {kD, n - 32}};
    for (const auto& [buffer, index] : starts) {
        EXPECT_NE(all[static_cast<size_t>(buffer)][index], kBlank) << buffer;
        EXPECT_EQ(all[static_cast<size_t>(buffer)][index + 1], kBlank) << buffer;
    }
    EXPECT_NO_VIOLATIONS(*host);
}

// A flat RSI over the window has a range of 0: the stochastic is 0, never NaN.
TEST(StochRSI, FlatAndOneWayClosesGiveZeroNotNaN) {
    struct TCase {
        const char* Name;
        double Step;  // close change per bar
        double RSI;
    };
    // With no change at all the RSI is taken as 50, with gains only as 100, with losses only as 0.
    // Each stays constant, so the stochastic's range is 0 in all three cases.
    for (const TCase& c : {TCase{"flat", 0, 50}, TCase{"rising", 0.0001, 100}, TCase{"falling", -0.0001, 0}}) {
        SCOPED_TRACE(c.Name);
        std::vector<standin::TBar> bars;
        for (int i = 0; i < 40; ++i) {
            const double close = 1.2 + c.Step * i;
            // Times are in days, so 1/96 is fifteen minutes.
            bars.push_back({vqxtest::At("2024-03-10 22:00") + i / 96.0, close, close, close, close, 0});
        }
        auto host = vqxtest::Load(kStochRSI);
        ASSERT_TRUE(host);
        stftest::RunWith(*host, bars, 15, {{"RSI period", "5"}, {"Stoch period", "4"}});
        const auto all = vqxtest::AllBuffers(*host);
        // A period of 5 gives the first RSI at t = 5, which is index 34 of 40; the stochastic over
        // 4 follows at t = 8, index 31.
        for (size_t i = 0; i + 5 < bars.size(); ++i) ASSERT_EQ(all[kRsi][i], c.RSI) << i;
        for (size_t i = 0; i + 8 < bars.size(); ++i) ASSERT_EQ(all[kRaw][i], 0.0) << i;
        // Smooth K and Smooth D keep their default of 3, adding two bars each: %D starts at t =
        // 12, index 27, and the loop stops there for both lines.
        for (size_t i = 0; i + 12 < bars.size(); ++i) {
            ASSERT_EQ(all[kK][i], 0.0) << i;
            ASSERT_EQ(all[kD][i], 0.0) << i;
        }
        EXPECT_EQ(host->Violations().CountOf(standin::TViolationKind::NonFiniteValue), 0u);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(StochRSI, AFlatRunInsideAWavingChartFollowsTheReference) {
    const auto bars = stftest::WithFlatBars(stftest::SampleChart(), 200, 60);
    // On unchanged closes Wilder's smoothing with period 6 scales both averages by 5/6 per bar, so
    // their ratio and the RSI stand still but for rounding. A flat run longer than the
    // stochastic's window therefore brings its range down to 0 or close to it.
    const TPeriods p{6, 8, 3, 3};
    auto host = vqxtest::Load(kStochRSI);
    ASSERT_TRUE(host);
    RunPeriods(*host, bars, p);
    ExpectReference(*host, bars, p);
    EXPECT_EQ(host->Violations().CountOf(standin::TViolationKind::NonFiniteValue), 0u);
    EXPECT_NO_VIOLATIONS(*host);
}

// All periods 1: the RSI is 100, 0 or 50 by the sign of the bar's change.
TEST(StochRSI, PeriodsOfOneWorkedByHand) {
    auto host = vqxtest::Load(kStochRSI);
    ASSERT_TRUE(host);
    // The changes are up, none and down, giving an RSI of 100, 50 and 0, read back newest first;
    // the oldest bar has no change and stays blank. A window of one value has no range, so the
    // later stages are 0 wherever the RSI exists.
    RunPeriods(*host, vqxtest::BarsFromCloses("2024-03-08 21:15", 15, {1.10, 1.12, 1.12, 1.11}), {1, 1, 1, 1});
    const auto all = vqxtest::AllBuffers(*host);
    EXPECT_EQ(all[kRsi], (std::vector<double>{0, 50, 100, kBlank}));
    EXPECT_EQ(all[kRaw], (std::vector<double>{0, 0, 0, kBlank}));
    EXPECT_EQ(all[kK], (std::vector<double>{0, 0, 0, kBlank}));
    EXPECT_EQ(all[kD], (std::vector<double>{0, 0, 0, kBlank}));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(StochRSI, AStochPeriodLongerThanTheRSIHistoryLeavesKAndDBlank) {
    auto host = vqxtest::Load(kStochRSI);
    ASSERT_TRUE(host);
    // Thirty bars give an RSI from t = 14 to 29, which is 16 values, one fewer than the 17 the
    // stochastic needs.
    RunPeriods(*host, stftest::WeekendChart(30), {14, 17, 1, 1});
    const auto all = vqxtest::AllBuffers(*host);
    EXPECT_NE(all[kRsi][0], kBlank);
    for (int b : {kRaw, kSmoothedK, kK, kD}) EXPECT_EQ(all[static_cast<size_t>(b)], std::vector<double>(30, kBlank)) << b;
    EXPECT_NO_VIOLATIONS(*host);
}

// Each period at its upper bound blanks its stage and the later ones, at once.
TEST(StochRSI, APeriodAtItsUpperBoundGivesBlanksFast) {
    struct TCase {
        const char* Setting;
        int FirstBlank;  // the stage that goes blank, and all after it
    };
    // FirstBlank indexes this list, so it must keep the order in which the stages feed one
    // another.
    const int order[] = {kRsi, kRaw, kSmoothedK, kD};
    for (const TCase& c : {TCase{"RSI period", 0}, TCase{"Stoch period", 1}, TCase{"Smooth K", 2}, TCase{"Smooth D", 3}}) {
        SCOPED_TRACE(c.Setting);
        auto host = vqxtest::Load(kStochRSI);
        ASSERT_TRUE(host);
        // The clock starts after loading, so the limit covers the run alone; a loop over the
        // period instead of the bars would exceed it.
        const auto start = std::chrono::steady_clock::now();
        stftest::RunWith(*host, stftest::SampleChart(), 15, {{c.Setting, "2147483647"}});
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
        const auto all = vqxtest::AllBuffers(*host);
        for (int stage = 0; stage < 4; ++stage) {
            const auto& values = all[static_cast<size_t>(order[stage])];
            const bool blank = std::all_of(values.begin(), values.end(), [](double v) { return v == kBlank; });
            // Works both ways: the stages before the oversized period must still hold values, and
            // those from it on must be wholly blank.
            EXPECT_EQ(blank, stage >= c.FirstBlank) << "stage " << stage;
        }
        // With no RSI possible, the plug-in is expected to give up before reading a single close.
        if (c.FirstBlank == 0) {
            EXPECT_EQ(host->CallCount("BarClose"), 0u);
        }
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(StochRSI, AnIndexOutsideTheChartWritesNothing) {
    stftest::ExpectIndexOutsideChartWritesNothing(kStochRSI, {{"RSI period", "1"}, {"Stoch period", "2"}});
}

TEST(StochRSI, LiveReplayEndsEqualToAFullRecalculation) {
    stftest::ExpectReplayEqualsFull(kStochRSI, {});
    // Short, unequal periods on top of the defaults; a Smooth D of 1 makes %D a plain copy of %K.
    stftest::ExpectReplayEqualsFull(kStochRSI, {{"RSI period", "3"}, {"Stoch period", "5"}, {"Smooth D", "1"}});
}

}  // namespace
