#include "AverageRange.h"

#include "BarPrices.h"
#include "IndicatorInterfaceUnit.h"
#include "SundayBar.h"

namespace {
// Weekly and monthly bars open on a Sunday as often as not: there a Sunday
// bar is a whole week or month, not the short Sunday session.
constexpr int32_t WeekMinutes = 10080;
}  // namespace

double AverageRange(int32_t index, int32_t RangeBars) {
    const int32_t n = BarCount();
    // A host that reports no period gives 1: Sunday bars are skipped.
    const bool skipSundays = ChartPeriod() < WeekMinutes;
    double sum = 0.0;
    int32_t count = 0;
    for (int32_t b = index; count < RangeBars && b >= 0 && b < n; ++b) {
        if (skipSundays && IsSundayBar(b)) continue;
        sum += HighAt(b) - LowAt(b);
        ++count;
    }
    if (count > 0) return sum / count;
    return PriceStep() * 50.0;
}
