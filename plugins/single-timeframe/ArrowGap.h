#pragma once

#include <cstdint>

// How far beyond a bar its arrow stands: 0.6 of the bar's range, or
// FallbackSteps price steps when the bar has no range.
double ArrowGap(int32_t index, double FallbackSteps);
