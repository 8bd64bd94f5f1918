#include "AverageRange.h"

#include "BarPrices.h"
#include "IndicatorInterfaceUnit.h"
#include "SundayBar.h"

double AverageRange(int32_t index, int32_t RangeBars) {
    const int32_t n = BarCount();
    double sum = 0.0;
    int32_t count = 0;
    for (int32_t b = index; count < RangeBars && b >= 0 && b < n; ++b) {
        if (IsSundayBar(b)) continue;
        sum += HighAt(b) - LowAt(b);
        ++count;
    }
    if (count > 0) return sum / count;
    return PriceStep() * 50.0;
}
