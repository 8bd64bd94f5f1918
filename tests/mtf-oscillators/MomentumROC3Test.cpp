// The three-line momentum and rate-of-change twins: registration, values
// worked by hand (a zero close among them), periods outside the bounds,
// the baseline and the divergence marks without gates.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "../single-timeframe/PluginChecks.h"
#include "BarTable.h"
#include "Drivers.h"
#include "OscillatorCharts.h"
#include "OscillatorReference.h"
#include "PluginRun.h"
#include "ThreeLineRegistration.h"

namespace {

using mtfref::kBlank;
using mtfref::TSettings;

const double B = kBlank;
enum { kBaselineLine = 3, kBullLine = 4, kBearLine = 5 };

struct TTwin {
    const char* Plugin;
    const char* Caption;
    const char* LineCaption[3];
    const char* PeriodsGroup;
    const char* BaselineSetting;
    double Neutral;
};
void PrintTo(const TTwin& c, std::ostream* os) { *os << c.Plugin; }

const TTwin kMomentum{"Velmor-Momentum3-QX", "Velmor Momentum3 MTF (QX)", {"MOM short", "MOM mid", "MOM long"},
                      "Momentum periods",    "Show baseline (100)",       100};
const TTwin kROC{"Velmor-ROC3-QX", "Velmor ROC3 MTF (QX)", {"ROC short", "ROC mid", "ROC long"},
                 "ROC periods",    "Show baseline (0)",    0};

std::string NameOf(const TTwin& t) { return t.Neutral == 100 ? "Momentum3" : "ROC3"; }

class Twin : public ::testing::TestWithParam<TTwin> {};

TEST_P(Twin, RegistersAsItsTablesGive) {
    const TTwin& t = GetParam();
    auto host = vqxtest::Load(t.Plugin);
    ASSERT_TRUE(host);
    mtfref::ExpectThreeLineRegistration(*host, {t.Caption,
                                                std::nullopt,
                                                t.Neutral,
                                                {{t.LineCaption[0], 0, 0, 2, 0xFF901E, 0},
                                                 {t.LineCaption[1], 0, 0, 2, 0x0080F0, 0},
                                                 {t.LineCaption[2], 0, 0, 2, 0x0000FF, 0},
                                                 {nullptr, 0, 2, 1, 0x01000000, 0},
                                                 {"Bull divergence", 3, 0, 2, 0x00A000, 233},
                                                 {"Bear divergence", 3, 0, 2, 0x0000FF, 234}},
                                                {0, 1, 2, 4, 5},
                                                t.PeriodsGroup,
                                                {"14", "25", "50"},
                                                mtfref::TRange{1, 2147483647},
                                                {{t.BaselineSetting, 4, "true", std::nullopt}},
                                                std::nullopt});
}

// Worked by hand on the chart's own bars; rate of change is momentum - 100
// except where the older close is 0.
struct THandCase {
    const char* Name;
    std::vector<double> Closes;  // oldest first
    const char* Period;
    std::vector<double> Momentum, ROC;  // newest first
};

const THandCase kHandCases[] = {
    {"unchanged", {1.25, 1.25, 1.25}, "2", {100, B, B}, {0, B, B}},
    {"one percent higher", {1.2, 1.212}, "1", {101, B}, {1, B}},
    // Bars 0 to 5 reach back 14 bars to a close of 2; bar 6 would need a 21st bar.
    {"twenty bars, period 14",
     {2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 2.0, 2.1, 2.2, 2.3, 2.4, 2.5},
     "14",
     {125, 120, 115, 110, 105, 100, B, B, B, B, B, B, B, B, B, B, B, B, B, B},
     {25, 20, 15, 10, 5, 0, B, B, B, B, B, B, B, B, B, B, B, B, B, B}},
    // An older close of 0 gives the neutral value; a close of 0 over a
    // non-zero one is a fall of all of it.
    {"zero closes", {0, 1.1, 0, 1.2}, "1", {100, 0, 100, B}, {0, -100, 0, B}},
    {"zero close two bars back", {0, 1.1, 1.2}, "2", {100, B, B}, {0, B, B}},
};

TEST_P(Twin, GivesTheValuesWorkedByHand) {
    const TTwin& t = GetParam();
    for (const THandCase& c : kHandCases) {
        auto host = vqxtest::Load(t.Plugin);
        ASSERT_TRUE(host);
        mtfref::RunWith(*host, vqxtest::BarsFromCloses("2024-03-05 09:00", 15, c.Closes), 15, 15,
                        {{"Short period", c.Period}});
        EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, 0), t.Neutral == 100 ? c.Momentum : c.ROC, c.Name));
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// Equal closes Period bars apart give exactly the neutral value, though
// close x 100 / older misses 100 for many prices (99.99999999999999 for
// 1.28002). Runs of 20 equal bars at five-decimal prices, each price coming
// back after one run at another price, so that equal closes also lie on
// either side of a move; periods 1 to 53.
TEST_P(Twin, EqualClosesGiveExactlyTheNeutralValue) {
    const TTwin& t = GetParam();
    const auto distinct = mtfref::FiveDecimalPrices(40, {"1.28002", "1.00007"});
    std::vector<double> prices;
    for (size_t k = 0; k + 1 < distinct.size(); k += 2)
        prices.insert(prices.end(), {distinct[k], distinct[k + 1], distinct[k]});
    const auto bars = mtfref::RunsOfEqualBars(prices, 20);
    size_t equalCloses = 0;
    for (int period = 1; period <= 51; period += 3) {
        const int periods[3] = {period, period + 1, period + 2};
        auto host = vqxtest::Load(t.Plugin);
        ASSERT_TRUE(host);
        mtfref::RunWith(*host, bars, 15, 15,
                        {{"Short period", std::to_string(periods[0])},
                         {"Mid period", std::to_string(periods[1])},
                         {"Long period", std::to_string(periods[2])}});
        const auto closes = mtfref::Closes(*host->ChartSeries());  // oldest first
        const auto tfOf = mtfref::TFBarOfChartBars(*host, 15);
        for (int k = 0; k < 3; ++k) {
            const auto line = vqxtest::Line(*host, k);
            const auto reference = t.Neutral == 100 ? mtfref::Momentum(closes, periods[k])
                                                    : mtfref::RateOfChange(closes, periods[k]);
            ASSERT_TRUE(mtfref::Near(line, mtfref::Stepped(reference, tfOf), "period " + std::to_string(periods[k])));
            for (size_t i = 0; i + static_cast<size_t>(periods[k]) < line.size(); ++i) {
                const size_t newest = closes.size() - 1 - i;
                if (closes[newest] != closes[newest - static_cast<size_t>(periods[k])]) continue;
                ++equalCloses;
                ASSERT_EQ(line[i], t.Neutral) << "period " << periods[k] << ", bar " << i << ", close "
                                              << closes[newest];
            }
        }
        EXPECT_NO_VIOLATIONS(*host);
    }
    EXPECT_GT(equalCloses, 15000u);
}

// Outside the bounds: period 0 compares a close with itself; a negative
// period has no older bar and reads none.
TEST_P(Twin, PeriodsBelowTheBoundsGiveTheNeutralValueOrBlanks) {
    const TTwin& t = GetParam();
    const auto bars = vqxtest::BarsFromCloses("2024-03-05 09:00", 15, {1.1, 1.2, 0, 1.3});
    for (int32_t period : {0, -1, -2147483647 - 1}) {
        auto host = vqxtest::Load(t.Plugin);
        ASSERT_TRUE(host);
        stftest::StoreRaw(*host, "Short period", period);
        host->OnParamsChange();
        host->SetMarket(standin::TMarket(bars, 15), 15);
        standin::FullRecalculation(*host);
        EXPECT_EQ(vqxtest::Line(*host, 0), std::vector<double>(4, period == 0 ? t.Neutral : kBlank)) << period;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST_P(Twin, TheBaselineFollowsItsSettingOnEveryBar) {
    const TTwin& t = GetParam();
    const auto bars = vqxtest::BarsFromCloses("2024-03-05 09:00", 15, {1.1, 1.2, 1.15});
    for (const bool show : {true, false}) {
        auto host = vqxtest::Load(t.Plugin);
        ASSERT_TRUE(host);
        mtfref::RunWith(*host, bars, 15, 15, {{t.BaselineSetting, show ? "true" : "false"}});
        EXPECT_EQ(vqxtest::Line(*host, kBaselineLine), std::vector<double>(3, show ? t.Neutral : kBlank));
        EXPECT_EQ(vqxtest::Line(*host, 0), std::vector<double>(3, kBlank));  // period 14
        // The guide level is registered once and stays.
        ASSERT_EQ(host->Registration().GuideLevels.size(), 1u);
        EXPECT_EQ(host->Registration().GuideLevels[0].Value, t.Neutral);
    }
}

// Momentum of period 1 by chart bar index: bar 11 is a trough at 120 and the
// first trough behind it (bars 16 to 18 are none) is bar 19 at 110, both far
// above the neutral line. The mirror has peaks at 80 and 90.
const std::vector<double> kTroughs = {125, 131, 124, 130, 126, 132, 127, 133, 128, 129, 126, 120, 124, 127, 129,
                                      131, 129, 127, 118, 110, 116, 122, 119, 125, 121, 128, 123, 130, 125, 132};

std::vector<standin::TBar> BarsForMomentum(const std::vector<double>& newestFirst) {
    std::vector<double> closes = {1.0};
    for (auto v = newestFirst.rbegin(); v != newestFirst.rend(); ++v) closes.push_back(closes.back() * *v / 100);
    return vqxtest::BarsFromCloses("2024-03-05 00:00", 15, closes);
}

standin::TBar& AtIndex(std::vector<standin::TBar>& bars, int index) {
    return bars[bars.size() - 1 - static_cast<size_t>(index)];
}

TEST_P(Twin, MarksTroughsAndPeaksAtAnyLevel) {
    const TTwin& t = GetParam();
    for (const bool peaks : {false, true}) {
        std::vector<double> momentum = kTroughs;
        if (peaks)
            for (double& v : momentum) v = 200 - v;
        auto bars = BarsForMomentum(momentum);
        double low = bars.front().Low, high = bars.front().High;
        for (const auto& b : bars) {
            low = std::min(low, b.Low);
            high = std::max(high, b.High);
        }
        if (peaks)
            AtIndex(bars, 11).High = high + 0.01;
        else
            AtIndex(bars, 11).Low = low - 0.01;
        auto host = vqxtest::Load(t.Plugin);
        ASSERT_TRUE(host);
        mtfref::RunWith(*host, bars, 15, 15, {{"Short period", "1"}});
        const auto line = vqxtest::Line(*host, 0);
        for (size_t i = 0; i < momentum.size(); ++i)
            ASSERT_NEAR(line[i], momentum[i] - 100 + t.Neutral, 1e-9) << "bar " << i;
        EXPECT_EQ(host->LineValue(kBullLine, 11), peaks ? kBlank : line[11]) << "peaks " << peaks;
        EXPECT_EQ(host->LineValue(kBearLine, 11), peaks ? line[11] : kBlank) << "peaks " << peaks;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST_P(Twin, TheSampleIsMarkedAsTheStepWithoutGatesGives) {
    const TTwin& t = GetParam();
    for (const char* tf : {"Chart", "H1"}) {
        auto host = vqxtest::Load(t.Plugin);
        ASSERT_TRUE(host);
        mtfref::RunWith(*host, mtfref::SampleBars(15, 3), 15, 15,
                        {{"Short timeframe", tf}, {"Divergence lookback", "60"}});
        const auto marks = mtfref::DivergenceReference(vqxtest::Line(*host, 0), mtfref::ChartLows(*host),
                                                       mtfref::ChartHighs(*host), 60, true, std::nullopt,
                                                       mtfref::TFBarsOfLine(*host, "Short timeframe"));
        EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, kBullLine), marks.Bull, std::string("bull ") + tf, 0));
        EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, kBearLine), marks.Bear, std::string("bear ") + tf, 0));
        size_t count = 0;
        for (const auto* line : {&marks.Bull, &marks.Bear})
            for (double v : *line) count += v != kBlank;
        EXPECT_GT(count, 0u) << tf;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

INSTANTIATE_TEST_SUITE_P(Twins, Twin, ::testing::Values(kMomentum, kROC),
                         [](const auto& info) { return NameOf(info.param); });

}  // namespace
