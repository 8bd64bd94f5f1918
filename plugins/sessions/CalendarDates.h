// Calendar arithmetic on host date-times (days since 30 December 1899).
#pragma once

#include <cstdint>

#include "IndicatorInterfaceUnit.h"

struct TDateParts {
    int32_t Year = 1899, Month = 12, Day = 30, Hour = 0, Minute = 0;
};

TDateTime EncodeDate(int32_t Year, int32_t Month, int32_t Day);
// 1 = Sunday .. 7 = Saturday.
int32_t DayOfWeek(TDateTime Time);
// Rounded to the millisecond before splitting, so a time a hair below a
// whole minute decodes as that minute.
TDateParts DecodeDateTime(TDateTime Time);
int32_t YearOf(TDateTime Time);
// Local minute of the day, rounded to the nearest minute: 0 to 1439.
int32_t MinuteOfDay(TDateTime Time);

// Days and gaps are taken on times rounded to the millisecond, like the
// decoding above: an hour is no exact fraction of a day, so a time moved by
// hours, or the difference of two times, can land a few units in the last
// place across a day boundary or a gap bound (from 2^15 days, 17 September
// 1989, on).
// Whole days since the date origin, truncated toward zero.
int64_t WholeDays(TDateTime Time);
// Later - Earlier in days.
double DaysBetween(TDateTime Later, TDateTime Earlier);
