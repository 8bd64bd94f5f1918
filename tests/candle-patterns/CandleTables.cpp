/*
 * Turns short hand-written candle tables into hourly bars, runs them through a plug-in and
 * compares its lines with the expected marks. RunTable joins the first steps and hands back the
 * host, whose lines OnlyMarks and AllFinite then read. ExpectPatternCases builds on all of these
 * except AllFinite: it changes a copy of the bullish table, mirrors it and runs both, so one case
 * covers both directions. Tables are stored oldest first but marks are addressed newest first, and
 * AtIndex bridges the two orders.
 */
#include "CandleTables.h"

#include <cmath>
#include <sstream>

#include "BarTable.h"
#include "DateTime.h"
#include "PluginRun.h"

namespace cdltest {

// In a table of seven candles, bar index 1 is element 7 - 1 - 1 = 5. The index must lie below the
// table's size, as it is used unchecked.
TCandle& AtIndex(TCandles& candles, int barIndex) { return candles[candles.size() - 1 - barIndex]; }

std::vector<standin::TBar> HourlyBars(const TCandles& oldestFirst) {
    const int64_t start = standin::MinutesOf(vqxtest::At("2024-03-04 00:00"));
    std::vector<standin::TBar> bars;
    for (size_t i = 0; i < oldestFirst.size(); ++i) {
        const TCandle& c = oldestFirst[i];
        // The cast comes before the multiplication so that the minutes are counted in signed
        // 64-bit arithmetic.
        bars.push_back({standin::FromMinutes(start + static_cast<int64_t>(i) * 60), c.Open, c.High, c.Low, c.Close, 10});
    }
    return bars;
}

// High is built from Low and Low from High, since reflection reverses their order. About 100, the
// bar 100.25, 103, 99, 102.5 becomes 99.75, 101, 97, 97.5.
TCandles Mirrored(const TCandles& candles, double Centre) {
    TCandles mirrored;
    for (const TCandle& c : candles)
        mirrored.push_back({2 * Centre - c.Open, 2 * Centre - c.Low, 2 * Centre - c.High, 2 * Centre - c.Close});
    return mirrored;
}

standin::THostOptions QuarterStep() {
    standin::THostOptions options;
    options.PriceStep = 0.25;
    options.PriceDecimals = 2;
    return options;
}

// The result is null when the plug-in fails to load, so callers assert on it before reading a
// line.
std::unique_ptr<standin::THost> RunTable(const std::string& plugin, const TCandles& candles,
                                         const stftest::TSettings& settings, standin::THostOptions options) {
    auto host = vqxtest::Load(plugin, std::move(options));
    if (host) stftest::RunWith(*host, HourlyBars(candles), 60, settings);
    return host;
}

::testing::AssertionResult OnlyMarks(const standin::THost& host, const std::vector<int>& lines,
                                     const std::vector<TMark>& marks) {
    // Faults are gathered over the whole chart, so one failure shows each wrong bar and not just
    // the first.
    std::ostringstream faults;
    for (int line : lines) {
        for (int32_t i = 0; i < host.ChartBarCount(); ++i) {
            // Blank is the default, so an unexpected mark fails just as a missing one does. Should
            // two marks name the same line and bar, the later one wins.
            double want = kBlank;
            for (const TMark& m : marks)
                if (m.Line == line && m.BarIndex == i) want = m.Value;
            const double got = host.LineValue(line, i);
            // A NaN differs from any wanted value, so it is reported here too.
            if (got != want) faults << " line " << line << " bar " << i << ": " << got << " instead of " << want << ";";
        }
    }
    if (faults.str().empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << faults.str();
}

::testing::AssertionResult AllFinite(const standin::THost& host) {
    const auto buffers = vqxtest::AllBuffers(host);
    for (size_t k = 0; k < buffers.size(); ++k)
        for (size_t i = 0; i < buffers[k].size(); ++i)
            if (!std::isfinite(buffers[k][i]))
                return ::testing::AssertionFailure() << "buffer " << k << " at bar " << i << " holds " << buffers[k][i];
    return ::testing::AssertionSuccess();
}

void ExpectPatternCases(const std::string& plugin, const TCandles& bullish, double Centre, double A,
                        const std::vector<TPatternCase>& cases) {
    for (const TPatternCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh copy per case keeps one case's change out of the next.
        TCandles table = bullish;
        if (c.Change) c.Change(table);
        // Mirroring has to follow the change, or the bearish run would test the unchanged table.
        TCandles mirrored = Mirrored(table, Centre);
        auto up = RunTable(plugin, table, c.Settings);
        auto down = RunTable(plugin, mirrored, c.Settings);
        ASSERT_TRUE(up && down);
        std::vector<TMark> upMarks, downMarks;
        if (c.Marked) {
            // The mark follows the changed bar's low, while A stays the caller's fixed number.
            // With low 99 and A = 4 the mark is at 98; mirrored about 100, high 101 gives 102.
            upMarks.push_back({0, 1, AtIndex(table, 1).Low - A / 4});
            downMarks.push_back({1, 1, AtIndex(mirrored, 1).High + A / 4});
        }
        EXPECT_TRUE(OnlyMarks(*up, {0, 1}, upMarks)) << "bullish table";
        EXPECT_TRUE(OnlyMarks(*down, {0, 1}, downMarks)) << "mirrored table";
        EXPECT_NO_VIOLATIONS(*up);
        EXPECT_NO_VIOLATIONS(*down);
    }
}

std::vector<std::string> PatternFrameCalls(const std::string& caption, const std::string& bullishCaption,
                                           const std::string& bearishCaption) {
    return {"SetIndicatorCaption " + caption,
            "SetIndicatorPane 0",
            "SetBlankValue 2147483647",
            "SetLineCount 2",
            "AllocateBuffer 1",
            "AllocateBuffer 2",
            "BindLine 0 1",
            "BindLine 1 2",
            "SetLineLook 0",
            "SetLineGlyph 0 233",
            "SetLineLook 1",
            "SetLineGlyph 1 234",
            "SetLineCaption 0 " + bullishCaption,
            "SetLineCaption 1 " + bearishCaption};
}

}  // namespace cdltest
