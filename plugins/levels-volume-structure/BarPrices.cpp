/*
 * Passes each price lookup straight on to the host's bar functions.
 */
#include "BarPrices.h"

#include "IndicatorInterfaceUnit.h"

double HighAt(int32_t index) { return BarHigh(index); }
double LowAt(int32_t index) { return BarLow(index); }
double CloseAt(int32_t index) { return BarClose(index); }
