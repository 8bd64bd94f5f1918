/*
 * Tests of a plug-in that smooths the four prices, builds Heikin Ashi candles from the result and
 * smooths their open and close again. SmoothedHeikinAshi repeats that chain on bars listed oldest
 * first, so host lines, which run newest first, are reversed with OldestFirst before the
 * comparison. Further tests use three bars worked by hand, periods outside the declared bounds,
 * indexes outside the chart and a live replay. The last test covers MinOf, a small routine that is
 * independent of the plug-in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "BarTable.h"
#include "MinOf.h"
#include "MovingAverageReference.h"
#include "PluginChecks.h"
#include "PluginRun.h"
#include "WeekendChart.h"

namespace {

using stftest::kBlank;
using stftest::TSettings;

const char* kSmoothedHA = "Velmor-SmoothedHA-QX";
// These serve as line numbers, and loops run from kOpen to kClose, so the four must stay
// consecutive.
enum { kOpen, kHigh, kLow, kClose };
// The hidden buffers, after the four lines.
enum { kSmoothedOpen = 4, kRawHAOpen = 8, kSmoothedHAOpen = 10, kRawOpen = 12, kBufferCount = 16 };

TEST(SmoothedHA, RegistersFourCandleLinesTwelveStateBuffersAndItsSettingsInOrder) {
    auto host = vqxtest::Load(kSmoothedHA);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    std::vector<std::string> expected = {"SetIndicatorCaption Velmor Smoothed Heikin Ashi (QX)", "SetIndicatorPane 0",
                                         "SetBlankValue 2147483647", "SetLineCount 4"};
    for (int h = 1; h <= kBufferCount; ++h) expected.push_back("AllocateBuffer " + std::to_string(h));
    for (const char* c :
         {"BindLine 0 1", "BindLine 1 2", "BindLine 2 3", "BindLine 3 4", "SetLineLook 0", "SetLineLook 1",
          "SetLineLook 2", "SetLineLook 3", "SetLineCaption 0 HA Open", "SetLineCaption 1 HA High",
          "SetLineCaption 2 HA Low", "SetLineCaption 3 HA Close", "DeclareSettingGroup Smoothing",
          "DeclareSetting Period before Heikin Ashi kind 1", "SetSettingBounds Period before Heikin Ashi 1 500",
          "DeclareSetting Period after Heikin Ashi kind 1", "SetSettingBounds Period after Heikin Ashi 1 500",
          "DeclareSetting MA type kind 5", "AddSettingChoice MA type EMA", "AddSettingChoice MA type SMA",
          "DeclareSettingGroup Colors", "DeclareSetting Up color kind 11", "DeclareSetting Down color kind 11"})
        expected.push_back(c);
    EXPECT_EQ(r.Calls, expected);
    // ExpectLines wants as many buffers as lines, so it gets a copy cut down to the first four.
    // The registration itself keeps all 16 for the loop below.
    standin::TRegistration lines = r;
    lines.Buffers.resize(4);
    stftest::ExpectLines(lines, {{"HA Open", 10, 0, 1, 0x0040A050, 0},
                                 {"HA High", 10, 0, 1, 0x0040A050, 0},
                                 {"HA Low", 10, 0, 1, 0x005078FF, 0},
                                 {"HA Close", 6, 0, 1, 0x005078FF, 0}});
    // A result of -1 means the buffer is bound to no line, so the state buffers stay invisible.
    for (size_t b = 4; b < kBufferCount; ++b) EXPECT_EQ(r.LineOfBuffer(r.Buffers[b]), -1) << b;
    stftest::ExpectSettings(*host, {{"Smoothing", "Period before Heikin Ashi", 1, "6", std::make_pair(1.0, 500.0), {}},
                                    {"Smoothing", "Period after Heikin Ashi", 1, "2", std::make_pair(1.0, 500.0), {}},
                                    {"Smoothing", "MA type", 5, "0 (EMA)", {}, {"EMA", "SMA"}},
                                    {"Colors", "Up color", 11, "0x40A050", {}, {}},
                                    {"Colors", "Down color", 11, "0x5078FF", {}, {}}});
    EXPECT_EQ(r.Pane, 0);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(SmoothedHA, NewColoursReachTheFourLinesThroughOnParamsChange) {
    auto host = vqxtest::Load(kSmoothedHA);
    ASSERT_TRUE(host);
    // Remembers the length of the call log, so that only the calls made by the colour change are
    // compared.
    const size_t before = host->Registration().Calls.size();
    std::string error;
    ASSERT_TRUE(host->WriteSetting("Up color", "0x123456", &error)) << error;
    host->OnParamsChange();
    const auto& r = host->Registration();
    EXPECT_EQ(std::vector<std::string>(r.Calls.begin() + static_cast<std::ptrdiff_t>(before), r.Calls.end()),
              (std::vector<std::string>{"SetLineLook 0", "SetLineLook 1", "SetLineLook 2", "SetLineLook 3"}));
    standin::TRegistration lines = r;
    lines.Buffers.resize(4);
    // Only the first two lines take the up colour. The other two keep theirs, although their look
    // is set again along with the rest.
    stftest::ExpectLines(lines, {{"HA Open", 10, 0, 1, 0x123456, 0},
                                 {"HA High", 10, 0, 1, 0x123456, 0},
                                 {"HA Low", 10, 0, 1, 0x005078FF, 0},
                                 {"HA Close", 6, 0, 1, 0x005078FF, 0}});
}

// One smoothing stage over values listed oldest first (kBlank where a value
// is missing): the simple mean of the last P values, or an average
// continued with 2 / (P + 1) from the stage's own value at the bar before
// and started at the raw value; a period of 1 passes the values through.
std::vector<double> Smoothed(const std::vector<double>& x, int P, bool simple) {
    std::vector<double> out(x.size(), kBlank);
    for (size_t t = 0; t < x.size(); ++t) {
        // A missing input gives a missing output. In exponential mode it also breaks the chain, so
        // the next present value starts a new average.
        if (x[t] == kBlank) continue;
        if (P <= 1) {
            out[t] = x[t];
        } else if (simple) {
            // With P = 3 the first mean appears at t = 2. The check also keeps t - k below from
            // wrapping under zero.
            if (t + 1 < static_cast<size_t>(P)) continue;
            double sum = 0;
            bool all = true;
            for (int k = 0; k < P; ++k) {
                // A blank is a large number and would spoil the sum, so a single one in the window
                // discards the result.
                all = all && x[t - static_cast<size_t>(k)] != kBlank;
                sum += x[t - static_cast<size_t>(k)];
            }
            if (all) out[t] = sum / P;
        } else {
            const double prev = t > 0 ? out[t - 1] : kBlank;
            // With P = 3 the factor is 0.5, so a previous value of 10 and an input of 12 give 11.
            // The previous value is this stage's output and not the previous input.
            out[t] = prev == kBlank ? x[t] : prev + 2.0 / (P + 1) * (x[t] - prev);
        }
    }
    return out;
}

struct TCandles {
    std::vector<double> Open, High, Low, Close;
};

TCandles SmoothedHeikinAshi(const std::vector<standin::TBar>& bars, int P1, int P2, bool simple) {
    std::vector<double> o, h, l, c;
    for (const auto& b : bars) {
        o.push_back(b.Open);
        h.push_back(b.High);
        l.push_back(b.Low);
        c.push_back(b.Close);
    }
    const auto so = Smoothed(o, P1, simple), sh = Smoothed(h, P1, simple), sl = Smoothed(l, P1, simple),
               sc = Smoothed(c, P1, simple);
    const size_t n = bars.size();
    std::vector<double> haO(n, kBlank), haC(n, kBlank);
    for (size_t t = 0; t < n; ++t) {
        // In simple mode the first P1 - 1 bars have no smoothed prices yet, so the candle chain
        // starts after them.
        if (so[t] == kBlank || sh[t] == kBlank || sl[t] == kBlank || sc[t] == kBlank) continue;
        haC[t] = (so[t] + sh[t] + sl[t] + sc[t]) / 4;
        // The open is the midpoint of the previous candle before the second smoothing, which is
        // why the loop must go from old to new. The first candle has no predecessor and starts
        // from the middle of its own smoothed open and close.
        haO[t] = (t > 0 && haO[t - 1] != kBlank) ? (haO[t - 1] + haC[t - 1]) / 2 : (so[t] + sc[t]) / 2;
    }
    // Only open and close pass through the second stage. High and low come from the first stage.
    const auto shO = Smoothed(haO, P2, simple), shC = Smoothed(haC, P2, simple);
    TCandles out{std::vector<double>(n, kBlank), std::vector<double>(n, kBlank), std::vector<double>(n, kBlank),
                 std::vector<double>(n, kBlank)};
    for (size_t t = 0; t < n; ++t) {
        if (shO[t] == kBlank || shC[t] == kBlank) continue;
        out.Open[t] = shO[t];
        out.Close[t] = shC[t];
        // The two stages can push the open or close beyond the smoothed high or low, so the
        // extremes are widened to contain the body.
        out.High[t] = std::max({sh[t], shO[t], shC[t]});
        out.Low[t] = std::min({sl[t], shO[t], shC[t]});
    }
    return out;
}

struct TSmoothingCase {
    const char* Name;
    int P1, P2;
    int32_t MAType;  // written straight into the variable, as a host may
    bool Simple;
};

class SmoothedHACases : public ::testing::TestWithParam<TSmoothingCase> {};

TEST_P(SmoothedHACases, FollowsTheTwoStagesWorkedOnTheBars) {
    const TSmoothingCase& c = GetParam();
    const auto bars = stftest::WeekendChart(40);
    auto host = vqxtest::Load(kSmoothedHA);
    ASSERT_TRUE(host);
    // The list given to RunWith leaves out the MA type, so the raw value stored here is not
    // written over.
    stftest::StoreRaw(*host, "MA type", c.MAType);
    stftest::RunWith(*host, bars, 15,
                     {{"Period before Heikin Ashi", std::to_string(c.P1)},
                      {"Period after Heikin Ashi", std::to_string(c.P2)}});
    const TCandles expected = SmoothedHeikinAshi(bars, c.P1, c.P2, c.Simple);
    stftest::ExpectSameLine(stftest::OldestFirst(vqxtest::Line(*host, kOpen)), expected.Open, "open");
    stftest::ExpectSameLine(stftest::OldestFirst(vqxtest::Line(*host, kHigh)), expected.High, "high");
    stftest::ExpectSameLine(stftest::OldestFirst(vqxtest::Line(*host, kLow)), expected.Low, "low");
    stftest::ExpectSameLine(stftest::OldestFirst(vqxtest::Line(*host, kClose)), expected.Close, "close");
    // The first candle: at the oldest bar when exponential, at BarCount - P1 - P2 + 1 when simple.
    const auto open = stftest::OldestFirst(vqxtest::Line(*host, kOpen));
    // The first stage uses up P1 - 1 bars and the second another P2 - 1. Periods 6 and 2 give
    // position 6 from the oldest, which is newest-first index 33 on 40 bars.
    const size_t first = c.Simple ? static_cast<size_t>(c.P1 + c.P2 - 2) : 0;
    // With both periods at 1 the first candle is the oldest bar, and first - 1 would wrap around
    // to a huge position.
    if (first > 0) {
        EXPECT_EQ(open[first - 1], kBlank);
    }
    EXPECT_NE(open[first], kBlank);
    EXPECT_NO_VIOLATIONS(*host);
}

// Only the type value 1 is expected to give the simple mean; 0, 2 and -1 all follow the
// exponential reference.
INSTANTIATE_TEST_SUITE_P(Cases, SmoothedHACases,
                         ::testing::Values(TSmoothingCase{"EMADefaults", 6, 2, 0, false},
                                           TSmoothingCase{"SMADefaults", 6, 2, 1, true},
                                           TSmoothingCase{"EMAPeriods1", 1, 1, 0, false},
                                           TSmoothingCase{"SMAPeriods1", 1, 1, 1, true},
                                           TSmoothingCase{"SMAFirstStageOnly", 5, 1, 1, true},
                                           TSmoothingCase{"SMASecondStageOnly", 1, 4, 1, true},
                                           TSmoothingCase{"SMALong", 9, 7, 1, true},
                                           TSmoothingCase{"EMALong", 12, 5, 0, false},
                                           TSmoothingCase{"TypeValue2IsExponential", 3, 3, 2, false},
                                           TSmoothingCase{"NegativeTypeValueIsExponential", 3, 3, -1, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Both periods 1: the plain Heikin Ashi of the raw prices.
TEST(SmoothedHA, PeriodsOfOneGiveThePlainHeikinAshiWorkedByHand) {
    const std::vector<vqxtest::TRow> rows = {
        {"2024-03-08 21:30", 1.1000, 1.1010, 1.0990, 1.1006, 10},
        {"2024-03-08 21:45", 1.1006, 1.1012, 1.1001, 1.1010, 10},
        {"2024-03-10 22:00", 1.0900, 1.0905, 1.0895, 1.0902, 10},
    };
    // A period of 1 passes values through under either average, so both types must give identical
    // candles.
    for (const char* type : {"EMA", "SMA"}) {
        SCOPED_TRACE(type);
        auto host = vqxtest::Load(kSmoothedHA);
        ASSERT_TRUE(host);
        stftest::RunWith(*host, vqxtest::Bars(rows), 15,
                         {{"Period before Heikin Ashi", "1"}, {"Period after Heikin Ashi", "1"}, {"MA type", type}});
        const double c0 = (1.1000 + 1.1010 + 1.0990 + 1.1006) / 4, o0 = (1.1000 + 1.1006) / 2;
        const double c1 = (1.1006 + 1.1012 + 1.1001 + 1.1010) / 4, o1 = (o0 + c0) / 2;
        // The weekend gap does not restart the chain: o2 is (1.100225 + 1.100725) / 2 = 1.100475,
        // far above that bar's own high of 1.0905.
        const double c2 = (1.0900 + 1.0905 + 1.0895 + 1.0902) / 4, o2 = (o1 + c1) / 2;
        // Lines run newest first, so the third candle leads the expected list. The comparison is
        // exact.
        EXPECT_EQ(vqxtest::Line(*host, kOpen), (std::vector<double>{o2, o1, o0}));
        EXPECT_EQ(vqxtest::Line(*host, kClose), (std::vector<double>{c2, c1, c0}));
        // The previous midpoint above the high: the open is the high.
        EXPECT_EQ(vqxtest::Line(*host, kHigh), (std::vector<double>{o2, 1.1012, 1.1010}));
        EXPECT_EQ(vqxtest::Line(*host, kLow), (std::vector<double>{1.0895, 1.1001, 1.0990}));
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(SmoothedHA, WithTheDefaultsTheOldestCandleIsThePlainHeikinAshiOfItsBar) {
    const auto bars = stftest::WeekendChart(12);
    auto host = vqxtest::Load(kSmoothedHA);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, bars, 15, {});
    const auto& b = bars.front();
    // Both exponential stages start at their first input, so the oldest candle shows no smoothing
    // although the periods are 6 and 2.
    const double close = (b.Open + b.High + b.Low + b.Close) / 4, open = (b.Open + b.Close) / 2;
    const int32_t oldest = host->ChartBarCount() - 1;
    EXPECT_EQ(host->LineValue(kOpen, oldest), open);
    EXPECT_EQ(host->LineValue(kClose, oldest), close);
    EXPECT_EQ(host->LineValue(kHigh, oldest), std::max({b.High, open, close}));
    EXPECT_EQ(host->LineValue(kLow, oldest), std::min({b.Low, open, close}));
    const auto all = vqxtest::AllBuffers(*host);
    // The last element belongs to the oldest bar, where the average has just started and therefore
    // still equals the raw open.
    EXPECT_EQ(all[kSmoothedOpen].back(), b.Open);
    EXPECT_EQ(all[kRawOpen].back(), b.Open);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(SmoothedHA, ASimplePeriodLongerThanTheChartLeavesEveryBarBlank) {
    auto host = vqxtest::Load(kSmoothedHA);
    ASSERT_TRUE(host);
    // The period is one more than the 30 bars, so no window ever fills. The type must be SMA,
    // because an exponential average has a value from the oldest bar on.
    stftest::RunWith(*host, stftest::WeekendChart(30), 15, {{"Period before Heikin Ashi", "31"}, {"MA type", "SMA"}});
    for (int line = kOpen; line <= kClose; ++line)
        EXPECT_EQ(vqxtest::Line(*host, line), std::vector<double>(30, kBlank)) << line;
    EXPECT_NO_VIOLATIONS(*host);
}

// Values the dialog never offers, stored straight into the variables.
TEST(SmoothedHA, APeriodBelowOneWritesNothingAndOneAt2147483647GivesBlanksFast) {
    auto zero = vqxtest::Load(kSmoothedHA);
    ASSERT_TRUE(zero);
    stftest::StoreRaw(*zero, "Period after Heikin Ashi", 0);
    stftest::RunWith(*zero, stftest::WeekendChart(30), 15, {});
    // All 16 buffers are checked, hidden ones included, and the zero count of BarOpen calls shows
    // that no open price was read either.
    for (const auto& buffer : vqxtest::AllBuffers(*zero)) EXPECT_EQ(buffer, std::vector<double>(30, kBlank));
    EXPECT_EQ(zero->CallCount("BarOpen"), 0u);
    EXPECT_NO_VIOLATIONS(*zero);

    for (const char* setting : {"Period before Heikin Ashi", "Period after Heikin Ashi"}) {
        SCOPED_TRACE(setting);
        auto host = vqxtest::Load(kSmoothedHA);
        ASSERT_TRUE(host);
        // This value lies far above the declared bound of 500. The other period keeps its default,
        // so adding the two would overflow 32 bits, and looping over such a period for each bar
        // would exceed the time limit.
        stftest::StoreRaw(*host, setting, 2147483647);
        const auto start = std::chrono::steady_clock::now();
        // The simple mean is needed for blanks to be the right answer, as an exponential average
        // would draw from the oldest bar at any period.
        stftest::RunWith(*host, stftest::SampleChart(), 15, {{"MA type", "SMA"}});
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
        for (int line = kOpen; line <= kClose; ++line)
            for (double v : vqxtest::Line(*host, line)) ASSERT_EQ(v, kBlank) << line;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(SmoothedHA, AnIndexOutsideTheChartWritesNothing) {
    // The two calls cover both averages: simple with a shorter first period, then the exponential
    // defaults.
    stftest::ExpectIndexOutsideChartWritesNothing(kSmoothedHA, {{"Period before Heikin Ashi", "3"}, {"MA type", "SMA"}});
    stftest::ExpectIndexOutsideChartWritesNothing(kSmoothedHA, {});
}

TEST(SmoothedHA, LiveReplayEndsEqualToAFullRecalculation) {
    stftest::ExpectReplayEqualsFull(kSmoothedHA, {});
    stftest::ExpectReplayEqualsFull(kSmoothedHA, {{"MA type", "SMA"}, {"Period after Heikin Ashi", "3"}});
}

// The routine the master-candle plug-in shares: the second argument unless
// the first is strictly smaller.
TEST(MinOf, GivesTheSecondArgumentOfAnEqualOrUnorderedPair) {
    EXPECT_EQ(MinOf(1.0, 2.0), 1.0);
    EXPECT_EQ(MinOf(2.0, 1.0), 1.0);
    // The two zeros compare equal, so EXPECT_EQ could not tell which argument came back, while the
    // sign bit can.
    EXPECT_TRUE(std::signbit(MinOf(+0.0, -0.0)));
    EXPECT_FALSE(std::signbit(MinOf(-0.0, +0.0)));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Comparisons with NaN are false, so the second argument is returned whichever side the NaN is
    // on. NaN also differs from itself, so the next check has to use isnan.
    EXPECT_EQ(MinOf(nan, 3.0), 3.0);
    EXPECT_TRUE(std::isnan(MinOf(3.0, nan)));
}

}  // namespace
