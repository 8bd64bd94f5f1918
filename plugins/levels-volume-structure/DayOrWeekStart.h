// Where a new day or week begins, for the plug-ins that start afresh each
// day or week.
#pragma once

#include <cstdint>

#include "TradingDayKey.h"
#include "WeekGap.h"

// The chart's oldest bar always opens one; a week opens after the weekend
// gap, a day where the trading day changes.
inline bool OpensDayOrWeek(int32_t i, int32_t count, bool Week, int32_t DayStartShiftHours) {
    if (static_cast<int64_t>(count) <= static_cast<int64_t>(i) + 1) return true;
    if (Week) return OpensAfterWeekGap(i);
    return TradingDayKey(i, DayStartShiftHours) != TradingDayKey(i + 1, DayStartShiftHours);
}
