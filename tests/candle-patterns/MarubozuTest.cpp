#include <gtest/gtest.h>

#include "CandleTables.h"
#include "PluginRun.h"

namespace {

using namespace cdltest;

const char* kMarubozu = "Velmor-Marubozu-QX";

// Bars 1 to 4 all span 8.0, so the yardstick is 8: the range must exceed
// 2.4, the body 6.4, and each shadow may reach 0.64 (0.5 with a shadow ratio
// of 1/16). Bar 1's body is 7 with shadows of 0.5; the mark sits 2 below it.
const TCandles kBullishMarubozu = {
    {100, 108, 100, 104},
    {101, 108, 100, 107},      // bar 4
    {107, 108, 100, 101},      // bar 3
    {102, 108, 100, 106},      // bar 2
    {100.5, 108, 100, 107.5},  // bar 1
    {100.5, 108, 100, 107.5},  // bar 0: a marubozu too, but still forming
};

TEST(Marubozu, RegistersTwoArrowLinesAndItsSettings) {
    auto host = vqxtest::Load(kMarubozu);
    ASSERT_TRUE(host);
    // PatternFrameCalls supplies the opening calls, and the loop appends this plug-in's settings
    // in the order they are declared. The whole list is compared, so an added, missing or
    // reordered call fails the test.
    auto calls = PatternFrameCalls("Velmor Marubozu (QX)", "Bullish Marubozu", "Bearish Marubozu");
    for (const char* c : {"DeclareSetting Show Bullish Marubozu kind 4", "DeclareSetting Show Bearish Marubozu kind 4",
                          "DeclareSettingGroup Detection", "DeclareSetting Min range vs avg (0.30) kind 2",
                          "DeclareSetting Min body vs avg (0.80) kind 2",
                          "DeclareSetting Max shadow vs range (0.08) kind 2", "DeclareSetting Avg-range bars (4) kind 1",
                          "SetSettingBounds Avg-range bars (4) 1 2147483647"})
        calls.push_back(c);
    EXPECT_EQ(host->Registration().Calls, calls);
    stftest::ExpectLines(host->Registration(), {{"Bullish Marubozu", 3, 0, 2, 0x20A040, 233},
                                                {"Bearish Marubozu", 3, 0, 2, 0x4763FF, 234}});
    // The switches come before any heading.
    stftest::ExpectSettings(*host, {{"", "Show Bullish Marubozu", 4, "true", {}, {}},
                                    {"", "Show Bearish Marubozu", 4, "true", {}, {}},
                                    {"Detection", "Min range vs avg (0.30)", 2, ExactText(0.3).c_str(), {}, {}},
                                    {"Detection", "Min body vs avg (0.80)", 2, ExactText(0.8).c_str(), {}, {}},
                                    {"Detection", "Max shadow vs range (0.08)", 2, ExactText(0.08).c_str(), {}, {}},
                                    {"Detection", "Avg-range bars (4)", 1, "4", std::make_pair(1.0, 2147483647.0), {}}});
    EXPECT_NO_VIOLATIONS(*host);
}

// Each near miss breaks one rule; the bearish marubozu is the mirror image of each row.
TEST(Marubozu, TheMarubozuAndItsNearMissesWorkedByHand) {
    // One sixteenth of the range 8 is exactly 0.5 in binary, so the equality row tests the limit
    // itself and not a rounding error. The two rows beyond it have a shadow of 0.5625 but a body
    // of 6.9375, still above 6.4, so only the shadow rule fails.
    const stftest::TSettings sixteenth = {{"Max shadow vs range (0.08)", "0.0625"}};
    // Range and body must be strictly greater than their limits: ratio 1 sets the range 8 against
    // 8, and ratio 0.875 sets the body 7 against 7. A shadow may equal its limit.
    const std::vector<TPatternCase> cases = {
        {"long body, short shadows", nullptr, {}, true},
        {"a flat bar", [](TCandles& t) { AtIndex(t, 1) = {104, 104, 104, 104}; }, {}, false},
        {"range equal to A x ratio", nullptr, {{"Min range vs avg (0.30)", "1"}}, false},
        {"body equal to A x ratio", nullptr, {{"Min body vs avg (0.80)", "0.875"}}, false},
        {"shadows exactly R x ratio", nullptr, sixteenth, true},
        {"upper shadow beyond R x ratio", [](TCandles& t) { AtIndex(t, 1).Close = 107.4375; }, sixteenth, false},
        {"lower shadow beyond R x ratio", [](TCandles& t) { AtIndex(t, 1).Open = 100.5625; }, sixteenth, false},
    };
    ExpectPatternCases(kMarubozu, kBullishMarubozu, 104, 8, cases);
}

// A = 0.0100 from four bars of that range.
TEST(Marubozu, FourPipBarsWorkedInDecimals) {
    const TCandles table = {
        {1.1000, 1.1100, 1.1000, 1.1050}, {1.1050, 1.1100, 1.1000, 1.1010}, {1.1010, 1.1100, 1.1000, 1.1060},
        {1.1060, 1.1100, 1.1000, 1.1020}, {1.1005, 1.1100, 1.1000, 1.1095}, {1.1095, 1.1100, 1.1090, 1.1095},
    };
    auto host = RunTable(kMarubozu, table, {}, {});
    ASSERT_TRUE(host);
    // The mark is a quarter of A below the low, 1.0975. The comparison needs a tolerance because
    // these decimals have no exact binary form.
    EXPECT_NEAR(host->LineValue(0, 1), 1.1000 - 0.0100 / 4, 1e-12);
    EXPECT_EQ(host->LineValue(1, 1), kBlank);

    // The body shrinks only to 0.0085, still above the 0.0080 it needs, so the longer shadow alone
    // removes the mark.
    TCandles longShadow = table;
    AtIndex(longShadow, 1).Close = 1.1090;  // upper shadow 0.0010 > 0.0008
    auto missed = RunTable(kMarubozu, longShadow, {}, {});
    ASSERT_TRUE(missed);
    EXPECT_TRUE(OnlyMarks(*missed, {0, 1}, {}));
}

TEST(Marubozu, ASwitchedOffDirectionIsNotShownAsTheOther) {
    // The mirror axis 104 is the middle of 100 and 108, so highs and lows keep their values and
    // only the bodies turn over. The bullish mark at 98 becomes a bearish one at 110.
    const TCandles bearish = Mirrored(kBullishMarubozu, 104);
    auto bullishOff = RunTable(kMarubozu, kBullishMarubozu, {{"Show Bullish Marubozu", "false"}});
    auto bearishStill = RunTable(kMarubozu, bearish, {{"Show Bullish Marubozu", "false"}});
    auto bearishOff = RunTable(kMarubozu, bearish, {{"Show Bearish Marubozu", "false"}});
    ASSERT_TRUE(bullishOff && bearishStill && bearishOff);
    EXPECT_TRUE(OnlyMarks(*bullishOff, {0, 1}, {}));
    EXPECT_TRUE(OnlyMarks(*bearishStill, {0, 1}, {{1, 1, 108 + 2.0}}));
    EXPECT_TRUE(OnlyMarks(*bearishOff, {0, 1}, {}));
}

// Bar 1 needs more than 1 + 4 bars.
TEST(Marubozu, BarOneIsTestedOnlyWithMoreThanFiveBars) {
    // Dropping the oldest row leaves bars 0 to 4, so the four bars to be averaged are still there.
    // Only the bar count can keep bar 1 unmarked.
    auto five = RunTable(kMarubozu, TCandles(kBullishMarubozu.begin() + 1, kBullishMarubozu.end()));
    auto six = RunTable(kMarubozu, kBullishMarubozu);
    ASSERT_TRUE(five && six);
    EXPECT_TRUE(OnlyMarks(*five, {0, 1}, {}));
    EXPECT_TRUE(OnlyMarks(*six, {0, 1}, {{0, 1, 98}}));
}

}  // namespace
