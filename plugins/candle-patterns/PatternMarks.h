#pragma once

#include <cstdint>

// Where a pattern's glyph goes: a quarter of the yardstick A below a bullish
// bar's low, above a bearish bar's high.
double BullishMarkPrice(int32_t index, double A);
double BearishMarkPrice(int32_t index, double A);
