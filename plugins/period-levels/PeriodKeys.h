// Keys that cut the chart's bars into hour blocks, days, weeks and months.
// Two bars belong to the same period exactly when their keys are equal; keys
// are only ever compared for equality. Every rule takes the bar's shifted
// time, so a shift of h hours moves each boundary h hours earlier.
#pragma once

#include <cstdint>

#include "IndicatorInterfaceUnit.h"

using TPeriodKey = int64_t;

// BarTime(index) + ShiftHours / 24.
TDateTime ShiftedTime(int32_t index, int32_t ShiftHours);

// Whole minutes since the date origin, in blocks of Minutes (> 0). A time a
// hair below a block boundary through rounding keys with the block it starts.
TPeriodKey MinuteBlockKey(TDateTime Shifted, int32_t Minutes);

// The calendar day; with MergeWeekend, Sunday joins Monday and Saturday joins
// Friday.
TPeriodKey DayKeyOfTime(TDateTime Shifted, bool MergeWeekend);

// Weeks from Saturday 00:00 to Friday 24:00, by whole days.
TPeriodKey SaturdayWeekKey(TDateTime Shifted);

// Weeks from StartDay (1 = Sunday .. 7 = Saturday) to the day before the next
// one; with MergeSunday a Sunday counts as the Monday after it.
TPeriodKey StartDayWeekKey(TDateTime Shifted, int32_t StartDay, bool MergeSunday);

// year * 12 + month of the calendar date.
TPeriodKey MonthKey(TDateTime Shifted);
