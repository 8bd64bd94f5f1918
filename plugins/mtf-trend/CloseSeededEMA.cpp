/*
 * Steps an exponential average; a blank Prev restarts it at Close, and Period 9 weighs Close by
 * 0.2.
 */
#include "CloseSeededEMA.h"

#include "IndicatorInterfaceUnit.h"

double CloseSeededEMA(double Close, double Prev, int64_t Period) {
    if (Prev == BlankValue) return Close;
    const double alpha = 2.0 / (static_cast<double>(Period) + 1.0);
    return Prev + (Close - Prev) * alpha;
}
