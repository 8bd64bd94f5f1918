#include <gtest/gtest.h>

#include "CandleTables.h"
#include "PluginRun.h"

namespace {

using namespace cdltest;

const char* kStar = "Velmor-MorningStar-QX";

// Bars 1 to 4 all span 4.0, so the yardstick is 4: long bodies must exceed 2,
// the star's body may reach 1.2, and the mark sits 1 below bar 1's low.
const TCandles kMorningStar = {
    {106, 108, 104, 107},
    {107, 109, 105, 108},
    {108, 110, 106, 109},
    {105, 107, 103, 104},
    {104, 104, 100, 100},     // bar 3, candle 1: bearish, body 4
    {99.5, 101, 97, 99.25},   // bar 2, the star: body 0.25
    {99.75, 103, 99, 102},    // bar 1, candle 3: body 2.25, closes at the first body's midpoint
    {102, 103, 101, 102.5},   // bar 0, forming
};

TEST(MorningStar, RegistersTwoArrowLinesAndItsSettings) {
    auto host = vqxtest::Load(kStar);
    ASSERT_TRUE(host);
    auto calls = PatternFrameCalls("Velmor Morning/Evening Star (QX)", "Morning Star", "Evening Star");
    // The settings follow the shared opening calls in two groups, Display and then Detection.
    // Order matters, because the complete call list is compared.
    for (const char* c : {"DeclareSettingGroup Display", "DeclareSetting Show Morning Star kind 4",
                          "DeclareSetting Show Evening Star kind 4", "DeclareSettingGroup Detection",
                          "DeclareSetting Candle1 min body vs avg (0.5) kind 2",
                          "DeclareSetting Star max body vs avg (0.3) kind 2",
                          "DeclareSetting Candle3 min body vs avg (0.5) kind 2",
                          "DeclareSetting Penetration ratio (0.5=mid) kind 2", "DeclareSetting Require star gap kind 4",
                          "DeclareSetting Avg-range bars (4) kind 1", "SetSettingBounds Avg-range bars (4) 1 2147483647"})
        calls.push_back(c);
    EXPECT_EQ(host->Registration().Calls, calls);
    stftest::ExpectLines(host->Registration(),
                         {{"Morning Star", 3, 0, 2, 0x00A000, 233}, {"Evening Star", 3, 0, 2, 0x0000E0, 234}});
    stftest::ExpectSettings(*host, {{"Display", "Show Morning Star", 4, "true", {}, {}},
                                    {"Display", "Show Evening Star", 4, "true", {}, {}},
                                    {"Detection", "Candle1 min body vs avg (0.5)", 2, ExactText(0.5).c_str(), {}, {}},
                                    {"Detection", "Star max body vs avg (0.3)", 2, ExactText(0.3).c_str(), {}, {}},
                                    {"Detection", "Candle3 min body vs avg (0.5)", 2, ExactText(0.5).c_str(), {}, {}},
                                    {"Detection", "Penetration ratio (0.5=mid)", 2, ExactText(0.5).c_str(), {}, {}},
                                    {"Detection", "Require star gap", 4, "false", {}, {}},
                                    {"Detection", "Avg-range bars (4)", 1, "4", std::make_pair(1.0, 2147483647.0), {}}});
    EXPECT_NO_VIOLATIONS(*host);
}

// Each near miss breaks one rule; the evening star is the mirror image of each row.
TEST(MorningStar, TheStarAndItsNearMissesWorkedByHand) {
    // No change here alters the span of bars 1 to 4, so the yardstick stays 4 in every row. Long
    // bodies must be strictly greater than 2, so a body of exactly 2 fails. The star's body may
    // equal its limit: at ratio 0.25 a body of 1 passes and 1.0625 fails. Penetration is measured
    // up from the first close: 100 + 0.5 x 4 = 102 is met by the close at 102, while 0.75 asks for
    // 103. A gap needs the top of the star's body strictly below 100.
    const std::vector<TPatternCase> cases = {
        {"third candle closes at the first body's midpoint", nullptr, {}, true},
        {"third candle closes below the midpoint", [](TCandles& t) { AtIndex(t, 1).Close = 101.875; }, {}, false},
        {"penetration asked beyond the close", nullptr, {{"Penetration ratio (0.5=mid)", "0.75"}}, false},
        {"first candle bullish", [](TCandles& t) { AtIndex(t, 3) = {100, 104, 100, 104}; }, {}, false},
        {"first body equal to A x 0.5", [](TCandles& t) { AtIndex(t, 3).Open = 102; }, {}, false},
        {"star body above A x 0.3", [](TCandles& t) { AtIndex(t, 2).Close = 98.25; }, {}, false},
        {"star body equal to A x 0.25", [](TCandles& t) { AtIndex(t, 2).Close = 98.5; },
         {{"Star max body vs avg (0.3)", "0.25"}}, true},
        {"star body just above A x 0.25", [](TCandles& t) { AtIndex(t, 2).Close = 98.4375; },
         {{"Star max body vs avg (0.3)", "0.25"}}, false},
        {"doji star", [](TCandles& t) { AtIndex(t, 2).Close = 99.5; }, {}, true},
        {"third candle a doji", [](TCandles& t) { AtIndex(t, 1).Open = 102; }, {}, false},
        {"third body equal to A x 0.5", [](TCandles& t) { AtIndex(t, 1).Open = 100; }, {}, false},
        {"star above the first close, no gap asked", [](TCandles& t) { AtIndex(t, 2) = {100.5, 101, 97, 100.25}; }, {},
         true},
        {"star above the first close, gap asked", [](TCandles& t) { AtIndex(t, 2) = {100.5, 101, 97, 100.25}; },
         {{"Require star gap", "true"}}, false},
        {"star below the first close, gap asked", nullptr, {{"Require star gap", "true"}}, true},
        {"star top at the first close, gap asked", [](TCandles& t) { AtIndex(t, 2) = {100, 101, 97, 99.5}; },
         {{"Require star gap", "true"}}, false},
    };
    // 100 is the price the rows are mirrored about and 4 is the yardstick.
    ExpectPatternCases(kStar, kMorningStar, 100, 4, cases);
}

TEST(MorningStar, ASwitchedOffPatternIsNotMarkedAndTheOtherStillIs) {
    const TCandles evening = Mirrored(kMorningStar, 100);
    // Each table is paired with the line its pattern is marked on, so one loop body covers both
    // directions.
    for (const auto& [table, line] : {std::make_pair(kMorningStar, 0), std::make_pair(evening, 1)}) {
        auto none = RunTable(kStar, table, {{"Show Morning Star", "false"}, {"Show Evening Star", "false"}});
        auto morningOnly = RunTable(kStar, table, {{"Show Evening Star", "false"}});
        auto eveningOnly = RunTable(kStar, table, {{"Show Morning Star", "false"}});
        ASSERT_TRUE(none && morningOnly && eveningOnly);
        EXPECT_TRUE(OnlyMarks(*none, {0, 1}, {}));
        // Bar 1's low of 99 mirrors to a high of 101, and the mark stands a quarter of the
        // yardstick beyond it: 98 for the morning star, 102 for the evening star.
        const double mark = line == 0 ? 99 - 1.0 : 101 + 1.0;
        EXPECT_TRUE(OnlyMarks(*(line == 0 ? morningOnly : eveningOnly), {0, 1}, {{line, 1, mark}}));
        // With the table's own pattern switched off, both lines must stay blank, so the pattern
        // left on must not pick up its opposite.
        EXPECT_TRUE(OnlyMarks(*(line == 0 ? eveningOnly : morningOnly), {0, 1}, {}));
    }
}

// Bar 1 needs more than 1 + 4 + 2 bars.
TEST(MorningStar, BarOneIsTestedOnlyWithMoreThanSevenBars) {
    // Without the oldest row, bars 0 to 6 remain, which still include the three candles and the
    // four averaged bars. The missing mark therefore comes from the bar count alone, and the full
    // eight-bar table brings it back at 98.
    const TCandles seven(kMorningStar.begin() + 1, kMorningStar.end());
    auto host = RunTable(kStar, seven);
    ASSERT_TRUE(host);
    EXPECT_TRUE(OnlyMarks(*host, {0, 1}, {}));
    auto eight = RunTable(kStar, kMorningStar);
    ASSERT_TRUE(eight);
    EXPECT_TRUE(OnlyMarks(*eight, {0, 1}, {{0, 1, 98}}));
}

}  // namespace
