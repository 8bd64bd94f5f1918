/*
 * Steps a test host through chart changes and reads or overwrites its buffers. ShowFirstAndRun
 * installs the market; Arrive and DropNewest then change how many bars are visible, sync the chart
 * and only afterwards calculate.
 */
#include "ChartSteps.h"

#include <algorithm>

#include "Drivers.h"

namespace lvstest {

void ShowFirstAndRun(standin::THost& host, const std::vector<standin::TBar>& bars, int32_t shown, int period) {
    host.SetMarket(standin::TMarket(bars, period), period);
    host.Market().ShowFirst(shown);
    standin::FullRecalculation(host);
}

void Arrive(standin::THost& host, int32_t count) {
    auto& market = host.Market();
    // The visible count is read again on each pass, so it picks the next hidden bar; at least
    // `count` must remain.
    for (int32_t k = 0; k < count; ++k)
        market.AppendBase(market.BaseBars()[static_cast<size_t>(market.VisibleBaseCount())]);
    host.SyncChart();
    if (count == 1) host.Calculate(1);
    host.Calculate(0);
}

void DropNewest(standin::THost& host, int32_t count) {
    auto& market = host.Market();
    market.ShowFirst(market.VisibleBaseCount() - count);
    host.SyncChart();
    host.Calculate(0);
}

std::vector<double> BufferByPosition(const standin::THost& host, int32_t handle) {
    auto values = host.BufferByBarIndex(handle);
    std::reverse(values.begin(), values.end());
    return values;
}

std::vector<double> ByPosition(const standin::THost& host, int line) {
    const auto& lines = host.Registration().Lines;
    // The line must already be bound to a buffer.
    return BufferByPosition(host, *lines[static_cast<size_t>(line)].BufferHandle);
}

void Poke(standin::THost& host, int32_t handle, int32_t barIndex, double value) {
    standin::TValueBuffer* buffer = host.Buffers().Find(handle);
    // Bar index 0 is the newest: with 10 values, index 0 gives position 9 and index 9 gives 0.
    const size_t position = buffer->Values.size() - 1 - static_cast<size_t>(barIndex);
    buffer->Values[position] = value;
    buffer->Written[position] = 1;
}

}  // namespace lvstest
