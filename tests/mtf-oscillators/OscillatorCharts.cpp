/*
 * Builds the bar lists that the tests feed to a host, and drives the host over them. The lists run
 * oldest bar first while chart indices and buffers run newest first, so code that reads results
 * back has to turn its indices round. RunWith joins market, settings and full recalculation in one
 * call; the check for extreme prices uses it twice, on the whole list and on a shortened one. The
 * replay needs a host that already has its market and settings, and reveals the remaining bars
 * tick by tick.
 */
#include "OscillatorCharts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "BarTable.h"
#include "DateTime.h"
#include "Drivers.h"
#include "PluginRun.h"
#include "OscillatorReference.h"
#include "SampleData.h"

namespace mtfref {

std::vector<standin::TBar> SampleBars(int periodMinutes, int weeks) {
    standin::TSampleOptions options;
    options.PeriodMinutes = periodMinutes;
    options.Weeks = weeks;
    return standin::GenerateSample(options);
}

std::vector<standin::TBar> WithHoles(std::vector<standin::TBar> bars) {
    std::vector<standin::TBar> kept;
    for (const auto& bar : bars) {
        const int64_t minutes = standin::MinutesOf(bar.Time);
        const int64_t hour = minutes / 60, minute = minutes % 60;
        // With fifteen-minute bars this keeps only the one at minute 45, also in an hour that
        // meets the second rule. Hourly bars stamped at minute 0 would lose the whole hour.
        if (hour % 7 == 3 && minute < 45) continue;  // one bar left in the hour
        if (hour % 5 == 1 && minute < 30) continue;  // the hour opens late
        kept.push_back(bar);
    }
    return kept;
}

std::vector<standin::TBar> SteppedBars(const char* start, int periodMinutes, const std::vector<double>& tfCloses,
                                       int steps) {
    std::vector<double> closes;
    // Starting from the first close makes the first TF bar flat. Closes 10 and 14 with 4 steps
    // give 10, 10, 10, 10, 11, 12, 13, 14. The list must not be empty.
    double previous = tfCloses.front();
    for (size_t i = 0; i < tfCloses.size(); ++i) {
        for (int k = 1; k < steps; ++k) closes.push_back(previous + (tfCloses[i] - previous) * k / steps);
        closes.push_back(tfCloses[i]);
        previous = tfCloses[i];
    }
    return vqxtest::BarsFromCloses(start, periodMinutes, closes);
}

std::vector<standin::TBar> RunsOfEqualBars(const std::vector<double>& prices, int length) {
    std::vector<standin::TBar> bars;
    const int64_t first = standin::MinutesOf(vqxtest::At("2024-03-04 00:00"));
    for (size_t r = 0; r < prices.size(); ++r) {
        const double p = prices[r], spread = r % 2 ? 0.00002 : 0;
        for (int k = 0; k < length; ++k) {
            // The count of bars so far sets the time, so runs follow each other without a gap.
            const int64_t minutes = first + static_cast<int64_t>(bars.size()) * 15;
            bars.push_back({standin::FromMinutes(minutes), p, p + spread, p - spread, p, 100});
        }
    }
    return bars;
}

std::vector<double> FiveDecimalPrices(int count, const std::vector<const char*>& first) {
    std::vector<double> prices;
    for (const char* text : first) prices.push_back(std::stod(text));
    for (int k = 0; static_cast<int>(prices.size()) < count; ++k) {
        // 50000 points over the range, stepped by a number prime to it.
        const int points = (k * 12343) % 50001;
        char text[16];
        std::snprintf(text, sizeof text, "1.%05d", points);
        prices.push_back(std::stod(text));
    }
    return prices;
}

std::vector<standin::TBar> WithExtremePrices(std::vector<standin::TBar> bars, size_t from, size_t count) {
    for (size_t k = 0; k < count && from + k < bars.size(); ++k) {
        if (k % 3 == 2) continue;  // an ordinary bar among them
        standin::TBar& b = bars[from + k];
        // Each price is finite by itself, but doubling it or adding two such prices overflows,
        // which is what drives a running state out of range.
        b.High = 1.2e308;
        b.Close = k % 2 ? 1.1e308 : b.Close;
        b.Open = b.Close;
        if (k % 2) b.Low = 0.9e308;
    }
    return bars;
}

void RunWith(standin::THost& host, const std::vector<standin::TBar>& bars, int basePeriod, int chartPeriod,
             const TSettings& settings) {
    // The settings go in before OnParamsChange, and the recalculation comes last so that it runs
    // with them.
    host.SetMarket(standin::TMarket(bars, basePeriod), chartPeriod);
    for (const auto& [name, value] : settings) {
        std::string error;
        EXPECT_TRUE(host.WriteSetting(name, value, &error)) << error;
    }
    host.OnParamsChange();
    standin::FullRecalculation(host);
}

void ExpectSeededAgainAfterExtremePrices(const std::string& plugin, const TSettings& settings, int tf, int history,
                                         const std::vector<size_t>& states, const std::vector<size_t>& compared) {
    const auto bars = WithExtremePrices(SampleBars(15, 1), 200, 10);
    auto host = vqxtest::Load(plugin);
    ASSERT_TRUE(host);
    RunWith(*host, bars, 15, 15, settings);
    const auto all = vqxtest::AllBuffers(*host);
    for (const auto& buffer : all)
        for (double v : buffer) ASSERT_TRUE(std::isfinite(v));
    EXPECT_EQ(host->Violations().Count(), 0u) << host->Violations().Summary();

    // The newest chart bar that opens a TF bar after one with a blank state.
    const std::vector<int32_t> tfOf = TFBarOfChartBars(*host, tf);
    int32_t first = -1;
    // Index i rises towards older bars, so a change of TF bar between i and i + 1 makes i the
    // oldest chart bar of its TF bar. The first hit is the newest restart.
    for (size_t i = 0; i + 1 < tfOf.size() && first < 0; ++i) {
        if (tfOf[i + 1] == tfOf[i]) continue;
        bool blank = true;
        for (size_t k : states) blank = blank && all[k][i + 1] == kBlank;
        if (blank && all[states.front()][i] != kBlank && tfOf[i] >= history) first = static_cast<int32_t>(i);
    }
    ASSERT_GE(first, 0) << "no state left blank by the extreme prices";
    // The extreme stretch ends about 270 bars back.
    ASSERT_GT(first, 150) << "the state stays blank long after the extreme prices";
    const double from = host->Market().Series(tf)->OldestFirst()[static_cast<size_t>(tfOf[first] - history)].Time;
    std::vector<standin::TBar> cut;
    // The small allowance keeps the bar at the cut itself despite rounding in the time. Only older
    // bars go, so an index counted from the newest bar means the same bar in both hosts.
    for (const auto& bar : bars)
        if (bar.Time >= from - 1e-9) cut.push_back(bar);
    auto fresh = vqxtest::Load(plugin);
    ASSERT_TRUE(fresh);
    RunWith(*fresh, cut, 15, 15, settings);
    const auto expected = vqxtest::AllBuffers(*fresh);
    for (size_t k : compared)
        for (int32_t i = 0; i <= first; ++i)
            ASSERT_EQ(std::memcmp(&all[k][static_cast<size_t>(i)], &expected[k][static_cast<size_t>(i)], sizeof(double)), 0)
                << "buffer " << k << " bar " << i << ": " << all[k][static_cast<size_t>(i)] << ", fresh "
                << expected[k][static_cast<size_t>(i)];
}

void ReplayRecalculatingRecent(standin::THost& host, int32_t startBaseBars, int ticksPerBar, int32_t recent) {
    standin::TMarket& market = host.Market();
    const auto all = static_cast<int32_t>(market.BaseBars().size());
    market.ShowFirst(startBaseBars);
    standin::FullRecalculation(host);
    for (int32_t k = market.VisibleBaseCount(); k < all; ++k) {
        const auto ticks = standin::TicksOf(market.BaseBars()[static_cast<size_t>(k)], ticksPerBar);
        const int32_t before = host.ChartBarCount();
        market.AppendBase(ticks.front());
        host.SyncChart();
        // A base bar that only extends the current chart bar recalculates bar 0 alone. With recent
        // 5 a new chart bar recalculates 5, 4, 3, 2, 1, 0, older bars first because newer ones may
        // build on them.
        const int32_t from = host.ChartBarCount() > before ? std::min(recent, host.ChartBarCount() - 1) : 0;
        for (int32_t i = from; i >= 0; --i) host.Calculate(i);
        for (size_t t = 1; t < ticks.size(); ++t) {
            market.UpdateNewestBase(ticks[t]);
            host.Calculate(0);
        }
    }
}

uint64_t ChartBarsOfFormingTFBar(const standin::THost& host, int tf) {
    const std::vector<int32_t> tfOf = TFBarOfChartBars(host, tf);
    uint64_t n = 0;
    while (n < tfOf.size() && tfOf[n] == tfOf[0]) ++n;
    return n;
}

std::vector<bool> LastChartBars(const standin::THost& host, int tf) {
    const std::vector<int32_t> tfOf = TFBarOfChartBars(host, tf);
    std::vector<bool> last(tfOf.size(), false);
    // TF bars 9, 9, 8, 8, 8 give true, false, true, false, false.
    for (size_t i = 0; i < tfOf.size(); ++i) last[i] = i == 0 || tfOf[i - 1] != tfOf[i];
    return last;
}

}  // namespace mtfref
