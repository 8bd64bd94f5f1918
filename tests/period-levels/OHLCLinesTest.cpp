#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BarTable.h"
#include "Drivers.h"
#include "PeriodReference.h"
#include "PluginChecks.h"
#include "PluginRun.h"

namespace {

using namespace pertest;
using stftest::TSettings;
using vqxtest::Line;

const char* kOHLC = "Velmor-OHLCLines-QX";
// Short name that keeps the expected tables in columns. The tests compare against it with == and
// !=, so the marker has to be an ordinary number; a NaN would never compare equal.
constexpr double B = kBlank;

TEST(OHLCLines, RegistersThreeSlotsOfFiveLinesAndItsSettingsUnderTimeframes) {
    auto host = vqxtest::Load(kOHLC);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    EXPECT_EQ(r.Caption, "Velmor MTF OHLC Lines (QX)");
    EXPECT_EQ(r.Pane, 0);
    EXPECT_EQ(r.BlankMarker, kBlank);
    std::vector<std::string> captions;
    std::vector<stftest::TExpectedLine> lines;
    // One colour per slot, shared by its five lines.
    const uint32_t colours[3] = {0x0000FF, 0xFF8000, 0x909090};
    for (int slot = 0; slot < 3; ++slot) {
        const std::string tf = "TF" + std::to_string(slot + 1);
        for (const char* name : {" prev High", " prev Low", " prev Close", " half", " cur Open"})
            captions.push_back(tf + name);
    }
    // The expected lines keep c_str() pointers into captions, so this loop starts only after
    // captions is complete. Adding a caption later could reallocate the vector and leave those
    // pointers dangling.
    for (int slot = 0; slot < 3; ++slot) {
        const auto* c = &captions[static_cast<size_t>(slot) * 5];
        lines.push_back({c[0].c_str(), 0, 0, 2, colours[slot], 0});
        lines.push_back({c[1].c_str(), 0, 0, 2, colours[slot], 0});
        lines.push_back({c[2].c_str(), 0, 2, 1, colours[slot], 0});
        lines.push_back({c[3].c_str(), 0, 2, 1, colours[slot], 0});
        lines.push_back({c[4].c_str(), 0, 1, 1, colours[slot], 0});
    }
    stftest::ExpectLines(r, lines);
    const std::vector<std::string> choices = {"Off", "M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "MN"};
    // A choice default is written as its position in the list followed by its text: counting from
    // "Off" as 0, D1 is 7, H4 is 6 and H1 is 5. Reordering the choices therefore changes the
    // expected defaults too.
    stftest::ExpectSettings(*host, {{"Timeframes", "TF1", 5, "7 (D1)", {}, choices},
                                    {"Timeframes", "TF2", 5, "6 (H4)", {}, choices},
                                    {"Timeframes", "TF3", 5, "5 (H1)", {}, choices},
                                    {"Timeframes", "Shift hours", 1, "0", {}, {}},
                                    {"Timeframes", "Merge Sunday into Monday", 4, "true", {}, {}},
                                    {"Timeframes", "Lookback bars (newest)", 1, "50000",
                                     std::make_pair(1.0, 2147483647.0), {}}});
    EXPECT_NO_VIOLATIONS(*host);
}

// A slot's five lines by bar index, newest first.
struct TSlotLines {
    std::vector<double> High, Low, Close, Half, Open;
};

TSlotLines SlotLines(const standin::THost& host, int slot) {
    const int l = slot * 5;
    return {Line(host, l), Line(host, l + 1), Line(host, l + 2), Line(host, l + 3), Line(host, l + 4)};
}

// Uses EXPECT rather than ASSERT, so one mismatch still lets the remaining lines of the slot be
// compared and named.
void ExpectSlot(const TSlotLines& got, const TSlotLines& want) {
    EXPECT_TRUE(NearOrBlank(got.High, want.High)) << "prev High";
    EXPECT_TRUE(NearOrBlank(got.Low, want.Low)) << "prev Low";
    EXPECT_TRUE(NearOrBlank(got.Close, want.Close)) << "prev Close";
    EXPECT_TRUE(NearOrBlank(got.Half, want.Half)) << "half";
    EXPECT_TRUE(NearOrBlank(got.Open, want.Open)) << "cur Open";
}

// The defaults on the hourly weekend bars (see kWeekendRows), worked by hand.
TEST(OHLCLines, DefaultSlotsOnAnHourlyChartWorkedByHand) {
    auto host = vqxtest::Load(kOHLC);
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, vqxtest::Bars(kWeekendRows), 60);
    // D1 merged: Sunday and Monday after Friday with Saturday, Friday and
    // Saturday after Thursday; Thursday, the oldest day, has only its open.
    ExpectSlot(SlotLines(*host, 0), {{120, 120, 120, 110, 110, 110, B, B},
                                     {100, 100, 100, 95, 95, 95, B, B},
                                     {116, 116, 116, 104, 104, 104, B, B},
                                     {110, 110, 110, 102.5, 102.5, 102.5, B, B},
                                     {117, 117, 117, 104, 104, 104, 100, 100}});
    // H4 blocks: {Thu 20:00, 23:00}, Fri 00:00, Fri 12:00, Sat 00:00, Sun 20:00, {Mon 00:00, 01:00}.
    ExpectSlot(SlotLines(*host, 1), {{119, 119, 120, 118, 112, 110, B, B},
                                     {115, 115, 107, 102, 100, 95, B, B},
                                     {118, 118, 116, 108, 110, 104, B, B},
                                     {117, 117, 113.5, 110, 106, 102.5, B, B},
                                     {118, 118, 117, 108, 110, 104, 100, 100}});
    // H1 on an H1 chart: the bar before and the bar's own open.
    const auto bars = vqxtest::Bars(kWeekendRows);
    TSlotLines hourly;
    for (int index = 0; index < 8; ++index) {
        // With eight bars, index 0 is bars[7] and its predecessor is bars[6]. Index 7 has no
        // predecessor; prior then refers to bars[0] merely to be a valid reference, and its values
        // are not used.
        const auto& own = bars[static_cast<size_t>(7 - index)];
        const bool before = index < 7;
        const auto& prior = bars[static_cast<size_t>(before ? 6 - index : 0)];
        hourly.High.push_back(before ? prior.High : B);
        hourly.Low.push_back(before ? prior.Low : B);
        hourly.Close.push_back(before ? prior.Close : B);
        hourly.Half.push_back(before ? (prior.High + prior.Low) / 2 : B);
        hourly.Open.push_back(own.Open);
    }
    ExpectSlot(SlotLines(*host, 2), hourly);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(OHLCLines, WeeksAreBlocksFromSaturdayAndMonthsFollowTheCalendar) {
    auto host = vqxtest::Load(kOHLC);
    ASSERT_TRUE(host);
    // The week before holds just the Thursday and Friday bars, so its high is 118 and its half
    // (118 + 95) / 2 = 106.5. Had Saturday's bar been merged into Friday, its high of 120 would
    // have shown up here.
    stftest::RunWith(*host, vqxtest::Bars(kWeekendRows), 60, {{"TF1", "W1"}, {"TF2", "MN"}, {"TF3", "Off"}});
    // The Saturday bar opens the week, before the merge could move it.
    ExpectSlot(SlotLines(*host, 0), {{118, 118, 118, 118, B, B, B, B},
                                     {95, 95, 95, 95, B, B, B, B},
                                     {108, 108, 108, 108, B, B, B, B},
                                     {106.5, 106.5, 106.5, 106.5, B, B, B, B},
                                     {108, 108, 108, 108, 100, 100, 100, 100}});
    const std::vector<double> blank(8, B);
    // The eight bars fall in one month, so there is no previous period to draw, yet the current
    // open is still known. A slot set to Off blanks the open as well.
    ExpectSlot(SlotLines(*host, 1), {blank, blank, blank, blank, std::vector<double>(8, 100)});
    ExpectSlot(SlotLines(*host, 2), {blank, blank, blank, blank, blank});
    EXPECT_NO_VIOLATIONS(*host);
}

// Turns a timeframe choice into the rule for the reference. Merging is passed on for days only; a
// week is a plain block of 7 * 24 * 60 = 10080 minutes. "Off" has no rule and, like an unknown
// name, records a test failure and returns a default rule.
TKeyRule RuleOf(const std::string& tf, int shift, bool merge) {
    if (tf == "D1") return {TRule::Day, 0, shift, merge};
    if (tf == "MN") return {TRule::Month, 0, shift};
    const struct {
        const char* Name;
        int Minutes;
    } blocks[] = {{"M1", 1}, {"M5", 5}, {"M15", 15}, {"M30", 30}, {"H1", 60}, {"H4", 240}, {"W1", 10080}};
    for (const auto& b : blocks)
        if (tf == b.Name) return {TRule::MinuteBlock, b.Minutes, shift};
    ADD_FAILURE() << tf;
    return {};
}

// Computes the five expected lines without the plug-in. The chart is oldest first and the result
// newest first, so with 8 bars index 0 takes previous[7].
TSlotLines ReferenceSlot(const std::vector<TBar>& chart, const TKeyRule& rule, int32_t lookback) {
    const auto previous = PreviousRuns(chart, rule);
    const auto n = static_cast<int32_t>(chart.size());
    TSlotLines s;
    for (int32_t index = 0; index < n; ++index) {
        const TPrevious& p = previous[static_cast<size_t>(n - 1 - index)];
        // The limit is inclusive: a lookback of 100 shows indexes 0 to 100, which is 101 bars.
        const bool shown = index <= lookback;
        // The four previous-period lines need an earlier period as well as a shown bar; the
        // current open needs only the shown bar.
        const bool has = shown && p.Found;
        s.High.push_back(has ? p.High : B);
        s.Low.push_back(has ? p.Low : B);
        s.Close.push_back(has ? p.Close : B);
        s.Half.push_back(has ? (p.High + p.Low) / 2 : B);
        s.Open.push_back(shown ? p.CurOpen : B);
    }
    return s;
}

struct TFeedCase {
    const char* Name;
    const char* TF[3];
    int Shift;
    bool Merge;
    int ChartPeriod;
    bool MonthEnd;
};

class OHLCOnFeeds : public ::testing::TestWithParam<TFeedCase> {};

TEST_P(OHLCOnFeeds, EachSlotMatchesThePreviousRunOfBars) {
    const TFeedCase& c = GetParam();
    auto host = vqxtest::Load(kOHLC);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, c.MonthEnd ? MonthEndFeed() : DaylightSavingFeed(), 15,
                     {{"TF1", c.TF[0]},
                      {"TF2", c.TF[1]},
                      {"TF3", c.TF[2]},
                      {"Shift hours", std::to_string(c.Shift)},
                      {"Merge Sunday into Monday", c.Merge ? "true" : "false"}},
                     c.ChartPeriod);
    // The reference works from the bars the host's chart holds, not from the 15-minute feed,
    // because the chart period may be coarser, as in the cases with 60.
    const auto chart = ChartBars(*host);
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE(c.TF[slot]);
        ExpectSlot(SlotLines(*host, slot), ReferenceSlot(chart, RuleOf(c.TF[slot], c.Shift, c.Merge), 50000));
    }
    EXPECT_NO_VIOLATIONS(*host);
}

// On an hourly chart, blocks of 1, 5 or 15 minutes hold one bar each, so the previous period is
// simply the bar before. A shift of 5 hours makes a bar at 19:00 on the last day of a month count
// towards the next month.
INSTANTIATE_TEST_SUITE_P(
    Table, OHLCOnFeeds,
    ::testing::Values(TFeedCase{"DefaultsOnH1", {"D1", "H4", "H1"}, 0, true, 60, false},
                      TFeedCase{"DefaultsOnM15", {"D1", "H4", "H1"}, 0, true, 15, false},
                      TFeedCase{"UnmergedShiftedTwo", {"D1", "W1", "M30"}, 2, false, 15, false},
                      TFeedCase{"ShiftedBackThree", {"D1", "W1", "H4"}, -3, true, 15, false},
                      TFeedCase{"BelowTheChartPeriod", {"M5", "M15", "M1"}, 0, true, 60, false},
                      TFeedCase{"OverTheMonthEnd", {"MN", "W1", "D1"}, 0, true, 15, true},
                      TFeedCase{"MonthsShifted", {"MN", "D1", "H4"}, 5, true, 15, true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(OHLCLines, TheHalfLineIsExactlyTheMeanOfTheDrawnHighAndLow) {
    auto host = vqxtest::Load(kOHLC);
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, DaylightSavingFeed(), 15);
    for (int slot = 0; slot < 3; ++slot) {
        const TSlotLines s = SlotLines(*host, slot);
        for (size_t i = 0; i < s.Half.size(); ++i)
            if (s.High[i] != B) {
                // Compared without tolerance, so the line has to be the drawn high and low added
                // and then halved; an equivalent formula such as low plus half the range may round
                // differently.
                ASSERT_EQ(s.Half[i], (s.High[i] + s.Low[i]) / 2) << "slot " << slot << " bar " << i;
            }
    }
}

TEST(OHLCLines, ASlotSwitchedOffBlanksItsLinesFromTheNextCalculation) {
    const auto bars = DaylightSavingFeed();
    auto host = vqxtest::Load(kOHLC);
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, bars, 15);
    // Proves that the second slot had a value on the newest bar, so the blanks found after the
    // change come from switching it off.
    ASSERT_NE(host->LineValue(5, 0), B);
    std::string error;
    ASSERT_TRUE(standin::ChangeSettings(*host, {{"TF2", "Off"}}, &error)) << error;
    for (int line = 5; line < 10; ++line)
        for (double v : Line(*host, line)) ASSERT_EQ(v, B) << "line " << line;
    // The other two slots must keep their full values when their neighbour is switched off.
    const auto chart = ChartBars(*host);
    ExpectSlot(SlotLines(*host, 0), ReferenceSlot(chart, RuleOf("D1", 0, true), 50000));
    ExpectSlot(SlotLines(*host, 2), ReferenceSlot(chart, RuleOf("H1", 0, true), 50000));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(OHLCLines, BarsOlderThanTheLookbackStayBlankInAllFifteenLines) {
    auto host = vqxtest::Load(kOHLC);
    ASSERT_TRUE(host);
    stftest::RunWith(*host, DaylightSavingFeed(), 15, {{"Lookback bars (newest)", "100"}});
    const auto chart = ChartBars(*host);
    ExpectSlot(SlotLines(*host, 0), ReferenceSlot(chart, RuleOf("D1", 0, true), 100));
    for (int line = 0; line < 15; ++line) {
        // Index 100 is the last bar shown. The period before it consists of older bars, so a value
        // here also shows that the lookback limits which bars are drawn, not which bars are read.
        // The feed must reach back far enough to hold a previous day for that bar.
        EXPECT_NE(host->LineValue(line, 100), B) << line;
        EXPECT_EQ(host->LineValue(line, 101), B) << line;
    }
}

// History loaded at the old end of the chart's only day: the day's open is
// that of the new oldest bar, also for a recalculation whose first bar lies
// in the cached day.
TEST(OHLCLines, OlderHistoryInTheCachedPeriodMovesTheCurrentOpen) {
    const auto morning = EvenBars("2024-03-06 00:00", 60, 8, 1.15);
    const auto rest = EvenBars("2024-03-06 08:00", 60, 6, 1.2);
    auto host = vqxtest::Load(kOHLC);
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, rest, 60);
    EXPECT_EQ(host->LineValue(4, 0), rest.front().Open);
    // Runs on the same loaded host on purpose, so that anything kept from the first run is still
    // there. The day now has 8 + 6 = 14 bars, and its open must move from the 08:00 bar to the
    // 00:00 bar on each of them.
    vqxtest::RunFull(*host, Joined(morning, rest), 60);
    for (int32_t index = 0; index < 14; ++index) ASSERT_EQ(host->LineValue(4, index), morning.front().Open) << index;
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(OHLCLines, LiveReplayEndsEqualToAFullRecalculation) {
    stftest::ExpectReplayEqualsFull(kOHLC, {});
    // The second set of settings takes the replay through week, five-minute and month periods with
    // a shift, none of which the defaults use.
    stftest::ExpectReplayEqualsFull(kOHLC, {{"TF1", "W1"}, {"TF2", "M5"}, {"TF3", "MN"}, {"Shift hours", "3"}});
}

TEST(OHLCLines, IndexesOutsideTheChartWriteNothing) { stftest::ExpectIndexOutsideChartWritesNothing(kOHLC, {}); }

}  // namespace
