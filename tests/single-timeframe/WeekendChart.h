// A small chart of a shape real charts have, for the reference comparisons.
#pragma once

#include <vector>

#include "Market.h"

namespace stftest {

// Fifteen-minute bars from a Friday evening over the weekend gap into the
// Sunday open: a wave of closes, with every seventh bar from the fourth on
// flat (open = high = low = close).
std::vector<standin::TBar> WeekendChart(int count);

}  // namespace stftest
