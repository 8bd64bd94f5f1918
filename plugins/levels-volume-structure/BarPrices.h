#pragma once

#include <cstdint>

// The chart bar's prices by bar index. No range check: the index goes to the
// host as given, so callers keep it within the chart.
double HighAt(int32_t index);
double LowAt(int32_t index);
double CloseAt(int32_t index);
