#include "OscillatorCharts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "BarTable.h"
#include "DateTime.h"
#include "Drivers.h"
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
        if (hour % 7 == 3 && minute < 45) continue;  // one bar left in the hour
        if (hour % 5 == 1 && minute < 30) continue;  // the hour opens late
        kept.push_back(bar);
    }
    return kept;
}

std::vector<standin::TBar> SteppedBars(const char* start, int periodMinutes, const std::vector<double>& tfCloses,
                                       int steps) {
    std::vector<double> closes;
    double previous = tfCloses.front();
    for (size_t i = 0; i < tfCloses.size(); ++i) {
        for (int k = 1; k < steps; ++k) closes.push_back(previous + (tfCloses[i] - previous) * k / steps);
        closes.push_back(tfCloses[i]);
        previous = tfCloses[i];
    }
    return vqxtest::BarsFromCloses(start, periodMinutes, closes);
}

void RunWith(standin::THost& host, const std::vector<standin::TBar>& bars, int basePeriod, int chartPeriod,
             const TSettings& settings) {
    host.SetMarket(standin::TMarket(bars, basePeriod), chartPeriod);
    for (const auto& [name, value] : settings) {
        std::string error;
        EXPECT_TRUE(host.WriteSetting(name, value, &error)) << error;
    }
    host.OnParamsChange();
    standin::FullRecalculation(host);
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
        const int32_t from = host.ChartBarCount() > before ? std::min(recent, host.ChartBarCount() - 1) : 0;
        for (int32_t i = from; i >= 0; --i) host.Calculate(i);
        for (size_t t = 1; t < ticks.size(); ++t) {
            market.UpdateNewestBase(ticks[t]);
            host.Calculate(0);
        }
    }
}

std::vector<bool> LastChartBars(const standin::THost& host, int tf) {
    const std::vector<int32_t> tfOf = TFBarOfChartBars(host, tf);
    std::vector<bool> last(tfOf.size(), false);
    for (size_t i = 0; i < tfOf.size(); ++i) last[i] = i == 0 || tfOf[i - 1] != tfOf[i];
    return last;
}

}  // namespace mtfref
