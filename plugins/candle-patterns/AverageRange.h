#pragma once

#include <cstdint>

// The yardstick of bar index: the mean high - low range of up to RangeBars
// bars from it back, Sunday bars skipped on charts of bars shorter than a
// week; 50 price steps when no bar counts.
double AverageRange(int32_t index, int32_t RangeBars);
