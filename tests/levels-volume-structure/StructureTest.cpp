/*
 * Checks a plugin that marks swing highs and lows and the closes that break them, either with the
 * trend (BoS) or against it or without one (CHoCH). Most expectations come from one hand-worked
 * chart, whose results are listed by position, oldest first, and reused upside down and with
 * single switches off. The break rule is also tested alone, by writing the hidden state of one bar
 * and recalculating the next. Ties, short histories, flat bars and the forming bar cover the
 * edges, and a chart grown bar by bar must end equal to a full run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BarTable.h"
#include "ChartSteps.h"
#include "PluginRun.h"
#include "SampleData.h"

namespace {

using lvstest::ByPosition;
using lvstest::kBlank;
using vqxtest::Bars;

const char* kStructure = "Velmor-Structure-QX";
constexpr double B = kBlank;

// The values are the line numbers, so they serve both to read a line from the host and to index
// the Lines of TExpected. Their order must match the registration.
enum { SwingHigh, SwingLow, BoSUp, BoSDown, CHoCHUp, CHoCHDown, LastHigh, LastLow };
// Hidden state buffers follow the eight line buffers.
enum { StateLastHigh = 8, StateLastLow, StateTrend, StateHighBroken, StateLowBroken };

// Turns a place in the allocation order, 0 to 12, into the handle the host gave that buffer.
int32_t Handle(const standin::THost& host, int buffer) {
    return host.Registration().Buffers[static_cast<size_t>(buffer)];
}
// The five state buffers belong to no line, so they can't be read by line number. The result runs
// from the oldest bar, as that of ByPosition does.
std::vector<double> State(const standin::THost& host, int buffer) {
    return lvstest::BufferByPosition(host, Handle(host, buffer));
}

void Set(standin::THost& host, const std::vector<std::pair<std::string, std::string>>& settings) {
    std::string error;
    // A failed ASSERT leaves this function only, not the calling test. The settings change is then
    // not announced, while the caller carries on with its failure recorded.
    for (const auto& [name, value] : settings) ASSERT_TRUE(host.WriteSetting(name, value, &error)) << error;
    host.OnParamsChange();
}

TEST(Structure, RegistersItsLinesStateBuffersAndSwitches) {
    auto host = vqxtest::Load(kStructure);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    EXPECT_EQ(r.Caption, "Velmor Structure (QX)");
    EXPECT_EQ(r.Pane, 0);
    EXPECT_EQ(r.BlankMarker, 2147483647.0);
    EXPECT_EQ(r.LineCount, 8);
    // Eight line buffers and five state buffers. The size is asserted because handles are taken
    // from this list by index below.
    ASSERT_EQ(r.Buffers.size(), 13u);
    const struct {
        int32_t DrawKind, Width;
        uint32_t Color;
        int32_t Glyph;  // 0: none
        const char* Caption;
    } lines[] = {
        {3, 2, 0x808080, 159, "Swing High"}, {3, 2, 0x808080, 159, "Swing Low"},
        {3, 2, 0x0080C0, 233, "BoS up"},     {3, 2, 0x0080C0, 234, "BoS down"},
        {3, 3, 0xC000C0, 233, "CHoCH up"},   {3, 3, 0xC000C0, 234, "CHoCH down"},
        {0, 1, 0x0000C0, 0, "Last swing high"}, {0, 1, 0xC07000, 0, "Last swing low"},
    };
    ASSERT_GE(r.Lines.size(), 8u);
    for (int line = 0; line < 8; ++line) {
        SCOPED_TRACE(line);
        const auto& l = r.Lines[static_cast<size_t>(line)];
        EXPECT_EQ(l.BufferHandle, r.Buffers[static_cast<size_t>(line)]);
        ASSERT_TRUE(l.Look);
        EXPECT_EQ(l.Look->DrawKind, lines[line].DrawKind);
        EXPECT_EQ(l.Look->PenStyle, 0);
        EXPECT_EQ(l.Look->Width, lines[line].Width);
        EXPECT_EQ(l.Look->Color, lines[line].Color);
        if (lines[line].Glyph) {
            ASSERT_TRUE(l.Glyph);
            EXPECT_EQ(l.Glyph->Code, lines[line].Glyph);
            EXPECT_EQ(l.Glyph->Extra1, 0);
            EXPECT_EQ(l.Glyph->Extra2, 0);
        } else {
            EXPECT_FALSE(l.Glyph);
        }
        EXPECT_EQ(l.Caption, lines[line].Caption);
        EXPECT_FALSE(l.Offset);
    }
    // A result of -1 means that the buffer is bound to no line, as the state buffers must be.
    for (int buffer = 8; buffer < 13; ++buffer) EXPECT_EQ(r.LineOfBuffer(r.Buffers[static_cast<size_t>(buffer)]), -1);

    EXPECT_EQ(r.Groups, std::vector<std::string>{"Structure"});
    const struct {
        const char* Name;
        int32_t Kind;
        const char* Default;
    } settings[] = {{"Swing period", 1, "5"},
                    {"Show swing dots", 4, "true"},
                    {"Show swing lines", 4, "true"},
                    {"Show BoS", 4, "true"},
                    {"Show CHoCH", 4, "true"}};
    ASSERT_EQ(r.Settings.size(), 5u);
    for (size_t k = 0; k < r.Settings.size(); ++k) {
        EXPECT_EQ(r.Settings[k].Name, settings[k].Name);
        EXPECT_EQ(r.Settings[k].Kind, settings[k].Kind);
        EXPECT_EQ(r.Settings[k].Group, "Structure");
        EXPECT_EQ(host->SettingText(settings[k].Name), settings[k].Default);
        // The swing period is the one setting with bounds; the switches must have none.
        EXPECT_EQ(r.Settings[k].Bounds.has_value(), k == 0) << settings[k].Name;
    }
    EXPECT_EQ(r.Settings[0].Bounds, std::make_pair(1.0, 200.0));

    // Caption, pane, blank and count first; the buffers, then bindings and
    // looks line by line; captions after them; the settings last.
    std::vector<std::string> order = {"SetIndicatorCaption Velmor Structure (QX)", "SetIndicatorPane 0",
                                      "SetBlankValue 2147483647", "SetLineCount 8"};
    // The thirteen buffers are allocated as one block before the first line is bound.
    for (int k = 0; k < 13; ++k) order.push_back("AllocateBuffer " + std::to_string(r.Buffers[static_cast<size_t>(k)]));
    for (int line = 0; line < 8; ++line) {
        const std::string handle = std::to_string(r.Buffers[static_cast<size_t>(line)]);
        order.push_back("BindLine " + std::to_string(line) + " " + handle);
        order.push_back("SetLineLook " + std::to_string(line));
        if (lines[line].Glyph)
            order.push_back("SetLineGlyph " + std::to_string(line) + " " + std::to_string(lines[line].Glyph));
    }
    for (int line = 0; line < 8; ++line)
        order.push_back("SetLineCaption " + std::to_string(line) + " " + lines[line].Caption);
    for (const char* call : {"DeclareSettingGroup Structure", "DeclareSetting Swing period kind 1",
                             "SetSettingBounds Swing period 1 200", "DeclareSetting Show swing dots kind 4",
                             "DeclareSetting Show swing lines kind 4", "DeclareSetting Show BoS kind 4",
                             "DeclareSetting Show CHoCH kind 4"})
        order.push_back(call);
    EXPECT_EQ(r.Calls, order);
    EXPECT_NO_VIOLATIONS(*host);
}

// Twenty H1 bars of a share over a weekend, worked by hand with a swing
// period of 2. Swings (high beyond the two highs either side, low below the
// two lows either side): high 14 at 2, low 7 at 4, high 15 at 7, low 4 at 11,
// high 18 at 15; each is confirmed two bars later. Position 5 ties its high
// with position 3 and position 3 its low with position 1, so neither is a
// swing. Breaks: 7 closes 14.5 above 14 with no trend (CHoCH up); 9 closes
// 6.5 below 7 against the up trend (CHoCH down); 14 closes 15.5 above 15
// against the down trend (CHoCH up); 18 closes 19 above 18 with the trend
// (BoS up). Position 19 is the forming bar.
const std::vector<vqxtest::TRow> kHandChart = {
    {"2024-03-08 13:00", 9, 10, 8, 9, 1200},     {"2024-03-08 14:00", 9, 11, 9, 10, 900},
    {"2024-03-08 15:00", 10, 14, 10, 13, 1500},  {"2024-03-08 16:00", 12, 12, 9, 10, 1100},
    {"2024-03-08 17:00", 10, 11, 7, 8, 1300},    {"2024-03-08 18:00", 8, 12, 8, 11, 800},
    {"2024-03-08 19:00", 11, 13, 9, 12, 700},   {"2024-03-08 20:00", 12, 15, 11, 14.5, 1600},
    {"2024-03-08 21:00", 14, 14, 10, 11, 1000},  {"2024-03-10 22:00", 11, 13, 6, 6.5, 2100},
    {"2024-03-10 23:00", 6.5, 9, 5, 6, 1700},    {"2024-03-11 00:00", 6, 8, 4, 5, 1400},
    {"2024-03-11 01:00", 5, 9, 5, 8, 900},      {"2024-03-11 02:00", 8, 10, 6, 9.5, 1000},
    {"2024-03-11 03:00", 10, 16, 10, 15.5, 2500}, {"2024-03-11 04:00", 15.5, 18, 14, 17, 1800},
    {"2024-03-11 05:00", 17, 17, 13, 14, 1200},  {"2024-03-11 06:00", 14, 16, 12, 13, 1100},
    {"2024-03-11 07:00", 15, 20, 15, 19, 2000},  {"2024-03-11 08:00", 19, 19, 15, 16, 300},
};

// Lines is indexed by the line enumerators. The two state buffers for the last swings have no
// entry of their own, because they must equal the lines LastHigh and LastLow when the swing lines
// are shown.
struct TExpected {
    std::vector<double> Lines[8];
    std::vector<double> Trend, HighBroken, LowBroken;
};

TExpected HandChartExpected() {
    TExpected e;
    const std::vector<double> blank(20, B);
    for (auto& line : e.Lines) line = blank;
    // The dot stands at the bar of the swing itself, although it is known only two bars later.
    e.Lines[SwingHigh][2] = 14;
    e.Lines[SwingHigh][7] = 15;
    e.Lines[SwingHigh][15] = 18;
    e.Lines[SwingLow][4] = 7;
    e.Lines[SwingLow][11] = 4;
    // A mark lies half the bar's range outside the bar, below it for an upward break and above it
    // for a downward one. Position 7 has high 15 and low 11, which gives 11 - 2 = 9.
    e.Lines[CHoCHUp][7] = 11 - (15 - 11) * 0.5;   // 9
    e.Lines[CHoCHDown][9] = 13 + (13 - 6) * 0.5;  // 16.5
    e.Lines[CHoCHUp][14] = 10 - (16 - 10) * 0.5;  // 7
    e.Lines[BoSUp][18] = 15 - (20 - 15) * 0.5;    // 12.5
    // The level changes at the confirming bar: the swing high 14 of position 2 appears from
    // position 4 and holds until 15, from position 7, replaces it at position 9.
    e.Lines[LastHigh] = {B, B, B, B, 14, 14, 14, 14, 14, 15, 15, 15, 15, 15, 15, 15, 15, 18, 18, 18};
    e.Lines[LastLow] = {B, B, B, B, B, B, 7, 7, 7, 7, 7, 7, 7, 4, 4, 4, 4, 4, 4, 4};
    // A break sets the direction, which then holds until a break the other way: up at 7, down at
    // 9, up again at 14. The break at 18 leaves it at 1.
    e.Trend = {0, 0, 0, 0, 0, 0, 0, 1, 1, -1, -1, -1, -1, -1, 1, 1, 1, 1, 1, 1};
    // The flag keeps one swing from being broken twice and is cleared when a new swing high is
    // confirmed. It is set at 7, cleared at 9 by the high 15, set at 14, cleared at 17 by the high
    // 18 and set at 18.
    e.HighBroken = {0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1};
    // Position 9 sets this flag on the same bar that clears the other one. The swing low 4,
    // confirmed at 13, clears it again.
    e.LowBroken = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
    return e;
}

// The chart turned upside down about 50: highs become lows, ups become
// downs, so every mark moves to its mirror line at 100 - value.
std::vector<standin::TBar> Mirrored(std::vector<standin::TBar> bars) {
    for (auto& bar : bars) {
        // Kept aside because High is overwritten before the new low is worked out from it. A bar
        // from 10 to 14 becomes one from 86 to 90.
        const double high = bar.High;
        bar.Open = 100 - bar.Open;
        bar.High = 100 - bar.Low;
        bar.Low = 100 - high;
        bar.Close = 100 - bar.Close;
    }
    return bars;
}

TExpected MirroredExpected(const TExpected& e) {
    auto flip = [](std::vector<double> v) {
        // Blanks must stay blank; subtracted from 100 they would turn into prices.
        for (auto& x : v)
            if (x != B) x = 100 - x;
        return v;
    };
    TExpected m;
    const int pairs[][2] = {{SwingHigh, SwingLow}, {BoSUp, BoSDown}, {CHoCHUp, CHoCHDown}, {LastHigh, LastLow}};
    // Each pair is exchanged both ways, so the swing high 14 at position 2 is expected as a swing
    // low of 86 at the same position.
    for (const auto& p : pairs) {
        m.Lines[p[0]] = flip(e.Lines[p[1]]);
        m.Lines[p[1]] = flip(e.Lines[p[0]]);
    }
    m.Trend = e.Trend;
    // Negating 0 gives -0.0, which compares equal to 0.0, so the bars without a trend still match.
    for (auto& t : m.Trend) t = -t;
    // The flags change sides but keep their values, as they are no prices.
    m.HighBroken = e.LowBroken;
    m.LowBroken = e.HighBroken;
    return m;
}

// Compares the lines and the state in one go. It fits only runs with the swing lines shown, since
// the state of the last swings is checked against the expected lines.
void ExpectStructure(const standin::THost& host, const TExpected& e) {
    const char* names[] = {"Swing High", "Swing Low", "BoS up", "BoS down", "CHoCH up", "CHoCH down",
                           "Last swing high", "Last swing low"};
    for (int line = 0; line < 8; ++line) EXPECT_EQ(ByPosition(host, line), e.Lines[line]) << names[line];
    EXPECT_EQ(State(host, StateLastHigh), e.Lines[LastHigh]);
    EXPECT_EQ(State(host, StateLastLow), e.Lines[LastLow]);
    EXPECT_EQ(State(host, StateTrend), e.Trend);
    EXPECT_EQ(State(host, StateHighBroken), e.HighBroken);
    EXPECT_EQ(State(host, StateLowBroken), e.LowBroken);
}

TEST(Structure, SwingsBreaksAndStateOnAHandWorkedChartAndItsMirror) {
    const auto expected = HandChartExpected();
    const struct {
        const char* Name;
        std::vector<standin::TBar> Bars;
        TExpected Expected;
    } cases[] = {{"as it is", Bars(kHandChart), expected},
                 {"mirrored", Mirrored(Bars(kHandChart)), MirroredExpected(expected)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto host = vqxtest::Load(kStructure);
        ASSERT_TRUE(host);
        Set(*host, {{"Swing period", "2"}});
        vqxtest::RunFull(*host, c.Bars, 60);
        ExpectStructure(*host, c.Expected);
        EXPECT_NO_VIOLATIONS(*host);
        // Each bar builds on the state of the bar before it, so the state has to be written before
        // it is read.
        EXPECT_EQ(host->Violations().CountOf(standin::TViolationKind::UnwrittenRead), 0u);
    }
}

TEST(Structure, TheSwitchesOnlyHideTheirOwnLines) {
    const auto all = HandChartExpected();
    const struct {
        const char* Setting;
        std::vector<int> Hidden;
    } cases[] = {{"Show swing dots", {SwingHigh, SwingLow}},
                 {"Show swing lines", {LastHigh, LastLow}},
                 {"Show BoS", {BoSUp, BoSDown}},
                 {"Show CHoCH", {CHoCHUp, CHoCHDown}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Setting);
        auto host = vqxtest::Load(kStructure);
        ASSERT_TRUE(host);
        Set(*host, {{"Swing period", "2"}, {c.Setting, "false"}});
        vqxtest::RunFull(*host, Bars(kHandChart), 60);
        // The lines are blanked in a copy; the state checks below need the full expectation.
        TExpected e = all;
        for (int line : c.Hidden) e.Lines[line] = std::vector<double>(20, B);
        for (int line = 0; line < 8; ++line) EXPECT_EQ(ByPosition(*host, line), e.Lines[line]) << line;
        // The state runs on as with every switch on.
        EXPECT_EQ(State(*host, StateLastHigh), all.Lines[LastHigh]);
        EXPECT_EQ(State(*host, StateLastLow), all.Lines[LastLow]);
        EXPECT_EQ(State(*host, StateTrend), all.Trend);
        EXPECT_EQ(State(*host, StateHighBroken), all.HighBroken);
        EXPECT_EQ(State(*host, StateLowBroken), all.LowBroken);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// The break step on its own: the state of bar 2 is set by hand, bar 1 (high
// 12, low 10, so half its range is 1) is recalculated. Upward marks sit at
// 10 - 1, downward marks at 12 + 1.
TEST(Structure, BreakStepFromTheStateOfTheBarBefore) {
    const struct {
        const char* Name;
        double LastHigh, LastLow, Trend, HighBroken, LowBroken;  // at bar 2
        double Close;                                            // of bar 1
        double BoSUp, BoSDown, CHoCHUp, CHoCHDown;               // at bar 1
        double TrendAfter, HighBrokenAfter, LowBrokenAfter;
    } cases[] = {
        {"first break up, no trend", 11, 5, 0, 0, 0, 11.5, B, B, 9, B, 1, 1, 0},
        {"up with the up trend", 11, 5, 1, 0, 0, 11.5, 9, B, B, B, 1, 1, 0},
        {"up against the down trend", 11, 5, -1, 0, 0, 11.5, B, B, 9, B, 1, 1, 0},
        {"close equal to the swing high", 11, 5, -1, 0, 0, 11, B, B, B, B, -1, 0, 0},
        {"swing high already broken", 11, 5, 1, 1, 0, 11.5, B, B, B, B, 1, 1, 0},
        {"no swing high yet", B, 5, 0, 0, 0, 11.5, B, B, B, B, 0, 0, 0},
        {"blank flags count as 0", 11, 5, B, B, B, 11.5, B, B, 9, B, 1, 1, 0},
        {"down with the down trend", 20, 10.5, -1, 0, 0, 10.25, B, 13, B, B, -1, 0, 1},
        {"first break down, no trend", 20, 10.5, 0, 0, 0, 10.25, B, B, B, 13, -1, 0, 1},
        {"close equal to the swing low", 20, 10.5, 1, 0, 0, 10.5, B, B, B, B, 1, 0, 0},
        {"swing low already broken", 20, 10.5, -1, 0, 1, 10.25, B, B, B, B, -1, 0, 1},
        // A swing low above the swing high: both breaks, the upward first.
        {"both ways, no trend", 10.5, 11.5, 0, 0, 0, 11, B, B, 9, 13, -1, 1, 1},
        {"both ways, up trend", 10.5, 11.5, 1, 0, 0, 11, 9, B, B, 13, -1, 1, 1},
        {"both ways, down trend", 10.5, 11.5, -1, 0, 0, 11, B, B, 9, 13, -1, 1, 1},
    };
    // In the rows that break both ways the upward break acts first and sets the trend to 1, so the
    // downward one is always against the trend. That is why even the row that starts with a down
    // trend expects a CHoCH down and no BoS down.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto host = vqxtest::Load(kStructure);
        ASSERT_TRUE(host);
        Set(*host, {{"Swing period", "1"}});
        // Period 1 needs one bar on each side plus the forming bar, four in all. Three bars
        // therefore confirm no swing, and the outcome rests on the state written below.
        vqxtest::RunFull(*host,
                         Bars({{"2024-03-11 09:00", 10, 11, 9, 10, 500},
                               {"2024-03-11 10:00", 11, 12, 10, c.Close, 650},
                               {"2024-03-11 11:00", c.Close, 12, 10, 11, 80}}),
                         60);
        // The order must follow the state enumerators, because the loop addresses the buffers as
        // StateLastHigh + k.
        const double state[] = {c.LastHigh, c.LastLow, c.Trend, c.HighBroken, c.LowBroken};
        for (int k = 0; k < 5; ++k) lvstest::Poke(*host, Handle(*host, StateLastHigh + k), 2, state[k]);
        // Starts at bar 1, so the values just written at bar 2 are read and not replaced.
        host->Calculate(1);
        EXPECT_EQ(host->LineValue(BoSUp, 1), c.BoSUp);
        EXPECT_EQ(host->LineValue(BoSDown, 1), c.BoSDown);
        EXPECT_EQ(host->LineValue(CHoCHUp, 1), c.CHoCHUp);
        EXPECT_EQ(host->LineValue(CHoCHDown, 1), c.CHoCHDown);
        // Index 1 is right counted from either end, since the chart has three bars.
        const auto after = [&](int buffer) { return State(*host, buffer)[1]; };
        // A break leaves the swing price in place; only its flag tells that it has been used.
        EXPECT_EQ(after(StateLastHigh), c.LastHigh);
        EXPECT_EQ(after(StateLastLow), c.LastLow);
        EXPECT_EQ(after(StateTrend), c.TrendAfter);
        EXPECT_EQ(after(StateHighBroken), c.HighBrokenAfter);
        EXPECT_EQ(after(StateLowBroken), c.LowBrokenAfter);
        EXPECT_EQ(host->LineValue(LastHigh, 1), c.LastHigh);
        EXPECT_EQ(host->LineValue(LastLow, 1), c.LastLow);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

// Period 5: a high of 12 among highs of 10 at position 6 of 14 bars (lows all
// equal, so no swing low). A neighbour that ties it anywhere in the window,
// even five bars away, spoils the swing; six bars away it does not count.
TEST(Structure, AHighThatTiesAnyNeighbourInTheWindowIsNoSwing) {
    const struct {
        const char* Name;
        int TiePosition;  // -1: none
        bool Swing;
    } cases[] = {{"no tie", -1, true},      {"tie 5 bars before", 1, false}, {"tie 1 bar before", 5, false},
                 {"tie 1 bar after", 7, false}, {"tie 5 bars after", 11, false}, {"tie 6 bars before", 0, true},
                 {"tie 6 bars after", 12, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<standin::TBar> bars;
        for (int p = 0; p < 14; ++p) {
            // Position 6 needs positions 1 to 11 as its window with the default period of 5, which
            // this test leaves unset.
            const double high = p == 6 || p == c.TiePosition ? 12 : 10;
            bars.push_back({vqxtest::At("2024-03-11 09:00") + p * 5.0 / 1440, 9.5, high, 9, 9.5, 100});
        }
        auto host = vqxtest::Load(kStructure);
        ASSERT_TRUE(host);
        vqxtest::RunFull(*host, bars, 5);
        // One dot at most. A tied bar at 5 or 7 has a full window too, but position 6 lies in it
        // and spoils it in turn.
        std::vector<double> dots(14, B);
        if (c.Swing) dots[6] = 12;
        EXPECT_EQ(ByPosition(*host, SwingHigh), dots);
        EXPECT_EQ(ByPosition(*host, SwingLow), std::vector<double>(14, B));
        // A tie at 0 or 12 lies outside every window that could make a swing of it.
        EXPECT_EQ(ByPosition(*host, LastHigh)[13], c.Swing ? 12 : B);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(Structure, TheFormingBarRepeatsTheStateOfBar1AndBreaksNothing) {
    auto host = vqxtest::Load(kStructure);
    ASSERT_TRUE(host);
    Set(*host, {{"Swing period", "2"}});
    vqxtest::RunFull(*host, Bars(kHandChart), 60);
    // The forming bar runs far above the last swing high 18 and below the last swing low 4.
    auto bar = host->Market().BaseBars().back();
    // The state at position 18 has the high already broken but the low 4 still unbroken. The close
    // at 3 is thus the one that would give a break if the forming bar were tested like a closed
    // one.
    for (double close : {18.5, 25.0, 3.0, 16.0}) {
        bar.Close = close;
        // The range can only widen, as on a live bar, so the high of 25 and the low of 3 remain
        // when the close returns to 16.
        bar.High = std::max(bar.High, close);
        bar.Low = std::min(bar.Low, close);
        host->Market().UpdateNewestBase(bar);
        host->Calculate(0);
        for (int line : {BoSUp, BoSDown, CHoCHUp, CHoCHDown}) EXPECT_EQ(host->LineValue(line, 0), B) << line;
        // With period 2 a swing needs two closed bars after it, and bar 0 is not closed, so bar 3
        // is the newest that can carry a dot.
        for (int barIndex = 0; barIndex <= 2; ++barIndex) {
            EXPECT_EQ(host->LineValue(SwingHigh, barIndex), B);
            EXPECT_EQ(host->LineValue(SwingLow, barIndex), B);
        }
        EXPECT_EQ(host->LineValue(LastHigh, 0), 18);
        EXPECT_EQ(host->LineValue(LastLow, 0), 4);
        for (int buffer = StateLastHigh; buffer <= StateLowBroken; ++buffer)
            EXPECT_EQ(State(*host, buffer)[19], State(*host, buffer)[18]) << buffer;
    }
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Structure, TooShortAHistoryConfirmsNoSwing) {
    // Period 2 needs 2 bars either side and bar 0 outside the window: six bars.
    for (size_t count : {1u, 2u, 5u}) {
        SCOPED_TRACE(count);
        auto host = vqxtest::Load(kStructure);
        ASSERT_TRUE(host);
        Set(*host, {{"Swing period", "2"}});
        auto bars = Bars(kHandChart);
        bars.resize(count);
        vqxtest::RunFull(*host, bars, 60);
        for (int line = 0; line < 8; ++line) EXPECT_EQ(ByPosition(*host, line), std::vector<double>(count, B)) << line;
        // The trend is written as 0 from the first bar, whereas a swing that does not exist yet is
        // blank.
        EXPECT_EQ(State(*host, StateTrend), std::vector<double>(count, 0.0));
        EXPECT_EQ(State(*host, StateLastHigh), std::vector<double>(count, B));
        EXPECT_NO_VIOLATIONS(*host);
    }
    // Period 200 on the hand chart: nothing either.
    auto host = vqxtest::Load(kStructure);
    ASSERT_TRUE(host);
    // The upper bound of the setting; its window of 401 bars reaches far beyond both ends of the
    // 20 bars.
    Set(*host, {{"Swing period", "200"}});
    vqxtest::RunFull(*host, Bars(kHandChart), 60);
    for (int line = 0; line < 8; ++line) EXPECT_EQ(ByPosition(*host, line), std::vector<double>(20, B)) << line;
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Structure, FlatBarsHaveNoSwingsAndNoBreaks) {
    std::vector<standin::TBar> flat;
    // Sixty bars are ample for the default period of 5, so it is the ties, and not a short
    // history, that keep the swings away. Without a swing there is nothing to break.
    for (int p = 0; p < 60; ++p) flat.push_back({vqxtest::At("2024-03-11 09:00") + p / 1440.0, 1.2, 1.2, 1.2, 1.2, 0});
    auto host = vqxtest::Load(kStructure);
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, flat, 1);
    for (int line = 0; line < 8; ++line) EXPECT_EQ(ByPosition(*host, line), std::vector<double>(60, B)) << line;
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(Structure, GrowingBarByBarEndsEqualToAFullRecalculation) {
    // The hand chart from its first bar, and a week of the built-in sample on M5.
    standin::TSampleOptions sample;
    sample.Weeks = 1;
    const struct {
        const char* Name;
        std::vector<standin::TBar> Bars;
        // Period is the length of the given bars in minutes, and Start is the size at which the
        // replay begins.
        int Period, Start;
        const char* SwingPeriod;
    } cases[] = {{"hand chart", Bars(kHandChart), 60, 1, "2"},
                 {"sample", standin::GenerateSample(sample), 1, 200, "3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto live = vqxtest::Load(kStructure);
        auto full = vqxtest::Load(kStructure);
        ASSERT_TRUE(live && full);
        Set(*live, {{"Swing period", c.SwingPeriod}});
        Set(*full, {{"Swing period", c.SwingPeriod}});
        // The one-minute sample is shown on a five-minute chart, so a chart bar is put together
        // from several base bars while it forms. The hand chart is shown in its own period.
        const int chartPeriod = c.Period == 1 ? 5 : c.Period;
        live->SetMarket(standin::TMarket(c.Bars, c.Period), chartPeriod);
        standin::LiveReplay(*live, {c.Start, 4});
        vqxtest::RunFull(*full, c.Bars, c.Period, chartPeriod);
        // The replay recalculates its forming bar again and again, so a trace left by one of those
        // passes would appear here as a difference.
        EXPECT_TRUE(vqxtest::SameBuffers(*live, *full));
        EXPECT_NO_VIOLATIONS(*live);
    }
}

}  // namespace
