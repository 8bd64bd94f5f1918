#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

const char* kVWAP = "Velmor-AnchoredVWAP-QX";
// What a buffer holds where nothing is drawn. It is compared exactly, as it is stored and never
// computed.
constexpr double kBlank = 2147483647.0;
// These serve as line numbers and as buffer positions alike, because line i is bound to the buffer
// allocated i-th.
enum { kVwap, kUpper1, kLower1, kUpper2, kLower2 };
// Continues the numbering after the five lines: these buffers hold the running sums and are bound
// to no line, so they can be reached only through Buffer.
enum { kSumW = 5, kSumPW, kSumP2W };

using TSettings = std::vector<std::pair<std::string, std::string>>;

// Returns null when the plug-in does not load, which the callers assert on. A rejected setting is
// reported with EXPECT, since ASSERT cannot be used in a function that returns a value.
// OnParamsChange runs once, after all settings are written, and also when there are none.
std::unique_ptr<standin::THost> LoadVWAP(const TSettings& settings = {}) {
    auto host = vqxtest::Load(kVWAP);
    if (!host) return host;
    std::string error;
    for (const auto& [name, value] : settings) EXPECT_TRUE(host->WriteSetting(name, value, &error)) << error;
    host->OnParamsChange();
    return host;
}

// A host that does not hold a setting within its bounds.
void Poke(standin::THost& host, const char* setting, int32_t value) {
    // A failed lookup ends just this helper; the calling test carries on, though it is already
    // marked as failed.
    const auto* s = host.Registration().FindSetting(setting);
    ASSERT_TRUE(s);
    // Copies into the plug-in's own variable and so goes round WriteSetting and whatever limits
    // the host applies there.
    std::memcpy(s->Variable, &value, sizeof value);
}

// Takes k in order of allocation, not a host handle. Element 0 of the result is the newest bar.
std::vector<double> Buffer(const standin::THost& host, int k) {
    return host.BufferByBarIndex(host.Registration().Buffers[static_cast<size_t>(k)]);
}

// With open, high, low and close equal, each price choice gives the same value up to rounding, so
// expected sums can be worked out from one number per bar.
TRow Flat(const char* time, double price, double volume) { return {time, price, price, price, price, volume}; }

// Pins the whole registration twice: first what the host ended up holding, then the exact sequence
// of calls that led there. A new setting or line, or a changed order, has to be entered in both
// halves.
TEST(AnchoredVWAP, RegistersFiveLinesThreeHiddenSumsAndItsSettings) {
    auto host = vqxtest::Load(kVWAP);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    EXPECT_EQ(r.Caption, "Velmor Anchored VWAP (QX)");
    EXPECT_EQ(r.Pane, 0);
    EXPECT_EQ(r.BlankMarker, kBlank);
    EXPECT_EQ(r.LineCount, 5);
    ASSERT_EQ(r.Buffers.size(), 8u);
    ASSERT_EQ(r.Lines.size(), 5u);
    const struct {
        const char* Caption;
        int Pen, Width;
        uint32_t Color;
    } lines[] = {{"VWAP", 0, 2, 0xA000A0},
                 {"VWAP upper 1", 1, 1, 0xC08000},
                 {"VWAP lower 1", 1, 1, 0xC08000},
                 {"VWAP upper 2", 2, 1, 0x0080E0},
                 {"VWAP lower 2", 2, 1, 0x0080E0}};
    for (int line = 0; line < 5; ++line) {
        SCOPED_TRACE(line);
        const auto& l = r.Lines[line];
        EXPECT_EQ(l.BufferHandle, r.Buffers[line]);
        ASSERT_TRUE(l.Look);
        EXPECT_EQ(l.Look->DrawKind, 0);
        EXPECT_EQ(l.Look->PenStyle, lines[line].Pen);
        EXPECT_EQ(l.Look->Width, lines[line].Width);
        EXPECT_EQ(l.Look->Color, lines[line].Color);
        EXPECT_EQ(l.Caption, lines[line].Caption);
        EXPECT_FALSE(l.Glyph || l.Offset);
    }
    // A buffer without a line reports -1. If one of the sums were bound, the host would draw it on
    // the chart.
    for (int k = 5; k < 8; ++k) EXPECT_EQ(r.LineOfBuffer(r.Buffers[k]), -1) << "buffer " << k << " is bound";
    EXPECT_EQ(r.Groups, (std::vector<std::string>{"Anchor", "VWAP", "Bands"}));
    struct TExpected {
        const char* Name;
        int Kind;
        const char* Group;
        std::string Default;
        std::optional<std::pair<double, double>> Bounds;
        std::vector<std::string> Choices;
    };
    // In declaration order, since entries are compared by position. The default of a choice
    // setting reads as its index followed by the name in brackets.
    const TExpected settings[] = {
        {"Anchor", 5, "Anchor", "0 (Day)", std::nullopt, {"Day", "Week", "Session start", "Fixed date"}},
        {"Fixed date and time", 13, "Anchor", standin::FormatDateTime(0.0), std::nullopt, {}},
        {"Day start shift (hours)", 1, "Anchor", "0", std::make_pair(-23.0, 23.0), {}},
        {"Session start hour", 1, "Anchor", "0", std::make_pair(0.0, 23.0), {}},
        {"Session start minute", 1, "Anchor", "0", std::make_pair(0.0, 59.0), {}},
        {"Price", 5, "VWAP", "0 (HLC3)", std::nullopt, {"HLC3", "Close", "OHLC4"}},
        {"Use volume", 4, "VWAP", "true", std::nullopt, {}},
        {"Show band 1", 4, "Bands", "true", std::nullopt, {}},
        {"Band 1 multiplier", 2, "Bands", "1", std::nullopt, {}},
        {"Show band 2", 4, "Bands", "false", std::nullopt, {}},
        {"Band 2 multiplier", 2, "Bands", "2", std::nullopt, {}},
    };
    // Must stop the test on a mismatch, because the loop below indexes both lists up to the
    // expected size.
    ASSERT_EQ(r.Settings.size(), std::size(settings));
    for (size_t k = 0; k < std::size(settings); ++k) {
        SCOPED_TRACE(settings[k].Name);
        EXPECT_EQ(r.Settings[k].Name, settings[k].Name);
        EXPECT_EQ(r.Settings[k].Kind, settings[k].Kind);
        EXPECT_EQ(r.Settings[k].Group, settings[k].Group);
        EXPECT_EQ(r.Settings[k].Bounds, settings[k].Bounds);
        EXPECT_EQ(r.Settings[k].Choices, settings[k].Choices);
        EXPECT_EQ(host->SettingText(settings[k].Name), settings[k].Default);
    }
    // The rest of the log is built up in order: all eight buffers are allocated before the first
    // line is bound, binding and look alternate line by line, and the line captions come in a pass
    // of their own.
    std::vector<std::string> calls = {"SetIndicatorCaption Velmor Anchored VWAP (QX)", "SetIndicatorPane 0",
                                      "SetBlankValue 2147483647", "SetLineCount 5"};
    for (int k = 0; k < 8; ++k) calls.push_back("AllocateBuffer " + std::to_string(r.Buffers[k]));
    for (int line = 0; line < 5; ++line) {
        calls.push_back("BindLine " + std::to_string(line) + " " + std::to_string(r.Buffers[line]));
        calls.push_back("SetLineLook " + std::to_string(line));
    }
    for (int line = 0; line < 5; ++line)
        calls.push_back("SetLineCaption " + std::to_string(line) + " " + lines[line].Caption);
    // A group precedes its settings, and bounds and choices directly follow the setting they
    // belong to.
    for (const char* call : {"DeclareSettingGroup Anchor", "DeclareSetting Anchor kind 5", "AddSettingChoice Anchor Day",
                             "AddSettingChoice Anchor Week", "AddSettingChoice Anchor Session start",
                             "AddSettingChoice Anchor Fixed date", "DeclareSetting Fixed date and time kind 13",
                             "DeclareSetting Day start shift (hours) kind 1",
                             "SetSettingBounds Day start shift (hours) -23 23",
                             "DeclareSetting Session start hour kind 1", "SetSettingBounds Session start hour 0 23",
                             "DeclareSetting Session start minute kind 1", "SetSettingBounds Session start minute 0 59",
                             "DeclareSettingGroup VWAP", "DeclareSetting Price kind 5", "AddSettingChoice Price HLC3",
                             "AddSettingChoice Price Close", "AddSettingChoice Price OHLC4",
                             "DeclareSetting Use volume kind 4", "DeclareSettingGroup Bands",
                             "DeclareSetting Show band 1 kind 4", "DeclareSetting Band 1 multiplier kind 2",
                             "DeclareSetting Show band 2 kind 4", "DeclareSetting Band 2 multiplier kind 2"})
        calls.push_back(call);
    EXPECT_EQ(r.Calls, calls);
    EXPECT_NO_VIOLATIONS(*host);
}

// Flat bars at 10, 12 and 14 with volumes 1, 2, 1 (HLC3 = the price):
//   10:00  W 1, PW 10, P2W 100: VWAP 10, no spread
//   10:01  W 3, PW 34, P2W 388: VWAP 34/3, variance 388/3 - (34/3)^2 = 8/9
//   10:02  W 4, PW 48, P2W 584: VWAP 12, variance 146 - 144 = 2
TEST(AnchoredVWAP, SumsVWAPAndBandsByHand) {
    auto host = LoadVWAP({{"Show band 2", "true"}});
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host,
                     Bars({Flat("2024-03-04 10:00", 10, 1), Flat("2024-03-04 10:01", 12, 2),
                           Flat("2024-03-04 10:02", 14, 1)}),
                     1);
    // Newest bar first, so the hand-worked table above reads from right to left here. The sums are
    // whole numbers and can be compared exactly.
    EXPECT_EQ(Buffer(*host, kSumW), (std::vector<double>{4, 3, 1}));
    EXPECT_EQ(Buffer(*host, kSumPW), (std::vector<double>{48, 34, 10}));
    EXPECT_EQ(Buffer(*host, kSumP2W), (std::vector<double>{584, 388, 100}));
    const double vwap[] = {12, 34.0 / 3, 10};
    // The middle value is the root of 8/9, written as sqrt(8) / 3. The oldest bar has a single
    // price and so no spread.
    const double sd[] = {std::sqrt(2.0), std::sqrt(8.0) / 3, 0};
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(host->LineValue(kVwap, i), vwap[i], 1e-12);
        EXPECT_NEAR(host->LineValue(kUpper1, i), vwap[i] + sd[i], 1e-12);
        EXPECT_NEAR(host->LineValue(kLower1, i), vwap[i] - sd[i], 1e-12);
        EXPECT_NEAR(host->LineValue(kUpper2, i), vwap[i] + 2 * sd[i], 1e-12);
        EXPECT_NEAR(host->LineValue(kLower2, i), vwap[i] - 2 * sd[i], 1e-12);
    }
    EXPECT_NO_VIOLATIONS(*host);
}

// The settings are applied after loading, so band 2, which is off by default, must appear without
// a new registration.
TEST(AnchoredVWAP, BandsAreShownAsChosenWithTheirMultipliers) {
    struct TCase {
        const char* Name;
        TSettings Settings;
        double Band1, Band2;  // multiplier, 0 = not shown
    } cases[] = {
        {"defaults", {}, 1, 0},
        {"band 2 turned on after loading", {{"Show band 2", "true"}}, 1, 2},
        {"band 1 off, own multipliers", {{"Show band 1", "false"}, {"Show band 2", "true"}, {"Band 2 multiplier", "3.5"}}, 0, 3.5},
        {"negative multiplier", {{"Band 1 multiplier", "-1"}}, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto host = LoadVWAP(c.Settings);
        ASSERT_TRUE(host);
        // Sums are W 2, PW 24 and P2W 296, so the variance is 148 - 144 = 4. A multiplier of 3.5
        // puts band 2 at 12 + 7 = 19 and 12 - 7 = 5. With -1 the two lines of band 1 change
        // places: upper 10, lower 14.
        vqxtest::RunFull(*host, Bars({Flat("2024-03-04 10:00", 10, 1), Flat("2024-03-04 10:01", 14, 1)}), 1);
        // VWAP 12, sd 2.
        EXPECT_EQ(host->LineValue(kVwap, 0), 12);
        // The multiplier doubles as the shown flag: a 0 in the table selects the blank value.
        EXPECT_EQ(host->LineValue(kUpper1, 0), c.Band1 ? 12 + 2 * c.Band1 : kBlank);
        EXPECT_EQ(host->LineValue(kLower1, 0), c.Band1 ? 12 - 2 * c.Band1 : kBlank);
        EXPECT_EQ(host->LineValue(kUpper2, 0), c.Band2 ? 12 + 2 * c.Band2 : kBlank);
        EXPECT_EQ(host->LineValue(kLower2, 0), c.Band2 ? 12 - 2 * c.Band2 : kBlank);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// The deviation at the newer bar is 2, and 2 x 1e308 exceeds the largest double, about 1.8e308.
// The band must turn blank and not infinite, while the VWAP itself is unaffected.
TEST(AnchoredVWAP, AMultiplierBeyondTheDoubleRangeLeavesItsBandsBlank) {
    auto host = LoadVWAP({{"Band 1 multiplier", "1e308"}});
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, Bars({Flat("2024-03-04 10:00", 10, 1), Flat("2024-03-04 10:01", 14, 1)}), 1);
    EXPECT_EQ(host->LineValue(kVwap, 0), 12);
    EXPECT_EQ(host->LineValue(kUpper1, 0), kBlank);
    EXPECT_EQ(host->LineValue(kLower1, 0), kBlank);
    // No spread at the oldest bar: 1e308 x 0 stays on the VWAP.
    EXPECT_EQ(host->LineValue(kUpper1, 1), 10);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(AnchoredVWAP, PriceAndWeightAsChosen) {
    // O 1, H 4, L 0.5, C 2.5 then O 2.5, H 3, L 2, C 2; volumes 3 and 0.
    const auto bars = Bars({{"2024-03-04 10:00", 1, 4, 0.5, 2.5, 3}, {"2024-03-04 10:01", 2.5, 3, 2, 2, 0}});
    // P0 and P1 are the bars' prices, W0 and W1 their weights. HLC3 gives 7 / 3 for both bars;
    // OHLC4 gives 8 / 4 = 2 and 9.5 / 4. W1 is 1 although the second volume is 0, because a bar
    // without volume still weighs one.
    struct TCase {
        const char* Name;
        TSettings Settings;
        int32_t PokedPrice;  // -1: as set
        double P0, P1, W0, W1;
    } cases[] = {
        {"HLC3", {}, -1, 7.0 / 3, 7.0 / 3, 3, 1},
        {"Close", {{"Price", "Close"}}, -1, 2.5, 2, 3, 1},
        {"OHLC4", {{"Price", "OHLC4"}}, -1, 2, 9.5 / 4, 3, 1},
        {"an unknown price is HLC3", {}, 7, 7.0 / 3, 7.0 / 3, 3, 1},
        {"without volume", {{"Use volume", "false"}}, -1, 7.0 / 3, 7.0 / 3, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto host = LoadVWAP(c.Settings);
        ASSERT_TRUE(host);
        // Done after loading, as an index with no matching choice cannot be expressed as setting
        // text.
        if (c.PokedPrice >= 0) Poke(*host, "Price", c.PokedPrice);
        vqxtest::RunFull(*host, bars, 1);
        // The oldest bar anchors: its VWAP is its own price, its bands lie on it.
        // (Up to rounding: the square root of a variance of one ulp is about 1e-8.)
        EXPECT_NEAR(host->LineValue(kVwap, 1), c.P0, 1e-14);
        EXPECT_NEAR(host->LineValue(kUpper1, 1), c.P0, 1e-7);
        EXPECT_NEAR(host->LineValue(kLower1, 1), c.P0, 1e-7);
        EXPECT_EQ(Buffer(*host, kSumW), (std::vector<double>{c.W0 + c.W1, c.W0}));
        // For Close this is (2.5 x 3 + 2 x 1) / 4 = 2.375, the mean weighted by volume.
        EXPECT_NEAR(host->LineValue(kVwap, 0), (c.P0 * c.W0 + c.P1 * c.W1) / (c.W0 + c.W1), 1e-14);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// With volume off, the weight sum is the number of bars since the anchor.
struct TAnchorCase {
    const char* Name;
    TSettings Settings;
    // Setting names with raw values written by Poke, for numbers outside the declared bounds or
    // choices.
    std::vector<std::pair<const char*, int32_t>> Poked;
    std::vector<const char*> Times;
    // Must have one entry for each entry of Times.
    std::vector<double> BarsSinceAnchor;  // oldest first, 0 = blank
};

// GoogleTest finds this by overload and prints the case's name; otherwise it would dump the raw
// bytes of the struct.
void PrintTo(const TAnchorCase& c, std::ostream* os) { *os << c.Name; }

class Anchors : public ::testing::TestWithParam<TAnchorCase> {};

TEST_P(Anchors, SumsRestartAtEachAnchor) {
    const TAnchorCase& c = GetParam();
    TSettings settings = c.Settings;
    // Each bar then weighs one, so the weight sum itself tells how far back the anchor lies. The
    // volume of 5 in the rows would show up at once if it were still used.
    settings.push_back({"Use volume", "false"});
    auto host = LoadVWAP(settings);
    ASSERT_TRUE(host);
    for (const auto& [name, value] : c.Poked) Poke(*host, name, value);
    std::vector<TRow> rows;
    // Prices rise by 0.001 a bar, so a VWAP equal to the bar's own close proves that nothing older
    // was carried over.
    for (size_t k = 0; k < c.Times.size(); ++k) rows.push_back(Flat(c.Times[k], 1.1 + 0.001 * static_cast<double>(k), 5));
    vqxtest::RunFull(*host, Bars(rows), 1);
    const auto n = c.Times.size();
    const auto w = Buffer(*host, kSumW);
    const auto vwap = Line(*host, kVwap);
    for (size_t k = 0; k < n; ++k) {
        SCOPED_TRACE(c.Times[k]);
        const double expected = c.BarsSinceAnchor[k];
        // Rows run oldest first and the buffer newest first, hence the mirrored index. An expected
        // 0 stands for a blank sum, not for a sum of zero.
        EXPECT_EQ(w[n - 1 - k], expected ? expected : kBlank);
        if (expected == 1) {
            EXPECT_NEAR(vwap[n - 1 - k], rows[k].Close, 1e-15);  // an anchor is its own VWAP
        }
        if (expected == 0) {
            // Before a fixed date neither the lines nor the hidden sums may hold a value, or a
            // later bar could continue from them.
            for (int b = 0; b < 8; ++b) EXPECT_EQ(Buffer(*host, b)[n - 1 - k], kBlank) << "buffer " << b;
        }
    }
    EXPECT_NO_VIOLATIONS(*host);
}

// Except with a fixed date, the oldest bar always anchors. The week case turns on a gap of more
// than 36 hours: Friday 22:00 to Sunday 10:00 is exactly 36 and continues, Monday 00:00 to Tuesday
// 12:01 is a minute more and restarts. An out-of-range session hour wraps round the day, -2 to 22
// and 26 to 2, whereas a minute is held at the limit, 75 becoming 59. A fixed date anchors at the
// first bar at or after it, so 10:01:30 takes the 10:02 bar.
INSTANTIATE_TEST_SUITE_P(
    AnchoredVWAP, Anchors,
    ::testing::Values(
        // Sunday's bars count as Monday's: no new anchor at Monday's midnight.
        TAnchorCase{"DaySundayRunsIntoMonday",
                    {},
                    {},
                    {"2024-03-08 21:00", "2024-03-08 23:00", "2024-03-10 22:00", "2024-03-10 23:00",
                     "2024-03-11 00:00", "2024-03-11 01:00", "2024-03-12 00:00"},
                    {1, 2, 1, 2, 3, 4, 1}},
        // Friday 17:00 + 7 h is Saturday; Sunday 16:00 + 7 h is still Sunday, so Monday's.
        TAnchorCase{"DayStartShiftedSevenHours",
                    {{"Day start shift (hours)", "7"}},
                    {},
                    {"2024-03-08 16:00", "2024-03-08 17:00", "2024-03-10 16:00", "2024-03-10 17:00",
                     "2024-03-11 16:00", "2024-03-11 17:00"},
                    {1, 1, 1, 2, 3, 1}},
        TAnchorCase{"WeekAfterMoreThanADayAndAHalf",
                    {{"Anchor", "Week"}},
                    {},
                    {"2024-03-08 22:00", "2024-03-10 10:00", "2024-03-10 11:00", "2024-03-11 00:00",
                     "2024-03-12 12:01", "2024-03-13 00:00"},
                    {1, 2, 3, 4, 1, 2}},
        // Day 32768 (Sunday 17 September 1989) starts a binade, where an hour is a few units in the
        // last place off: Sunday 01:00 shifted back an hour is Sunday midnight, so Monday's day.
        TAnchorCase{"DayStartShiftedBackAnHourAcrossTheBinade",
                    {{"Day start shift (hours)", "-1"}},
                    {},
                    {"1989-09-15 20:00", "1989-09-17 01:00", "1989-09-18 00:30", "1989-09-18 01:00"},
                    {1, 1, 2, 3}},
        // Friday 14:00 to Sunday 02:00 is exactly a day and a half, also across the binade.
        TAnchorCase{"NoWeekAfterExactlyADayAndAHalfAcrossTheBinade",
                    {{"Anchor", "Week"}},
                    {},
                    {"1989-09-15 13:59", "1989-09-15 14:00", "1989-09-17 02:00", "1989-09-18 00:00"},
                    {1, 2, 3, 4}},
        TAnchorCase{"SessionAtOneAcrossTheBinade",
                    {{"Anchor", "Session start"}, {"Session start hour", "1"}},
                    {},
                    {"1989-09-17 00:59", "1989-09-17 01:00", "1989-09-17 02:00"},
                    {1, 1, 2}},
        TAnchorCase{"SessionAtHalfPastTen",
                    {{"Anchor", "Session start"}, {"Session start hour", "22"}, {"Session start minute", "30"}},
                    {},
                    {"2024-03-04 22:00", "2024-03-04 22:29", "2024-03-04 22:30", "2024-03-05 01:00",
                     "2024-03-05 22:29", "2024-03-05 22:30"},
                    {1, 2, 1, 2, 3, 1}},
        TAnchorCase{"SessionHourMinusTwoIsTwentyTwo",
                    {{"Anchor", "Session start"}},
                    {{"Session start hour", -2}},
                    {"2024-03-04 21:00", "2024-03-04 21:59", "2024-03-04 22:00", "2024-03-05 10:00"},
                    {1, 2, 1, 2}},
        TAnchorCase{"SessionHourTwentySixIsTwo",
                    {{"Anchor", "Session start"}},
                    {{"Session start hour", 26}},
                    {"2024-03-04 01:00", "2024-03-04 01:59", "2024-03-04 02:00", "2024-03-05 01:59"},
                    {1, 2, 1, 2}},
        TAnchorCase{"SessionMinuteHeldWithinTheHour",
                    {{"Anchor", "Session start"}, {"Session start hour", "22"}},
                    {{"Session start minute", 75}},
                    {"2024-03-04 22:00", "2024-03-04 22:58", "2024-03-04 22:59"},
                    {1, 2, 1}},
        TAnchorCase{"FixedDateOnABar",
                    {{"Anchor", "Fixed date"}, {"Fixed date and time", "2024-03-04 10:02"}},
                    {},
                    {"2024-03-04 10:00", "2024-03-04 10:01", "2024-03-04 10:02", "2024-03-04 10:03",
                     "2024-03-05 10:04"},
                    {0, 0, 1, 2, 3}},
        TAnchorCase{"FixedDateBetweenBars",
                    {{"Anchor", "Fixed date"}, {"Fixed date and time", "2024-03-04 10:01:30"}},
                    {},
                    {"2024-03-04 10:00", "2024-03-04 10:01", "2024-03-04 10:02", "2024-03-04 10:03"},
                    {0, 0, 1, 2}},
        TAnchorCase{"FixedDateBeforeTheChart",
                    {{"Anchor", "Fixed date"}, {"Fixed date and time", "2024-03-01 00:00"}},
                    {},
                    {"2024-03-04 10:00", "2024-03-04 10:01", "2024-03-05 10:02"},
                    {1, 2, 3}},
        TAnchorCase{"FixedDateAfterTheNewestBar",
                    {{"Anchor", "Fixed date"}, {"Fixed date and time", "2024-03-04 10:03"}},
                    {},
                    {"2024-03-04 10:00", "2024-03-04 10:01", "2024-03-04 10:02"},
                    {0, 0, 0}},
        TAnchorCase{"FixedDateNotSet",
                    {{"Anchor", "Fixed date"}},
                    {},
                    {"2024-03-04 10:00", "2024-03-04 10:01"},
                    {0, 0}},
        TAnchorCase{"AnUnknownAnchorIsTheDay",
                    {},
                    {{"Anchor", 9}},
                    {"2024-03-04 23:00", "2024-03-05 00:00", "2024-03-05 01:00"},
                    {1, 1, 2}}),
    [](const ::testing::TestParamInfo<TAnchorCase>& info) { return std::string(info.param.Name); });

TEST(AnchoredVWAP, FlatPricesGiveBandsOnTheVWAPAndNoNaN) {
    // At 1.1 the raw variance comes out a hair below zero at the second bar.
    const double p = (1.1 + 1.1 + 1.1) / 3;
    const double W = 7 + 11.0, PW = p * 11 + p * 7, P2W = p * p * 11 + p * p * 7;
    // Guards the premise: if the arithmetic did not dip below zero here, the test would pass
    // without exercising the case.
    ASSERT_LT(P2W / W - (PW / W) * (PW / W), 0.0);
    auto host = LoadVWAP({{"Show band 2", "true"}});
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host,
                     Bars({Flat("2024-03-04 10:00", 1.1, 7), Flat("2024-03-04 10:01", 1.1, 11),
                           Flat("2024-03-04 10:02", 1.1, 13)}),
                     1);
    for (int32_t i = 0; i < 3; ++i) {
        const double vwap = host->LineValue(kVwap, i);
        // Exact equality is intended. The root of a negative variance would be NaN, which equals
        // nothing, so the comparison also catches that.
        for (int line : {kUpper1, kLower1, kUpper2, kLower2}) EXPECT_EQ(host->LineValue(line, i), vwap) << i;
    }
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(AnchoredVWAP, ZeroAndNegativeVolumeWeighOne) {
    auto host = LoadVWAP();
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host,
                     Bars({Flat("2024-03-04 10:00", 10, 0), Flat("2024-03-04 10:01", 13, -3),
                           Flat("2024-03-04 10:02", 16, 4)}),
                     1);
    // The weights are 1, 1 and 4, giving running sums 1, 2 and 6. Taking the volume of -3 as it
    // stands would pull the sum below zero.
    EXPECT_EQ(Buffer(*host, kSumW), (std::vector<double>{6, 2, 1}));
    EXPECT_EQ(host->LineValue(kVwap, 0), (10 + 13 + 16 * 4) / 6.0);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(AnchoredVWAP, ABlankBarBeforeRestartsTheSums) {
    auto host = LoadVWAP();
    ASSERT_TRUE(host);
    // Sets the market without a full recalculation, so bar 1 has no sums when bar 0 asks for them.
    host->SetMarket(standin::TMarket(Bars({Flat("2024-03-04 10:00", 10, 1), Flat("2024-03-04 10:01", 14, 3)}), 1), 1);
    host->Calculate(0);  // bar 1 never computed
    // Only bar 0's own volume counts. Had bar 1 been included, the weight would be 4 and the VWAP
    // (10 + 42) / 4 = 13.
    EXPECT_EQ(Buffer(*host, kSumW)[0], 3);
    EXPECT_EQ(host->LineValue(kVwap, 0), 14);
    EXPECT_EQ(host->Violations().CountOf(standin::TViolationKind::UnwrittenRead), 1u);
    EXPECT_NO_VIOLATIONS(*host);
}

// The newest bar is calculated again with each tick. Its sums must be rebuilt from the bar before
// it, never from what the previous pass left in its own place.
TEST(AnchoredVWAP, RecomputingTheFormingBarNeverAccumulates) {
    auto host = LoadVWAP();
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, Bars({Flat("2024-03-04 10:00", 10, 2), Flat("2024-03-04 10:01", 12, 1)}), 1);
    for (double volume : {1.0, 3.0, 6.0}) {
        // Base bars are stored oldest first, so element 1 of the two is the forming one.
        TBar bar = host->Market().BaseBars()[1];
        bar.Volume = volume;
        host->Market().UpdateNewestBase(bar);
        host->Calculate(0);
        // The older bar contributes a weight of 2 and 2 x 10 = 20. With volume 6 the sums are 8
        // and 20 + 72 = 92, a VWAP of 11.5, whatever volumes were tried before.
        EXPECT_EQ(Buffer(*host, kSumW)[0], 2 + volume);
        EXPECT_EQ(host->LineValue(kVwap, 0), (20 + 12 * volume) / (2 + volume));
    }
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(AnchoredVWAP, AnIndexOutsideTheChartReadsAndWritesNothing) {
    auto host = LoadVWAP();
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, Bars({Flat("2024-03-04 10:00", 10, 2), Flat("2024-03-04 10:01", 12, 1)}), 1);
    const auto before = vqxtest::AllBuffers(*host);
    host->ResetCallCounts();
    // With two bars the valid indices are 0 and 1, so 2 is the first one outside; the largest int
    // would also overflow if one were added to it.
    for (int32_t index : {2, 3, 2147483647, -1}) host->Calculate(index);
    EXPECT_EQ(host->CallCount("BarTime") + host->CallCount("BarClose") + host->CallCount("BarVolume"), 0u);
    EXPECT_EQ(host->CallCount("WriteBufferValue"), 0u);
    // Comparing whole buffers as well catches a change made by some route other than the counted
    // write slot.
    EXPECT_EQ(vqxtest::AllBuffers(*host), before);
    EXPECT_NO_VIOLATIONS(*host);
}

// A plain running computation over sample data with every anchor.
TEST(AnchoredVWAP, EveryBarMatchesAPlainRunningSumOnSampleData) {
    standin::TSampleOptions sample;
    sample.Weeks = 2;
    sample.PeriodMinutes = 15;
    const auto bars = standin::GenerateSample(sample);
    // Lies between two bars, so the anchor has to be the next bar to open and no bar matches the
    // date exactly.
    const double fixed = bars[bars.size() / 3].Time + 1.0 / 2880;  // half a minute after a bar opens
    struct TCase {
        const char* Name;
        TSettings Settings;
        int Mode;  // 0 day, 1 week, 2 session 21:15, 3 fixed
    } cases[] = {
        {"day", {}, 0},
        {"week", {{"Anchor", "Week"}}, 1},
        {"session", {{"Anchor", "Session start"}, {"Session start hour", "21"}, {"Session start minute", "15"}}, 2},
        {"fixed date", {{"Anchor", "Fixed date"}, {"Fixed date and time", standin::FormatDateTime(fixed)}}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto host = LoadVWAP(c.Settings);
        ASSERT_TRUE(host);
        vqxtest::RunFull(*host, bars, 15);
        // The setting travels as text, which may not hold each bit of the double. Converting it
        // back the same way gives the moment that text stands for.
        const double T = c.Mode == 3 ? vqxtest::At(standin::FormatDateTime(fixed).c_str()) : 0;
        // Says whether row k, counted from the oldest, starts new sums. Index 0 returns early
        // because it has no bar before it to compare with.
        const auto anchor = [&](size_t k) {
            if (k == 0) return true;
            const double t = bars[k].Time, before = bars[k - 1].Time;
            // Numbers the trading days. Sunday is moved up by one and so shares Monday's number,
            // which prevents a restart at Monday's midnight.
            const auto day = [](double x) {
                const auto d = static_cast<int64_t>(std::floor(x));
                return standin::DayOfWeek(x) == 1 ? d + 1 : d;
            };
            switch (c.Mode) {
                case 1: return t - before > 1.5;
                // Subtracting 21:15 as a fraction of a day moves the session start to a whole
                // number, so the floor changes exactly when a start has been passed, even if no
                // bar opens on it.
                case 2: return std::floor(t - 21.25 / 24) != std::floor(before - 21.25 / 24);
                case 3: return before < T && T <= t;
                default: return day(t) != day(before);
            }
        };
        const size_t n = bars.size();
        const auto w = Buffer(*host, kSumW), pw = Buffer(*host, kSumPW), p2w = Buffer(*host, kSumP2W);
        double W = 0, PW = 0, P2W = 0;
        bool started = false;
        for (size_t k = 0; k < n; ++k) {
            const size_t i = n - 1 - k;
            // Rows before the fixed date are skipped without touching the sums, so the count
            // begins with the first row at or after it.
            if (c.Mode == 3 && bars[k].Time < T) {
                ASSERT_EQ(w[i], kBlank);
                ASSERT_EQ(host->LineValue(kVwap, static_cast<int32_t>(i)), kBlank);
                continue;
            }
            const TBar& b = bars[k];
            const double p = (b.High + b.Low + b.Close) / 3, v = b.Volume > 0 ? b.Volume : 1;
            // The started flag covers the first row that is not skipped, whichever anchor is in
            // use.
            if (!started || anchor(k)) W = PW = P2W = 0;
            started = true;
            W += v, PW += p * v, P2W += p * p * v;
            // Weights are compared exactly, the price sums with a tolerance relative to their
            // size, because they grow with the number of bars and their roundings may differ
            // slightly.
            ASSERT_EQ(w[i], W) << standin::FormatDateTime(b.Time);
            ASSERT_NEAR(pw[i], PW, 1e-9 * PW);
            ASSERT_NEAR(p2w[i], P2W, 1e-9 * P2W);
            // The clamp keeps a variance that rounding pushed just below zero from becoming NaN.
            const double vwap = PW / W, sd = std::sqrt(std::max(P2W / W - vwap * vwap, 0.0));
            ASSERT_NEAR(host->LineValue(kVwap, static_cast<int32_t>(i)), vwap, 1e-12);
            // Looser than the VWAP's tolerance: near zero the square root magnifies a rounding
            // error, turning 1e-16 into 1e-8.
            ASSERT_NEAR(host->LineValue(kUpper1, static_cast<int32_t>(i)), vwap + sd, 1e-7);
            ASSERT_NEAR(host->LineValue(kLower1, static_cast<int32_t>(i)), vwap - sd, 1e-7);
        }
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// Calculating bars as they form must leave the same buffers as calculating the finished chart
// once. A sum that accumulated over repeated ticks, or an anchor that depended on the order of
// calculation, would show up as a difference.
TEST(AnchoredVWAP, LiveReplayEndsEqualToAFullRecalculation) {
    standin::TSampleOptions sample;
    sample.Weeks = 2;
    const auto bars = standin::GenerateSample(sample);
    const auto n = static_cast<int32_t>(bars.size());
    for (const TSettings& settings :
         {TSettings{}, TSettings{{"Anchor", "Week"}, {"Show band 2", "true"}},
          TSettings{{"Anchor", "Session start"}, {"Session start hour", "8"}, {"Price", "OHLC4"}},
          TSettings{{"Anchor", "Fixed date"}, {"Fixed date and time", standin::FormatDateTime(bars[n - 300].Time)}}}) {
        SCOPED_TRACE(settings.empty() ? "day" : settings[0].second);
        // Two separately loaded plug-ins with equal settings, so the replay and the full run
        // cannot share sums.
        auto live = LoadVWAP(settings);
        auto full = LoadVWAP(settings);
        ASSERT_TRUE(live && full);
        live->SetMarket(standin::TMarket(bars, 1), 1);
        standin::LiveReplay(*live, {n - 2000, 4});
        vqxtest::RunFull(*full, bars, 1);
        // Covers the hidden sums too, where a drift could appear before it is visible in the
        // lines.
        EXPECT_TRUE(vqxtest::SameBuffers(*live, *full));
        EXPECT_NO_VIOLATIONS(*live);
    }
}

}  // namespace
