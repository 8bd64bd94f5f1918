/*
 * Loads a volume profile plugin into a test host, runs bars through it and compares the lines it
 * writes with expected values. LoadProfile applies the settings, RunFull or direct Calculate calls
 * process the bars, and LevelsAt, Line and ExpectRows read the result back. Small cases use bins
 * of 1.0 that can be worked by hand, while sample data is checked against RefProfile, which
 * rebuilds the profile of a bar from the first bar of its period. Bar lists run oldest first, but
 * line indexes count back from the newest bar at 0. The last tests drive the forming bar to check
 * redrawing, repeated calls and the number of bar reads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "BarTable.h"
#include "DateTime.h"
#include "PluginRun.h"
#include "SampleData.h"

namespace {

using standin::TBar;
using vqxtest::Bars;
using vqxtest::Line;
using vqxtest::TRow;

const char* kProfile = "Velmor-VolumeProfile-QX";
constexpr int kRows = 60, kPoc = 60, kVah = 61, kVal = 62;
// Has to equal the BlankMarker that the plugin registers, because the checks for undrawn bars
// compare line values with it exactly.
constexpr double kBlank = 2147483647.0;

using TSettings = std::vector<std::pair<std::string, std::string>>;

// A price step of 0.5 at one decimal: the default 2 pips make bins of 1.0,
// so that a price of 100.5 lies in the middle of bin 100.
standin::THostOptions WholeBins() {
    standin::THostOptions options;
    options.PriceStep = 0.5;
    options.PriceDecimals = 1;
    return options;
}

// Returns null when the plugin does not load, so each caller asserts on the host before using it.
// Leaving out the options gives bins of 1.0; passing {} gives the host's own defaults, which the
// sample-data tests need.
std::unique_ptr<standin::THost> LoadProfile(const TSettings& settings = {},
                                            standin::THostOptions options = WholeBins()) {
    auto host = vqxtest::Load(kProfile, options);
    if (!host) return host;
    std::string error;
    for (const auto& [name, value] : settings) EXPECT_TRUE(host->WriteSetting(name, value, &error)) << error;
    // Called once after the last setting is written, so that the plugin is told of the whole set
    // together and not of a half-changed one.
    host->OnParamsChange();
    return host;
}

// With open, high, low and close equal, the bar spans a single bin and its whole volume lands
// there, which lets a test set the volume of one row directly.
TRow Flat(const char* time, double price, double volume) { return {time, price, price, price, price, volume}; }

struct TLevels {
    double Poc, Vah, Val;
};

// The index counts back from the newest bar, so 0 is the newest and a larger index is older.
TLevels LevelsAt(const standin::THost& host, int32_t index) {
    return {host.LineValue(kPoc, index), host.LineValue(kVah, index), host.LineValue(kVal, index)};
}

// Rows as drawn: row r holds Price0 + r at bar indexes Start down to
// Start - Lengths[r], and is blank everywhere else.
void ExpectRows(const standin::THost& host, int32_t start, double price0, const std::vector<int>& lengths) {
    // Goes through all 60 row lines and not just the listed ones, so a stray row above the profile
    // fails too. An empty length list demands that no row is drawn at all.
    for (int r = 0; r < kRows; ++r) {
        const std::vector<double> row = Line(host, r);
        for (int32_t i = 0; i < static_cast<int32_t>(row.size()); ++i) {
            // A length of n covers n + 1 bars because both ends are included: with start 3 and
            // length 1, indexes 3 and 2 are drawn. A length of 0 means a blank row, not a row of
            // one bar.
            const bool drawn = r < static_cast<int>(lengths.size()) && lengths[r] > 0 && i <= start &&
                               i >= start - lengths[r];
            EXPECT_EQ(row[i], drawn ? price0 + r : kBlank) << "row " << r << " at bar index " << i;
        }
    }
}

// A copy of the row lines alone, without the levels, for tests in which the levels may move while
// the rows must stay as they were.
std::vector<std::vector<double>> RowLines(const standin::THost& host) {
    std::vector<std::vector<double>> rows;
    for (int r = 0; r < kRows; ++r) rows.push_back(Line(host, r));
    return rows;
}

// --- registration --------------------------------------------------------

TEST(VolumeProfile, RegistersItsRowsLevelsAndSettings) {
    auto host = vqxtest::Load(kProfile);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    EXPECT_EQ(r.Caption, "Velmor Volume Profile (QX)");
    EXPECT_EQ(r.Pane, 0);
    EXPECT_EQ(r.BlankMarker, kBlank);
    EXPECT_EQ(r.LineCount, 63);
    ASSERT_EQ(r.Buffers.size(), 63u);
    ASSERT_EQ(r.Lines.size(), 63u);
    struct TLook {
        int Kind, Pen, Width;
        uint32_t Color;
    };
    for (int line = 0; line < 63; ++line) {
        SCOPED_TRACE(line);
        const auto& l = r.Lines[line];
        EXPECT_EQ(l.BufferHandle, r.Buffers[line]);
        // The 60 rows share one look, the POC line is wider, and VAH and VAL share a third look
        // with another pen style.
        const TLook look = line < 60    ? TLook{0, 0, 1, 0xC8A070}
                           : line == 60 ? TLook{0, 0, 2, 0x0000D0}
                                        : TLook{0, 2, 1, 0xC07000};
        ASSERT_TRUE(l.Look);
        EXPECT_EQ(l.Look->DrawKind, look.Kind);
        EXPECT_EQ(l.Look->PenStyle, look.Pen);
        EXPECT_EQ(l.Look->Width, look.Width);
        EXPECT_EQ(l.Look->Color, look.Color);
        EXPECT_FALSE(l.Glyph || l.Offset);
        const char* caption = line == 0 ? "Volume row" : line == 60 ? "POC" : line == 61 ? "VAH" : line == 62 ? "VAL" : nullptr;
        if (caption)
            EXPECT_EQ(l.Caption, caption);
        else
            EXPECT_FALSE(l.Caption);
    }
    EXPECT_EQ(r.Groups, std::vector<std::string>{"Volume Profile"});
    struct TExpected {
        const char* Name;
        int Kind;
        const char* Default;
        std::optional<std::pair<double, double>> Bounds;
    };
    // The order counts: entries are compared by position with the registered settings, and the
    // check of the choices below relies on Period being first.
    const TExpected settings[] = {
        {"Period", 5, "0 (Day)", std::nullopt},
        {"Day start shift (hours)", 1, "0", std::make_pair(-23.0, 23.0)},
        {"Bin size (pips)", 2, "2", std::make_pair(0.1, 1000.0)},
        {"Profile width (bars)", 1, "60", std::make_pair(1.0, 2000.0)},
        {"Value area %", 2, "70", std::make_pair(1.0, 100.0)},
        {"Show volume rows", 4, "true", std::nullopt},
        {"Show POC", 4, "true", std::nullopt},
        {"Show VAH/VAL", 4, "true", std::nullopt},
        {"Distribute vol over range", 4, "true", std::nullopt},
    };
    ASSERT_EQ(r.Settings.size(), std::size(settings));
    for (size_t k = 0; k < std::size(settings); ++k) {
        SCOPED_TRACE(settings[k].Name);
        EXPECT_EQ(r.Settings[k].Name, settings[k].Name);
        EXPECT_EQ(r.Settings[k].Kind, settings[k].Kind);
        EXPECT_EQ(r.Settings[k].Group, "Volume Profile");
        EXPECT_EQ(r.Settings[k].Bounds, settings[k].Bounds);
        EXPECT_EQ(host->SettingText(settings[k].Name), settings[k].Default);
    }
    EXPECT_EQ(r.Settings[0].Choices, (std::vector<std::string>{"Day", "Week"}));

    // The complete registration sequence, compared as one list, so an extra, missing or reordered
    // call fails even if the final registration looks the same.
    std::vector<std::string> calls = {"SetIndicatorCaption Velmor Volume Profile (QX)", "SetIndicatorPane 0",
                                      "SetBlankValue 2147483647", "SetLineCount 63"};
    for (int line = 0; line < 63; ++line) {
        calls.push_back("AllocateBuffer " + std::to_string(r.Buffers[line]));
        calls.push_back("BindLine " + std::to_string(line) + " " + std::to_string(r.Buffers[line]));
        calls.push_back("SetLineLook " + std::to_string(line));
        // The level captions are set inside the line loop, right after the look of their line. The
        // caption of row 0 comes later, after the loop has ended, so it stands at the head of the
        // next list.
        if (line >= 60) calls.push_back("SetLineCaption " + std::to_string(line) + " " + *r.Lines[line].Caption);
    }
    for (const char* call :
         {"SetLineCaption 0 Volume row", "DeclareSettingGroup Volume Profile", "DeclareSetting Period kind 5",
          "AddSettingChoice Period Day", "AddSettingChoice Period Week", "DeclareSetting Day start shift (hours) kind 1",
          "SetSettingBounds Day start shift (hours) -23 23", "DeclareSetting Bin size (pips) kind 2",
          "SetSettingBounds Bin size (pips) 0.10000000000000001 1000", "DeclareSetting Profile width (bars) kind 1",
          "SetSettingBounds Profile width (bars) 1 2000", "DeclareSetting Value area % kind 2",
          "SetSettingBounds Value area % 1 100", "DeclareSetting Show volume rows kind 4",
          "DeclareSetting Show POC kind 4", "DeclareSetting Show VAH/VAL kind 4",
          "DeclareSetting Distribute vol over range kind 4"})
        calls.push_back(call);
    EXPECT_EQ(r.Calls, calls);
    EXPECT_NO_VIOLATIONS(*host);
}

// --- the profile, worked by hand (bins of 1.0) ---------------------------

// Bar by bar, with bins 99 to 103 (prices 99.5 to 103.5 in their middles):
//   10:00  range 100-102, 30 -> 10 each in 100, 101, 102
//   10:01  range 101-103, 60 -> 20 each in 101, 102, 103
//   10:02  range 99-103, 50  -> 10 each in 99 .. 103
//   10:03  flat at 100.5, no volume -> counts 1 in bin 100
TEST(VolumeProfile, DevelopingPointOfControlAndValueAreaByHand) {
    auto host = LoadProfile();
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host,
                     Bars({{"2024-03-04 10:00", 100.5, 102.5, 100.5, 102.0, 30},
                           {"2024-03-04 10:01", 102.0, 103.5, 101.5, 103.0, 60},
                           {"2024-03-04 10:02", 103.0, 103.5, 99.5, 100.0, 50},
                           Flat("2024-03-04 10:03", 100.5, 0)}),
                     1);
    // 10:00: rows 10 10 10, POC the lowest of the tie; 70% of 30 takes all three.
    // 10:01: 10 30 30 20 (bins 100-103); POC bin 101; 30 + 30 + 20 = 80 >= 63.
    // 10:02: 10 20 40 40 30 (bins 99-103); POC bin 101; 40 + 40 + 30 = 110 >= 98.
    // 10:03: 10 21 40 40 30; the same area, 110 >= 98.7.
    const TLevels expected[] = {{101.5, 104, 101}, {101.5, 104, 101}, {101.5, 104, 101}, {100.5, 103, 100}};
    // The expected levels are listed newest first, to match the bar index. The last entry belongs
    // to the 10:00 bar, whose profile holds only that bar's 30 units.
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const TLevels got = LevelsAt(*host, i);
        EXPECT_EQ(got.Poc, expected[i].Poc);
        EXPECT_EQ(got.Vah, expected[i].Vah);
        EXPECT_EQ(got.Val, expected[i].Val);
    }
    // Rows from the period's first bar (index 3), W = 3 bars, largest 40:
    // 10/40*3 = 0.75 -> 1, 21/40*3 = 1.575 -> 2, 3, 3, 30/40*3 = 2.25 -> 2.
    ExpectRows(*host, 3, 99.5, {1, 2, 3, 3, 2});
    EXPECT_NO_VIOLATIONS(*host);
}

// One small chart with the settings that differ from the defaults and the levels wanted at its
// newest bar. An empty settings list keeps the default value area of 70%.
struct TRuleCase {
    const char* Name;
    std::vector<TRow> Rows;
    TSettings Settings;
    TLevels Expected;  // at bar 0
};

// GoogleTest finds this overload by argument lookup and prints the case by its name; without it a
// failing case would be shown as raw bytes.
void PrintTo(const TRuleCase& c, std::ostream* os) { *os << c.Name; }

class ProfileRules : public ::testing::TestWithParam<TRuleCase> {};

// Exact comparison works here because bins of 1.0 and row middles at halves have exact binary
// values, so no tolerance can hide a level that is off by a bin.
TEST_P(ProfileRules, PointOfControlAndValueAreaAtTheNewestBar) {
    const TRuleCase& c = GetParam();
    auto host = LoadProfile(c.Settings);
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, Bars(c.Rows), 1);
    const TLevels got = LevelsAt(*host, 0);
    EXPECT_EQ(got.Poc, c.Expected.Poc);
    EXPECT_EQ(got.Vah, c.Expected.Vah);
    EXPECT_EQ(got.Val, c.Expected.Val);
    EXPECT_NO_VIOLATIONS(*host);
}

// The last argument turns the case name into the test name, so a name has to be unique within the
// suite and consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    VolumeProfile, ProfileRules,
    ::testing::Values(
        // Rows 5 0 5: the lower of two equal rows is the POC.
        TRuleCase{"TieGoesToTheLowerRow",
                  {Flat("2024-03-04 10:00", 100.5, 5), Flat("2024-03-04 10:01", 102.5, 5)},
                  {},
                  {100.5, 103, 100}},
        // Rows 2 6 2: target 7; the equal neighbour above is taken first.
        TRuleCase{"EqualNeighboursTakeTheOneAbove",
                  {Flat("2024-03-04 10:00", 100.5, 6), Flat("2024-03-04 10:01", 99.5, 2),
                   Flat("2024-03-04 10:02", 101.5, 2)},
                  {},
                  {100.5, 102, 100}},
        TRuleCase{"HundredPercentTakesTheWholeProfile",
                  {Flat("2024-03-04 10:00", 100.5, 6), Flat("2024-03-04 10:01", 99.5, 2),
                   Flat("2024-03-04 10:02", 101.5, 2)},
                  {{"Value area %", "100"}},
                  {100.5, 102, 99}},
        // Rows 1 8 1: 8 >= 7 at once, so the area is the POC row's edges.
        TRuleCase{"PointOfControlAloneReachesTheTarget",
                  {Flat("2024-03-04 10:00", 100.5, 8), Flat("2024-03-04 10:01", 101.5, 1),
                   Flat("2024-03-04 10:02", 99.5, 1)},
                  {},
                  {100.5, 101, 100}},
        // Bins 100-160, 1 each: 2 bins a row, 31 rows (the last one bin);
        // POC mid-row 0 at 101; 2 + 21 * 2 = 44 >= 42.7 ends at row 21's top, 144.
        TRuleCase{"SixtyOneBinsMakeThirtyOneRowsOfTwo",
                  {{"2024-03-04 10:00", 100.5, 160.5, 100.5, 160.5, 61}},
                  {},
                  {101, 144, 100}},
        // Bins 100-159, 1 each: 60 rows of one; 1 + 41 = 42 >= 42.
        TRuleCase{"SixtyBinsMakeSixtyRows",
                  {{"2024-03-04 10:00", 100.5, 159.5, 100.5, 159.5, 60}},
                  {},
                  {100.5, 142, 100}},
        // 1000 bins of 1 each: 17 bins a row, 59 rows; POC row 0 at 100 + 8.5;
        // 17 * 42 = 714 >= 700 ends at 100 + 42 * 17.
        TRuleCase{"AThousandBinsAreSpread",
                  {{"2024-03-04 10:00", 100.5, 1099.5, 100.5, 1099.5, 1000}},
                  {},
                  {108.5, 814, 100}},
        // 1001 bins: all of it in the middle bin, Trunc((1100.5 + 100.5) / 2) = 600.
        TRuleCase{"AThousandAndOneBinsGoToTheMiddle",
                  {{"2024-03-04 10:00", 100.5, 1100.5, 100.5, 1100.5, 1001}},
                  {},
                  {600.5, 601, 600}},
        TRuleCase{"UndistributedVolumeGoesToTheMiddle",
                  {{"2024-03-04 10:00", 101.0, 102.5, 100.5, 102.0, 9}},
                  {{"Distribute vol over range", "false"}},
                  {101.5, 102, 101}},
        // The table holds bins 100 - 4096 to 100 + 4095 around the first open:
        // the 20-bin bar keeps only its shares in 4186-4195. Span 4096 bins,
        // 69 a row: row 0 (16) beats row 59 (10), which an unclipped bar (20) would not.
        TRuleCase{"SharesOutsideTheTableAreLost",
                  {Flat("2024-03-04 10:00", 100.5, 1), {"2024-03-04 10:01", 4190, 4205.5, 4186.5, 4190, 20},
                   Flat("2024-03-04 10:02", 150.5, 15)},
                  {},
                  {134.5, 4240, 100}},
        // Zero and negative volumes count 1: bins 100 (1) and 101 (2); 2 + 1 >= 2.1.
        TRuleCase{"ZeroAndNegativeVolumeCountOne",
                  {Flat("2024-03-04 10:00", 100.5, 0), Flat("2024-03-04 10:01", 101.5, -5),
                   Flat("2024-03-04 10:02", 101.5, 0)},
                  {},
                  {101.5, 102, 100}}),
    [](const ::testing::TestParamInfo<TRuleCase>& info) { return std::string(info.param.Name); });

// A single flat bar makes a profile of one row of one bin, so the distance between VAH and VAL is
// the bin size itself. With a step of 0.001 at three decimals a pip is 0.01, and the default 2
// pips give 0.02.
TEST(VolumeProfile, BinSizeFollowsThePipOfTheQuote) {
    struct TCase {
        double Step;
        int32_t Decimals;
        double Price;    // in the middle of a bin
        double BinSize;  // expected
    } cases[] = {
        {0.00001, 5, 1.10010, 0.0002},  // five decimals: a pip is ten steps
        {0.001, 3, 150.01, 0.02},
        {0.0001, 4, 1.10010, 0.0002},  // four decimals: a pip is one step
        {0.0, 5, 1.10005, 0.0001},     // no step: 0.0001
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Decimals);
        standin::THostOptions options;
        options.PriceStep = c.Step;
        options.PriceDecimals = c.Decimals;
        auto host = LoadProfile({}, options);
        ASSERT_TRUE(host);
        vqxtest::RunFull(*host, Bars({Flat("2024-03-04 10:00", c.Price, 10)}), 1);
        const TLevels got = LevelsAt(*host, 0);
        // Both edges are products of a bin number and a decimal bin size without an exact binary
        // value, so their difference needs a small tolerance.
        EXPECT_NEAR(got.Vah - got.Val, c.BinSize, 1e-12);
        EXPECT_NEAR(got.Poc, (got.Vah + got.Val) / 2, 1e-12);
        // A bin includes its low edge but not its high edge, which is why the first check allows
        // equality and the second does not.
        EXPECT_LE(got.Val, c.Price);
        EXPECT_GT(got.Vah, c.Price);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// --- drawing the rows ------------------------------------------------------

// Five flat bars in bins 100 to 104 with volumes 8 5 3 1 2.
std::vector<TRow> StairRows() {
    return {Flat("2024-03-04 10:00", 100.5, 8), Flat("2024-03-04 10:01", 101.5, 5),
            Flat("2024-03-04 10:02", 102.5, 3), Flat("2024-03-04 10:03", 103.5, 1),
            Flat("2024-03-04 10:04", 104.5, 2)};
}

TEST(VolumeProfile, RowLengthsRoundHalfToEvenAndAreAtLeastOneBar) {
    struct TCase {
        const char* Width;
        std::vector<int> Lengths;
    } cases[] = {
        // W = 4 (the period began 4 bars ago): 8/8*4 = 4, 2.5 -> 2, 1.5 -> 2, 0.5 -> 0 -> 1, 1.
        {"60", {4, 2, 2, 1, 1}},
        // W = 2: 2, 1.25 -> 1, 0.75 -> 1, 0.25 -> 0 -> 1, 0.5 -> 0 -> 1.
        {"2", {2, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Width);
        auto host = LoadProfile({{"Profile width (bars)", c.Width}});
        ASSERT_TRUE(host);
        vqxtest::RunFull(*host, Bars(StairRows()), 1);
        // The start stays at index 4 for both widths, since rows grow from the period's first bar
        // towards newer bars. With W = 2 the longest row therefore ends at index 2 and not at the
        // newest bar.
        ExpectRows(*host, 4, 100.5, c.Lengths);
        // 8, then 8 + 5 = 13, then 16 >= 13.3 once all five are in.
        EXPECT_EQ(Line(*host, kPoc), (std::vector<double>{100.5, 100.5, 100.5, 100.5, 100.5}));
        // Each bar's area counts only the volume up to that bar. At index 3 the total is 13 and
        // the target 9.1, so 8 is too little and the area grows to 102; at index 4 the first bar
        // stands alone and its own top, 101, is the edge.
        EXPECT_EQ(Line(*host, kVah), (std::vector<double>{103, 102, 102, 102, 101}));
        EXPECT_EQ(Line(*host, kVal), (std::vector<double>{100, 100, 100, 100, 100}));
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(VolumeProfile, APeriodThatBeganTenBarsAgoDrawsItsPocRowOverElevenBars) {
    std::vector<TRow> rows;
    static const char* times[] = {"2024-03-04 10:00", "2024-03-04 10:01", "2024-03-04 10:02", "2024-03-04 10:03",
                                  "2024-03-04 10:04", "2024-03-04 10:05", "2024-03-04 10:06", "2024-03-04 10:07",
                                  "2024-03-04 10:08", "2024-03-04 10:09", "2024-03-04 10:10"};
    for (const char* t : times) rows.push_back(Flat(t, 100.5, 3));
    auto host = LoadProfile();
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, Bars(rows), 1);
    // W is the smaller of the width setting, 60, and the 10 bars since the start. The only row is
    // also the largest and gets the full length of 10, which covers indexes 10 down to 0.
    ExpectRows(*host, 10, 100.5, {10});
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(VolumeProfile, APeriodStartingAtTheNewestBarDrawsNoRowsButItsLevels) {
    auto host = LoadProfile();
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host,
                     Bars({Flat("2024-03-04 23:58", 100.5, 4), Flat("2024-03-04 23:59", 101.5, 4),
                           Flat("2024-03-05 00:00", 102.5, 4)}),
                     1);
    // The period starts at index 0, so W is 0 and there is no newer bar for a row to reach. The
    // two bars of the day before must not show rows of their own profile either. The start and
    // price passed here have no effect with an empty list.
    ExpectRows(*host, 0, 0, {});
    const TLevels got = LevelsAt(*host, 0);
    EXPECT_EQ(got.Poc, 102.5);
    EXPECT_EQ(got.Vah, 103);
    EXPECT_EQ(got.Val, 102);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(VolumeProfile, EachPartCanBeSwitchedOff) {
    struct TCase {
        const char* Setting;
        bool Rows, Poc, Area;
    } cases[] = {{"Show volume rows", false, true, true},
                 {"Show POC", true, false, true},
                 {"Show VAH/VAL", true, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Setting);
        auto host = LoadProfile({{c.Setting, "false"}});
        ASSERT_TRUE(host);
        vqxtest::RunFull(*host, Bars(StairRows()), 1);
        if (c.Rows)
            ExpectRows(*host, 4, 100.5, {4, 2, 2, 1, 1});
        else
            ExpectRows(*host, 4, 100.5, {});
        // Hiding one part must not change the others: with the POC line off, the value area still
        // grows from the POC row and gives 103 and 100. A hidden level is written as blank, not as
        // zero.
        const TLevels got = LevelsAt(*host, 0);
        EXPECT_EQ(got.Poc, c.Poc ? 100.5 : kBlank);
        EXPECT_EQ(got.Vah, c.Area ? 103 : kBlank);
        EXPECT_EQ(got.Val, c.Area ? 100 : kBlank);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// --- periods -------------------------------------------------------------

// Flat bars one bin apart, one unit of volume each, and a value area of 100%:
// the value area's low edge at a bar is the bin of its period's first bar.
struct TPeriodCase {
    // Times and period starts are both oldest first; a period start is a position in Times, not a
    // bar index as the host counts it.
    const char* Name;
    TSettings Settings;
    std::vector<const char*> Times;
    std::vector<int> PeriodStarts;  // oldest first
};

void PrintTo(const TPeriodCase& c, std::ostream* os) { *os << c.Name; }

class ProfilePeriods : public ::testing::TestWithParam<TPeriodCase> {};

TEST_P(ProfilePeriods, StartAfreshWhereThePeriodTurns) {
    const TPeriodCase& c = GetParam();
    std::vector<TRow> rows;
    // Bar k trades one unit in bin 100 + k, so the lowest bin of a profile tells which bar its
    // period began with.
    for (size_t k = 0; k < c.Times.size(); ++k) rows.push_back(Flat(c.Times[k], 100.5 + static_cast<double>(k), 1));
    TSettings settings = c.Settings;
    // A full value area reaches down to the lowest row, which turns VAL into the low edge of the
    // period's first bin. With a smaller share it could stop above that bin and no longer identify
    // the start.
    settings.push_back({"Value area %", "100"});
    auto host = LoadProfile(settings);
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, Bars(rows), 1);
    const auto n = static_cast<int32_t>(rows.size());
    int start = 0;
    for (int32_t k = 0; k < n; ++k) {
        // A bar that is not listed keeps the previous start. In the Sunday evening case, bar 4 at
        // Monday 00:00 still has start 2, so its VAL must be 102.
        if (std::find(c.PeriodStarts.begin(), c.PeriodStarts.end(), k) != c.PeriodStarts.end()) start = k;
        // The loop runs from the oldest bar, so its position is turned into the host's index,
        // which counts from the newest.
        EXPECT_EQ(host->LineValue(kVal, n - 1 - k), 100.0 + start) << c.Times[k];
    }
    EXPECT_NO_VIOLATIONS(*host);
}

// The shift is added to the bar's time before the day is taken. With -23 hours, 2024-03-05 22:00
// counts as 23:00 on the 4th and 23:00 as midnight of the 5th, so a new period begins between
// these two bars.
INSTANTIATE_TEST_SUITE_P(
    VolumeProfile, ProfilePeriods,
    ::testing::Values(
        // Sunday evening opens Monday's day; midnight into Monday starts nothing.
        TPeriodCase{"SundayEveningBelongsToMonday",
                    {},
                    {"2024-03-08 21:00", "2024-03-08 23:00", "2024-03-10 22:00", "2024-03-10 23:00",
                     "2024-03-11 00:00", "2024-03-11 01:00", "2024-03-12 00:00"},
                    {0, 2, 6}},
        // Shifted 7 hours: Friday 17:00 is Saturday 00:00; Sunday 16:00 is
        // Sunday 23:00 and so Monday's, like Sunday 17:00 (Monday 00:00).
        TPeriodCase{"DayStartShiftedSevenHours",
                    {{"Day start shift (hours)", "7"}},
                    {"2024-03-08 16:00", "2024-03-08 17:00", "2024-03-10 16:00", "2024-03-10 17:00",
                     "2024-03-11 16:00", "2024-03-11 17:00"},
                    {0, 1, 2, 5}},
        TPeriodCase{"DayStartShiftedBack",
                    {{"Day start shift (hours)", "-23"}},
                    {"2024-03-05 22:00", "2024-03-05 23:00", "2024-03-06 22:00", "2024-03-06 23:00"},
                    {0, 1, 3}},
        // Friday 22:00 to Sunday 10:00 is exactly 1.5 days: the same week.
        // A day and a half and a minute is more: a new one. Days do not count.
        TPeriodCase{"WeekTurnsOnlyAfterMoreThanADayAndAHalf",
                    {{"Period", "Week"}},
                    {"2024-03-08 22:00", "2024-03-10 10:00", "2024-03-10 11:00", "2024-03-11 00:00",
                     "2024-03-12 12:01", "2024-03-13 00:00"},
                    {0, 4}}),
    [](const ::testing::TestParamInfo<TPeriodCase>& info) { return std::string(info.param.Name); });

// --- a plain reference, on sample data -------------------------------------

struct TReference {
    // The defaults match those the plugin registers, so an empty TReference describes a host
    // without any written settings. The test cases fill the fields by position, so changing their
    // order would silently change what the cases mean.
    bool Week = false;
    int Shift = 0;
    bool Distribute = true;
    double ValueArea = 70;
    double Pips = 2;
    // The default host quotes five decimals: a pip is ten steps of 0.00001.
    double BinSize() const { return 0.00001 * Pips * 10; }
};

struct TRefProfile {
    // Stays false when no volume was counted; the levels then hold no meaning. RowVolume and
    // RowPrice run in parallel from the lowest row upwards, and Largest is the volume that row
    // lengths are scaled by.
    bool Has = false;
    double Poc = 0, Vah = 0, Val = 0;
    std::vector<double> RowVolume, RowPrice;
    double Largest = 0;
};

// Times are in days, so the shift in hours is divided by 24. The weekday is taken from the shifted
// time, and a Sunday gets the key of the next day, so that Sunday and Monday bars share one
// period. With a shift of -5, a bar at 04:00 belongs to the day before.
int64_t RefDayKey(double time, int shift) {
    const double t = time + shift / 24.0;
    const auto day = static_cast<int64_t>(std::floor(t));
    return standin::DayOfWeek(t) == 1 ? day + 1 : day;
}

// The first bar always starts a period, which also keeps k - 1 from wrapping below zero. Weeks are
// split purely by a gap of more than 1.5 days between neighbouring bars, without looking at the
// calendar or the shift.
bool RefPeriodStart(const std::vector<TBar>& bars, size_t k, const TReference& o) {
    if (k == 0) return true;
    if (o.Week) return bars[k].Time - bars[k - 1].Time > 1.5;
    return RefDayKey(bars[k].Time, o.Shift) != RefDayKey(bars[k - 1].Time, o.Shift);
}

// The profile of bars[first..last] (oldest first) from the description:
// bins keyed by Trunc(price / size), kept within 4096 below and 4095 above
// the first open's bin.
TRefProfile RefProfile(const std::vector<TBar>& bars, size_t first, size_t last, const TReference& o) {
    const double bs = o.BinSize();
    const auto bin = [&](double p) { return static_cast<int64_t>(std::trunc(p / bs)); };
    // Tied to the open of the period's first bar, so the window of 8192 bins stays in place
    // however far later bars move.
    const int64_t base = bin(bars[first].Open) - 4096;
    std::map<int64_t, double> bins;  // by bin number, base + 0 .. base + 8191
    for (size_t j = first; j <= last; ++j) {
        const TBar& b = bars[j];
        // A bar without positive volume still counts as one unit, so a period whose bars all lack
        // volume has a profile too.
        const double v = b.Volume > 0 ? b.Volume : 1.0;
        // The upper bin is never below the lower one, which keeps the bin count at 1 or more and
        // the division below valid.
        int64_t lo = bin(b.Low), hi = std::max(bin(b.High), bin(b.Low));
        double share = v;
        // The share is volume divided by the bar's full range, before the window cuts anything
        // off. What falls outside is lost and not spread over the remaining bins. Exactly 1000
        // bins are still distributed; 1001 go to the middle bin.
        if (o.Distribute && hi - lo + 1 <= 1000)
            share = v / static_cast<double>(hi - lo + 1);
        else
            lo = hi = bin((b.High + b.Low) / 2);
        for (int64_t n = lo; n <= hi; ++n)
            if (n - base >= 0 && n - base <= 8191) bins[n] += share;
    }
    TRefProfile p;
    if (bins.empty()) return p;
    // The span runs from the lowest to the highest filled bin and includes empty bins between
    // them, so a price gap takes up rows without volume.
    const int64_t minBin = bins.begin()->first, span = bins.rbegin()->first - minBin + 1;
    // Rounds up to the smallest whole number of bins per row that fits the span into 60 rows: 60
    // bins give 1, 61 give 2 and 1000 give 17. The row count is rounded up as well, so 61 bins at
    // 2 per row make 31 rows, the last only half filled.
    const int64_t perRow = (span + 59) / 60;
    const int64_t rows = (span + perRow - 1) / perRow;
    p.RowVolume.assign(static_cast<size_t>(rows), 0.0);
    for (const auto& [n, v] : bins) p.RowVolume[static_cast<size_t>(std::min((n - minBin) / perRow, rows - 1))] += v;
    double total = 0;
    size_t poc = 0;
    for (size_t r = 0; r < p.RowVolume.size(); ++r) {
        total += p.RowVolume[r];
        // Rows are visited from the bottom and only a strictly larger volume replaces the current
        // one, so the lower of two equal rows stays the POC.
        if (p.RowVolume[r] > p.Largest) p.Largest = p.RowVolume[r], poc = r;
        // The price is the middle of the row at its full height, even if the top row is only
        // partly filled. A row of 17 bins that begins at bin 100 has its middle at 108.5 bins.
        p.RowPrice.push_back((static_cast<double>(minBin + static_cast<int64_t>(r) * perRow) + perRow / 2.0) * bs);
    }
    if (p.Largest <= 0) return p;
    p.Has = true;
    size_t up = poc, down = poc;
    double acc = p.RowVolume[poc];
    const double target = o.ValueArea / 100 * total;
    // The second condition ends the loop once both ends are reached. It is needed at 100%, where
    // rounding could leave the sum a hair below the target with no row left to add.
    while (acc < target && !(up + 1 == p.RowVolume.size() && down == 0)) {
        // A side without a further row counts as -1, below any real volume, so it cannot win
        // against a side that still has rows, even empty ones.
        const double above = up + 1 < p.RowVolume.size() ? p.RowVolume[up + 1] : -1.0;
        const double below = down > 0 ? p.RowVolume[down - 1] : -1.0;
        // Equal neighbours go to the row above, the opposite of the POC tie, which goes to the
        // lower row.
        if (above >= below)
            acc += p.RowVolume[++up];
        else
            acc += p.RowVolume[--down];
    }
    p.Poc = p.RowPrice[poc];
    // The top edge of the highest row taken, hence up + 1. It can lie above the highest traded
    // bin: 61 bins from 100 make 31 rows of 2, whose top is 162 although bin 160 ends at 161.
    p.Vah = static_cast<double>(minBin + static_cast<int64_t>(up + 1) * perRow) * bs;
    p.Val = static_cast<double>(minBin + static_cast<int64_t>(down) * perRow) * bs;
    return p;
}

std::vector<TBar> SampleBars(int periodMinutes, int days) {
    standin::TSampleOptions sample;
    sample.Weeks = 2;
    sample.PeriodMinutes = periodMinutes;
    auto bars = standin::GenerateSample(sample);
    // The length is a number of bars and not of calendar days: 4 days of 5 minutes are 1152 bars.
    // The minimum matters because resize would otherwise pad a shorter sample with empty bars.
    bars.resize(std::min(bars.size(), static_cast<size_t>(days * 1440 / periodMinutes)));
    return bars;
}

// Rebuilds the profile from its period's first bar at each step, so it carries no running state
// that could repeat an error of incremental code. It assumes the default width of 60 bars. A
// failed ASSERT leaves only this helper, and the calling test goes on.
void ExpectReferenceProfile(const standin::THost& host, const std::vector<TBar>& bars, const TReference& o) {
    const size_t n = bars.size();
    size_t first = 0;
    TRefProfile p;
    for (size_t k = 0; k < n; ++k) {
        if (RefPeriodStart(bars, k, o)) first = k;
        p = RefProfile(bars, first, k, o);
        const auto index = static_cast<int32_t>(n - 1 - k);
        const TLevels got = LevelsAt(host, index);
        ASSERT_TRUE(p.Has);
        ASSERT_DOUBLE_EQ(got.Poc, p.Poc) << standin::FormatDateTime(bars[k].Time);
        ASSERT_DOUBLE_EQ(got.Vah, p.Vah) << standin::FormatDateTime(bars[k].Time);
        ASSERT_DOUBLE_EQ(got.Val, p.Val) << standin::FormatDateTime(bars[k].Time);
    }
    // The rows of the newest period, from its first bar.
    const auto s = static_cast<int32_t>(n - 1 - first);
    // After the loop, first and p belong to the newest bar's period, the one whose rows are on the
    // chart. W is 0 if that period has only one bar so far.
    const int32_t W = std::min(60, s);
    for (size_t r = 0; r < 60; ++r) {
        const std::vector<double> row = Line(host, static_cast<int>(r));
        // -1 marks a row that must be blank: beyond the profile, without volume, or with no room
        // to draw. A length of at least 1 is kept for thin rows, so that any volume stays visible.
        int32_t len = -1;
        if (W >= 1 && r < p.RowVolume.size() && p.RowVolume[r] > 0)
            len = std::max(1, static_cast<int32_t>(std::nearbyint(p.RowVolume[r] / p.Largest * W)));
        for (int32_t i = 0; i < static_cast<int32_t>(n); ++i) {
            const bool drawn = len >= 0 && i <= s && i >= s - len;
            if (drawn)
                ASSERT_DOUBLE_EQ(row[i], p.RowPrice[r]) << "row " << r << " at " << i;
            else
                ASSERT_EQ(row[i], kBlank) << "row " << r << " at " << i;
        }
    }
}

TEST(VolumeProfile, EveryBarMatchesAPlainReferenceOnSampleData) {
    const auto bars = SampleBars(5, 4);
    struct TCase {
        const char* Name;
        TSettings Settings;
        TReference Reference;
    } cases[] = {
        {"day", {}, {}},
        {"week", {{"Period", "Week"}}, {true}},
        {"day shifted", {{"Day start shift (hours)", "-5"}}, {false, -5}},
        {"undistributed", {{"Distribute vol over range", "false"}}, {false, 0, false}},
        {"narrow bins, wide area", {{"Bin size (pips)", "0.5"}, {"Value area %", "90"}},
         {false, 0, true, 90, 0.5}},
    };
    // The settings and the reference options of a case have to describe the same thing, since
    // nothing derives one from the other.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Uses the host's default quote instead of bins of 1.0, because the reference works out
        // its bin size from five decimals.
        auto host = LoadProfile(c.Settings, {});
        ASSERT_TRUE(host);
        vqxtest::RunFull(*host, bars, 5);
        ExpectReferenceProfile(*host, bars, c.Reference);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(VolumeProfile, AFlatMarketIsOneRowAndWritesNoNaN) {
    std::vector<TBar> flat;
    // 200 bars of 5 minutes end at 16:35 on the same Monday, so they form one period. Every third
    // bar has no volume and counts as one unit.
    for (int i = 0; i < 200; ++i) flat.push_back({standin::FromMinutes(standin::MinutesOf(vqxtest::At("2024-03-04 00:00")) + i * 5), 1.2, 1.2, 1.2, 1.2, i % 3 == 0 ? 0.0 : 50.0});
    auto host = LoadProfile({}, {});
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, flat, 5);
    ExpectReferenceProfile(*host, flat, {});
    EXPECT_NO_VIOLATIONS(*host);
}

// --- when the rows are drawn -----------------------------------------------

TEST(VolumeProfile, RowsAreRedrawnForANewBarOrNewSettingsButNotOnATick) {
    auto host = LoadProfile();
    ASSERT_TRUE(host);
    auto rows = StairRows();
    rows.push_back(Flat("2024-03-04 10:05", 105.5, 11));
    host->SetMarket(standin::TMarket(Bars(rows), 1), 1);
    // The sixth bar is held back here and appended further down, so the 10:04 bar is the newest
    // and still forming.
    host->Market().ShowFirst(5);
    standin::FullRecalculation(*host);
    const auto drawn = RowLines(*host);

    // The forming bar trades 20 more at 104.5: its level moves at once, the rows stay.
    TBar bar = host->Market().BaseBars()[4];
    bar.Volume = 22;
    host->Market().UpdateNewestBase(bar);
    host->ResetCallCounts();
    host->Calculate(0);
    // A redraw would write many row bars; six writes leave room for little more than the levels at
    // one bar.
    EXPECT_LE(host->CallCount("WriteBufferValue"), 6u);
    EXPECT_EQ(host->LineValue(kPoc, 0), 104.5);
    EXPECT_EQ(RowLines(*host), drawn);

    // New settings (the same values): the next call for bar 0 draws the rows
    // of the profile as it stands: 8 5 3 1 22, W = 4.
    host->OnParamsChange();
    host->Calculate(0);
    ExpectRows(*host, 4, 100.5, {1, 1, 1, 1, 4});  // 1.45 -> 1, 0.9 -> 1, 0.55 -> 1, 0.18 -> 1

    // A new bar: drawn again at its first call for bar 0, W = 5.
    host->Market().AppendBase(host->Market().BaseBars()[5]);
    host->SyncChart();
    host->Calculate(1);
    // Tells a redraw from rows that merely moved along with the new bar. Row 0 covered indexes 4
    // and 3, which are now 5 and 4; only the new length of 2 reaches index 3.
    EXPECT_EQ(Line(*host, 0)[3], kBlank);  // not yet: the call was not for bar 0
    host->Calculate(0);
    // 8 5 3 1 22 11 of 22, W = 5: 1.8 -> 2, 1.1 -> 1, 0.7 -> 1, 0.2 -> 1, 5, 2.5 -> 2.
    ExpectRows(*host, 5, 100.5, {2, 1, 1, 1, 5, 2});
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(VolumeProfile, LevelsDoNotDependOnTheOrderOfCalls) {
    const auto bars = SampleBars(5, 2);
    auto full = LoadProfile({}, {});
    auto mixed = LoadProfile({}, {});
    ASSERT_TRUE(full && mixed);
    vqxtest::RunFull(*full, bars, 5);
    vqxtest::RunFull(*mixed, bars, 5);
    // The list below includes n - 1, the oldest bar, and jumps back and forth, so a total that is
    // carried from call to call without regard to the bar would go wrong.
    const auto n = static_cast<int32_t>(bars.size());
    // Bars computed again, older ones after newer, bar 0 over and over.
    for (int32_t index : {0, 0, 7, 3, n - 1, 300, 301, 299, 0, 150, 2, 1, 0, 0})
        mixed->Calculate(index);
    // Both hosts had the same full run, so a difference can only come from the extra calls.
    for (int line : {kPoc, kVah, kVal}) EXPECT_EQ(Line(*mixed, line), Line(*full, line)) << line;
    EXPECT_NO_VIOLATIONS(*mixed);
}

// Bins 100-102 hold a third each; the forming bar first trades 1 at 100.5,
// then ends over 100-101 with 4: bins 100 and 101 tie at 1/3 + 2. Adding the
// first tick's 1 and subtracting it again would leave bin 100 a hair low,
// (1/3 + 1) - 1 + 2 < 1/3 + 2, and move the POC up a row.
TEST(VolumeProfile, RecomputingTheFormingBarLeavesNothingBehind) {
    auto host = LoadProfile();
    ASSERT_TRUE(host);
    const auto bars = Bars({{"2024-03-04 10:00", 100.5, 102.5, 100.5, 102.5, 1},
                            {"2024-03-04 10:01", 100.5, 101.5, 100.5, 101.5, 4}});
    host->SetMarket(standin::TMarket(bars, 1), 1);
    host->Market().ShowFirst(1);
    standin::FullRecalculation(*host);
    // The second bar first appears as a single tick, flat at 100.5 with volume 1. Bin 100 then
    // holds 1/3 + 1 and is the POC without a tie.
    host->Market().AppendBase({bars[1].Time, 100.5, 100.5, 100.5, 100.5, 1});
    host->SyncChart();
    host->Calculate(1);
    host->Calculate(0);
    EXPECT_EQ(host->LineValue(kPoc, 0), 100.5);
    host->Market().UpdateNewestBase(bars[1]);
    host->Calculate(0);
    // Now bins 100 and 101 must hold exactly the same sum for the tie to go to the lower one. The
    // smallest rounding error in bin 100 would give 101.5.
    EXPECT_EQ(host->LineValue(kPoc, 0), 100.5);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(VolumeProfile, LiveReplayEndsWithTheLevelsOfAFullRecalculation) {
    const auto bars = SampleBars(1, 3);
    const auto n = static_cast<int32_t>(bars.size());
    for (const TSettings& settings : {TSettings{}, TSettings{{"Period", "Week"}, {"Distribute vol over range", "false"}}}) {
        auto live = LoadProfile(settings, {});
        auto full = LoadProfile(settings, {});
        auto atFirstTick = LoadProfile(settings, {});
        ASSERT_TRUE(live && full && atFirstTick);
        live->SetMarket(standin::TMarket(bars, 1), 1);
        standin::LiveReplay(*live, {n - 600, 4});
        vqxtest::RunFull(*full, bars, 1);
        // Compared exactly, without tolerance: the levels after many ticks have to be the same
        // values as those of a single pass over the finished bars.
        for (int line : {kPoc, kVah, kVal}) EXPECT_EQ(Line(*live, line), Line(*full, line)) << line;
        // The rows were drawn at the newest bar's first tick and left alone after it.
        auto firstTick = bars;
        // The earlier bars stay complete and only the newest is reduced to the first of its 4
        // ticks. That is the state in which the live chart drew its rows; the finished bar could
        // give other row lengths.
        firstTick.back() = standin::TicksOf(bars.back(), 4).front();
        vqxtest::RunFull(*atFirstTick, firstTick, 1);
        EXPECT_EQ(RowLines(*live), RowLines(*atFirstTick));
        EXPECT_NO_VIOLATIONS(*live);
    }
}

// --- cost ------------------------------------------------------------------

// A tick reads the forming bar and the bar before it, whatever the day holds.
TEST(VolumeProfile, ATickReadsNoMoreBarsOnALongDayThanOnAShortOne) {
    std::vector<uint64_t> reads;
    // Even 1000 one-minute bars from midnight end at 16:39, so both charts hold a single day, and
    // the longer one has a hundred times the bars behind the forming one.
    for (int bars : {10, 1000}) {
        std::vector<double> closes;
        for (int i = 0; i < bars; ++i) closes.push_back(1.1 + 0.0001 * ((i * 13) % 37));
        const auto chart = vqxtest::BarsFromCloses("2024-03-04 00:00", 1, closes);
        auto host = LoadProfile({}, {});
        ASSERT_TRUE(host);
        host->SetMarket(standin::TMarket(chart, 1), 1);
        // The counts are cleared before each measurement, so the first bound covers the full pass
        // alone and the second the ten ticks alone.
        host->ResetCallCounts();
        standin::FullRecalculation(*host);
        // Each bar's time is read twice, as bar and as the bar before: no search back.
        EXPECT_LE(host->CallCount("BarTime"), 2u * bars);
        host->ResetCallCounts();
        TBar bar = chart.back();
        for (int t = 0; t < 10; ++t) {
            bar.Volume += 5;
            // The high rises along with the volume, by 0.0002 or one default bin over ten ticks,
            // so the ticks also change the range that the volume is spread over.
            bar.High += 0.00002;
            host->Market().UpdateNewestBase(bar);
            host->Calculate(0);
        }
        uint64_t r = 0;
        for (const char* slot : {"BarOpen", "BarHigh", "BarLow", "BarClose", "BarVolume", "BarTime"})
            r += host->CallCount(slot);
        reads.push_back(r);
        EXPECT_NO_VIOLATIONS(*host);
    }
    // Equality shows that the cost of a tick does not grow with the day, and the bound after it
    // limits ten ticks to 60 reads, or 6 per tick on average.
    EXPECT_EQ(reads[0], reads[1]);
    EXPECT_LE(reads[1], 10u * 6);
}

TEST(VolumeProfile, AnIndexOutsideTheChartReadsAndWritesNothing) {
    auto host = LoadProfile();
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, Bars(StairRows()), 1);
    const auto before = vqxtest::AllBuffers(*host);
    host->ResetCallCounts();
    // Five bars have the indexes 0 to 4, so 5 is the first one past the end. The largest 32-bit
    // value matters because adding 1 to it, as for the bar before, would overflow.
    for (int32_t index : {5, 6, 2147483647, -1}) host->Calculate(index);
    EXPECT_EQ(host->CallCount("BarTime") + host->CallCount("BarOpen") + host->CallCount("BarHigh"), 0u);
    EXPECT_EQ(host->CallCount("WriteBufferValue"), 0u);
    // The snapshot covers the buffers as a whole, so it also catches a change that went around the
    // counted write call.
    EXPECT_EQ(vqxtest::AllBuffers(*host), before);
    EXPECT_NO_VIOLATIONS(*host);
}

}  // namespace
