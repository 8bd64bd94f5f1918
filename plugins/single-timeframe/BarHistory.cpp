/*
 * Index tests against the host's current bar count.
 */
#include "BarHistory.h"

#include "IndicatorInterfaceUnit.h"

bool ChartHoldsBar(int64_t BarIndex) { return BarIndex >= 0 && BarIndex < BarCount(); }

// Widened before adding 1, so index 2147483647 cannot overflow.
bool MarkableBar(int32_t index) { return index >= 1 && ChartHoldsBar(static_cast<int64_t>(index) + 1); }
