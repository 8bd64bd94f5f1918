/*
 * Builds a chart in two halves, one ending on a Friday evening and one starting on Sunday, from a
 * single run of closes. Both halves go through BarsFromCloses; then the Friday times are moved,
 * the Sunday open is shifted, and flat bars are cut into the joined chart.
 */
#include "WeekendChart.h"

#include <algorithm>
#include <cmath>

#include "BarTable.h"
#include "DateTime.h"

namespace stftest {

std::vector<standin::TBar> WeekendChart(int count) {
    std::vector<double> closes;
    for (int i = 0; i < count; ++i) closes.push_back(1.085 + 0.002 * std::sin(i * 0.7) + 0.0004 * (i % 3));
    // Integer division gives Sunday the odd bar: 15 bars split into 7 and 8. A count of 1 leaves
    // Friday empty.
    const auto friday = static_cast<size_t>(count / 2);
    const std::vector<double> before(closes.begin(), closes.begin() + static_cast<std::ptrdiff_t>(friday));
    const std::vector<double> after(closes.begin() + static_cast<std::ptrdiff_t>(friday), closes.end());
    // The last Friday bar opens 21:45; Sunday opens 22:00, a little away from Friday's close.
    auto bars = vqxtest::BarsFromCloses("2024-03-08 21:45", 15, before);
    const int64_t lastFriday = standin::MinutesOf(vqxtest::At("2024-03-08 21:45"));
    // BarsFromCloses counts forward from its start, so the times are set again backwards from the
    // last bar: with 20 Friday bars the first opens 19 * 15 = 285 minutes earlier, at 17:00.
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i].Time = standin::FromMinutes(lastFriday - static_cast<int64_t>(bars.size() - 1 - i) * 15);
    auto sunday = vqxtest::BarsFromCloses("2024-03-10 22:00", 15, after);
    if (!sunday.empty() && !bars.empty()) {
        sunday.front().Open = bars.back().Close + 0.0011;
        sunday.front().High = std::max(sunday.front().High, sunday.front().Open);
    }
    bars.insert(bars.end(), sunday.begin(), sunday.end());
    // Runs on the joined chart, so the spacing of seven carries on across the weekend: bars 3, 10,
    // 17 and so on. Closes are left alone.
    for (size_t i = 3; i < bars.size(); i += 7) bars[i].Open = bars[i].High = bars[i].Low = bars[i].Close;
    return bars;
}

}  // namespace stftest
