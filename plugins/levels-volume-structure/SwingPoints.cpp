#include "SwingPoints.h"

#include "BarPrices.h"
#include "IndicatorInterfaceUnit.h"

namespace {

// In 64 bits, so that a period near the top of its range fails the test
// instead of wrapping around.
bool WindowOnChart(int32_t s, int32_t N) {
    const int64_t first = static_cast<int64_t>(s) - N;
    const int64_t last = static_cast<int64_t>(s) + N;
    return first >= 1 && last <= static_cast<int64_t>(BarCount()) - 1;
}

}  // namespace

bool IsSwingHigh(int32_t s, int32_t N) {
    if (!WindowOnChart(s, N)) return false;
    const double high = HighAt(s);
    for (int32_t k = 1; k <= N; ++k)
        if (!(high > HighAt(s - k)) || !(high > HighAt(s + k))) return false;
    return true;
}

bool IsSwingLow(int32_t s, int32_t N) {
    if (!WindowOnChart(s, N)) return false;
    const double low = LowAt(s);
    for (int32_t k = 1; k <= N; ++k)
        if (!(low < LowAt(s - k)) || !(low < LowAt(s + k))) return false;
    return true;
}
