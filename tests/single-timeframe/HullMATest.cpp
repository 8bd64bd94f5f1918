#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BarTable.h"
#include "Drivers.h"
#include "MovingAverageReference.h"
#include "PluginChecks.h"
#include "PluginRun.h"
#include "WeekendChart.h"

namespace {

using stftest::kBlank;

const char* kHull = "Velmor-HullMA-QX";

TEST(HullMA, RegistersOneLineAndItsPeriod) {
    auto host = vqxtest::Load(kHull);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    const std::vector<std::string> expected = {
        "SetIndicatorCaption Velmor Hull MA (QX)", "SetIndicatorPane 0", "SetBlankValue 2147483647",
        "SetLineCount 1", "AllocateBuffer 1", "BindLine 0 1", "SetLineLook 0", "SetLineCaption 0 Hull MA",
        "DeclareSettingGroup Hull MA", "DeclareSetting Period kind 1", "SetSettingBounds Period 1 2147483647"};
    // The whole call list is compared, so a call that is added, dropped or moved fails here. Lines
    // count from 0 and buffer handles from 1, hence "BindLine 0 1".
    EXPECT_EQ(r.Calls, expected);
    EXPECT_EQ(r.Buffers.size(), 1u);
    stftest::ExpectLines(r, {{"Hull MA", 0, 0, 2, 0x00FF901E, 0}});
    stftest::ExpectSettings(*host, {{"Hull MA", "Period", 1, "20", std::make_pair(1.0, 2147483647.0), {}}});
    EXPECT_NO_VIOLATIONS(*host);
}

// The weighted mean of the n closes ending at position p (oldest first): the
// newest weighs n.
double Weighted(const std::vector<double>& closes, size_t p, int n) {
    // Needs p >= n - 1, since p - k is unsigned and would wrap below zero. With n = 3 and closes
    // 1, 2, 4 the result is (4 * 3 + 2 * 2 + 1 * 1) / 6 = 17 / 6.
    double sum = 0, weights = 0;
    for (int k = 0; k < n; ++k) {
        sum += closes[p - static_cast<size_t>(k)] * (n - k);
        weights += n - k;
    }
    return sum / weights;
}

// Hull over closes oldest first with the given derived periods; a value where
// the chart holds one bar more than the full period reads, and every close
// that the half period reads.
std::vector<double> ReferenceHull(const std::vector<double>& closes, int period, int half, int root) {
    std::vector<double> out(closes.size(), kBlank);
    for (size_t p = 0; p < closes.size(); ++p) {
        // The deepest close read lies root + period - 2 bars back for the full period and root +
        // half - 2 for the half period. The first test asks for one bar more than that, the second
        // for exactly that. The second decides only when half exceeds period, as with a leftover
        // half; both keep the unsigned positions below from wrapping.
        if (static_cast<int>(p) < root + period - 1 || static_cast<int>(p) < root + half - 2) continue;
        double sum = 0, weights = 0;
        for (int k = 0; k < root; ++k) {
            const size_t q = p - static_cast<size_t>(k);
            // Each step takes twice the half-period mean less the full-period mean, ending k bars
            // back; the outer weights root - k then smooth these differences, 4, 3, 2, 1 for root
            // 4.
            sum += (2 * Weighted(closes, q, half) - Weighted(closes, q, period)) * (root - k);
            weights += root - k;
        }
        out[p] = sum / weights;
    }
    return out;
}

struct TPeriodCase {
    // The cases fit a half of Period / 2 rounded down but at least 1, and a root of the square
    // root rounded to the nearest whole number: 7 gives 3 and 3, while 20 gives 10 and 4.
    int Period, Half, Root;  // the derived periods worked out by hand
};

class HullPeriods : public ::testing::TestWithParam<TPeriodCase> {};

TEST_P(HullPeriods, MatchesTheReferenceOverDerivedPeriods) {
    const TPeriodCase& c = GetParam();
    const auto bars = stftest::WeekendChart(45);
    auto host = vqxtest::Load(kHull);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, bars, 15, {{"Period", std::to_string(c.Period)}});
    const auto expected = ReferenceHull(stftest::ClosesOf(bars), c.Period, c.Half, c.Root);
    const auto line = stftest::OldestFirst(vqxtest::Line(*host, 0));
    stftest::ExpectSameLine(line, expected, "Hull MA");
    // The first value stands at index BarCount - Root - Period.
    EXPECT_EQ(line[static_cast<size_t>(c.Root + c.Period - 2)], kBlank);
    // Together with the check before it this pins the first value to one position: for period 20
    // and root 4, position 22 is blank and 23 holds a value.
    EXPECT_NE(line[static_cast<size_t>(c.Root + c.Period - 1)], kBlank);
    EXPECT_NO_VIOLATIONS(*host);
}

INSTANTIATE_TEST_SUITE_P(Periods, HullPeriods,
                         ::testing::Values(TPeriodCase{1, 1, 1}, TPeriodCase{2, 1, 1}, TPeriodCase{3, 1, 2},
                                           TPeriodCase{4, 2, 2}, TPeriodCase{7, 3, 3}, TPeriodCase{9, 4, 3},
                                           TPeriodCase{20, 10, 4}),
                         [](const auto& info) { return "Period" + std::to_string(info.param.Period); });

TEST(HullMA, PeriodOneIsTheCloseAndPeriodTwoWorkedByHand) {
    const std::vector<vqxtest::TRow> rows = {{"2024-03-08 21:30", 1.10, 1.12, 1.09, 1.11, 10},
                                             {"2024-03-08 21:45", 1.11, 1.14, 1.10, 1.13, 10},
                                             {"2024-03-10 22:00", 1.16, 1.16, 1.16, 1.16, 0},
                                             {"2024-03-10 22:15", 1.16, 1.17, 1.12, 1.12, 10}};
    auto one = vqxtest::Load(kHull);
    ASSERT_TRUE(one);
    stftest::RunWith(*one, vqxtest::Bars(rows), 15, {{"Period", "1"}});
    // With period 1 the half and root are 1 too, so the formula is 2 * close - close, which is
    // exact in doubles and allows an exact comparison. The oldest bar stays blank although its own
    // close would be enough.
    EXPECT_EQ(vqxtest::Line(*one, 0), (std::vector<double>{1.12, 1.16, 1.13, kBlank}));

    auto two = vqxtest::Load(kHull);
    ASSERT_TRUE(two);
    stftest::RunWith(*two, vqxtest::Bars(rows), 15, {{"Period", "2"}});
    const double closes[] = {1.12, 1.16, 1.13, 1.11};  // by bar index
    // The first value stands at index 4 - 1 - 2: one bar more than the formula reads.
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(two->LineValue(0, i), 2 * closes[i] - (2 * closes[i] + closes[i + 1]) / 3, 1e-12) << i;
    // Index 2 has the two closes the formula needs, yet stays blank because of the extra bar asked
    // for. At index 0 the value is 2.24 - (2.24 + 1.16) / 3, about 1.10667.
    EXPECT_EQ(two->LineValue(0, 2), kBlank);
    EXPECT_EQ(two->LineValue(0, 3), kBlank);
    EXPECT_NO_VIOLATIONS(*one);
    EXPECT_NO_VIOLATIONS(*two);
}

TEST(HullMA, TheDefaultOnTwentyFourBarsHasOnlyTheNewestBar) {
    for (int count : {23, 24}) {
        auto host = vqxtest::Load(kHull);
        ASSERT_TRUE(host);
        stftest::RunWith(*host, stftest::WeekendChart(count), 15, {});
        const auto line = vqxtest::Line(*host, 0);
        for (int i = 1; i < count; ++i) EXPECT_EQ(line[static_cast<size_t>(i)], kBlank) << i;
        // Works both ways: root 4 plus period 20 makes 24 bars, so the newest bar must be blank
        // with 23 and must hold a value with 24.
        EXPECT_EQ(line[0] == kBlank, count == 23);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(HullMA, AConstantCloseGivesThatConstant) {
    auto bars = stftest::WeekendChart(40);
    for (auto& bar : bars) bar.Close = 1.2345;
    auto host = vqxtest::Load(kHull);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, bars, 15, {{"Period", "9"}});
    const auto line = stftest::OldestFirst(vqxtest::Line(*host, 0));
    for (size_t p = 0; p < line.size(); ++p) {
        // Root 3 and period 9 put the first value at position 11.
        if (p < 3 + 9 - 1)
            EXPECT_EQ(line[p], kBlank) << p;
        else
            EXPECT_NEAR(line[p], 1.2345, 1e-12) << p;
    }
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(HullMA, TheDerivedPeriodsFollowOnlyOnParamsChange) {
    const auto bars = stftest::WeekendChart(45);
    const auto closes = stftest::ClosesOf(bars);
    auto host = vqxtest::Load(kHull);
    ASSERT_TRUE(host);
    // Market, setting and recalculation are driven one by one here, so that a recalculation can
    // run between the new setting and OnParamsChange.
    host->SetMarket(standin::TMarket(bars, 15), 15);
    std::string error;
    ASSERT_TRUE(host->WriteSetting("Period", "9", &error)) << error;
    standin::FullRecalculation(*host);
    // Still half 10 and root 4, from the default 20.
    stftest::ExpectSameLine(stftest::OldestFirst(vqxtest::Line(*host, 0)), ReferenceHull(closes, 9, 10, 4),
                            "before OnParamsChange");
    // From here half is 4 and root 3, so the first value moves from position 12 to 11 and the
    // values change as well.
    host->OnParamsChange();
    standin::FullRecalculation(*host);
    stftest::ExpectSameLine(stftest::OldestFirst(vqxtest::Line(*host, 0)), ReferenceHull(closes, 9, 4, 3),
                            "after OnParamsChange");
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(HullMA, ALeftoverHalfPeriodLongerThanThePeriodReadsNoBarBeyondTheChart) {
    const auto bars = stftest::WeekendChart(20);
    auto host = vqxtest::Load(kHull);
    ASSERT_TRUE(host);
    host->SetMarket(standin::TMarket(bars, 15), 15);
    std::string error;
    ASSERT_TRUE(host->WriteSetting("Period", "2", &error)) << error;
    standin::FullRecalculation(*host);
    // Half 10 and root 4 from the default 20: the deepest close read is index + 12.
    const auto line = stftest::OldestFirst(vqxtest::Line(*host, 0));
    stftest::ExpectSameLine(line, ReferenceHull(stftest::ClosesOf(bars), 2, 10, 4), "leftover half period");
    // The half period decides here: 4 + 10 - 2 = 12, while the full period of 2 alone would let
    // values start at position 5.
    EXPECT_EQ(line[11], kBlank);
    EXPECT_NE(line[12], kBlank);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(HullMA, ThePeriodAtItsUpperBoundGivesBlanksFast) { stftest::ExpectBlankAtLongestPeriod(kHull, {0}); }

TEST(HullMA, AnIndexOutsideTheChartWritesNothing) {
    stftest::ExpectIndexOutsideChartWritesNothing(kHull, {{"Period", "1"}});
}

TEST(HullMA, LiveReplayEndsEqualToAFullRecalculation) { stftest::ExpectReplayEqualsFull(kHull, {{"Period", "9"}}); }

}  // namespace
