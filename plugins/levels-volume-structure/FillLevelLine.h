// One value across a pooled level line, from the newest bar back over the
// lookback range.
#pragma once

#include <cstdint>
#include <vector>

#include "IndicatorInterfaceUnit.h"

// Writes Value at bar indexes 0 to min(BarCount - 1, LookbackBars).
void FillLevelLine(TIndexBuffer* Line, int32_t LookbackBars, double Value);

// After the chart grew from OldCount to NewCount bars, blanks in each line
// the bars that the new ones pushed past the lookback range: a live chart
// only recalculates its newest bars, and those bars would keep their levels.
void BlankAgedLevelBars(const std::vector<TIndexBuffer*>& Lines, int32_t LookbackBars, int32_t OldCount,
                        int32_t NewCount);
