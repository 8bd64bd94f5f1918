#include "FillLevelLine.h"

#include <algorithm>

void FillLevelLine(TIndexBuffer* Line, int32_t LookbackBars, double Value) {
    const int32_t last = std::min(BarCount() - 1, LookbackBars);
    for (int32_t i = 0; i <= last; ++i) Line->SetValue(i, Value);
}
