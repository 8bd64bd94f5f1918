// What every plug-in owes the host, whatever it computes: a well-formed
// registration, and on every standard chart, with default settings and with
// each numeric setting at each of its bounds, no contract violation, no
// crash, bounded time, a live replay (in either order of bars 1 and 0 when a
// bar opens) that ends equal to a full recalculation, and after a corrected
// closed bar a lone Calculate(0) that gives the newest bar as a full
// recalculation of the corrected chart does. And what a careless host may
// hand it: settings stored beyond their bounds, NaN and infinity, exports
// called before Init, indexes outside the chart.
#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BarTable.h"
#include "PluginList.h"
#include "PluginRun.h"
#include "StoredValues.h"

namespace {


// Plug-ins whose live replay may end apart from a full recalculation, with why.
const std::map<std::string, std::string> kReplayExceptions = {
    {"Velmor-VolumeProfile-QX",
     "the rows are drawn at the first call for a new bar 0 and not on its later ticks; its POC, VAH and VAL "
     "follow every tick (tests/levels-volume-structure/VolumeProfileTest.cpp checks both)"},
    {"Velmor-PipsGrid-QX",
     "the grid is centred on the close of the first tick of a new bar and moves only once that close is half the grid "
     "away, and a level keeps its line while its class holds (tests/levels-volume-structure/PipsGridTest.cpp replays "
     "a single level, which follows every close)"},
    {"Velmor-Kiriban-QX",
     "the lines are centred on the close of the first tick of a new bar and move only once that close is a quarter "
     "of the range away, levels that stay keeping their lines (tests/levels-volume-structure/KiribanTest.cpp)"},
    {"Velmor-FVG-QX",
     "zones keep their display slot from one new bar to the next, so a zone's line depends on when it appeared; "
     "the same zones are drawn, on other slots (tests/levels-volume-structure/FVGTest.cpp compares them)"},
    {"Velmor-WeeklyOpenGap-QX",
     "a bar is drawn while it is within the newest 5000 bars and keeps its values once newer bars push it past them, "
     "where a full recalculation leaves it blank (tests/period-levels/WeeklyOpenGapTest.cpp checks both)"},
};

// Plug-ins whose live replay, or recalculation after a corrected bar, ends
// equal to a full recalculation except on some lines at the bars of the
// newest day, with why.
struct TNewestDayLines {
    std::set<int> Lines;
    std::string Why;
};
const std::map<std::string, TNewestDayLines> kNewestDayExceptions = {
    {"Velmor-ADRATRDayRange-QX",
     {{1, 2},
      "the day high and low lines take the daily bar as it stands when a chart bar is last calculated, so the older "
      "bars of the day still forming keep its running extremes, or those from before a corrected bar; once a day has "
      "closed its bars carry its final high and low (tests/period-levels/ADRATRDayRangeTest.cpp checks both)"}},
};

// Whether a chart bar lies on the calendar day of the newest one, the day
// of the host's newest daily bar.
bool OnNewestDay(const standin::THost& host, int32_t barIndex) {
    const auto& chart = *host.ChartSeries();
    return std::floor(chart.At(barIndex).Time) == std::floor(chart.At(0).Time);
}

// A live replay from the chart's first week sees no weekend behind that week,
// so the session plug-ins find no data offset there and keep 0, where a full
// recalculation takes the offset of the next week's opening. On such a replay
// these may end apart on the bars before the chart's first week open and, where
// state carries over the weekend, for the days after it named here; every later
// bar must agree, and every other replay agrees throughout
// (tests/sessions/SessionClockTest.cpp replays such a first week).
struct TFirstWeekReplay {
    std::optional<double> CarriedDays;  // none: the buffers agree throughout
    std::string Why;
};
const std::map<std::string, TFirstWeekReplay> kFirstWeekReplayExceptions = {
    {"Velmor-SessionClock-QX", {0.0, "each bar's market follows its own UTC time alone"}},
    {"Velmor-SessionRange-QX",
     {1.0, "each market's last range and breakout flags carry over the weekend until the market's first session "
           "of the week, within a day of the opening"}},
    {"Velmor-JapanTime-QX",
     {std::nullopt, "only its labels and clock show it, chart objects that this sweep does not compare; its one "
                    "line is blank everywhere"}},
};

// How many of the newest bars a replay from replayStart must agree on.
size_t BarsThatMustAgree(const std::string& plugin, const std::vector<standin::TBar>& bars, int32_t replayStart) {
    const auto exception = kFirstWeekReplayExceptions.find(plugin);
    if (exception == kFirstWeekReplayExceptions.end() || !exception->second.CarriedDays) return bars.size();
    size_t open = 1;
    while (open < bars.size() && bars[open].Time - bars[open - 1].Time <= 1.5) ++open;
    if (open >= bars.size() || static_cast<size_t>(replayStart) > open) return bars.size();
    const double agreeFrom = bars[open].Time + *exception->second.CarriedDays;
    size_t first = open;
    while (first < bars.size() && bars[first].Time < agreeFrom) ++first;
    return bars.size() - first;
}

// Plug-ins whose newest bar, after a closed bar was corrected and only
// Calculate(0) followed, may differ from a full recalculation of the
// corrected chart, with why. The recalculation from the corrected bar down
// that follows still checks them.
constexpr const char* kContinuesFromStoredValues =
    "bar 0 continues from the running values (averages, sums, trailing lines, swing or session state) that it "
    "stored at older bars, which a lone Calculate(0) does not recompute";
const std::map<std::string, std::string> kRevisionExceptions = {
    {"Velmor-QQE-QX", kContinuesFromStoredValues},
    {"Velmor-RSI3-QX", kContinuesFromStoredValues},
    {"Velmor-MACD-QX", kContinuesFromStoredValues},
    {"Velmor-ADX-QX", kContinuesFromStoredValues},
    {"Velmor-GMMA-QX", kContinuesFromStoredValues},
    {"Velmor-MARibbon-QX", kContinuesFromStoredValues},
    {"Velmor-HeikinAshi-QX", kContinuesFromStoredValues},
    {"Velmor-MAMaster-QX", kContinuesFromStoredValues},
    {"Velmor-SuperTrend-QX", kContinuesFromStoredValues},
    {"Velmor-OBV-QX", kContinuesFromStoredValues},
    {"Velmor-AnchoredVWAP-QX", kContinuesFromStoredValues},
    {"Velmor-Structure-QX", kContinuesFromStoredValues},
    {"Velmor-SessionRange-QX", kContinuesFromStoredValues},
    {"Velmor-RVI-QX", kContinuesFromStoredValues},
    {"Velmor-SmoothedHA-QX", kContinuesFromStoredValues},
    {"Velmor-Keltner-QX", kContinuesFromStoredValues},
    {"Velmor-StochRSI-QX", kContinuesFromStoredValues},
    {"Velmor-OHLCLines-QX",
     "each slot keeps the previous period's high, low and close and the current period's open, and scans the "
     "chart again only for a bar of another period"},
    {"Velmor-VolumeProfile-QX", "its rows are drawn at the first call for a new bar 0 only, as in its live replay"},
    {"Velmor-PipsGrid-QX", "its grid is centred at the first call for a new bar 0 only, as in its live replay"},
    {"Velmor-FVG-QX", "its zones and their slots come from the pass that found them, as in its live replay"},
};

// Plug-ins that, recalculated from the corrected bar down to 0, may still end
// apart from a full recalculation, with why (besides those of the replay).
const std::map<std::string, std::string> kRangeRecalculationExceptions = {
    {"Velmor-OHLCLines-QX",
     "bars of the period already scanned are not scanned again, so the corrected open of the current period's "
     "oldest bar stays unread until a bar of another period is calculated"},
    {"Velmor-MasterCandle-QX",
     "master candles drawn again take the next slots of the ring, so the same candles stand on other lines"},
};

// SameBuffers, without the lines a plug-in may leave apart on the newest day.
::testing::AssertionResult SameBuffersAsFull(const std::string& plugin, const standin::THost& host,
                                             const standin::THost& full) {
    const auto newestDay = kNewestDayExceptions.find(plugin);
    if (newestDay == kNewestDayExceptions.end()) return vqxtest::SameBuffers(host, full);
    const auto& lines = newestDay->second.Lines;
    return vqxtest::SameBuffers(host, full,
                                [&](int line, int32_t bar) { return lines.count(line) && OnNewestDay(full, bar); });
}

const std::vector<vqxtest::TStandardChart>& Charts() {
    static const std::vector<vqxtest::TStandardChart> charts = vqxtest::StandardCharts();
    return charts;
}

// A run must stay well inside this, even under sanitizers or wine.
constexpr double kSecondsPerRun = 20.0;

class Sweep : public ::testing::TestWithParam<std::string> {};

TEST_P(Sweep, RegistrationIsWellFormed) {
    auto host = vqxtest::Load(GetParam());
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    EXPECT_EQ(r.Caption.rfind("Velmor ", 0), 0u) << r.Caption;
    EXPECT_NE(r.Caption.find("(QX)"), std::string::npos) << r.Caption;
    EXPECT_TRUE(r.Pane.has_value());
    EXPECT_EQ(r.BlankMarker, 2147483647.0);
    ASSERT_TRUE(r.LineCount.has_value());
    EXPECT_GE(r.Buffers.size(), static_cast<size_t>(*r.LineCount));
    for (int line = 0; line < *r.LineCount; ++line) {
        EXPECT_TRUE(r.Lines[line].BufferHandle.has_value()) << "line " << line << " unbound";
        EXPECT_TRUE(r.Lines[line].Look.has_value()) << "line " << line << " has no look";
    }
    std::set<std::string> names;
    for (const auto& s : r.Settings) {
        EXPECT_TRUE(names.insert(s.Name).second) << "setting \"" << s.Name << "\" declared twice";
        EXPECT_NE(s.Variable, nullptr) << s.Name;
        const std::string value = host->SettingText(s.Name);
        if (s.Bounds && (s.Kind == 1 || s.Kind == 2)) {
            const double v = std::stod(value);
            EXPECT_GE(v, s.Bounds->first) << s.Name;
            EXPECT_LE(v, s.Bounds->second) << s.Name;
        }
        if (s.Kind == 5) {
            EXPECT_FALSE(s.Choices.empty()) << s.Name;
            const int index = std::stoi(value);
            EXPECT_GE(index, 0) << s.Name;
            EXPECT_LT(index, static_cast<int>(s.Choices.size())) << s.Name;
        }
    }
    EXPECT_NO_VIOLATIONS(*host);
}

// Every buffer at bar 0, bit for bit.
::testing::AssertionResult SameNewestValues(const standin::THost& a, const standin::THost& b) {
    const auto x = vqxtest::AllBuffers(a), y = vqxtest::AllBuffers(b);
    if (x.size() != y.size()) return ::testing::AssertionFailure() << "buffer counts differ";
    for (size_t k = 0; k < x.size(); ++k) {
        if (x[k].empty() || y[k].empty()) return ::testing::AssertionFailure() << "buffer " << k << " is empty";
        if (std::memcmp(&x[k][0], &y[k][0], sizeof(double)) != 0)
            return ::testing::AssertionFailure() << "buffer " << k << " at bar 0: " << x[k][0] << " vs " << y[k][0];
    }
    return ::testing::AssertionSuccess();
}

// The newest closed bar corrected, or one a few bars older, then a lone
// Calculate(0), against a fresh load recalculated in full on the corrected bars.
void ExpectRevisionsAsFullRecalculation(const std::string& plugin,
                                        const std::vector<std::pair<std::string, std::string>>& settings,
                                        const vqxtest::TStandardChart& chart) {
    const auto n = static_cast<int32_t>(chart.Bars.size());
    for (const int32_t k : {1, 7}) {
        if (k >= n) continue;
        SCOPED_TRACE("bar " + std::to_string(k) + " before the newest corrected");
        std::string error;
        auto revised = vqxtest::Load(plugin);
        auto fresh = vqxtest::Load(plugin);
        ASSERT_TRUE(revised && fresh);
        for (standin::THost* host : {revised.get(), fresh.get()}) {
            for (const auto& [name, value] : settings) ASSERT_TRUE(host->WriteSetting(name, value, &error)) << error;
            if (!settings.empty()) host->OnParamsChange();
        }
        vqxtest::RunFull(*revised, chart.Bars, chart.BasePeriod);
        standin::ReviseClosedBar(*revised, k);
        EXPECT_NO_VIOLATIONS(*revised);
        std::vector<standin::TBar> bars = chart.Bars;
        const auto at = static_cast<size_t>(n - 1 - k);
        bars[at] = standin::RevisedBar(bars[at]);
        vqxtest::RunFull(*fresh, bars, chart.BasePeriod);
        if (!kRevisionExceptions.count(plugin)) {
            EXPECT_TRUE(SameNewestValues(*revised, *fresh));
        }
        // A host that then recalculates from the corrected bar down ends as
        // the fresh load: nothing read before the correction survives.
        for (int32_t i = k; i >= 0; --i) revised->Calculate(i);
        if (!kReplayExceptions.count(plugin) && !kRangeRecalculationExceptions.count(plugin)) {
            EXPECT_TRUE(SameBuffersAsFull(plugin, *revised, *fresh)) << "after recalculating bars " << k << " to 0";
        }
    }
}

// One full run and live replays on every standard chart.
void RunEveryChart(const std::string& plugin, const std::vector<std::pair<std::string, std::string>>& settings,
                   bool replay) {
    for (const auto& chart : Charts()) {
        SCOPED_TRACE(chart.Name);
        auto full = vqxtest::Load(plugin);
        ASSERT_TRUE(full);
        std::string error;
        for (const auto& [name, value] : settings) ASSERT_TRUE(full->WriteSetting(name, value, &error)) << error;
        if (!settings.empty()) full->OnParamsChange();
        const auto start = std::chrono::steady_clock::now();
        vqxtest::RunFull(*full, chart.Bars, chart.BasePeriod);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, kSecondsPerRun);
        EXPECT_NO_VIOLATIONS(*full);
        if (!replay) continue;

        for (const bool newestFirst : {false, true}) {
            SCOPED_TRACE(newestFirst ? "a new bar: Calculate(0), then Calculate(1)"
                                     : "a new bar: Calculate(1), then Calculate(0)");
            auto live = vqxtest::Load(plugin);
            ASSERT_TRUE(live);
            for (const auto& [name, value] : settings) ASSERT_TRUE(live->WriteSetting(name, value, &error)) << error;
            if (!settings.empty()) live->OnParamsChange();
            live->SetMarket(standin::TMarket(chart.Bars, chart.BasePeriod), chart.BasePeriod);
            // Long charts replay their last few hundred bars; short ones from the first bar.
            const auto n = static_cast<int32_t>(chart.Bars.size());
            const int32_t replayStart = n > 600 ? n - 400 : 1;
            standin::LiveReplay(*live, {replayStart, 3, newestFirst});
            EXPECT_NO_VIOLATIONS(*live);
            if (kFirstWeekReplayExceptions.count(plugin)) {
                const size_t agreeing = BarsThatMustAgree(plugin, chart.Bars, replayStart);
                EXPECT_TRUE(vqxtest::SameBuffers(*live, *full, [&](int, int32_t bar) {
                    return static_cast<size_t>(bar) >= agreeing;
                }));
            } else if (!kReplayExceptions.count(plugin)) {
                EXPECT_TRUE(SameBuffersAsFull(plugin, *live, *full));
            }
        }
        ExpectRevisionsAsFullRecalculation(plugin, settings, chart);
    }
}

TEST_P(Sweep, DefaultSettingsOnEveryStandardChart) { RunEveryChart(GetParam(), {}, true); }

TEST_P(Sweep, EachNumericSettingAtEachOfItsBounds) {
    auto probe = vqxtest::Load(GetParam());
    ASSERT_TRUE(probe);
    for (const auto& s : probe->Registration().Settings) {
        if (!s.Bounds || (s.Kind != 1 && s.Kind != 2)) continue;
        for (double bound : {s.Bounds->first, s.Bounds->second}) {
            std::ostringstream text;
            text.precision(17);
            text << bound;
            SCOPED_TRACE(s.Name + " = " + text.str());
            RunEveryChart(GetParam(), {{s.Name, text.str()}}, false);
        }
    }
}

// A stored value never ends the host, hangs it, reads outside the chart or
// draws NaN.
constexpr double kSecondsPerStoredRun = 5.0;

TEST_P(Sweep, EverySettingHoldingRawStoredValues) {
    auto probe = vqxtest::Load(GetParam());
    ASSERT_TRUE(probe);
    for (const auto& setting : probe->Registration().Settings) {
        auto host = vqxtest::Load(GetParam());
        ASSERT_TRUE(host);
        host->SetMarket(standin::TMarket(vqxtest::StoredValuesChart(), 5), 5);
        for (double value : vqxtest::StoredValues(setting)) {
            std::ostringstream text;
            text.precision(17);
            text << value;
            SCOPED_TRACE(setting.Name + " stored as " + text.str());
            std::string error;
            ASSERT_TRUE(host->StoreSetting(setting.Name, value, &error)) << error;
            const auto start = std::chrono::steady_clock::now();
            host->OnParamsChange();
            standin::FullRecalculation(*host);
            host->Calculate(0);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            EXPECT_LT(seconds, kSecondsPerStoredRun);
            EXPECT_NO_VIOLATIONS(*host);
            host->Violations().Clear();
            if (::testing::Test::HasFailure()) return;
        }
    }
}

// A Double setting without bounds may hold NaN or infinity: whatever is made
// from it draws blank, and every other line draws as with the default.
TEST_P(Sweep, ANonFiniteUnboundedDoubleOnlyBlanksWhatItFeeds) {
    auto reference = vqxtest::Load(GetParam());
    ASSERT_TRUE(reference);
    vqxtest::RunFull(*reference, vqxtest::StoredValuesChart(), 5);
    const int lines = *reference->Registration().LineCount;
    for (const auto& setting : reference->Registration().Settings) {
        if (setting.Kind != 2 || setting.Bounds) continue;
        for (double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
            std::ostringstream text;
            text << value;
            SCOPED_TRACE(setting.Name + " stored as " + text.str());
            auto host = vqxtest::Load(GetParam());
            ASSERT_TRUE(host);
            std::string error;
            ASSERT_TRUE(host->StoreSetting(setting.Name, value, &error)) << error;
            host->OnParamsChange();
            vqxtest::RunFull(*host, vqxtest::StoredValuesChart(), 5);
            for (int line = 0; line < lines; ++line) {
                const auto values = vqxtest::Line(*host, line);
                if (values == vqxtest::Line(*reference, line)) continue;
                for (double v : values) ASSERT_EQ(v, 2147483647.0) << "line " << line << " drawn otherwise";
            }
            EXPECT_NO_VIOLATIONS(*host);
        }
    }
}

// A host that calls before Init, or after an Init that failed, finds every
// export idle: nothing read, written, drawn or registered.
TEST_P(Sweep, ExportsBeforeInitDoNothing) {
    standin::THost host;
    std::string error;
    ASSERT_TRUE(host.Load(standin::PluginPath(GetParam()), &error)) << error;
    host.SetMarket(standin::TMarket(vqxtest::StoredValuesChart(), 5), 5);
    host.OnParamsChange();
    for (int32_t index : {host.ChartBarCount() - 1, 1, 0}) host.Calculate(index);
    host.OnParamsChange();
    host.Done();
    EXPECT_EQ(host.TotalCalls(), 0u);
    EXPECT_TRUE(host.Registration().Buffers.empty());
    EXPECT_EQ(host.Objects().Count(), 0);
    EXPECT_NO_VIOLATIONS(host);
}

// Calculate for an index that is no bar of the chart reads nothing but the
// bar count and writes nothing, however far outside it lies.
TEST_P(Sweep, IndexesOutsideTheChartReadAndWriteNothing) {
    auto host = vqxtest::Load(GetParam());
    ASSERT_TRUE(host);
    vqxtest::RunFull(*host, vqxtest::StoredValuesChart(), 5);
    const auto before = vqxtest::AllBuffers(*host);
    const auto objects = host->Objects().Count();
    host->ResetCallCounts();
    const int32_t n = host->ChartBarCount();
    for (int32_t index : {-1, n, -2147483647 - 1, 2147483647}) {
        SCOPED_TRACE("index " + std::to_string(index));
        host->Calculate(index);
        EXPECT_EQ(host->TotalCalls(), host->CallCount("BarCount"));
        EXPECT_LE(host->CallCount("BarCount"), 4u);
    }
    EXPECT_EQ(vqxtest::AllBuffers(*host), before);
    EXPECT_EQ(host->Objects().Count(), objects);
    EXPECT_NO_VIOLATIONS(*host);
}

INSTANTIATE_TEST_SUITE_P(AllPlugins, Sweep, ::testing::ValuesIn(vqxtest::AllPlugins()), vqxtest::PluginTestName);

}  // namespace
