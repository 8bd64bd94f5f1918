/*
 * Checks the engulfing plug-in's registration, its pattern rules and the number of bars it needs.
 * The rules are tested by changing one or two bars of a single bullish table whose bar 1 is marked
 * as it stands, then running the result and its mirror image through ExpectPatternCases. Prices
 * are multiples of an eighth, so bodies and limits are exact and a case can sit right on a
 * boundary.
 */
#include <gtest/gtest.h>

#include "CandleTables.h"
#include "PluginRun.h"

namespace {

using namespace cdltest;

const char* kEngulfing = "Velmor-Engulfing-QX";

// Bars 1 to 4 all span 4.0, so the yardstick is 4 and the body must exceed
// 2. Bar 1 opens below the close of the bearish bar 2 and closes above its
// open; the mark sits 1 below bar 1's low.
const TCandles kBullishEngulfing = {
    {100, 102, 98, 101},
    {101, 103, 99, 100},
    {100, 102, 98, 101},      // bar 4
    {101, 103, 99, 100},      // bar 3
    {102, 103, 99, 100.5},    // bar 2, bearish
    {100.25, 103, 99, 102.5}, // bar 1, bullish, body 2.25
    {102.5, 103, 102, 102.75},
};

TEST(Engulfing, RegistersTwoArrowLinesAndItsSettings) {
    auto host = vqxtest::Load(kEngulfing);
    ASSERT_TRUE(host);
    // The frame calls come first and the settings are appended in the order they are declared,
    // because the comparison below is of the full sequence.
    auto calls = PatternFrameCalls("Velmor Engulfing (QX)", "Bullish Engulfing", "Bearish Engulfing");
    for (const char* c : {"DeclareSettingGroup Detection", "DeclareSetting Require opposite color prev kind 4",
                          "DeclareSetting Require full-range engulf kind 4", "DeclareSetting Min body vs avg (0.5) kind 2",
                          "DeclareSetting Avg-range bars (4) kind 1", "SetSettingBounds Avg-range bars (4) 1 2147483647"})
        calls.push_back(c);
    EXPECT_EQ(host->Registration().Calls, calls);
    stftest::ExpectLines(host->Registration(), {{"Bullish Engulfing", 3, 0, 1, 0x50A000, 233},
                                                {"Bearish Engulfing", 3, 0, 1, 0xD030EE, 234}});
    // The text behind c_str() is a temporary that lives until the end of this whole statement, so
    // the list must be built inside the call and not stored beforehand.
    stftest::ExpectSettings(*host, {{"Detection", "Require opposite color prev", 4, "true", {}, {}},
                                    {"Detection", "Require full-range engulf", 4, "false", {}, {}},
                                    {"Detection", "Min body vs avg (0.5)", 2, ExactText(0.5).c_str(), {}, {}},
                                    {"Detection", "Avg-range bars (4)", 1, "4", std::make_pair(1.0, 2147483647.0), {}}});
    EXPECT_NO_VIOLATIONS(*host);
}

// Each near miss breaks one rule; the bearish bar is the mirror image of each row.
TEST(Engulfing, TheEngulfingBarAndItsNearMissesWorkedByHand) {
    // Dropping the colour rule leaves the two price comparisons as they are: open against the
    // close before, close against the open before. That is why a previous body from 100 to 103
    // still gives a mark although bar 1 covers just 100.25 to 102.5: 100.25 is not above 103 and
    // 102.5 is not below 100.
    const stftest::TSettings anyColour = {{"Require opposite color prev", "false"}};
    const stftest::TSettings fullRange = {{"Require full-range engulf", "true"}};
    // The near misses keep the body large enough where another rule is meant to fail. Opening at
    // 100.625 against a close of 100.5 leaves a body of 2.125, and closing at 101.875 against an
    // open of 102 leaves 2.125 as well. In the last row the body is 102.5 - 100.5 = 2, exactly 4 x
    // 0.5, which is not enough.
    const std::vector<TPatternCase> cases = {
        {"body swallows the bearish body before", nullptr, {}, true},
        {"opens at the close before and closes at the open before",
         [](TCandles& t) {
             // Bar 2 falls from 103 to 100.5 and bar 1 climbs from 100.5 to 103, so both
             // comparisons meet in equality, which still counts as engulfing.
             AtIndex(t, 2) = {103, 103.5, 99.5, 100.5};
             AtIndex(t, 1) = {100.5, 103, 99, 103};
         },
         {}, true},
        {"a doji", [](TCandles& t) { AtIndex(t, 1) = {101, 103, 99, 101}; }, {}, false},
        {"bullish bar before, opposite colour asked", [](TCandles& t) { AtIndex(t, 2) = {100.5, 103, 99, 102}; }, {},
         false},
        {"bullish bar before, any colour", [](TCandles& t) { AtIndex(t, 2) = {100.5, 103, 99, 102}; }, anyColour, true},
        {"longer bullish body before, any colour", [](TCandles& t) { AtIndex(t, 2) = {100, 103, 99, 103}; }, anyColour,
         true},
        {"opens above the close before", [](TCandles& t) { AtIndex(t, 1) = {100.625, 103, 99, 102.75}; }, {}, false},
        {"closes below the open before", [](TCandles& t) { AtIndex(t, 1) = {99.75, 103, 99, 101.875}; }, {}, false},
        {"full range asked, equal high and low", nullptr, fullRange, true},
        {"full range asked, lower high", [](TCandles& t) { AtIndex(t, 1).High = 102.875; }, fullRange, false},
        {"full range asked, higher low", [](TCandles& t) { AtIndex(t, 1).Low = 99.125; }, fullRange, false},
        {"body equal to A x 0.5", [](TCandles& t) { AtIndex(t, 1).Open = 100.5; }, {}, false},
    };
    ExpectPatternCases(kEngulfing, kBullishEngulfing, 100, 4, cases);
}

// Bar 1 needs more than 1 + 4 + 1 bars.
TEST(Engulfing, BarOneIsTestedOnlyWithMoreThanSixBars) {
    // Dropping the oldest candle leaves bars 0 to 5 unchanged, so the bar count alone decides
    // between the two runs.
    auto six = RunTable(kEngulfing, TCandles(kBullishEngulfing.begin() + 1, kBullishEngulfing.end()));
    auto seven = RunTable(kEngulfing, kBullishEngulfing);
    ASSERT_TRUE(six && seven);
    EXPECT_TRUE(OnlyMarks(*six, {0, 1}, {}));
    // Low 99 less a quarter of the yardstick 4 gives 98.
    EXPECT_TRUE(OnlyMarks(*seven, {0, 1}, {{0, 1, 98}}));
}

}  // namespace
