#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BarTable.h"
#include "DateTime.h"
#include "Drivers.h"
#include "LevelLinesSupport.h"
#include "PluginRun.h"
#include "SampleData.h"

namespace {

using vqxtest::DrawnValuesAt;
using vqxtest::InUnits;
using vqxtest::ShowFirstBars;
using vqxtest::ShowNextBar;

const char* kGrid = "Velmor-PipsGrid-QX";
using TSettings = std::vector<std::pair<std::string, std::string>>;

struct TPool {
    int First, Count;
    uint32_t Color;
};
// Grid, round, 1-2, 3-5, 6-10 and 11+ rebounds.
constexpr TPool kPools[6] = {{0, 48, 0xA9A9A9},  {48, 12, 0x808080}, {60, 12, 0x696969},
                             {72, 8, 0x0090C0},  {80, 6, 0x0070F0},  {86, 4, 0x0000FF}};
constexpr int kTimeMarkLine = 90;

// Returns null when the plugin does not load, which is why callers assert the result before they
// use it. The settings are written in list order and announced once at the end, so the plugin sees
// the complete set. A setting that cannot be written marks the test as failed but does not stop
// the loop.
std::unique_ptr<standin::THost> LoadGrid(const TSettings& settings, standin::THostOptions options = {}) {
    auto host = vqxtest::Load(kGrid, options);
    if (!host) return host;
    std::string error;
    for (const auto& [name, value] : settings) EXPECT_TRUE(host->WriteSetting(name, value, &error)) << error;
    host->OnParamsChange();
    return host;
}

// A symbol whose pip is a quarter: prices and levels are exact in binary.
standin::THostOptions Quarters() {
    // The name matches none of the currency or metal rules and the price has two decimals, so the
    // pip is the price step itself: 4 pips are 1.0.
    standin::THostOptions o;
    o.Symbol = "TEST";
    o.PriceDecimals = 2;
    o.PriceStep = 0.25;
    return o;
}
// Levels a whole price apart, a touch within a quarter, a rebound of 1.0.
const TSettings kQuarterGrid = {{"Grid step (pips)", "4"},        {"Touch tolerance (pips)", "1"},
                                {"Min rebound strength (pips)", "4"}, {"Show round numbers", "false"},
                                {"Show time marks", "false"},     {"Grid lines count", "9"}};

// Appends instead of replacing. LoadGrid writes in order, so the later entry for the same name
// stands: 9 lines from kQuarterGrid followed by 21 gives 21.
TSettings With(TSettings settings, const TSettings& more) {
    settings.insert(settings.end(), more.begin(), more.end());
    return settings;
}

// The order is low, high, close, unlike the bar type, which takes open, high, low, close. Chart
// does the reordering.
struct TLHC {
    double Low, High, Close;
};
// One-minute bars, oldest first; each opens at its close.
std::vector<standin::TBar> Chart(const std::vector<TLHC>& rows) {
    std::vector<standin::TBar> bars;
    // Times are built from whole minutes counted from the start, so no rounding error adds up
    // along a long chart.
    const int64_t first = standin::MinutesOf(vqxtest::At("2024-03-04 10:00"));
    for (size_t i = 0; i < rows.size(); ++i)
        bars.push_back({standin::FromMinutes(first + static_cast<int64_t>(i)), rows[i].Close, rows[i].High,
                        rows[i].Low, rows[i].Close, 100});
    return bars;
}
// Half-way between two levels: touches neither. Level 108 is the anchor.
constexpr TLHC N = {107.5, 107.5, 107.5};
// The high ends half-way to the next level, outside the tolerance of 0.25, so the low is the one
// price that touches.
TLHC Touch(double level) { return {level, level + 0.5, level + 0.5}; }
// n times a bar touching the level from above and a bar closing 2.5 above it.
void AddRebounds(std::vector<TLHC>& rows, double level, int n) {
    // The second bar closes at 107.5 whatever the level is, so the rise is 107.5 minus the level:
    // 2.5 for 105 and 6.5 for 101. A whole level above 106 would miss the strength of 1.0. Because
    // the second bar touches nothing itself, each pass adds exactly one rebound.
    for (int i = 0; i < n; ++i) {
        rows.push_back(Touch(level));
        rows.push_back(N);
    }
}

// The pool whose lines hold the price at a bar; -1 when none does.
int PoolHolding(const standin::THost& host, double price, int32_t bar = 0) {
    // Prices are compared with ==, which suits quarter prices; a level built from a decimal pip
    // such as 0.0001 could miss by a rounding error.
    int found = -1, holders = 0;
    for (int g = 0; g < 6; ++g)
        for (double v : vqxtest::LineValuesAt(host, kPools[g].First, kPools[g].Count, bar))
            if (v == price) {
                found = g;
                ++holders;
            }
    // An EXPECT, since a fatal gtest assertion needs a function that returns void. With two
    // holders the last pool found is returned, and the test has failed already.
    EXPECT_LE(holders, 1) << "price " << price << " drawn twice";
    return found;
}

// Collects the levels of the six pools as whole level numbers. They arrive pool by pool, so they
// are sorted before the comparison with Range; a level that is drawn twice stays in the list twice
// and breaks the match just as a gap does.
std::vector<int64_t> AllLevelsAt(const standin::THost& host, double stepPrice, int32_t bar = 0) {
    auto levels = InUnits(DrawnValuesAt(host, 0, 90, bar), stepPrice);
    std::sort(levels.begin(), levels.end());
    return levels;
}
// Both ends belong to the range: 98 to 118 gives 21 numbers.
std::vector<int64_t> Range(int64_t from, int64_t to) {
    std::vector<int64_t> r;
    for (int64_t k = from; k <= to; ++k) r.push_back(k);
    return r;
}

// Builds the call log it expects while it walks the lines and the settings, then compares it whole
// with the recorded one. The order of the statements in both loops is therefore part of the check.
TEST(PipsGrid, RegistersNinetyOneLinesInSixPoolsAndADotLine) {
    auto host = vqxtest::Load(kGrid);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    EXPECT_EQ(r.Caption, "Velmor Pips Grid + Rebound (QX)");
    EXPECT_EQ(r.Pane, 0);
    EXPECT_EQ(r.BlankMarker, 2147483647.0);
    EXPECT_EQ(r.LineCount, 91);
    // Both sizes are asserted because the loop below indexes the two lists up to 90.
    ASSERT_EQ(r.Buffers.size(), 91u);
    ASSERT_EQ(r.Lines.size(), 91u);
    std::vector<std::string> calls = {"SetIndicatorCaption Velmor Pips Grid + Rebound (QX)", "SetIndicatorPane 0",
                                      "SetBlankValue 2147483647", "SetLineCount 91"};
    for (int line = 0; line < 91; ++line) {
        SCOPED_TRACE("line " + std::to_string(line));
        const auto& l = r.Lines[line];
        EXPECT_EQ(l.BufferHandle, r.Buffers[line]);
        ASSERT_TRUE(l.Look);
        EXPECT_EQ(l.Look->PenStyle, 0);
        EXPECT_EQ(l.Look->Width, 1);
        EXPECT_FALSE(l.Caption || l.Offset);
        const std::string h = std::to_string(r.Buffers[line]);
        // Allocation, binding and look follow each other line by line, so the buffers are not
        // allocated in one block before the first binding.
        calls.insert(calls.end(), {"AllocateBuffer " + h, "BindLine " + std::to_string(line) + " " + h,
                                   "SetLineLook " + std::to_string(line)});
        // The dot line must leave the loop here. No pool reaches beyond it (90 < 86 + 4 is false),
        // so the search below would return the end of the table and dereference it.
        if (line == kTimeMarkLine) {
            EXPECT_EQ(l.Look->DrawKind, 3);
            EXPECT_EQ(l.Look->Color, 0xB0B0B0u);
            ASSERT_TRUE(l.Glyph);
            EXPECT_EQ(l.Glyph->Code, 159);
            calls.push_back("SetLineGlyph 90 159");
            continue;
        }
        const TPool& pool = *std::find_if(std::begin(kPools), std::end(kPools),
                                          [&](const TPool& p) { return line < p.First + p.Count; });
        EXPECT_EQ(l.Look->DrawKind, 0);
        EXPECT_EQ(l.Look->Color, pool.Color);
        EXPECT_FALSE(l.Glyph);
    }
    // An empty Bounds means that no bounds call may appear in the log for that setting and that
    // the host must report none.
    struct TSettingRow {
        const char* Group;
        const char* Name;
        int Kind;
        const char* Default;
        std::optional<std::pair<double, double>> Bounds;
    };
    const TSettingRow settings[] = {
        {"Grid", "Grid step (pips)", 1, "10", std::make_pair(1.0, 2147483647.0)},
        {"Grid", "Grid lines count", 1, "40", std::make_pair(1.0, 47.0)},
        {"Grid", "Lookback bars", 1, "20000", std::make_pair(1.0, 2147483647.0)},
        {"Grid", "Round number step (pips)", 1, "50", std::nullopt},
        {"Grid", "Show round numbers", 4, "true", std::nullopt},
        {"Rebound", "Touch tolerance (pips)", 1, "3", std::nullopt},
        {"Rebound", "Min rebound strength (pips)", 1, "5", std::nullopt},
        {"Time marks", "Show time marks", 4, "true", std::nullopt},
        {"Time marks", "Time mark hour step", 1, "4", std::nullopt},
        {"Time marks", "Data GMT offset (h)", 1, "2", std::nullopt},
    };
    ASSERT_EQ(r.Settings.size(), std::size(settings));
    std::string group;
    for (size_t i = 0; i < std::size(settings); ++i) {
        const auto& want = settings[i];
        const auto& got = r.Settings[i];
        SCOPED_TRACE(want.Name);
        EXPECT_EQ(got.Name, want.Name);
        EXPECT_EQ(got.Group, want.Group);
        EXPECT_EQ(got.Kind, want.Kind);
        EXPECT_EQ(host->SettingText(want.Name), want.Default);
        EXPECT_EQ(got.Bounds, want.Bounds);
        // The assignment inside the call remembers the group, so a heading is expected only where
        // the group differs from the row before. Rows of one group have to stay together,
        // otherwise a second heading would be expected.
        if (group != want.Group) calls.push_back("DeclareSettingGroup " + (group = want.Group));
        calls.push_back(std::string("DeclareSetting ") + want.Name + " kind " + std::to_string(want.Kind));
        if (want.Bounds)
            calls.push_back(std::string("SetSettingBounds ") + want.Name + " " + vqxtest::BoundsText(*want.Bounds));
    }
    EXPECT_EQ(r.Groups, (std::vector<std::string>{"Grid", "Rebound", "Time marks"}));
    // One comparison covers the full sequence, so an extra, missing or swapped call fails even if
    // the final registration looks right.
    EXPECT_EQ(r.Calls, calls);
    EXPECT_FALSE(r.ScaleBounds);
    EXPECT_TRUE(r.GuideLevels.empty());
    EXPECT_NO_VIOLATIONS(*host);
}

// Grid step 1 pip and three levels around the close show the pip size as
// the distance between the lines.
TEST(PipsGrid, PipSizeFollowsTheSymbolItsDecimalsAndItsStep) {
    // Several rows satisfy more than one rule and so pin down which comes first: XAUJPY must give
    // 0.01 by the yen rule and not 0.1 by the gold rule.
    const struct {
        const char* Symbol;
        int32_t Decimals;
        double Step, Close, Pip;
    } cases[] = {
        {"EURUSD", 5, 0.00001, 1.08537, 0.0001},   // 5 decimals: ten steps
        {"EURUSD", 4, 0.0001, 1.0854, 0.0001},     // the step
        {"USDJPY", 3, 0.005, 151.235, 0.01},       // JPY rule, not ten steps (0.05)
        {"USDJPY", 5, 0.00001, 151.23712, 0.001},  // JPY with 5 decimals
        {"USDJPY", 2, 0.02, 151.24, 0.02},         // JPY with 2 decimals: the step
        {"xauusd", 2, 0.01, 2171.37, 0.1},         // gold, lower case
        {"GOLD.m", 3, 0.001, 2171.371, 0.1},
        {"XAUJPY", 3, 0.001, 330123.456, 0.01},    // JPY before XAU
        {"XAGUSD", 2, 0.005, 24.515, 0.01},        // silver
        {"Silver", 5, 0.00001, 24.51234, 0.01},
        {"US30", 1, 0.5, 39123.5, 0.5},            // any other symbol: its step
        {"GBPUSD", 5, 0.0, 1.26543, 0.0001},       // no step: 0.0001
        {"USDJPY", 2, -0.01, 151.24, 0.0001},      // JPY rule falls back the same way
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Symbol) + " " + std::to_string(c.Decimals) + " decimals");
        standin::THostOptions o;
        o.Symbol = c.Symbol;
        o.PriceDecimals = c.Decimals;
        o.PriceStep = c.Step;
        auto host = LoadGrid({{"Grid step (pips)", "1"}, {"Grid lines count", "3"}, {"Show round numbers", "false"}}, o);
        ASSERT_TRUE(host);
        // Two bars are the fewest that give a grid. Being flat and equal, they cannot produce a
        // rebound, so the three levels stay in the plain pool, lowest first.
        vqxtest::RunFull(*host, Chart({{c.Close, c.Close, c.Close}, {c.Close, c.Close, c.Close}}), 1);
        const auto drawn = DrawnValuesAt(*host, 0, 90, 0);
        ASSERT_EQ(drawn.size(), 3u);
        // The number of the level nearest to the close. For 1.08537 and a pip of 0.0001 the
        // quotient is 10853.7, so k is 10854 and the lines are expected at 1.0853, 1.0854 and
        // 1.0855.
        const double k = std::nearbyint(c.Close / c.Pip);
        // Most of these pips have no exact binary form, so a millionth of a pip is allowed as
        // difference.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(drawn[i], (k - 1 + i) * c.Pip, c.Pip * 1e-6) << i;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// Each row: a touching bar X and a reaction bar Y between two bars that
// touch nothing; levels 105 and 109 lie in the grid of 104 to 112.
TEST(PipsGrid, AReboundCountsWhenTheTouchAndTheReactionReachTheirLimits) {
    // The rows sit on both sides of the limits 0.25 and 1.0. In the first, the low 105.25 is 0.25
    // from the level and 106.25 is 1.0 above that low; in the second, 105.75 is only 0.75 above
    // the low of 105. In the seventh the high of 109 is followed by a fall of 3.5, yet 109 stays
    // plain because the touch of the low has already ended the search.
    const struct {
        const char* Name;
        TLHC X;
        double YClose;
        // Expected pool of each level: 0 while it has no rebound, 2 as soon as it has one.
        int Pool105, Pool109;
    } cases[] = {
        {"low exactly at the tolerance, reaction exactly the strength", {105.25, 105.75, 105.5}, 106.25, 2, 0},
        {"low at the level, reaction a quarter short", {105.0, 105.5, 105.5}, 105.75, 0, 0},
        {"low and high half-way between levels touch nothing", {105.5, 106.5, 106.0}, 107.5, 0, 0},
        {"high touches from below and price falls back", {103.5, 105.0, 104.5}, 104.0, 2, 0},
        {"high a quarter below the level, fall exactly the strength", {103.5, 108.75, 106.0}, 107.75, 0, 2},
        {"high touched, fall a quarter short", {103.5, 109.0, 106.0}, 108.25, 0, 0},
        {"low touched without rebound: the high is not probed", {105.0, 109.0, 107.0}, 105.5, 0, 0},
        {"low touched with rebound: only the low counts", {105.0, 109.0, 107.0}, 106.5, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto host = LoadGrid(kQuarterGrid, Quarters());
        ASSERT_TRUE(host);
        // Y is bar 1; the newest bar is never a reaction bar, so only X and Y pair up.
        vqxtest::RunFull(*host, Chart({N, c.X, {c.YClose, c.YClose, c.YClose}, N}), 1);
        EXPECT_EQ(PoolHolding(*host, 105.0), c.Pool105);
        EXPECT_EQ(PoolHolding(*host, 109.0), c.Pool109);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(PipsGrid, TheReboundCountGivesTheLevelItsPool) {
    // The counts lie at the edges of the pools, such as 5 and 6 or 10 and 11. Line is 1 without
    // rebounds because 105 is the second lowest of the nine plain levels, and otherwise the first
    // line of its pool, since no other level has rebounds.
    const struct {
        int Rebounds, Pool, Line;
    } cases[] = {{0, 0, 1},   {1, 2, 60},  {2, 2, 60},  {3, 3, 72},  {5, 3, 72},
                 {6, 4, 80},  {10, 4, 80}, {11, 5, 86}, {12, 5, 86}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rebounds) + " rebounds");
        std::vector<TLHC> rows = {N};
        AddRebounds(rows, 105.0, c.Rebounds);
        // Closes the last pair. The newest bar is never a reaction bar, so without this one the
        // final rebound would not be counted yet.
        rows.push_back(N);
        auto host = LoadGrid(kQuarterGrid, Quarters());
        ASSERT_TRUE(host);
        vqxtest::RunFull(*host, Chart(rows), 1);
        EXPECT_EQ(PoolHolding(*host, 105.0), c.Pool);
        // A level is drawn across the whole chart in its slot.
        const auto line = vqxtest::Line(*host, c.Line);
        EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](double v) { return v == 105.0; }));
        // The other eight levels of the grid stay plain, lowest first.
        std::vector<double> plain = {104, 105, 106, 107, 108, 109, 110, 111, 112};
        // Index 1 is level 105, which has left the plain pool.
        if (c.Pool != 0) plain.erase(plain.begin() + 1);
        EXPECT_EQ(DrawnValuesAt(*host, 0, 48, 0), plain);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(PipsGrid, AFullStrongPoolSendsTheHigherLevelsToTheNextPool) {
    std::vector<TLHC> rows = {N};
    for (double level : {101.0, 102.0, 103.0, 104.0, 105.0}) AddRebounds(rows, level, 11);
    rows.push_back(N);
    // Nine lines would begin at 104. With 21 there are ten on each side of 108, and 98 to 118
    // takes in the five levels.
    auto host = LoadGrid(With(kQuarterGrid, {{"Grid lines count", "21"}}), Quarters());
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, Chart(rows), 1);
    EXPECT_EQ(DrawnValuesAt(*host, 86, 4, 0), (std::vector<double>{101, 102, 103, 104}));
    EXPECT_EQ(DrawnValuesAt(*host, 80, 6, 0), std::vector<double>{105});
    // The level that found no room is moved and not lost: each number from 98 to 118 appears once.
    EXPECT_EQ(AllLevelsAt(*host, 1.0), Range(98, 118));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(PipsGrid, RoundLevelsTakeTheirOwnPoolUnlessTheyHaveRebounds) {
    // A round step of 48 pips of 0.25 is 12.0, and 108 is nine times that.
    const struct {
        const char* Name;
        TSettings Settings;
        int Rebounds108, Pool108;
    } cases[] = {
        {"round step 12 places 108", {{"Round number step (pips)", "48"}, {"Show round numbers", "true"}}, 0, 1},
        {"rebounds win over round", {{"Round number step (pips)", "48"}, {"Show round numbers", "true"}}, 1, 2},
        {"round numbers hidden", {{"Round number step (pips)", "48"}}, 0, 0},
        {"round step 0 disables", {{"Round number step (pips)", "0"}, {"Show round numbers", "true"}}, 0, 0},
        {"negative round step disables", {{"Round number step (pips)", "-48"}, {"Show round numbers", "true"}}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A rebound at 108: touched from above, the next bar closes 2.5 higher.
        std::vector<TLHC> rows = {N};
        // AddRebounds is no use here, because its second bar closes at 107.5, below 108. The bar
        // at 110.5 is half-way between levels and so touches nothing.
        for (int i = 0; i < c.Rebounds108; ++i) rows.insert(rows.end(), {{108.0, 108.5, 108.5}, {110.5, 110.5, 110.5}});
        rows.push_back(N);
        auto host = LoadGrid(With(kQuarterGrid, c.Settings), Quarters());
        ASSERT_TRUE(host);
        vqxtest::RunFull(*host, Chart(rows), 1);
        EXPECT_EQ(PoolHolding(*host, 108.0), c.Pool108);
        // 96 and 120 are round too but outside the grid of 104 to 112.
        EXPECT_EQ(DrawnValuesAt(*host, 48, 12, 0).size(), c.Pool108 == 1 ? 1u : 0u);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// The grid follows the close only once it has moved half the grid away.
TEST(PipsGrid, TheGridRecentresOnlyWhenTheCloseMovesHalfTheGridAway) {
    // Forty lines put 20 levels on each side. A close 10 levels from the centre leaves the grid
    // where it is and one 11 levels away moves it; with 47 lines, 23 on each side, the move comes
    // at 12. With one line a change of level is enough: 100.25 still belongs to 100, while 100.75
    // rounds to 101.
    const struct {
        const char* Count;
        double Then;
        int64_t From, To;
    } cases[] = {
        {"40", 110, 80, 120}, {"40", 111, 91, 131}, {"40", 90, 80, 120}, {"40", 89, 69, 109},
        {"47", 111, 77, 123}, {"47", 112, 89, 135}, {"1", 100.25, 100, 100}, {"1", 100.75, 101, 101},
        {"2", 101, 100, 102},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("count ") + c.Count + ", close moves to " + std::to_string(c.Then));
        auto host = LoadGrid(With(kQuarterGrid, {{"Grid lines count", c.Count}}), Quarters());
        ASSERT_TRUE(host);
        const auto bars = Chart({{100, 100, 100}, {100, 100, 100}, {c.Then, c.Then, c.Then}});
        host->SetMarket(standin::TMarket(bars, 1), 1);
        ShowFirstBars(*host, 2);
        // Integer division, so an even count draws one line more than asked: 40 gives 20 + 1 + 20
        // = 41 levels and 2 gives three.
        const int64_t half = std::stoi(c.Count) / 2;
        EXPECT_EQ(AllLevelsAt(*host, 1.0), Range(100 - half, 100 + half));
        ShowNextBar(*host);
        EXPECT_EQ(AllLevelsAt(*host, 1.0), Range(c.From, c.To));
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// A new bar adds the one pair it completes; the pair of the forming bar waits.
TEST(PipsGrid, ANewBarCountsOnlyThePairItCompletes) {
    std::vector<TLHC> rows = {N};
    AddRebounds(rows, 105.0, 2);
    rows.push_back(N);
    const size_t shown = rows.size();
    rows.insert(rows.end(), {Touch(105.0), N, N});
    auto host = LoadGrid(kQuarterGrid, Quarters());
    ASSERT_TRUE(host);
    host->SetMarket(standin::TMarket(Chart(rows), 1), 1);
    ShowFirstBars(*host, static_cast<int32_t>(shown));
    ASSERT_EQ(PoolHolding(*host, 105.0), 2);
    // These are pool numbers, not counts. The bars that arrive are a touch, its reaction and a
    // quiet bar. The first completes a quiet pair, the second a pair that ends with the touch, and
    // the third the pair of touch and reaction, which lifts the count to 3 and the level into pool
    // 3.
    for (int expected : {2, 2, 3}) {
        host->ResetCallCounts();
        ShowNextBar(*host);
        EXPECT_EQ(PoolHolding(*host, 105.0), expected);
        // A full recount would read a low for each pair, so at most one read shows that the stored
        // counts were carried on.
        EXPECT_LE(host->CallCount("BarLow"), 1u) << "the history was read again";
    }
    // The level moved pools: its old line is blank all along, the new one drawn all along.
    const auto old = vqxtest::Line(*host, 60), now = vqxtest::Line(*host, 72);
    EXPECT_TRUE(std::all_of(old.begin(), old.end(), [&](double v) { return v == host->Blank(); }));
    EXPECT_TRUE(std::all_of(now.begin(), now.end(), [](double v) { return v == 105.0; }));
    EXPECT_NO_VIOLATIONS(*host);
}

// Any other change of the bar count, and a settings change, rebuild the
// counts and the pools as a fresh start would.
TEST(PipsGrid, AnyOtherChangeOfTheBarCountRebuildsEverything) {
    // The 13 bars give 105 two rebounds and 103 three. The last two bars move the close from
    // 107.5, which centres on 108, to 107, so 103 enters the nine-line grid. A centre kept from
    // the shorter chart would differ from that of the fresh host.
    std::vector<TLHC> rows = {N};
    AddRebounds(rows, 105.0, 2);
    AddRebounds(rows, 103.0, 3);
    // Two bars that only touch 107 from below, with no fall after: the grid centres on 107.
    rows.push_back({106.5, 107.0, 107.0});
    rows.push_back({106.5, 107.0, 107.0});
    const auto bars = Chart(rows);
    const int32_t n = static_cast<int32_t>(bars.size());
    const struct {
        const char* Name;
        int32_t Before, After;
        TSettings Change;
    } cases[] = {
        {"two bars at once", n - 2, n, {}},
        {"one bar fewer", n, n - 1, {}},
        {"settings change", n, n,
         {{"Grid lines count", "5"}, {"Show round numbers", "true"}, {"Round number step (pips)", "24"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto host = LoadGrid(kQuarterGrid, Quarters());
        ASSERT_TRUE(host);
        host->SetMarket(standin::TMarket(bars, 1), 1);
        ShowFirstBars(*host, c.Before);
        std::string error;
        // Five lines around 107 cover 105 to 109, and a round step of 24 pips is 6.0, which makes
        // 108 round. The change thus drops 103 and brings in a pool that was empty before.
        for (const auto& [name, value] : c.Change) ASSERT_TRUE(host->WriteSetting(name, value, &error)) << error;
        if (!c.Change.empty()) host->OnParamsChange();
        host->Market().ShowFirst(c.After);
        host->SyncChart();
        // Cleared after the chart is synced, so the number below covers the reads of this one
        // calculation.
        host->ResetCallCounts();
        host->Calculate(0);
        // Of n bars, n - 2 pairs can count, since the oldest bar has no bar before it and the
        // newest is no reaction. For 13 bars that is at least 11 lows read again.
        EXPECT_GE(host->CallCount("BarLow"), static_cast<uint64_t>(c.After - 2));

        auto fresh = LoadGrid(With(kQuarterGrid, c.Change), Quarters());
        ASSERT_TRUE(fresh);
        vqxtest::RunFull(*fresh, std::vector<standin::TBar>(bars.begin(), bars.begin() + c.After), 1);
        EXPECT_TRUE(vqxtest::SameBuffers(*host, *fresh));
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(PipsGrid, CountsCoverTheWholeHistoryButLinesOnlyTheLookback) {
    std::vector<TLHC> rows = {N};
    AddRebounds(rows, 105.0, 3);
    for (int i = 0; i < 10; ++i) rows.push_back(N);
    auto host = LoadGrid(With(kQuarterGrid, {{"Lookback bars", "2"}}), Quarters());
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, Chart(rows), 1);
    const auto line = vqxtest::Line(*host, 72);
    // A lookback of 2 covers three bars, 0, 1 and 2.
    for (size_t i = 0; i < line.size(); ++i) EXPECT_EQ(line[i], i <= 2 ? 105.0 : host->Blank()) << "bar " << i;
    for (int32_t bar = 3; bar < host->ChartBarCount(); ++bar)
        EXPECT_TRUE(DrawnValuesAt(*host, 0, 90, bar).empty()) << "bar " << bar;
    EXPECT_NO_VIOLATIONS(*host);
}

// Offset 2 and step 4 unless the row says otherwise; a dot at the low of a
// bar whose shifted hour differs from its predecessor's and is a multiple
// of the step.
TEST(PipsGrid, HourMarksSitAtTheLowOfTheFirstBarOfEveryNthHour) {
    // With offset 2, 05:45 becomes 07:45 and 06:00 becomes 08:00; the hour changes and 8 is a
    // multiple of 4, so 06:00 is marked. The offset 26 gives hour 8 again after the day wraps.
    // Only the hours are compared, not the dates, so 06:00 on the next day gets no mark when the
    // bar before it has the same hour.
    const struct {
        const char* Name;
        TSettings Settings;
        std::vector<const char*> Times;
        std::vector<bool> Marked;  // per bar, oldest first
        // The default of -1 skips the check of the level lines at the end of the loop.
        int32_t Lookback = -1;     // level lines end there
    } cases[] = {
        {"08:00 after 07:45, not 09:00", {},
         {"2024-03-04 05:30", "2024-03-04 05:45", "2024-03-04 06:00", "2024-03-04 06:15", "2024-03-04 07:00"},
         {false, false, true, false, false}},
        {"midnight of the shifted clock", {}, {"2024-03-04 21:45", "2024-03-04 22:00"}, {false, true}},
        {"the oldest bar has no predecessor", {}, {"2024-03-04 06:00", "2024-03-04 06:15"}, {false, false}},
        {"weekend gap into Monday 00:00", {}, {"2024-03-08 20:45", "2024-03-10 22:00"}, {false, true}},
        {"same hour on consecutive days", {}, {"2024-03-04 06:00", "2024-03-05 06:00"}, {false, false}},
        {"negative offset", {{"Data GMT offset (h)", "-3"}}, {"2024-03-04 10:45", "2024-03-04 11:00"}, {false, true}},
        {"offset of a day and two hours", {{"Data GMT offset (h)", "26"}},
         {"2024-03-04 05:45", "2024-03-04 06:00"}, {false, true}},
        {"step 1 marks every new hour", {{"Time mark hour step", "1"}},
         {"2024-03-04 05:45", "2024-03-04 06:00", "2024-03-04 06:30", "2024-03-04 07:00"}, {false, true, false, true}},
        {"step 0 marks nothing", {{"Time mark hour step", "0"}}, {"2024-03-04 05:45", "2024-03-04 06:00"}, {false, false}},
        {"marks off", {{"Show time marks", "false"}}, {"2024-03-04 05:45", "2024-03-04 06:00"}, {false, false}},
        {"beyond the lookback", {{"Lookback bars", "1"}},
         {"2024-03-04 05:45", "2024-03-04 06:00", "2024-03-04 06:15", "2024-03-04 06:30"}, {false, true, false, false}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<vqxtest::TRow> rows;
        for (size_t i = 0; i < c.Times.size(); ++i) {
            // Each bar's low is 0.0001 below the one before, so a dot taken from the wrong bar
            // shows up as a wrong price.
            const double low = 1.1 - 0.0001 * static_cast<double>(i);
            rows.push_back({c.Times[i], low + 0.0002, low + 0.0005, low, low + 0.0003, 10});
        }
        auto host = LoadGrid(c.Settings);
        ASSERT_TRUE(host);
        vqxtest::RunFull(*host, vqxtest::Bars(rows), 15);
        const auto marks = vqxtest::Line(*host, kTimeMarkLine);
        for (size_t i = 0; i < rows.size(); ++i) {
            // The rows run from the oldest bar and the host counts from the newest: row 0 of 5 is
            // bar 4.
            const size_t bar = rows.size() - 1 - i;
            // In the last row the mark sits on bar 2 although the lookback is 1, so the lookback
            // limits the levels and not the hour marks.
            EXPECT_EQ(marks[bar], c.Marked[i] ? rows[i].Low : host->Blank()) << c.Times[i];
        }
        for (int32_t bar = c.Lookback + 1; c.Lookback >= 0 && bar < host->ChartBarCount(); ++bar)
            EXPECT_TRUE(DrawnValuesAt(*host, 0, 90, bar).empty()) << "bar " << bar;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(PipsGrid, AOneBarChartWritesOnlyTheBlankHourMark) {
    auto host = LoadGrid({});
    ASSERT_TRUE(host);
    host->SetMarket(standin::TMarket(vqxtest::Bars({{"2024-03-04 10:00", 1.1, 1.1005, 1.0995, 1.1002, 10}}), 1), 1);
    host->ResetCallCounts();
    standin::FullRecalculation(*host);
    // The single write is the blank of the hour mark. With no close read there is no centre
    // either, and the lines that were not written read as blank.
    EXPECT_EQ(host->CallCount("WriteBufferValue"), 1u);
    EXPECT_EQ(host->CallCount("BarClose"), 0u);
    for (int line = 0; line < 91; ++line) EXPECT_EQ(host->LineValue(line, 0), host->Blank()) << line;
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(PipsGrid, ATwoBarChartDrawsTheGridWithoutRebounds) {
    auto host = LoadGrid({});
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, vqxtest::Bars({{"2024-03-04 10:00", 1.1, 1.1005, 1.0995, 1.1002, 10},
                                           {"2024-03-04 10:01", 1.1002, 1.1004, 1.0990, 1.0991, 12}}),
                     1);
    // Pip 0.0001, levels 10 pips apart: the close 1.0991 lies at level 1099.
    const double stepPrice = 10 * (0.00001 * 10);
    // Forty lines give 20 levels on each side of 1099.
    EXPECT_EQ(AllLevelsAt(*host, stepPrice), Range(1079, 1119));
    // The default round step of 50 pips is five levels, so the round ones are the multiples of 5
    // from 1080 to 1115.
    EXPECT_EQ(InUnits(DrawnValuesAt(*host, 48, 12, 0), stepPrice),
              (std::vector<int64_t>{1080, 1085, 1090, 1095, 1100, 1105, 1110, 1115}));
    // The only pair has the newest bar as its second, which is no reaction bar, so the rebound
    // pools stay empty.
    EXPECT_TRUE(DrawnValuesAt(*host, 60, 30, 0).empty());
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(PipsGrid, GridStepAtItsUpperBoundCentresOnLevelZero) {
    auto host = LoadGrid({{"Grid step (pips)", "2147483647"}});
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, vqxtest::BarsFromCloses("2024-03-04 10:00", 1, {1.085, 1.0851, 1.0849}), 1);
    // One step is about 214748.36, so prices near 1.085 round to level 0 and the lower half of the
    // grid lies at negative prices, which are drawn as well.
    EXPECT_EQ(AllLevelsAt(*host, 2147483647 * (0.00001 * 10)), Range(-20, 20));
    EXPECT_NO_VIOLATIONS(*host);
}

// 60000 / 1e-8 is far beyond a 32-bit level number: no grid, but hour marks.
TEST(PipsGrid, APriceBeyondThirtyTwoBitLevelsDrawsNoGrid) {
    standin::THostOptions o;
    o.Symbol = "BTCUSD";
    o.PriceDecimals = 8;
    o.PriceStep = 0.00000001;
    auto host = LoadGrid({{"Grid step (pips)", "1"}}, o);
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, vqxtest::Bars({{"2024-03-04 05:45", 60000, 60010, 59990, 60005, 1},
                                           {"2024-03-04 06:00", 60005, 60020, 59995, 60010, 1},
                                           {"2024-03-04 06:15", 60010, 60030, 60000, 60020, 1}}),
                     15);
    for (int32_t bar = 0; bar < 3; ++bar) EXPECT_TRUE(DrawnValuesAt(*host, 0, 90, bar).empty());
    // The bar of 06:00 has the shifted hour 8 and gets its dot at its low, which shows that the
    // hour marks do not depend on the grid.
    EXPECT_EQ(host->LineValue(kTimeMarkLine, 1), 59995.0);
    EXPECT_NO_VIOLATIONS(*host);
}

// With one level the grid follows the close at every new bar, so a live
// chart whose last bar closes where it opened ends as a full recalculation
// does: the rebound counts added bar by bar equal those counted afresh.
TEST(PipsGrid, LiveReplayOfASingleLevelEndsEqualToAFullRecalculation) {
    standin::THostOptions o;
    o.Symbol = "USDJPY";
    o.PriceDecimals = 3;
    o.PriceStep = 0.001;
    standin::TSampleOptions sample;
    sample.Weeks = 2;
    sample.StartPrice = 150.0;
    sample.PriceStep = 0.001;
    auto bars = standin::GenerateSample(sample);
    auto& last = bars.back();
    // With a flat last bar, the price seen when it appears is also its final close, so the live
    // chart and the full run choose the same level.
    last.Open = last.High = last.Low = last.Close = bars[bars.size() - 2].Close;
    bool sawRebounds = false;
    for (const char* step : {"2", "5", "10"}) {
        SCOPED_TRACE(std::string("grid step ") + step);
        // With a step of 2 pips the touch zones of neighbouring levels overlap, since the
        // tolerance is 2 pips as well; with 5 and 10 they are apart.
        const TSettings settings = {{"Grid step (pips)", step}, {"Grid lines count", "1"},
                                    {"Touch tolerance (pips)", "2"}, {"Min rebound strength (pips)", "1"}};
        auto live = LoadGrid(settings, o);
        auto full = LoadGrid(settings, o);
        ASSERT_TRUE(live && full);
        live->SetMarket(standin::TMarket(bars, 1), 1);
        standin::LiveReplay(*live, {static_cast<int32_t>(bars.size()) - 1500, 3});
        vqxtest::RunFull(*full, bars, 1);
        EXPECT_TRUE(vqxtest::SameBuffers(*live, *full));
        EXPECT_EQ(DrawnValuesAt(*full, 0, 90, 0).size(), 1u);
        // Remembers whether one of the steps gave a level with rebounds. Without one, equal
        // buffers would say nothing about the counting.
        sawRebounds = sawRebounds || DrawnValuesAt(*full, 60, 30, 0).size() == 1;
        EXPECT_NO_VIOLATIONS(*live);
    }
    EXPECT_TRUE(sawRebounds) << "the sample gave no level with rebounds";
}

// Bars older than the lookback show no level, in live use too: each new bar
// blanks the bar it pushes past the range, and so do several at once.
TEST(PipsGrid, BarsPushedPastTheLookbackLoseTheirLevels) {
    standin::TSampleOptions sample;
    sample.Weeks = 1;
    const auto bars = standin::GenerateSample(sample);
    const auto n = static_cast<int32_t>(bars.size());
    const TSettings settings = {{"Grid step (pips)", "1"}, {"Lookback bars", "100"}};
    auto live = LoadGrid(settings);
    ASSERT_TRUE(live);
    live->SetMarket(standin::TMarket(bars, 1), 1);
    // 300 bars arrive live, three times the lookback, so the bars that still show levels at the
    // end have all arrived during the replay.
    standin::LiveReplay(*live, {n - 300, 3});
    EXPECT_TRUE(vqxtest::LevelsSpanTheLookbackOnly(*live, 0, 90, 100));
    // Makes sure there are levels to check: the default of 40 lines draws 41.
    EXPECT_EQ(DrawnValuesAt(*live, 0, 90, 0).size(), 41u);
    EXPECT_NO_VIOLATIONS(*live);

    auto host = LoadGrid(settings);
    ASSERT_TRUE(host);
    host->SetMarket(standin::TMarket(bars, 1), 1);
    vqxtest::ShowLastBarsAtOnce(*host, 3);
    EXPECT_TRUE(vqxtest::LevelsSpanTheLookbackOnly(*host, 0, 90, 100));
    EXPECT_NO_VIOLATIONS(*host);
}

// A settings change rebuilds from nothing, whatever the chart went through.
TEST(PipsGrid, AfterASettingsChangeALiveChartEqualsAFreshOne) {
    standin::TSampleOptions sample;
    sample.Weeks = 1;
    const auto bars = standin::GenerateSample(sample);
    // Halving the step renumbers the levels: 1.0850 is level 1085 at 10 pips and 2170 at 5. Centre
    // and counts from the old step would be wrong under the new one.
    const TSettings change = {{"Grid step (pips)", "5"}, {"Grid lines count", "47"}};
    auto live = LoadGrid({});
    ASSERT_TRUE(live);
    live->SetMarket(standin::TMarket(bars, 1), 1);
    standin::LiveReplay(*live, {static_cast<int32_t>(bars.size()) - 800, 2});
    std::string error;
    ASSERT_TRUE(standin::ChangeSettings(*live, change, &error)) << error;
    auto fresh = LoadGrid(change);
    ASSERT_TRUE(fresh);
    vqxtest::RunFull(*fresh, bars, 1);
    EXPECT_TRUE(vqxtest::SameBuffers(*live, *fresh));
    EXPECT_NO_VIOLATIONS(*live);
}

}  // namespace
