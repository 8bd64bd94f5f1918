/*
 * Measures a plug-in on a host in two timed runs: a full recalculation, then repeated changes of
 * the newest base bar, each followed by Calculate(0). The call counters are reset before each run,
 * so the two totals do not mix. The ticks leave their last state in the host's market, and the
 * printed figures are these totals divided by bars or ticks.
 */
#include "Benchmark.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "Drivers.h"
#include "SampleData.h"

namespace standin {

namespace {

constexpr const char* kObjectSlots[] = {"PlaceChartObject",  "RemoveChartObject", "SetChartObjectProp",
                                        "SetChartObjectText", "ChartObjectExists", "ChartObjectCount",
                                        "ChartObjectNameAt"};

int64_t NanosecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

uint64_t ObjectCalls(const THost& host) {
    uint64_t calls = 0;
    for (const char* slot : kObjectSlots) calls += host.CallCount(slot);
    return calls;
}

// format must take exactly one double. With no units the result is printed as 0 instead of
// dividing by zero.
std::string PerUnit(double total, double units, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, units > 0 ? total / units : 0.0);
    return text;
}

}  // namespace

// The division drops the remainder and one week is added, so 10000 bars ask for 2 weeks, 14400 in
// all, and the surplus is cut off.
std::vector<TBar> BenchmarkBars(int32_t bars) {
    if (bars < 1) return {};
    TSampleOptions options;
    // A forex week holds 7200 one-minute bars.
    options.Weeks = static_cast<int>(bars / 7200 + 1);
    std::vector<TBar> sample = GenerateSample(options);
    // The minimum keeps resize from padding a shorter sample with empty bars.
    sample.resize(std::min(sample.size(), static_cast<size_t>(bars)));
    return sample;
}

TBenchmarkResult RunBenchmark(THost& host, int ticks) {
    TBenchmarkResult result;
    host.ResetCallCounts();
    auto start = std::chrono::steady_clock::now();
    FullRecalculation(host);
    result.FullNanoseconds = NanosecondsSince(start);
    result.FullHostCalls = host.TotalCalls();
    result.ChartBars = host.ChartBarCount();

    TMarket& market = host.Market();
    // Without a visible base bar the index below would be -1; the tick figures then stay 0.
    if (market.VisibleBaseCount() < 1 || ticks < 1) return result;
    const TBar bar = market.BaseBars()[static_cast<size_t>(market.VisibleBaseCount() - 1)];
    const double step = host.Options().PriceStep;
    // The ticks start from a flat bar at the open with volume 1, not from the bar's own extremes.
    TBar state{bar.Time, bar.Open, bar.Open, bar.Open, bar.Open, 1};
    host.ResetCallCounts();
    start = std::chrono::steady_clock::now();
    // 7919 leaves 2 when divided by 21, so the offsets run -10, -8, -6 and so on, and 21 ticks
    // visit each step from -10 to 10 once. The product is taken in 64 bits because an int would
    // overflow after some 271,000 ticks.
    for (int k = 0; k < ticks; ++k) {
        // The close wanders within ten steps of the open; the extremes follow it.
        state.Close = bar.Open + step * static_cast<double>(static_cast<int64_t>(k) * 7919 % 21 - 10);
        state.High = std::max(state.High, state.Close);
        state.Low = std::min(state.Low, state.Close);
        state.Volume += 1;
        market.UpdateNewestBase(state);
        host.Calculate(0);
    }
    // The time includes the market updates as well as the calculations.
    result.TickNanoseconds = NanosecondsSince(start);
    result.Ticks = ticks;
    result.TickHostCalls = host.TotalCalls();
    result.TickObjectCalls = ObjectCalls(host);
    return result;
}

void PrintBenchmark(std::ostream& out, const TBenchmarkResult& r) {
    out << "full recalculation: " << r.ChartBars << " bars, "
        << PerUnit(static_cast<double>(r.FullNanoseconds), r.ChartBars, "%.1f") << " ns per bar, "
        << PerUnit(static_cast<double>(r.FullHostCalls), r.ChartBars, "%.2f") << " host calls per bar\n";
    out << "ticks on the forming bar: " << r.Ticks << ", "
        << PerUnit(static_cast<double>(r.TickNanoseconds), r.Ticks, "%.0f") << " ns per tick, "
        << PerUnit(static_cast<double>(r.TickHostCalls), r.Ticks, "%.2f") << " host calls per tick, "
        << PerUnit(static_cast<double>(r.TickObjectCalls), r.Ticks, "%.2f") << " chart-object calls per tick\n";
}

}  // namespace standin
