/*
 * Checks the Alligator plug-in through a test host: what it registers, how its shifts reach the
 * host, and what it stores for three smoothed averages and two lines of cross arrows. A typical
 * test loads a host, runs bars through it with some settings, and compares the lines with a plain
 * second calculation or with figures worked by hand. Lines are indexed from the newest bar while
 * the references run from the oldest, so a line is turned round before such a comparison. The
 * averages are stored without their shift, and the arrows are judged on those stored values.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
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
using stftest::TSettings;

const char* kAlligator = "Velmor-Alligator-QX";
// The values are the plug-in's line numbers, in the order it binds them. Loops from kJaw to kLips
// and the table of default periods rely on the three averages being 0, 1 and 2.
enum { kJaw, kTeeth, kLips, kUpArrow, kDownArrow };

TEST(Alligator, RegistersItsShiftedLinesAndSettingsInOrder) {
    auto host = vqxtest::Load(kAlligator);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    std::vector<std::string> expected = {"SetIndicatorCaption Velmor Alligator (QX)", "SetIndicatorPane 0",
                                         "SetBlankValue 2147483647", "SetLineCount 5"};
    for (int h = 1; h <= 5; ++h) expected.push_back("AllocateBuffer " + std::to_string(h));
    for (const char* c :
         {"BindLine 0 1", "SetLineLook 0", "BindLine 1 2", "SetLineLook 1", "BindLine 2 3", "SetLineLook 2",
          "BindLine 3 4", "SetLineLook 3", "SetLineGlyph 3 233", "BindLine 4 5", "SetLineLook 4",
          "SetLineGlyph 4 234", "SetLineOffset 0 8", "SetLineOffset 1 5", "SetLineOffset 2 3", "SetLineCaption 0 Jaw",
          "SetLineCaption 1 Teeth", "SetLineCaption 2 Lips", "DeclareSettingGroup Alligator",
          "DeclareSetting Jaw period kind 1", "SetSettingBounds Jaw period 1 2147483647",
          "DeclareSetting Jaw shift kind 1", "DeclareSetting Teeth period kind 1",
          "SetSettingBounds Teeth period 1 2147483647", "DeclareSetting Teeth shift kind 1",
          "DeclareSetting Lips period kind 1", "SetSettingBounds Lips period 1 2147483647",
          "DeclareSetting Lips shift kind 1", "DeclareSetting Show cross arrows kind 4"})
        expected.push_back(c);
    EXPECT_EQ(r.Calls, expected);
    EXPECT_EQ(r.Buffers.size(), 5u);
    // The three averages are shifted; the arrow lines are not.
    const std::optional<int32_t> shifts[] = {8, 5, 3, {}, {}};
    // The offsets are checked one by one and then taken off a copy, so that the shared line check
    // compares the remaining properties only.
    standin::TRegistration unshifted = r;
    for (size_t line = 0; line < unshifted.Lines.size(); ++line) {
        EXPECT_EQ(unshifted.Lines[line].Offset, shifts[line]) << line;
        unshifted.Lines[line].Offset.reset();
    }
    stftest::ExpectLines(unshifted, {{"Jaw", 0, 0, 2, 0x00FF901E, 0},
                                     {"Teeth", 0, 0, 2, 0x000080FF, 0},
                                     {"Lips", 0, 0, 2, 0x0000A000, 0},
                                     {nullptr, 3, 0, 2, 0x0050A000, 233},
                                     {nullptr, 3, 0, 2, 0x00505AFF, 234}});
    const auto period = std::make_pair(1.0, 2147483647.0);
    stftest::ExpectSettings(*host, {{"Alligator", "Jaw period", 1, "13", period, {}},
                                    {"Alligator", "Jaw shift", 1, "8", {}, {}},
                                    {"Alligator", "Teeth period", 1, "8", period, {}},
                                    {"Alligator", "Teeth shift", 1, "5", {}, {}},
                                    {"Alligator", "Lips period", 1, "5", period, {}},
                                    {"Alligator", "Lips shift", 1, "3", {}, {}},
                                    {"Alligator", "Show cross arrows", 4, "true", {}, {}}});
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Alligator, OnParamsChangeHandsTheNewShiftsToTheHostAsTheyStand) {
    auto host = vqxtest::Load(kAlligator);
    ASSERT_TRUE(host);
    host->SetMarket(standin::TMarket(stftest::WeekendChart(40), 15), 15);
    standin::FullRecalculation(*host);
    // Taken under the default shifts 8, 5 and 3. The same 40 bars are recalculated at the end
    // under -4, 0 and 11, and must give these buffers again.
    const auto before = vqxtest::AllBuffers(*host);
    std::string error;
    for (const auto& [name, value] : TSettings{{"Jaw shift", "-4"}, {"Teeth shift", "0"}, {"Lips shift", "11"}})
        ASSERT_TRUE(host->WriteSetting(name, value, &error)) << error;
    EXPECT_EQ(host->Registration().Lines[kJaw].Offset, 8);  // nothing before OnParamsChange
    host->OnParamsChange();
    const auto& lines = host->Registration().Lines;
    EXPECT_EQ(lines[kJaw].Offset, -4);
    EXPECT_EQ(lines[kTeeth].Offset, 0);
    EXPECT_EQ(lines[kLips].Offset, 11);
    EXPECT_FALSE(lines[kUpArrow].Offset || lines[kDownArrow].Offset);
    // The values are stored unshifted: a shift changes none of them.
    standin::FullRecalculation(*host);
    EXPECT_EQ(vqxtest::AllBuffers(*host), before);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Alligator, WithoutTheOffsetSlotNoShiftReachesTheHost) {
    standin::THostOptions options;
    options.MandatoryOnly = true;
    auto host = vqxtest::Load(kAlligator, options);
    ASSERT_TRUE(host);
    for (const auto& line : host->Registration().Lines) EXPECT_FALSE(line.Offset);
    // OnParamsChange is where shifts are handed over, so it has to get through on a host without
    // that slot. The full host then shows that the stored values don't depend on it.
    host->OnParamsChange();
    auto full = vqxtest::Load(kAlligator);
    ASSERT_TRUE(full);
    const auto bars = stftest::WeekendChart(40);
    vqxtest::RunFull(*host, bars, 15);
    vqxtest::RunFull(*full, bars, 15);
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *full));
    EXPECT_NO_VIOLATIONS(*host);
}

// The smoothed average of the median prices, oldest first: the plain mean of
// the first n, then (median + previous × (n - 1)) / n.
std::vector<double> ReferenceSmoothed(const std::vector<standin::TBar>& bars, int n) {
    std::vector<double> out(bars.size(), kBlank);
    double sum = 0;
    for (size_t p = 0; p < bars.size(); ++p) {
        const double median = (bars[p].Low + bars[p].High) / 2;
        // Positions before n - 1 stay blank, and with fewer than n bars the whole line does. With
        // n = 2 and medians 10, 10, 12 the seed at position 1 is 10 and the next value is (12 + 10
        // × 1) / 2 = 11. With n = 1 each value is the median itself. n must be at least 1, since
        // the recursion reads the position before.
        if (static_cast<int>(p) < n) {
            sum += median;
            if (static_cast<int>(p) == n - 1) out[p] = sum / n;
        } else {
            out[p] = (median + out[p - 1] * (n - 1)) / n;
        }
    }
    return out;
}

struct TArrows {
    std::vector<double> Up, Down;
};
// Crosses of the stored lips and teeth, never on the oldest or newest bar.
TArrows ReferenceArrows(const std::vector<standin::TBar>& bars, const std::vector<double>& lips,
                        const std::vector<double>& teeth, double priceStep) {
    const size_t n = bars.size();
    TArrows a{std::vector<double>(n, kBlank), std::vector<double>(n, kBlank)};
    // Written as p + 1 < n because n is unsigned: n - 1 would wrap round for an empty chart. Fewer
    // than three bars give no arrows.
    for (size_t p = 1; p + 1 < n; ++p) {
        if (lips[p] == kBlank || teeth[p] == kBlank || lips[p - 1] == kBlank || teeth[p - 1] == kBlank) continue;
        double gap = (bars[p].High - bars[p].Low) * 0.6;
        // A bar whose high equals its low would put the arrow right on the price, so the distance
        // falls back to five price steps.
        if (!(gap > 0)) gap = priceStep * 5;
        // Equality counts as the other side on the bar before, but not on the bar itself. Lines
        // that touch get their arrow on the bar where they part, even if they part to the side
        // they came from: lips above, equal, above again gives an up arrow on the third bar.
        if (lips[p - 1] <= teeth[p - 1] && lips[p] > teeth[p])
            a.Up[p] = bars[p].Low - gap;
        else if (lips[p - 1] >= teeth[p - 1] && lips[p] < teeth[p])
            a.Down[p] = bars[p].High + gap;
    }
    return a;
}

struct TPeriods {
    int Jaw, Teeth, Lips;
};

class AlligatorPeriods : public ::testing::TestWithParam<TPeriods> {};

TEST_P(AlligatorPeriods, SmoothedMediansAndCrossArrowsMatchTheReference) {
    const TPeriods& c = GetParam();
    const auto bars = stftest::WeekendChart(70);
    auto host = vqxtest::Load(kAlligator);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, bars, 15,
                     {{"Jaw period", std::to_string(c.Jaw)},
                      {"Teeth period", std::to_string(c.Teeth)},
                      {"Lips period", std::to_string(c.Lips)}});
    stftest::ExpectSameLine(stftest::OldestFirst(vqxtest::Line(*host, kJaw)), ReferenceSmoothed(bars, c.Jaw), "jaw");
    stftest::ExpectSameLine(stftest::OldestFirst(vqxtest::Line(*host, kTeeth)), ReferenceSmoothed(bars, c.Teeth),
                            "teeth");
    stftest::ExpectSameLine(stftest::OldestFirst(vqxtest::Line(*host, kLips)), ReferenceSmoothed(bars, c.Lips),
                            "lips");
    // The reference arrows are fed the plug-in's own stored lips and teeth, not the reference
    // averages. A last-digit difference in an average thus can't move a cross, and the arrow lines
    // can be compared for exact equality.
    const TArrows expected = ReferenceArrows(bars, stftest::OldestFirst(vqxtest::Line(*host, kLips)),
                                             stftest::OldestFirst(vqxtest::Line(*host, kTeeth)),
                                             host->Options().PriceStep);
    EXPECT_EQ(stftest::OldestFirst(vqxtest::Line(*host, kUpArrow)), expected.Up);
    EXPECT_EQ(stftest::OldestFirst(vqxtest::Line(*host, kDownArrow)), expected.Down);
    // With equal periods lips and teeth are the same line and never cross, as in the case 4, 4, 4.
    // In the other cases at least three arrows are required, so the comparison above can't pass on
    // blank lines alone.
    if (c.Lips != c.Teeth) {
        int marks = 0;
        for (size_t p = 0; p < bars.size(); ++p) marks += (expected.Up[p] != kBlank) + (expected.Down[p] != kBlank);
        EXPECT_GT(marks, 2);
    }
    EXPECT_NO_VIOLATIONS(*host);
}

// Besides the defaults, the cases cover a period of 1, where the line is the median itself, three
// equal periods, and lips slower than teeth, which turns the usual order of the two round.
INSTANTIATE_TEST_SUITE_P(Periods, AlligatorPeriods,
                         ::testing::Values(TPeriods{13, 8, 5}, TPeriods{5, 3, 2}, TPeriods{1, 2, 1},
                                           TPeriods{4, 4, 4}, TPeriods{2, 1, 3}),
                         [](const auto& info) {
                             // Gives names such as Jaw13Teeth8Lips5; googletest accepts only
                             // letters, digits and underscores here, and each name must be unique.
                             return "Jaw" + std::to_string(info.param.Jaw) + "Teeth" +
                                    std::to_string(info.param.Teeth) + "Lips" + std::to_string(info.param.Lips);
                         });

// Lips period 1 (the median itself) against teeth period 2: medians chosen so
// that every average is exact. Bars span median - 1 to median + 1.
TEST(Alligator, CrossArrowsWorkedByHand) {
    // Teeth of period 2 halve a sum at each step, so the values are binary fractions such as 9.375
    // and can be compared exactly. The weekend falls between positions 4 and 5, and the averages
    // run on across it.
    const double medians[] = {10, 10, 12, 11, 9, 9, 12, 8, 10};
    const char* times[] = {"2024-03-08 20:45", "2024-03-08 21:00", "2024-03-08 21:15",
                           "2024-03-08 21:30", "2024-03-08 21:45", "2024-03-10 22:00",
                           "2024-03-10 22:15", "2024-03-10 22:30", "2024-03-10 22:45"};
    std::vector<vqxtest::TRow> rows;
    for (int p = 0; p < 9; ++p) {
        const double m = medians[p];
        if (p == 7)
            rows.push_back({times[p], m, m, m, m, 0});  // a bar with no range
        else
            rows.push_back({times[p], m, m + 1, m - 1, m, 10});
    }
    const TSettings settings = {{"Jaw period", "1"}, {"Teeth period", "2"}, {"Lips period", "1"}};
    auto host = vqxtest::Load(kAlligator);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, vqxtest::Bars(rows), 15, settings);
    // Teeth: 10 at position 1, then (median + previous) / 2.
    EXPECT_EQ(stftest::OldestFirst(vqxtest::Line(*host, kTeeth)),
              (std::vector<double>{kBlank, 10, 11, 11, 10, 9.5, 10.75, 9.375, 9.6875}));
    EXPECT_EQ(stftest::OldestFirst(vqxtest::Line(*host, kLips)),
              (std::vector<double>(std::begin(medians), std::end(medians))));
    std::vector<double> up(9, kBlank), down(9, kBlank);
    // The bar with median 12 has its low at 11 and a range of 2, so the arrow stands 1.2 below, at
    // 9.8. Position 1 can't have one, because the teeth are still blank at position 0.
    up[2] = 11 - 2 * 0.6;       // equal before, above now
    //      position 3: equal now, no arrow
    down[4] = 10 + 2 * 0.6;     // equal before, below now
    //      position 5: below before and now, no arrow
    up[6] = 11 - 2 * 0.6;       // below before, above now
    // The 0.00001 has to equal the price step of a host loaded with default options; a change
    // there moves this arrow.
    down[7] = 8 + 0.00001 * 5;  // a bar with no range: five price steps above it
    //      position 8, the forming bar, would cross up but gets no arrow
    EXPECT_EQ(stftest::OldestFirst(vqxtest::Line(*host, kUpArrow)), up);
    EXPECT_EQ(stftest::OldestFirst(vqxtest::Line(*host, kDownArrow)), down);
    EXPECT_NO_VIOLATIONS(*host);

    auto quiet = vqxtest::Load(kAlligator);
    ASSERT_TRUE(quiet);
    TSettings off = settings;
    // Switching the arrows off must blank both arrow lines and leave the three averages as they
    // were.
    off.push_back({"Show cross arrows", "false"});
    stftest::RunWith(*quiet, vqxtest::Bars(rows), 15, off);
    EXPECT_EQ(vqxtest::Line(*quiet, kUpArrow), std::vector<double>(9, kBlank));
    EXPECT_EQ(vqxtest::Line(*quiet, kDownArrow), std::vector<double>(9, kBlank));
    for (int line = kJaw; line <= kLips; ++line) EXPECT_EQ(vqxtest::Line(*quiet, line), vqxtest::Line(*host, line));
    EXPECT_NO_VIOLATIONS(*quiet);
}

TEST(Alligator, TheDefaultsOnThirteenBarsStartEachLineAtItsSeed) {
    const auto bars = stftest::WeekendChart(13);
    auto host = vqxtest::Load(kAlligator);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, bars, 15, {});
    // By bar index: the jaw only at 0, the teeth from 5 down, the lips from 8 down.
    const struct {
        // The oldest bar index that has a value. An average of period n is seeded at position n -
        // 1 from the oldest, which on 13 bars is index 13 - n: 13 gives 0, 8 gives 5 and 5 gives
        // 8.
        int Line, FirstIndex;
    } starts[] = {{kJaw, 0}, {kTeeth, 5}, {kLips, 8}};
    for (const auto& s : starts) {
        const auto line = vqxtest::Line(*host, s.Line);
        // Compares two truth values, so it fails both for a value that comes too early and for a
        // blank where a value is due.
        for (int i = 0; i < 13; ++i) EXPECT_EQ(line[static_cast<size_t>(i)] == kBlank, i > s.FirstIndex) << s.Line << " " << i;
    }
    // The first bar whose bar before has both lips and teeth is bar 4.
    for (int line : {kUpArrow, kDownArrow})
        for (int i = 5; i < 13; ++i) EXPECT_EQ(host->LineValue(line, i), kBlank) << line << " " << i;
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Alligator, APeriodAtItsUpperBoundBlanksOnlyItsLineAndFast) {
    const auto bars = stftest::WeekendChart(400);
    for (const char* name : {"Jaw period", "Teeth period", "Lips period"}) {
        SCOPED_TRACE(name);
        auto host = vqxtest::Load(kAlligator);
        ASSERT_TRUE(host);
        const auto start = std::chrono::steady_clock::now();
        stftest::RunWith(*host, bars, 15, {{name, "2147483647"}});
        // The time must follow the 400 bars and not the period: a loop over two thousand million
        // steps would be far past the limit. Loading the plug-in isn't timed.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
        const std::string n(name);
        const int blankLine = n == "Jaw period" ? kJaw : n == "Teeth period" ? kTeeth : kLips;
        const int defaults[] = {13, 8, 5};
        for (int line = kJaw; line <= kLips; ++line) {
            const auto values = stftest::OldestFirst(vqxtest::Line(*host, line));
            if (line == blankLine)
                EXPECT_EQ(values, std::vector<double>(400, kBlank)) << line;
            else
                stftest::ExpectSameLine(values, ReferenceSmoothed(bars, defaults[line]), "other line");
        }
        // An arrow needs both lips and teeth, so blanking either one blanks both arrow lines. The
        // jaw takes no part in crosses, and with a blank jaw the arrows aren't checked here.
        if (blankLine != kJaw) {
            EXPECT_EQ(vqxtest::Line(*host, kUpArrow), std::vector<double>(400, kBlank));
            EXPECT_EQ(vqxtest::Line(*host, kDownArrow), std::vector<double>(400, kBlank));
        }
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(Alligator, AnIndexOutsideTheChartWritesNothing) {
    // These periods need at most two bars, so a lack of history can't be the reason that nothing
    // is written.
    stftest::ExpectIndexOutsideChartWritesNothing(kAlligator,
                                                  {{"Jaw period", "1"}, {"Teeth period", "2"}, {"Lips period", "1"}});
}

TEST(Alligator, LiveReplayEndsEqualToAFullRecalculation) {
    // Each smoothed value is built on the one before it, so a step applied twice while a bar is
    // forming would carry into the newer bars. The second run repeats the check with shorter
    // periods, whose lines start earlier.
    stftest::ExpectReplayEqualsFull(kAlligator, {});
    stftest::ExpectReplayEqualsFull(kAlligator, {{"Jaw period", "6"}, {"Teeth period", "4"}, {"Lips period", "2"}});
}

}  // namespace
