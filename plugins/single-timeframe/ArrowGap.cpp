/*
 * Returns 60% of the bar's range, or FallbackSteps price steps when that is not positive.
 */
#include "ArrowGap.h"

#include "IndicatorInterfaceUnit.h"

double ArrowGap(int32_t index, double FallbackSteps) {
    const double Gap = (BarHigh(index) - BarLow(index)) * 0.6;
    if (Gap > 0) return Gap;
    return PriceStep() * FallbackSteps;
}
