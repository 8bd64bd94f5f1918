#include "TradingDayKey.h"

#include "CalendarDates.h"
#include "IndicatorInterfaceUnit.h"

namespace {
// Day 1 of the date origin, 31 December 1899, was a Sunday.
bool IsSunday(int64_t day) { return ((day % 7) + 7) % 7 == 1; }
}  // namespace

int64_t TradingDayKey(int32_t index, int32_t DayStartShiftHours) {
    const int64_t key = WholeDays(BarTime(index) + DayStartShiftHours / 24.0);
    return IsSunday(key) ? key + 1 : key;
}
