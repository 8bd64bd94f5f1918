/*
 * Takes the weekday of the bar's opening time, numbered so that Sunday is 1.
 */
#include "SundayBar.h"

#include "CalendarDates.h"
#include "IndicatorInterfaceUnit.h"

bool IsSundayBar(int32_t index) { return DayOfWeek(BarTime(index)) == 1; }
