#pragma once

#include <cstdint>

// One step of an exponential average from the value of the bar before:
// Value * alpha + (1 - alpha) * Prev with alpha = 2 / (Period + 1), the
// factor worked out in Double so that Period + 1 cannot overflow.
double ExponentialStep(double Value, double Prev, int32_t Period);

// One step of Wilder's smoothing: (Value + (Period - 1) * Prev) / Period.
double WilderStep(double Value, double Prev, int32_t Period);
