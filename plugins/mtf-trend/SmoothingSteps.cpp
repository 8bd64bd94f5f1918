/*
 * Blends one new value into a running average that the caller has already seeded.
 */
#include "SmoothingSteps.h"

double ExponentialStep(double Value, double Prev, int32_t Period) {
    const double alpha = 2.0 / (static_cast<double>(Period) + 1.0);
    return Value * alpha + (1 - alpha) * Prev;
}

double WilderStep(double Value, double Prev, int32_t Period) {
    const double n = Period;
    // Period 4, Value 14 and Prev 10 give (14 + 30) / 4 = 11.
    return (Value + (n - 1) * Prev) / n;
}
