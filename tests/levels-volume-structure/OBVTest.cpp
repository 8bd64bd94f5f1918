/*
 * Checks a plug-in that keeps a running sum of volume, signed by whether the close rose or fell
 * from the bar before. A bar's sum is built on the value already stored for the next older bar, so
 * bars have to be calculated from the oldest to the newest. The tests work small charts by hand,
 * then break that order, repeat the newest bar and go past the end of the chart. Last, a live
 * replay is compared with a full recalculation.
 */
#include <gtest/gtest.h>

#include <vector>

#include "BarTable.h"
#include "PluginRun.h"
#include "SampleData.h"

namespace {

using vqxtest::Bars;
using vqxtest::Line;

const char* kOBV = "Velmor-OBV-QX";

TEST(OBV, RegistersOneSolidLineInAPaneOfItsOwnAndAHeadingAlone) {
    auto host = vqxtest::Load(kOBV);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    EXPECT_EQ(r.Caption, "Velmor OBV (QX)");
    EXPECT_EQ(r.Pane, 1);
    EXPECT_EQ(r.BlankMarker, 2147483647.0);
    EXPECT_EQ(r.LineCount, 1);
    ASSERT_EQ(r.Buffers.size(), 1u);
    ASSERT_EQ(r.Lines.size(), 1u);
    EXPECT_EQ(r.Lines[0].BufferHandle, r.Buffers[0]);
    ASSERT_TRUE(r.Lines[0].Look);
    EXPECT_EQ(r.Lines[0].Look->DrawKind, 0);
    EXPECT_EQ(r.Lines[0].Look->PenStyle, 0);
    EXPECT_EQ(r.Lines[0].Look->Width, 2);
    EXPECT_EQ(r.Lines[0].Look->Color, 0xE09000u);
    EXPECT_EQ(r.Lines[0].Caption, "OBV");
    EXPECT_FALSE(r.Lines[0].Glyph || r.Lines[0].Offset);
    // The heading is declared although no setting stands under it.
    EXPECT_EQ(r.Groups, std::vector<std::string>{"OBV"});
    EXPECT_TRUE(r.Settings.empty());
    EXPECT_FALSE(r.ScaleBounds);
    EXPECT_TRUE(r.GuideLevels.empty());
    const std::vector<std::string> order = {
        "SetIndicatorCaption Velmor OBV (QX)", "SetIndicatorPane 1", "SetBlankValue 2147483647", "SetLineCount 1",
        "AllocateBuffer 1", "BindLine 0 1", "SetLineLook 0", "SetLineCaption 0 OBV", "DeclareSettingGroup OBV"};
    EXPECT_EQ(r.Calls, order);
}

// Worked by hand: up closes add their volume, down closes subtract it, equal
// closes carry the sum; zero and negative volumes are used as they come.
TEST(OBV, RunningSumOnAHandWorkedChart) {
    const std::vector<vqxtest::TRow> rows = {
        {"2024-03-08 21:58", 1.1000, 1.1003, 1.0998, 1.1000, 15},  // oldest: 0
        {"2024-03-08 21:59", 1.1000, 1.1006, 1.0999, 1.1004, 30},  // up: +30 = 30
        {"2024-03-10 22:00", 1.1010, 1.1012, 1.1001, 1.1002, 12},  // weekend gap, down: -12 = 18
        {"2024-03-10 22:01", 1.1002, 1.1002, 1.1002, 1.1002, 99},  // flat: 18
        {"2024-03-10 22:02", 1.1002, 1.1009, 1.1002, 1.1008, 0},   // up, zero volume: 18
        {"2024-03-10 22:03", 1.1008, 1.1011, 1.1005, 1.1010, -5},  // up, negative volume: 13
        {"2024-03-10 22:04", 1.1010, 1.1010, 1.0990, 1.0991, 7},   // down: 6
    };
    auto host = vqxtest::Load(kOBV);
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, Bars(rows), 1);
    // Read newest first, so the list is the reverse of the rows above: 6 belongs to 22:04 and the
    // final 0 to the oldest bar.
    EXPECT_EQ(Line(*host, 0), (std::vector<double>{6, 13, 18, 18, 18, 30, 0}));
    EXPECT_NO_VIOLATIONS(*host);
    // Counted on its own because the check above does not cover this kind. Zero shows that no bar
    // was calculated before the older one it builds on.
    EXPECT_EQ(host->Violations().CountOf(standin::TViolationKind::UnwrittenRead), 0u);
}

TEST(OBV, AOneBarChartHoldsZero) {
    auto host = vqxtest::Load(kOBV);
    ASSERT_TRUE(host);
    // The bar closes above its open and has a volume of 500, yet the sum is 0: only the close of
    // an earlier bar counts, and there is none.
    vqxtest::RunFull(*host, Bars({{"2024-03-04 10:00", 1.1, 1.2, 1.0, 1.15, 500}}), 1);
    EXPECT_EQ(Line(*host, 0), std::vector<double>{0.0});
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(OBV, AnIndexAtOrBeyondTheOldestBarWritesZeroAndReadsNoBar) {
    auto host = vqxtest::Load(kOBV);
    ASSERT_TRUE(host);
    host->SetMarket(standin::TMarket(Bars({{"2024-03-04 10:00", 1, 1, 1, 1, 1},
                                           {"2024-03-04 10:01", 1, 2, 1, 2, 5},
                                           {"2024-03-04 10:02", 2, 3, 2, 3, 7}}),
                                     1),
                    1);
    // With three bars the oldest has index 2. The others lie beyond it or below zero, and none of
    // the four may lead to a read of a close or volume.
    for (int32_t index : {2, 3, 50, -1}) host->Calculate(index);
    EXPECT_EQ(host->CallCount("BarClose"), 0u);
    EXPECT_EQ(host->CallCount("BarVolume"), 0u);
    EXPECT_EQ(host->LineValue(0, 2), 0.0);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(OBV, RecomputingTheFormingBarNeverAccumulates) {
    auto host = vqxtest::Load(kOBV);
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, Bars({{"2024-03-04 10:00", 1.0, 1.0, 1.0, 1.0, 1},
                                  {"2024-03-04 10:01", 1.0, 1.2, 1.0, 1.1, 40},
                                  {"2024-03-04 10:02", 1.1, 1.3, 1.1, 1.2, 3}}),
                     1);
    // Every expected value below starts from this 40, so the test stops if it is wrong.
    ASSERT_EQ(host->LineValue(0, 1), 40.0);
    // The forming bar's volume grows while its close moves above and below.
    const struct {
        // Each tick is worked from the 40 and the close of 1.1 on bar 1: 40 + 3 = 43, 40 - 9 = 31,
        // an equal close leaves 40, and 40 + 20 = 60. Building on the previous tick would give 43
        // - 9 = 34 at the second one.
        double close, volume, expected;
    } ticks[] = {{1.2, 3, 43}, {1.05, 9, 31}, {1.1, 12, 40}, {1.15, 20, 60}};
    for (const auto& t : ticks) {
        auto bar = host->Market().BaseBars()[2];
        bar.Close = t.close;
        // High and low only widen, so the bar always contains its close.
        bar.High = std::max(bar.High, t.close);
        bar.Low = std::min(bar.Low, t.close);
        bar.Volume = t.volume;
        host->Market().UpdateNewestBase(bar);
        host->Calculate(0);
        EXPECT_EQ(host->LineValue(0, 0), t.expected);
    }
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(OBV, ABlankBarBeforeRestartsTheSumFromZero) {
    auto host = vqxtest::Load(kOBV);
    ASSERT_TRUE(host);
    host->SetMarket(standin::TMarket(Bars({{"2024-03-04 10:00", 1.0, 1.0, 1.0, 1.0, 1},
                                           {"2024-03-04 10:01", 1.0, 1.2, 0.9, 0.95, 40}}),
                                     1),
                    1);
    // Bar 1 never computed: the host returns its blank marker there.
    host->Calculate(0);
    // The close falls from 1.0 to 0.95, so 40 is subtracted from zero. Taking the blank marker for
    // a sum would give 2147483607.
    EXPECT_EQ(host->LineValue(0, 0), -40.0);
    // That read of a position never written is the behaviour under test.
    EXPECT_EQ(host->Violations().CountOf(standin::TViolationKind::UnwrittenRead), 1u);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(OBV, LiveReplayEndsEqualToAFullRecalculation) {
    standin::TSampleOptions sample;
    sample.Weeks = 1;
    const auto bars = standin::GenerateSample(sample);
    // On the 15-minute chart several one-minute bars share a chart bar, so its sum has to be
    // worked out again as its volume grows.
    for (int chartPeriod : {1, 15}) {
        auto live = vqxtest::Load(kOBV);
        auto full = vqxtest::Load(kOBV);
        ASSERT_TRUE(live && full);
        live->SetMarket(standin::TMarket(bars, 1), chartPeriod);
        standin::LiveReplay(*live, {static_cast<int32_t>(bars.size() / 2), 4});
        vqxtest::RunFull(*full, bars, 1, chartPeriod);
        EXPECT_TRUE(vqxtest::SameBuffers(*live, *full)) << "chart M" << chartPeriod;
        EXPECT_NO_VIOLATIONS(*live);
    }
}

}  // namespace
