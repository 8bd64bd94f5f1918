#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "BarTable.h"
#include "ChartSteps.h"
#include "Drivers.h"
#include "PluginRun.h"
#include "SampleData.h"

namespace {

using lvstest::ByPosition;
using lvstest::kBlank;
using vqxtest::Bars;

const char* kFVG = "Velmor-FVG-QX";
constexpr double B = kBlank;
constexpr int kSlots = 16;

using TSettings = std::vector<std::pair<std::string, std::string>>;

// A zone as drawn: side 0 bullish, 1 bearish; positions from the oldest bar.
struct TZone {
    int Side, From, To;
    double Top, Bottom;
    bool operator==(const TZone& o) const {
        return std::tie(Side, From, To, Top, Bottom) == std::tie(o.Side, o.From, o.To, o.Top, o.Bottom);
    }
    bool operator<(const TZone& o) const {
        return std::tie(Side, From, To, Top, Bottom) < std::tie(o.Side, o.From, o.To, o.Top, o.Bottom);
    }
};

std::ostream& operator<<(std::ostream& os, const TZone& z) {
    return os << (z.Side ? "bearish " : "bullish ") << z.From << ".." << z.To << " [" << z.Bottom << ", " << z.Top
              << "]";
}

int TopLine(int side, int slot) { return side * 2 * kSlots + 2 * slot; }

// Reads the zones back from the 64 lines: per slot, the run of positions
// where its top line holds a value; the bottom line must hold one exactly
// there, and each line one value throughout.
std::map<std::pair<int, int>, TZone> ZonesBySlot(const standin::THost& host) {
    std::map<std::pair<int, int>, TZone> zones;
    for (int side = 0; side < 2; ++side)
        for (int slot = 0; slot < kSlots; ++slot) {
            const auto top = ByPosition(host, TopLine(side, slot));
            const auto bottom = ByPosition(host, TopLine(side, slot) + 1);
            const int n = static_cast<int>(top.size());
            int q = 0;
            while (q < n && top[q] == B) ++q;
            if (q == n) {
                EXPECT_EQ(bottom, top) << "side " << side << " slot " << slot << ": bottom without top";
                continue;
            }
            TZone z{side, q, q, top[q], bottom[q]};
            while (q < n && top[q] != B) {
                EXPECT_EQ(top[q], z.Top) << "slot " << slot << " at " << q;
                EXPECT_EQ(bottom[q], z.Bottom) << "slot " << slot << " at " << q;
                z.To = q++;
            }
            for (; q < n; ++q) {
                EXPECT_EQ(top[q], B) << "side " << side << " slot " << slot << ": a second run at " << q;
                EXPECT_EQ(bottom[q], B) << "side " << side << " slot " << slot << ": a second run at " << q;
            }
            zones[{side, slot}] = z;
        }
    return zones;
}

std::vector<TZone> Zones(const standin::THost& host) {
    std::vector<TZone> zones;
    for (const auto& [slot, z] : ZonesBySlot(host)) zones.push_back(z);
    std::sort(zones.begin(), zones.end());
    return zones;
}

// Zone start by slot of one side, -1 for a free slot.
std::vector<int> StartsBySlot(const standin::THost& host, int side) {
    std::vector<int> starts(kSlots, -1);
    for (const auto& [slot, z] : ZonesBySlot(host))
        if (slot.first == side) starts[static_cast<size_t>(slot.second)] = z.From;
    return starts;
}

void Set(standin::THost& host, const TSettings& settings) {
    std::string error;
    for (const auto& [name, value] : settings) ASSERT_TRUE(host.WriteSetting(name, value, &error)) << error;
    host.OnParamsChange();
}

std::unique_ptr<standin::THost> RunWith(const std::vector<standin::TBar>& bars, int period, const TSettings& settings) {
    auto host = vqxtest::Load(kFVG);
    if (!host) return host;
    Set(*host, settings);
    vqxtest::RunFull(*host, bars, period);
    return host;
}

TEST(FVG, RegistersSixtyFourZoneLinesAndEightSettings) {
    auto host = vqxtest::Load(kFVG);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    EXPECT_EQ(r.Caption, "Velmor FVG (QX)");
    EXPECT_EQ(r.Pane, 0);
    EXPECT_EQ(r.BlankMarker, 2147483647.0);
    EXPECT_EQ(r.LineCount, 64);
    ASSERT_EQ(r.Buffers.size(), 64u);
    ASSERT_EQ(r.Lines.size(), 64u);
    std::vector<std::string> order = {"SetIndicatorCaption Velmor FVG (QX)", "SetIndicatorPane 0",
                                      "SetBlankValue 2147483647", "SetLineCount 64"};
    for (int line = 0; line < 64; ++line) {
        SCOPED_TRACE(line);
        const auto& l = r.Lines[static_cast<size_t>(line)];
        EXPECT_EQ(l.BufferHandle, r.Buffers[static_cast<size_t>(line)]);
        ASSERT_TRUE(l.Look);
        EXPECT_EQ(l.Look->DrawKind, 0);
        EXPECT_EQ(l.Look->PenStyle, 0);
        EXPECT_EQ(l.Look->Width, 1);
        EXPECT_EQ(l.Look->Color, line < 32 ? 0x40A050u : 0x5078FFu);
        EXPECT_FALSE(l.Caption || l.Glyph || l.Offset);
        const std::string handle = std::to_string(r.Buffers[static_cast<size_t>(line)]);
        order.push_back("AllocateBuffer " + handle);
        order.push_back("BindLine " + std::to_string(line) + " " + handle);
        order.push_back("SetLineLook " + std::to_string(line));
    }
    EXPECT_EQ(r.Groups, std::vector<std::string>{"FVG"});
    const struct {
        const char* Name;
        int32_t Kind;
        const char* Default;
        double Min, Max;  // Min > Max: no bounds
    } settings[] = {
        {"Min gap ATR ratio", 2, "0.5", 1, 0},        {"Displacement filter", 4, "true", 1, 0},
        {"Exclude weak FVG", 4, "true", 1, 0},        {"Weak lookback", 1, "3", 1, 2147483647},
        {"Min bar interval (dedup)", 1, "3", 0, 2147483647}, {"Show filled FVG", 4, "false", 1, 0},
        {"ATR period", 1, "14", 1, 2147483647},       {"Lookback bars", 1, "500", 1, 2147483647},
    };
    ASSERT_EQ(r.Settings.size(), 8u);
    order.push_back("DeclareSettingGroup FVG");
    for (size_t k = 0; k < 8; ++k) {
        const auto& s = settings[k];
        SCOPED_TRACE(s.Name);
        EXPECT_EQ(r.Settings[k].Name, s.Name);
        EXPECT_EQ(r.Settings[k].Kind, s.Kind);
        EXPECT_EQ(r.Settings[k].Group, "FVG");
        EXPECT_EQ(host->SettingText(s.Name), s.Default);
        order.push_back("DeclareSetting " + std::string(s.Name) + " kind " + std::to_string(s.Kind));
        if (s.Min <= s.Max) {
            EXPECT_EQ(r.Settings[k].Bounds, std::make_pair(s.Min, s.Max));
            order.push_back("SetSettingBounds " + std::string(s.Name) + " " + (s.Min ? "1" : "0") + " 2147483647");
        } else {
            EXPECT_FALSE(r.Settings[k].Bounds);
        }
    }
    EXPECT_EQ(r.Calls, order);
    EXPECT_NO_VIOLATIONS(*host);
}

// Five-minute bars of an index future over a weekend, the gap's three bars
// at positions 3 (oldest: high 4500), 4 (middle) and 5 (newest), bar 7
// forming. With "ATR period" 1 the threshold is the ratio times the true
// range of bar 5: with a middle close of 4500.5 and bar 5 from 4500.75 to
// 4502 that is max(1.25, |4502 - 4500.5|, |4500.75 - 4500.5|) = 1.5.
struct TIndexChart {
    double NewestLow = 4500.75;   // bar 5
    double MiddleClose = 4500.5;  // bar 4
    bool SpanJustOlder = false;   // bar 2 spans 4500 .. 4500.75
    bool SpanTwoOlder = false;    // bar 1 does
};

std::vector<standin::TBar> IndexChart(const TIndexChart& c) {
    std::vector<vqxtest::TRow> rows = {
        {"2024-03-08 20:45", 4498, 4500.25, 4497.5, 4498, 120},
        {"2024-03-08 20:50", 4498, 4499, 4497.75, 4499, 80},
        {"2024-03-08 20:55", 4499, 4499.5, 4498, 4499, 95},
        {"2024-03-10 23:00", 4499, 4500, 4498.5, 4499.5, 300},
        {"2024-03-10 23:05", 4499.5, 4501, 4499.25, c.MiddleClose, 210},
        {"2024-03-10 23:10", 4501, 4502, c.NewestLow, 4501.5, 180},
        {"2024-03-10 23:15", 4501.5, 4502.5, 4501, 4502, 0},
        {"2024-03-10 23:20", 4502, 4502.75, 4501.5, 4502.5, 40},
    };
    const vqxtest::TRow span = {"", 4500.25, 4500.75, 4500, 4500.5, 60};
    for (int p : {c.SpanJustOlder ? 2 : -1, c.SpanTwoOlder ? 1 : -1}) {
        if (p < 0) continue;
        const char* time = rows[static_cast<size_t>(p)].Time;
        rows[static_cast<size_t>(p)] = span;
        rows[static_cast<size_t>(p)].Time = time;
    }
    return Bars(rows);
}

// The chart turned upside down about 4500: a bullish gap becomes a bearish one.
std::vector<standin::TBar> Mirrored(std::vector<standin::TBar> bars) {
    for (auto& bar : bars) {
        const double high = bar.High;
        bar.Open = 9000 - bar.Open;
        bar.High = 9000 - bar.Low;
        bar.Low = 9000 - high;
        bar.Close = 9000 - bar.Close;
    }
    return bars;
}

TEST(FVG, GapTestsOnAHandWorkedChartAndItsMirror) {
    const TZone zone{0, 3, 7, 4500.75, 4500};
    const struct {
        const char* Name;
        TIndexChart Chart;
        TSettings Settings;
        bool Found;
    } cases[] = {
        {"gap 0.75 against a threshold of 0.75 counts", {}, {{"Min gap ATR ratio", "0.5"}}, true},
        {"threshold 0.765 is too large", {}, {{"Min gap ATR ratio", "0.51"}}, false},
        {"ranges that touch are no gap", {4500, 4500.5}, {{"Min gap ATR ratio", "0.01"}}, false},
        {"middle close at the oldest high", {4500.75, 4500}, {{"Min gap ATR ratio", "0.25"}}, false},
        {"middle close at the oldest high, no displacement filter",
         {4500.75, 4500},
         {{"Min gap ATR ratio", "0.25"}, {"Displacement filter", "false"}},
         true},
        {"a bar just older spans the zone", {4500.75, 4500.5, true}, {}, false},
        {"the same, weak gaps kept", {4500.75, 4500.5, true}, {{"Exclude weak FVG", "false"}}, true},
        {"the spanning bar two older, weak lookback 1",
         {4500.75, 4500.5, false, true},
         {{"Weak lookback", "1"}},
         true},
        {"the spanning bar two older, weak lookback 2",
         {4500.75, 4500.5, false, true},
         {{"Weak lookback", "2"}},
         false},
        {"ratio 0 finds nothing", {}, {{"Min gap ATR ratio", "0"}}, false},
        {"a negative ratio finds nothing", {}, {{"Min gap ATR ratio", "-1"}}, false},
    };
    for (const auto& c : cases) {
        for (bool mirrored : {false, true}) {
            SCOPED_TRACE(std::string(c.Name) + (mirrored ? ", mirrored" : ""));
            TSettings settings = {{"ATR period", "1"}};
            settings.insert(settings.end(), c.Settings.begin(), c.Settings.end());
            const auto bars = mirrored ? Mirrored(IndexChart(c.Chart)) : IndexChart(c.Chart);
            auto host = RunWith(bars, 5, settings);
            ASSERT_TRUE(host);
            std::vector<TZone> expected;
            if (c.Found)
                expected.push_back(mirrored ? TZone{1, zone.From, zone.To, 9000 - zone.Bottom, 9000 - zone.Top} : zone);
            EXPECT_EQ(Zones(*host), expected);
            EXPECT_NO_VIOLATIONS(*host);
        }
    }
}

// The example of a EURUSD chart: oldest high 1.1000, middle close 1.1005,
// newest low 1.1010 and high 1.1020, so a true range of 0.0015; the gap of
// 0.0010 passes a ratio of 0.5 (0.00075) but not 0.7 (0.00105).
const std::vector<vqxtest::TRow> kEURUSD = {
    {"2024-03-11 08:00", 1.0990, 1.0995, 1.0985, 1.0992, 310},
    {"2024-03-11 08:05", 1.0992, 1.1000, 1.0990, 1.0998, 420},
    {"2024-03-11 08:10", 1.0998, 1.1008, 1.0996, 1.1005, 650},
    {"2024-03-11 08:15", 1.1012, 1.1020, 1.1010, 1.1018, 500},
    {"2024-03-11 08:20", 1.1018, 1.1022, 1.1012, 1.1015, 380},
    {"2024-03-11 08:25", 1.1015, 1.1019, 1.1011, 1.1016, 90},
    // Then the price comes back: the bar at position 7 reaches 1.0999 and fills the gap.
    {"2024-03-11 08:30", 1.1015, 1.1016, 1.1004, 1.1006, 300},
    {"2024-03-11 08:35", 1.1006, 1.1008, 1.0999, 1.1001, 280},
    {"2024-03-11 08:40", 1.1001, 1.1003, 1.0995, 1.0998, 260},
    {"2024-03-11 08:45", 1.0998, 1.1000, 1.0996, 1.0999, 20},
};

std::vector<standin::TBar> EURUSD(size_t count) {
    auto bars = Bars(kEURUSD);
    bars.resize(count);
    return bars;
}

TEST(FVG, TheRatioAgainstTheMeanTrueRangeOnEURUSD) {
    for (const auto& [ratio, found] : {std::pair{"0.5", true}, std::pair{"0.7", false}}) {
        SCOPED_TRACE(ratio);
        auto host = RunWith(EURUSD(6), 5, {{"ATR period", "1"}, {"Min gap ATR ratio", ratio}});
        ASSERT_TRUE(host);
        std::vector<TZone> expected;
        if (found) expected.push_back({0, 1, 5, 1.1010, 1.1000});
        EXPECT_EQ(Zones(*host), expected);
        if (found) {
            // Drawn in the first bullish slot, its top line at 1.1010 from bar 4 to bar 0.
            EXPECT_EQ(ByPosition(*host, 0), (std::vector<double>{B, 1.1010, 1.1010, 1.1010, 1.1010, 1.1010}));
            EXPECT_EQ(ByPosition(*host, 1), (std::vector<double>{B, 1.1000, 1.1000, 1.1000, 1.1000, 1.1000}));
        }
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(FVG, AFilledGapEndsAtItsFillBarOrIsDropped) {
    // Position 7 (low 1.0999) is the first to reach the bottom 1.1000.
    for (const char* showFilled : {"false", "true"}) {
        SCOPED_TRACE(std::string("Show filled FVG ") + showFilled);
        auto host = RunWith(EURUSD(10), 5, {{"ATR period", "1"}, {"Show filled FVG", showFilled}});
        ASSERT_TRUE(host);
        std::vector<TZone> expected;
        if (std::string(showFilled) == "true") expected.push_back({0, 1, 7, 1.1010, 1.1000});
        EXPECT_EQ(Zones(*host), expected);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(FVG, TheFormingBarNeverFillsAGap) {
    for (const char* showFilled : {"false", "true"}) {
        SCOPED_TRACE(std::string("Show filled FVG ") + showFilled);
        const bool show = std::string(showFilled) == "true";
        auto host = vqxtest::Load(kFVG);
        ASSERT_TRUE(host);
        Set(*host, {{"ATR period", "1"}, {"Show filled FVG", showFilled}});
        // Position 7 is the forming bar and already reaches below the zone: still open.
        lvstest::ShowFirstAndRun(*host, Bars(kEURUSD), 8, 5);
        EXPECT_EQ(Zones(*host), (std::vector<TZone>{{0, 1, 7, 1.1010, 1.1000}}));
        // Its ticks change nothing either.
        auto bar = host->Market().BaseBars()[7];
        bar.Low = 1.0990;
        host->Market().UpdateNewestBase(bar);
        host->Calculate(0);
        EXPECT_EQ(Zones(*host), (std::vector<TZone>{{0, 1, 7, 1.1010, 1.1000}}));
        host->Market().UpdateNewestBase(host->Market().BaseBars()[7]);
        host->Calculate(0);
        // Once a new bar opens, position 7 is closed and fills the gap.
        lvstest::Arrive(*host);
        std::vector<TZone> expected;
        if (show) expected.push_back({0, 1, 7, 1.1010, 1.1000});
        EXPECT_EQ(Zones(*host), expected);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(FVG, AFillAmongSeveralNewBarsCutsTheZoneAtTheFillBar) {
    auto host = vqxtest::Load(kFVG);
    ASSERT_TRUE(host);
    Set(*host, {{"ATR period", "1"}, {"Show filled FVG", "true"}});
    lvstest::ShowFirstAndRun(*host, Bars(kEURUSD), 6, 5);
    ASSERT_EQ(Zones(*host), (std::vector<TZone>{{0, 1, 5, 1.1010, 1.1000}}));
    // Three bars at once, the host calling for bar 0 alone: the zone is
    // drawn on to the fill bar at position 7 and no further.
    lvstest::Arrive(*host, 3);
    EXPECT_EQ(Zones(*host), (std::vector<TZone>{{0, 1, 7, 1.1010, 1.1000}}));
    EXPECT_NO_VIOLATIONS(*host);
}

// A share rising in steps of 10: bar k from 100 + 10k to 104 + 10k, closing at
// 103 + 10k. Each bar from 2 on opens a bullish gap over bar k - 2 (16 wide
// against a true range of 11) that nothing fills: the gap starting at s runs
// from 104 + 10s to 120 + 10s.
std::vector<standin::TBar> Staircase(int count) {
    std::vector<standin::TBar> bars;
    const double first = vqxtest::At("2024-03-11 09:30");
    for (int k = 0; k < count; ++k)
        bars.push_back({first + k / 1440.0, 101.0 + 10 * k, 104.0 + 10 * k, 100.0 + 10 * k, 103.0 + 10 * k, 1000});
    return bars;
}

TZone StairGap(int start, int n) { return {0, start, n - 1, 120.0 + 10 * start, 104.0 + 10 * start}; }

std::vector<TZone> StairGaps(const std::vector<int>& starts, int n) {
    std::vector<TZone> zones;
    for (int s : starts) zones.push_back(StairGap(s, n));
    std::sort(zones.begin(), zones.end());
    return zones;
}

std::vector<int> Range(int first, int last, int step = 1) {
    std::vector<int> v;
    for (int s = first; s <= last; s += step) v.push_back(s);
    return v;
}

TEST(FVG, GapsOfOneSideCloserThanTheDedupIntervalAreOne) {
    // 19 bars: gaps start at 0 .. 15; each is compared with the older ones kept.
    const struct {
        const char* Interval;
        std::vector<int> Starts;
    } cases[] = {{"0", Range(0, 15)}, {"1", Range(0, 15)}, {"2", Range(0, 14, 2)}, {"3", Range(0, 15, 3)},
                 {"16", {0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("dedup ") + c.Interval);
        auto host = RunWith(Staircase(19), 1, {{"Min bar interval (dedup)", c.Interval}});
        ASSERT_TRUE(host);
        EXPECT_EQ(Zones(*host), StairGaps(c.Starts, 19));
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(FVG, OnlyGapsWithinTheLookbackAreFound) {
    // Lookback 5: the newest bars of the gaps are bars 1 .. 5, so they start at 11 .. 15.
    auto host = vqxtest::Load(kFVG);
    ASSERT_TRUE(host);
    Set(*host, {{"Min bar interval (dedup)", "0"}, {"Lookback bars", "5"}});
    lvstest::ShowFirstAndRun(*host, Staircase(20), 19, 1);
    EXPECT_EQ(Zones(*host), StairGaps(Range(11, 15), 19));
    const int F = -1;  // a free slot
    EXPECT_EQ(StartsBySlot(*host, 0), (std::vector<int>{15, 14, 13, 12, 11, F, F, F, F, F, F, F, F, F, F, F}));
    // One bar later the gap starting at 11 has left the window; its slot is
    // freed and the new gap takes it.
    lvstest::Arrive(*host);
    EXPECT_EQ(Zones(*host), StairGaps(Range(12, 16), 20));
    EXPECT_EQ(StartsBySlot(*host, 0), (std::vector<int>{15, 14, 13, 12, 16, F, F, F, F, F, F, F, F, F, F, F}));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(FVG, SixteenZonesASideTheNewestShown) {
    auto host = RunWith(Staircase(20), 1, {{"Min bar interval (dedup)", "0"}});
    ASSERT_TRUE(host);
    // 17 gaps (0 .. 16): a full recalculation places them newest first.
    EXPECT_EQ(Zones(*host), StairGaps(Range(1, 16), 20));
    EXPECT_EQ(StartsBySlot(*host, 0), (std::vector<int>{16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(StartsBySlot(*host, 1), std::vector<int>(16, -1));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(FVG, OneNewBarKeepsTheSlotsAndEvictsTheEarliestZone) {
    auto host = vqxtest::Load(kFVG);
    ASSERT_TRUE(host);
    Set(*host, {{"Min bar interval (dedup)", "0"}});
    lvstest::ShowFirstAndRun(*host, Staircase(23), 19, 1);
    ASSERT_EQ(StartsBySlot(*host, 0), (std::vector<int>{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));

    // The 17th gap (start 16) takes the slot of the zone that starts
    // earliest; every other zone stays where it was, drawn on to the new bar.
    lvstest::Arrive(*host);
    EXPECT_EQ(Zones(*host), StairGaps(Range(1, 16), 20));
    EXPECT_EQ(StartsBySlot(*host, 0), (std::vector<int>{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 16}));

    // Three bars at once keep the slots as well: the three new gaps evict the
    // three earliest zones, and the open zones reach the newest bar with only
    // bar 0 calculated.
    lvstest::Arrive(*host, 3);
    EXPECT_EQ(Zones(*host), StairGaps(Range(4, 19), 23));
    EXPECT_EQ(StartsBySlot(*host, 0), (std::vector<int>{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 17, 18, 19, 16}));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(FVG, FewerBarsEraseEveryZoneAndRebuild) {
    auto host = vqxtest::Load(kFVG);
    ASSERT_TRUE(host);
    Set(*host, {{"Min bar interval (dedup)", "0"}});
    lvstest::ShowFirstAndRun(*host, Staircase(21), 19, 1);
    lvstest::Arrive(*host);
    lvstest::Arrive(*host);
    ASSERT_EQ(StartsBySlot(*host, 0), (std::vector<int>{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 17, 16}));
    // Two bars fewer: with only bar 0 calculated the lines equal a full
    // recalculation over the 19 bars, slots placed newest first again.
    lvstest::DropNewest(*host, 2);
    auto fresh = RunWith(Staircase(19), 1, {{"Min bar interval (dedup)", "0"}});
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *fresh));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(FVG, ASettingsChangeRebuildsFromANewScan) {
    auto host = vqxtest::Load(kFVG);
    ASSERT_TRUE(host);
    Set(*host, {{"Min bar interval (dedup)", "0"}});
    lvstest::ShowFirstAndRun(*host, Staircase(22), 19, 1);
    for (int k = 0; k < 3; ++k) lvstest::Arrive(*host);
    std::string error;
    ASSERT_TRUE(standin::ChangeSettings(*host, {{"Min bar interval (dedup)", "4"}}, &error)) << error;
    auto fresh = RunWith(Staircase(22), 1, {{"Min bar interval (dedup)", "4"}});
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *fresh));
    EXPECT_EQ(Zones(*host), StairGaps(Range(0, 16, 4), 22));
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(FVG, ShortChartsFlatBarsAndTheFormingBarShowNothing) {
    // Three bars whose ranges part: the newest would be bar 0, which never
    // completes a gap.
    const auto three = Staircase(3);
    const struct {
        const char* Name;
        std::vector<standin::TBar> Bars;
    } cases[] = {
        {"one bar", Staircase(1)},
        {"two bars", Staircase(2)},
        {"three bars, the gap's newest bar forming", three},
        {"flat bars", std::vector<standin::TBar>(40, standin::TBar{0, 1.2, 1.2, 1.2, 1.2, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto bars = c.Bars;
        for (size_t k = 0; k < bars.size(); ++k) bars[k].Time = vqxtest::At("2024-03-11 09:30") + k / 1440.0;
        auto host = RunWith(bars, 1, {{"Min bar interval (dedup)", "0"}});
        ASSERT_TRUE(host);
        EXPECT_TRUE(Zones(*host).empty());
        for (int line = 0; line < 64; ++line)
            EXPECT_EQ(ByPosition(*host, line), std::vector<double>(bars.size(), B)) << line;
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(FVG, ACallBeyondTheChartLeavesTheOldestBarsZoneAlone) {
    // Five steps: gaps start at 0 and 1, the first drawn from the oldest bar on.
    auto host = RunWith(Staircase(5), 1, {{"Min bar interval (dedup)", "0"}});
    ASSERT_TRUE(host);
    ASSERT_EQ(Zones(*host), StairGaps({0, 1}, 5));
    host->ResetCallCounts();
    for (int32_t index : {5, 6, 2147483647}) host->Calculate(index);
    EXPECT_EQ(Zones(*host), StairGaps({0, 1}, 5));
    EXPECT_EQ(host->CallCount("BarHigh") + host->CallCount("BarLow"), 0u);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(FVG, LiveReplayShowsTheZonesOfAFullRecalculation) {
    // The slots of a live chart are those the zones took as they appeared;
    // the zones themselves must be the full recalculation's.
    standin::TSampleOptions sample;
    sample.Weeks = 1;
    const struct {
        const char* Name;
        std::vector<standin::TBar> Bars;
        int ChartPeriod, Start;
        TSettings Settings;
    } cases[] = {
        {"staircase", Staircase(60), 1, 3, {{"Min bar interval (dedup)", "0"}}},
        {"sample M1", standin::GenerateSample(sample), 1, 5000, {}},
        {"sample M5, filled zones shown", standin::GenerateSample(sample), 5, 500, {{"Show filled FVG", "true"}}},
        {"sample M15, lookback 60", standin::GenerateSample(sample), 15, 100, {{"Lookback bars", "60"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto live = vqxtest::Load(kFVG);
        ASSERT_TRUE(live);
        Set(*live, c.Settings);
        live->SetMarket(standin::TMarket(c.Bars, 1), c.ChartPeriod);
        standin::LiveReplay(*live, {c.Start, 3});
        auto full = vqxtest::Load(kFVG);
        ASSERT_TRUE(full);
        Set(*full, c.Settings);
        vqxtest::RunFull(*full, c.Bars, 1, c.ChartPeriod);
        const auto zones = Zones(*full);
        EXPECT_FALSE(zones.empty());
        EXPECT_EQ(Zones(*live), zones);
        EXPECT_NO_VIOLATIONS(*live);
    }
}

}  // namespace
