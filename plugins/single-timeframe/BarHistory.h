#pragma once

#include <cstdint>

// Whether the chart holds a bar at this index. Taken in 64 bits so that an
// index plus a period near 2147483647 simply lies beyond the history.
bool ChartHoldsBar(int64_t BarIndex);

// Marks go on completed bars that have a bar before them: never on the
// forming bar 0, never on the oldest bar.
bool MarkableBar(int32_t index);
