// One value across a pooled level line, from the newest bar back over the
// lookback range.
#pragma once

#include <cstdint>

#include "IndicatorInterfaceUnit.h"

// Writes Value at bar indexes 0 to min(BarCount - 1, LookbackBars).
void FillLevelLine(TIndexBuffer* Line, int32_t LookbackBars, double Value);
