/*
 * Checks a plug-in that draws horizontal lines at round prices, taken from three fixed pools of
 * lines. Tests load a host of their own, write settings before the first calculation, feed bars
 * and read a pool back as whole pip numbers, so levels compare as integers. The table of pools
 * gives the line numbers both to the registration check and to the code that reads levels. Bars
 * are handed over oldest first, but line values are read with bar 0 as the newest. The later tests
 * let bars arrive or change settings on a running host, and some compare the result with a freshly
 * loaded one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BarTable.h"
#include "Drivers.h"
#include "LevelLinesSupport.h"
#include "PluginRun.h"
#include "SampleData.h"

namespace {

using vqxtest::DrawnValuesAt;
using vqxtest::InUnits;
using vqxtest::ShowFirstBars;
using vqxtest::ShowNextBar;

const char* kKiriban = "Velmor-Kiriban-QX";
using TSettings = std::vector<std::pair<std::string, std::string>>;
using TPips = std::vector<int64_t>;

// One run of neighbouring line numbers, First to First + Count - 1, and the look its lines share.
// The runs in kPools follow each other without a gap (0-11, 12-23, 24-63), which is why the
// plug-in must register 64 lines.
struct TPool {
    int First, Count;
    const char* Caption;
    int PenStyle, Width;
    uint32_t Color;
};
constexpr TPool kPools[3] = {{0, 12, "Major", 0, 2, 0x404040},
                             {12, 12, "Half", 1, 1, 0x707070},
                             {24, 40, "Minor", 2, 1, 0xB0B0B0}};
constexpr double kPip = 0.0001;  // EURUSD quoted to 5 decimals

// Returns null when the plug-in fails to load, so callers assert on the result before using it. A
// setting that is refused fails the test but does not stop it.
std::unique_ptr<standin::THost> LoadKiriban(const TSettings& settings, standin::THostOptions options = {}) {
    auto host = vqxtest::Load(kKiriban, options);
    if (!host) return host;
    std::string error;
    for (const auto& [name, value] : settings) EXPECT_TRUE(host->WriteSetting(name, value, &error)) << error;
    // Called once after the whole list is written, so the plug-in takes up the settings together
    // and not one at a time.
    host->OnParamsChange();
    return host;
}

// Flat one-minute bars at the given closes, oldest first.
std::vector<standin::TBar> Flat(const std::vector<double>& closes) {
    // Takes at most eight closes, one for each entry in times. Open, high, low and close are all
    // equal, so the close is the only price a test has to reason about.
    std::vector<vqxtest::TRow> rows;
    static const char* times[] = {"2024-03-04 10:00", "2024-03-04 10:01", "2024-03-04 10:02", "2024-03-04 10:03",
                                  "2024-03-04 10:04", "2024-03-04 10:05", "2024-03-04 10:06", "2024-03-04 10:07"};
    for (size_t i = 0; i < closes.size(); ++i) rows.push_back({times[i], closes[i], closes[i], closes[i], closes[i], 10});
    return vqxtest::Bars(rows);
}

// Pip numbers a pool draws at a bar, in slot order.
TPips PoolPips(const standin::THost& host, int pool, int32_t bar = 0, double pip = kPip) {
    // Blanks are dropped before the conversion, so a position in the result equals the line's
    // place in the pool only while no blank line comes before it.
    return InUnits(DrawnValuesAt(host, kPools[pool].First, kPools[pool].Count, bar), pip);
}
// Both ends are included when the step reaches them: Every(10500, 11500, 100) gives 11 numbers.
// The step must be positive or the loop never ends; a start above the end gives an empty list.
TPips Every(int64_t from, int64_t to, int64_t step) {
    TPips p;
    for (int64_t v = from; v <= to; v += step) p.push_back(v);
    return p;
}

// Builds the expected call log while it checks each line and setting, then compares the whole log
// at the end. A right value registered in the wrong order therefore still fails.
TEST(Kiriban, RegistersThreePoolsWithACaptionOnTheFirstLineOfEach) {
    auto host = vqxtest::Load(kKiriban);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    EXPECT_EQ(r.Caption, "Velmor Kiriban (QX)");
    EXPECT_EQ(r.Pane, 0);
    EXPECT_EQ(r.BlankMarker, 2147483647.0);
    EXPECT_EQ(r.LineCount, 64);
    // The sizes are asserted, not just expected, because the loops below index both vectors up to
    // 63.
    ASSERT_EQ(r.Buffers.size(), 64u);
    ASSERT_EQ(r.Lines.size(), 64u);
    std::vector<std::string> calls = {"SetIndicatorCaption Velmor Kiriban (QX)", "SetIndicatorPane 0",
                                      "SetBlankValue 2147483647", "SetLineCount 64"};
    for (const auto& pool : kPools)
        for (int line = pool.First; line < pool.First + pool.Count; ++line) {
            SCOPED_TRACE("line " + std::to_string(line));
            const auto& l = r.Lines[line];
            EXPECT_EQ(l.BufferHandle, r.Buffers[line]);
            ASSERT_TRUE(l.Look);
            EXPECT_EQ(l.Look->DrawKind, 0);
            EXPECT_EQ(l.Look->PenStyle, pool.PenStyle);
            EXPECT_EQ(l.Look->Width, pool.Width);
            EXPECT_EQ(l.Look->Color, pool.Color);
            EXPECT_FALSE(l.Glyph || l.Offset);
            // The handle comes from what the host recorded, so the expected log does not depend on
            // how handles are numbered. The line number is the test's own.
            const std::string h = std::to_string(r.Buffers[line]), n = std::to_string(line);
            calls.insert(calls.end(), {"AllocateBuffer " + h, "BindLine " + n + " " + h, "SetLineLook " + n});
            if (line == pool.First) {
                EXPECT_EQ(l.Caption, pool.Caption);
                calls.push_back("SetLineCaption " + n + " " + pool.Caption);
            } else {
                EXPECT_FALSE(l.Caption);
            }
        }
    // Listed in the order of declaration, since the rows are matched to the registered settings by
    // index. The two settings of kind 4 have no bounds.
    const struct {
        const char* Group;
        const char* Name;
        int Kind;
        const char* Default;
        std::optional<std::pair<double, double>> Bounds;
    } settings[] = {
        {"Round numbers (pips)", "Major step", 1, "100", std::make_pair(1.0, 100000.0)},
        {"Round numbers (pips)", "Half step", 1, "50", std::make_pair(1.0, 100000.0)},
        {"Round numbers (pips)", "Minor step", 1, "10", std::make_pair(1.0, 100000.0)},
        {"Round numbers (pips)", "Show half lines", 4, "true", std::nullopt},
        {"Round numbers (pips)", "Show minor lines", 4, "false", std::nullopt},
        {"Range", "Pips above and below price", 1, "500", std::make_pair(10.0, 100000.0)},
        {"Range", "Lookback bars", 1, "20000", std::make_pair(1.0, 2147483647.0)},
    };
    ASSERT_EQ(r.Settings.size(), std::size(settings));
    std::string group;
    for (size_t i = 0; i < std::size(settings); ++i) {
        const auto& want = settings[i];
        SCOPED_TRACE(want.Name);
        EXPECT_EQ(r.Settings[i].Name, want.Name);
        EXPECT_EQ(r.Settings[i].Group, want.Group);
        EXPECT_EQ(r.Settings[i].Kind, want.Kind);
        EXPECT_EQ(host->SettingText(want.Name), want.Default);
        EXPECT_EQ(r.Settings[i].Bounds, want.Bounds);
        // A group is announced only when it differs from that of the setting before, so seven
        // settings give two group calls. The assignment inside the expression remembers the new
        // group for the next turn.
        if (group != want.Group) calls.push_back("DeclareSettingGroup " + (group = want.Group));
        calls.push_back(std::string("DeclareSetting ") + want.Name + " kind " + std::to_string(want.Kind));
        // The bounds call follows the declaration of its own setting at once; settings without
        // bounds add no such call.
        if (want.Bounds)
            calls.push_back(std::string("SetSettingBounds ") + want.Name + " " + vqxtest::BoundsText(*want.Bounds));
    }
    EXPECT_EQ(r.Groups, (std::vector<std::string>{"Round numbers (pips)", "Range"}));
    EXPECT_EQ(r.Calls, calls);
    EXPECT_NO_VIOLATIONS(*host);
}

// Worked by hand: pip 0.0001, 1.10237 lies at pip 11024, so the levels run
// from 10524 to 11524; the first candidate, 10500, lies below and is drawn.
TEST(Kiriban, DefaultsDrawMajorsAndHalvesFiveHundredPipsAroundTheClose) {
    auto host = LoadKiriban({});
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, Flat({1.10237, 1.10237, 1.10237}), 1);
    // These are 11 levels for 12 lines, so one major line stays blank. The multiples of 100 do not
    // appear again among the halves, although 50 divides them too.
    EXPECT_EQ(PoolPips(*host, 0), Every(10500, 11500, 100));
    EXPECT_EQ(PoolPips(*host, 1), Every(10550, 11450, 100));
    EXPECT_TRUE(PoolPips(*host, 2).empty());
    for (int32_t bar = 0; bar < 3; ++bar) {
        EXPECT_NEAR(host->LineValue(0, bar), 1.05, 1e-12);
        EXPECT_NEAR(host->LineValue(10, bar), 1.15, 1e-12);
        EXPECT_NEAR(host->LineValue(12, bar), 1.055, 1e-12);
    }
    EXPECT_NO_VIOLATIONS(*host);
}

// Reference: every pip number from lo to hi in turn takes the first kind
// whose step divides it, and each pool keeps its lowest candidates. The close
// 1.1000 (pip 11000) puts lo on a multiple of every step used.
TEST(Kiriban, EachKindIsDrawnAtEveryMultipleOfItsStepLowestFirst) {
    // In the second case each stretch of 50 pips has four minors, so 40 lines reach from 10510
    // only to 10990, just below the close. With a half step of 150 the multiples 10500, 10800,
    // 11100 and 11400 are majors, which leaves 10650, 10950 and 11250 as halves.
    const struct {
        const char* Name;
        int64_t Major, Half, Minor;
        bool ShowHalf, ShowMinor;
        int64_t Range;
    } cases[] = {
        {"defaults", 100, 50, 10, true, false, 500},
        {"minor lines: 80 candidates, the 40 lowest drawn", 100, 50, 10, true, true, 500},
        {"half lines hidden: majors only", 100, 50, 10, false, false, 500},
        {"half lines hidden, minors at 50 and 25", 100, 50, 25, false, true, 500},
        {"a half step that does not divide the major", 100, 30, 10, true, false, 500},
        {"a half step above the major", 100, 150, 10, true, false, 500},
        {"range at its upper bound", 100, 50, 10, true, false, 100000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto host = LoadKiriban({{"Major step", std::to_string(c.Major)},
                                 {"Half step", std::to_string(c.Half)},
                                 {"Minor step", std::to_string(c.Minor)},
                                 {"Show half lines", c.ShowHalf ? "true" : "false"},
                                 {"Show minor lines", c.ShowMinor ? "true" : "false"},
                                 {"Pips above and below price", std::to_string(c.Range)}});
        ASSERT_TRUE(host);
        vqxtest::RunFull(*host, Flat({1.1, 1.1}), 1);
        TPips expected[3];
        // With the range at 100000 the loop starts at -89000. The remainder of a negative multiple
        // is still zero, so the test for a match holds below zero as well.
        for (int64_t p = 11000 - c.Range; p <= 11000 + c.Range; ++p) {
            int kind = -1;
            // The order of these tests settles which pool gets a shared level: major before half,
            // half before minor. A hidden kind is passed over, so with halves hidden and a minor
            // step of 25, 10550 counts as a minor.
            if (p % c.Major == 0) kind = 0;
            else if (c.ShowHalf && p % c.Half == 0) kind = 1;
            else if (c.ShowMinor && p % c.Minor == 0) kind = 2;
            // A full pool takes no more, and as p rises the levels kept are the lowest. For the
            // largest range the majors end at -87900, far below the close.
            if (kind >= 0 && static_cast<int>(expected[kind].size()) < kPools[kind].Count) expected[kind].push_back(p);
        }
        for (int pool = 0; pool < 3; ++pool) EXPECT_EQ(PoolPips(*host, pool), expected[pool]) << "pool " << pool;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// The walk starts at lo rounded toward zero to the step.
TEST(Kiriban, TheFirstCandidateMayLieBelowTheRange) {
    // In the first case the next candidate after 11000 would be 11050, above hi, so one line is
    // left in each of the two pools. In the second, 0 is a multiple of all three steps and goes to
    // the major pool alone; the next candidate, 100000, is out of range.
    const struct {
        const char* Name;
        TSettings Settings;
        TPips Majors, Halves;
    } cases[] = {
        // lo = 10990, hi = 11010: the walk in steps of 50 starts at 10950.
        {"range 10", {{"Pips above and below price", "10"}}, {11000}, {10950}},
        // lo = 10500: in steps of 100000 the walk starts at 0.
        {"steps at their upper bound",
         {{"Major step", "100000"}, {"Half step", "100000"}, {"Minor step", "100000"}, {"Show minor lines", "true"}},
         {0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto host = LoadKiriban(c.Settings);
        ASSERT_TRUE(host);
        vqxtest::RunFull(*host, Flat({1.1, 1.1}), 1);
        EXPECT_EQ(PoolPips(*host, 0), c.Majors);
        EXPECT_EQ(PoolPips(*host, 1), c.Halves);
        EXPECT_TRUE(PoolPips(*host, 2).empty());
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// A quarter of the range (125 pips) moves the lines; the levels that stay
// keep their lines and the new ones take the lines set free, lowest first.
TEST(Kiriban, LinesMoveOnlyOnceANewBarClosesAQuarterOfTheRangeAway) {
    // The default range of 500 makes the limit 125 pips. The closes 1.1124 and 1.1125 are pips
    // 11124 and 11125, so against the starting centre of 11000 they fall just short of it and
    // exactly on it.
    auto host = LoadKiriban({});
    ASSERT_TRUE(host);
    host->SetMarket(standin::TMarket(Flat({1.1, 1.1, 1.1124, 1.1125}), 1), 1);
    ShowFirstBars(*host, 2);
    const TPips majors = Every(10500, 11500, 100), halves = Every(10550, 11450, 100);
    ASSERT_EQ(PoolPips(*host, 0), majors);
    ASSERT_EQ(PoolPips(*host, 1), halves);

    // The forming bar runs far away: no new bar, no move.
    auto bar = host->Market().BaseBars()[1];
    // This is 300 pips from the centre, well past the limit, so only the lack of a new bar can
    // hold the lines still. The high goes up with the close to keep the bar consistent.
    bar.High = bar.Close = 1.13;
    host->Market().UpdateNewestBase(bar);
    host->Calculate(0);
    EXPECT_EQ(PoolPips(*host, 0), majors);

    ShowNextBar(*host);  // 124 pips away
    EXPECT_EQ(PoolPips(*host, 0), majors);
    EXPECT_EQ(PoolPips(*host, 1), halves);

    ShowNextBar(*host);  // 125 pips: lo = 10625, hi = 11625
    TPips movedMajors = {10600, 11600}, movedHalves = {11550};
    for (int64_t p : Every(10700, 11500, 100)) movedMajors.push_back(p);
    for (int64_t p : Every(10650, 11450, 100)) movedHalves.push_back(p);
    EXPECT_EQ(PoolPips(*host, 0), movedMajors);
    EXPECT_EQ(PoolPips(*host, 1), movedHalves);
    // Every moved line is drawn across the whole chart.
    for (int32_t b = 0; b < 4; ++b) EXPECT_EQ(PoolPips(*host, 0, b), movedMajors) << "bar " << b;
    EXPECT_NO_VIOLATIONS(*host);
}

// Major step 1, no half lines and a range of 10: the major pool holds the 12
// pip numbers from cur - 10 up, one pip apart.
TEST(Kiriban, PipSizeHasNoJPYRuleButKnowsMetals) {
    // Where no metal is involved, 3 or 5 decimals make a pip ten steps and other counts make it
    // one step. Gold gets 0.1 with either 2 or 3 decimals and in lower case too, and silver 0.01
    // although its step is 0.005.
    const struct {
        const char* Symbol;
        int32_t Decimals;
        double Step, Close, Pip;
    } cases[] = {
        {"EURUSD", 5, 0.00001, 1.10237, 0.0001},
        {"EURUSD", 4, 0.0001, 1.1024, 0.0001},
        {"USDJPY", 3, 0.001, 151.237, 0.01},   // ten steps
        {"USDJPY", 3, 0.005, 151.235, 0.05},   // ten steps, not the grid's JPY 0.01
        {"USDJPY", 2, 0.01, 151.24, 0.01},
        {"XAUUSD", 2, 0.01, 2171.37, 0.1},
        {"xauusd", 3, 0.001, 2171.371, 0.1},
        {"XAGUSD", 3, 0.005, 24.515, 0.01},
        {"GBPUSD", 5, 0.0, 1.26543, 0.0001},  // nothing positive: 0.0001
        {"US30", 1, 0.5, 39123.5, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Symbol) + " " + std::to_string(c.Decimals) + " decimals step " +
                     std::to_string(c.Step));
        standin::THostOptions o;
        o.Symbol = c.Symbol;
        o.PriceDecimals = c.Decimals;
        o.PriceStep = c.Step;
        // With levels one pip apart, the distance between neighbouring lines is the pip size
        // itself. The range offers 21 levels and the pool keeps the lowest 12, from cur - 10 to
        // cur + 1.
        auto host = LoadKiriban({{"Major step", "1"}, {"Show half lines", "false"}, {"Pips above and below price", "10"}}, o);
        ASSERT_TRUE(host);
        vqxtest::RunFull(*host, Flat({c.Close, c.Close}), 1);
        const auto drawn = DrawnValuesAt(*host, 0, 12, 0);
        // Asserted because the loop below reads twelve entries by index.
        ASSERT_EQ(drawn.size(), 12u);
        // For the first row 1.10237 / 0.0001 is about 11023.7 and rounds to 11024, so the lines
        // run from 11014 to 11025. The tolerance below is a millionth of a pip and only absorbs
        // floating-point error.
        const double cur = std::nearbyint(c.Close / c.Pip);
        for (int i = 0; i < 12; ++i) EXPECT_NEAR(drawn[i], (cur - 10 + i) * c.Pip, c.Pip * 1e-6) << i;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(Kiriban, NegativePricesUseSignedRemainders) {
    auto host = LoadKiriban({});
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, Flat({-0.0123, -0.0123}), 1);
    // Pip -123: lo = -623, hi = 377; the walk starts at -600.
    EXPECT_EQ(PoolPips(*host, 0), Every(-600, 300, 100));
    // Rounding toward zero makes the first candidate lie above lo here, not below it. Rounding
    // down would start at -650, which is a half level and would show up at the front of this list.
    EXPECT_EQ(PoolPips(*host, 1), Every(-550, 350, 100));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Kiriban, LinesCoverOnlyTheLookbackBars) {
    auto host = LoadKiriban({{"Lookback bars", "3"}});
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, Flat({1.1, 1.1, 1.1, 1.1, 1.1, 1.1, 1.1}), 1);
    // A lookback of 3 covers four bars, the newest and the three behind it. The 11 majors of the
    // default settings must be there on bars 0 to 3 and no line on bars 4 to 6.
    for (int32_t bar = 0; bar < 7; ++bar)
        EXPECT_EQ(PoolPips(*host, 0, bar).size(), bar <= 3 ? 11u : 0u) << "bar " << bar;
    EXPECT_NO_VIOLATIONS(*host);
}

// In live use too: each new bar blanks the bar it pushes past the range,
// and so do several at once.
TEST(Kiriban, BarsPushedPastTheLookbackLoseTheirLines) {
    standin::TSampleOptions sample;
    sample.Weeks = 1;
    const auto bars = standin::GenerateSample(sample);
    const auto n = static_cast<int32_t>(bars.size());
    const TSettings settings = {{"Lookback bars", "100"}, {"Show minor lines", "true"}, {"Pips above and below price", "40"}};
    auto live = LoadKiriban(settings);
    ASSERT_TRUE(live);
    live->SetMarket(standin::TMarket(bars, 1), 1);
    standin::LiveReplay(*live, {n - 300, 3});
    EXPECT_TRUE(vqxtest::LevelsSpanTheLookbackOnly(*live, 0, 64, 100));
    // A range of 40 spans 80 pips, in which the walk meets nine multiples of 10, counting one at
    // or below lo. Two of them are multiples of 50 here and belong to the other pools, which
    // leaves seven. The count depends on where the sample's price ends.
    EXPECT_EQ(PoolPips(*live, 2).size(), 7u);
    EXPECT_NO_VIOLATIONS(*live);

    auto host = LoadKiriban(settings);
    ASSERT_TRUE(host);
    host->SetMarket(standin::TMarket(bars, 1), 1);
    // Three bars arrive before any of them is calculated, so three old bars leave the lookback
    // together and each has to be blanked. The check covers all 64 lines.
    vqxtest::ShowLastBarsAtOnce(*host, 3);
    EXPECT_TRUE(vqxtest::LevelsSpanTheLookbackOnly(*host, 0, 64, 100));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Kiriban, AOneBarChartWritesNothing) {
    auto host = LoadKiriban({});
    ASSERT_TRUE(host);
    host->SetMarket(standin::TMarket(Flat({1.1}), 1), 1);
    // Clears the counts from loading and attaching the market, so the zeros below speak for the
    // recalculation alone.
    host->ResetCallCounts();
    standin::FullRecalculation(*host);
    EXPECT_EQ(host->CallCount("WriteBufferValue"), 0u);
    EXPECT_EQ(host->CallCount("BarClose"), 0u);
    EXPECT_NO_VIOLATIONS(*host);
}

// 1000 / 1e-16 has no 64-bit pip number to spare: no lines, no fault.
TEST(Kiriban, APriceBeyondSixtyFourBitPipNumbersDrawsNothing) {
    standin::THostOptions o;
    o.Symbol = "TINY";
    o.PriceDecimals = 16;
    o.PriceStep = 1e-16;
    auto host = LoadKiriban({}, o);
    ASSERT_TRUE(host);
    // 1000 / 1e-16 is 1e19, while a signed 64-bit integer ends near 9.22e18. The number cannot be
    // held, so the plug-in has to give up before converting it.
    vqxtest::RunFull(*host, Flat({1000, 1000.5}), 1);
    for (int pool = 0; pool < 3; ++pool) EXPECT_TRUE(PoolPips(*host, pool, 0, 1e-16).empty());
    EXPECT_NO_VIOLATIONS(*host);
}

// After a settings change every old line is blanked before the new levels
// are drawn, so one call for bar 0 leaves the chart as a fresh start would.
TEST(Kiriban, ASettingsChangeRedrawsEveryLineFromNothing) {
    const auto bars = Flat({1.1, 1.1, 1.1023, 1.1023});
    // A major step of 200 also moves levels between pools: 10900 was a major and is now a half, as
    // 50 still divides it. A line left over from the old settings would make the buffers differ.
    const TSettings change = {{"Major step", "200"}, {"Show minor lines", "true"}, {"Pips above and below price", "300"}};
    auto host = LoadKiriban({});
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, bars, 1);
    std::string error;
    for (const auto& [name, value] : change) ASSERT_TRUE(host->WriteSetting(name, value, &error)) << error;
    host->OnParamsChange();
    // Only bar 0 is calculated, so this one call has to clear and redraw the older bars as well.
    host->Calculate(0);
    auto fresh = LoadKiriban(change);
    ASSERT_TRUE(fresh);
    vqxtest::RunFull(*fresh, bars, 1);
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *fresh));
    // Makes sure the comparison above covered drawn minor lines and not just a blank pool.
    EXPECT_FALSE(PoolPips(*fresh, 2).empty());
    EXPECT_NO_VIOLATIONS(*host);
}

// A replayed chart may hold its levels out of price order, since lines set free are used again.
// The buffers can only match if the change also drops that assignment and fills the pools afresh.
TEST(Kiriban, AfterASettingsChangeALiveChartEqualsAFreshOne) {
    standin::TSampleOptions sample;
    sample.Weeks = 1;
    const auto bars = standin::GenerateSample(sample);
    const TSettings change = {{"Show minor lines", "true"}, {"Pips above and below price", "40"}};
    auto live = LoadKiriban({{"Pips above and below price", "20"}});
    ASSERT_TRUE(live);
    live->SetMarket(standin::TMarket(bars, 1), 1);
    standin::LiveReplay(*live, {static_cast<int32_t>(bars.size()) - 800, 2});
    std::string error;
    ASSERT_TRUE(standin::ChangeSettings(*live, change, &error)) << error;
    auto fresh = LoadKiriban(change);
    ASSERT_TRUE(fresh);
    vqxtest::RunFull(*fresh, bars, 1);
    EXPECT_TRUE(vqxtest::SameBuffers(*live, *fresh));
    EXPECT_NO_VIOLATIONS(*live);
}

}  // namespace
