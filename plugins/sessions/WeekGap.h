// A bar that opens more than WeekGapDays after the bar before it opens a new
// week.
#pragma once

#include <cstdint>

#include "CalendarDates.h"
#include "IndicatorInterfaceUnit.h"

inline constexpr double WeekGapDays = 1.5;

inline bool IsWeekGap(TDateTime Newer, TDateTime Older) { return DaysBetween(Newer, Older) > WeekGapDays; }
// Bar index + 1 must exist.
inline bool OpensAfterWeekGap(int32_t index) { return IsWeekGap(BarTime(index), BarTime(index + 1)); }
