#include <gtest/gtest.h>

#include "CandleTables.h"
#include "PluginRun.h"

namespace {

using namespace cdltest;

const char* kPinBar = "Velmor-PinBar-QX";

// Bars 1 to 4 all span 4.0, so the yardstick is 4. Bar 1's body sits in the
// top third of its range, its low 100 sticks out 2.5 below the bar before
// (more than half its range) and lies below the lows of bars 3 to 5.
const TCandles kBullishPin = {
    {103, 105, 101, 104},
    {102, 104.5, 100.5, 103},  // bar 5
    {103, 105, 101, 104},      // bar 4
    {103, 105, 101, 102},      // bar 3
    {104, 106.5, 102.5, 105},  // bar 2, the bar before
    {103.5, 104, 100, 103.75}, // bar 1, the pin bar
    {103.75, 104.5, 103, 104}, // bar 0, forming
};

TEST(PinBar, RegistersTwoArrowLinesAndItsSettings) {
    auto host = vqxtest::Load(kPinBar);
    ASSERT_TRUE(host);
    auto calls = PatternFrameCalls("Velmor Pin Bar (QX)", "Bullish Pin Bar", "Bearish Pin Bar");
    for (const char* c :
         {"DeclareSettingGroup Detection", "DeclareSetting Body zone ratio (0.33) kind 2",
          "DeclareSetting Min range vs avg (0.5) kind 2", "DeclareSetting Nose protrusion ratio (0.5) kind 2",
          "DeclareSetting Avg-range bars (4) kind 1", "SetSettingBounds Avg-range bars (4) 1 2147483647",
          "DeclareSetting Compare bars (3) kind 1", "SetSettingBounds Compare bars (3) 1 2147483647"})
        calls.push_back(c);
    EXPECT_EQ(host->Registration().Calls, calls);
    stftest::ExpectLines(host->Registration(),
                         {{"Bullish Pin Bar", 3, 0, 1, 0xA0A000, 233}, {"Bearish Pin Bar", 3, 0, 1, 0x4763FF, 234}});
    const auto bounds = std::make_pair(1.0, 2147483647.0);
    stftest::ExpectSettings(*host, {{"Detection", "Body zone ratio (0.33)", 2, ExactText(0.33).c_str(), {}, {}},
                                    {"Detection", "Min range vs avg (0.5)", 2, ExactText(0.5).c_str(), {}, {}},
                                    {"Detection", "Nose protrusion ratio (0.5)", 2, ExactText(0.5).c_str(), {}, {}},
                                    {"Detection", "Avg-range bars (4)", 1, "4", bounds, {}},
                                    {"Detection", "Compare bars (3)", 1, "3", bounds, {}}});
    EXPECT_NO_VIOLATIONS(*host);
}

// Each near miss breaks one rule; the bearish pin bar is the mirror image of each row.
TEST(PinBar, ThePinBarAndItsNearMissesWorkedByHand) {
    const std::vector<TPatternCase> cases = {
        {"body in the top third", nullptr, {}, true},
        {"body in the top quarter", nullptr, {{"Body zone ratio (0.33)", "0.25"}}, true},
        {"close on the body zone floor", [](TCandles& t) { AtIndex(t, 1).Close = 103; },
         {{"Body zone ratio (0.33)", "0.25"}}, false},
        {"open below the body zone", [](TCandles& t) { AtIndex(t, 1).Open = 102.5; }, {}, false},
        {"a flat bar", [](TCandles& t) { AtIndex(t, 1) = {102, 102, 102, 102}; }, {}, false},
        {"range equal to A x ratio", nullptr, {{"Min range vs avg (0.5)", "1"}}, false},
        {"nose level with half the range below the bar before",
         [](TCandles& t) { AtIndex(t, 2) = {104, 106, 102, 105}; }, {}, false},
        {"protrusion asked beyond the nose", nullptr, {{"Nose protrusion ratio (0.5)", "0.625"}}, false},
        {"a compared bar's low equal to the nose", [](TCandles& t) { AtIndex(t, 4) = {103, 104, 100, 104}; }, {},
         false},
        {"an older low below the nose among three compared bars",
         [](TCandles& t) { AtIndex(t, 4) = {102, 103, 99, 102.5}; }, {}, false},
        {"the same low beyond a single compared bar", [](TCandles& t) { AtIndex(t, 4) = {102, 103, 99, 102.5}; },
         {{"Compare bars (3)", "1"}}, true},
    };
    ExpectPatternCases(kPinBar, kBullishPin, 100, 4, cases);
}

// A doji in the middle of a long range, with a short bar before and lower
// highs and higher lows around: with the zone above one half it is both.
TEST(PinBar, AboveOneHalfTheBodyZoneMakesOneBarBothPinBars) {
    const TCandles table = {
        {102, 103, 101, 102}, {102, 103, 101, 102}, {102, 103, 101, 102},
        {102, 103, 101, 102}, {102, 102.5, 101.5, 102}, {102, 104, 100, 102}, {102, 102.5, 101.5, 102},
    };
    const stftest::TSettings protrusion = {{"Nose protrusion ratio (0.5)", "0.25"}};
    auto wide = RunTable(kPinBar, table, {{"Body zone ratio (0.33)", "0.6"}, protrusion[0]});
    auto half = RunTable(kPinBar, table, {{"Body zone ratio (0.33)", "0.5"}, protrusion[0]});
    ASSERT_TRUE(wide && half);
    // Ranges 4, 1, 2 and 2: A = 2.25.
    EXPECT_TRUE(OnlyMarks(*wide, {0, 1}, {{0, 1, 100 - 2.25 / 4}, {1, 1, 104 + 2.25 / 4}}));
    EXPECT_TRUE(OnlyMarks(*half, {0, 1}, {}));
}

// Bar 1 needs more than 1 + 3 + 2 bars.
TEST(PinBar, BarOneIsTestedOnlyWithMoreThanSixBars) {
    auto six = RunTable(kPinBar, TCandles(kBullishPin.begin() + 1, kBullishPin.end()));
    auto seven = RunTable(kPinBar, kBullishPin);
    ASSERT_TRUE(six && seven);
    EXPECT_TRUE(OnlyMarks(*six, {0, 1}, {}));
    EXPECT_TRUE(OnlyMarks(*seven, {0, 1}, {{0, 1, 99}}));
}

}  // namespace
