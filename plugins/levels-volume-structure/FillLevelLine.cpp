/*
 * Writes a level over the newest LookbackBars + 1 bars and, when new bars have shifted the indexes
 * up, blanks the bars that slid out of that range.
 */
#include "FillLevelLine.h"

#include <algorithm>

void FillLevelLine(TIndexBuffer* Line, int32_t LookbackBars, double Value) {
    const int32_t last = std::min(BarCount() - 1, LookbackBars);
    for (int32_t i = 0; i <= last; ++i) Line->SetValue(i, Value);
}

void BlankAgedLevelBars(const std::vector<TIndexBuffer*>& Lines, int32_t LookbackBars, int32_t OldCount,
                        int32_t NewCount) {
    if (OldCount < 0 || NewCount <= OldCount) return;
    const int64_t grown = static_cast<int64_t>(NewCount) - OldCount;
    // Bars from grown on were there before; beyond LookbackBars + grown they were beyond the range already.
    const int64_t first = std::max<int64_t>(static_cast<int64_t>(LookbackBars) + 1, grown);
    // With LookbackBars at 10 and growth from 100 to 103 bars, indexes 11 to 13 are blanked: the
    // bars that stood at 8 to 10 before.
    const int64_t last = std::min<int64_t>(static_cast<int64_t>(LookbackBars) + grown, NewCount - 1);
    for (TIndexBuffer* line : Lines)
        for (int64_t i = first; i <= last; ++i) line->SetValue(static_cast<int32_t>(i), BlankValue);
}
