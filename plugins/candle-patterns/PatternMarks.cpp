/*
 * Spaces the glyph off the bar in proportion to A: a low of 100 with A = 8 gives 98.
 */
#include "PatternMarks.h"

#include "BarPrices.h"

double BullishMarkPrice(int32_t index, double A) { return LowAt(index) - A / 4.0; }
double BearishMarkPrice(int32_t index, double A) { return HighAt(index) + A / 4.0; }
