#pragma once

#include <cstdint>

// One step of an exponential average of TF closes: Close itself when Prev is
// BlankValue (the line starts at the first close it sees), else
// Prev + (Close - Prev) * 2 / (Period + 1). The factor is worked out in
// Double, so that Period + 1 cannot overflow.
double CloseSeededEMA(double Close, double Prev, int64_t Period);
