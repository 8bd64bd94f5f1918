/*
 * Reduces a shifted bar time to one integer per period, by counting whole minutes or days, or from
 * the calendar's year and month.
 */
#include "PeriodKeys.h"

#include <cmath>

#include "CalendarDates.h"

namespace {

constexpr int32_t Sunday = 1, Monday = 2, Saturday = 7;

// Taken from the whole day itself, so that the day and its weekday never
// disagree for a time a hair below midnight.
int32_t WeekdayOf(int64_t Day) { return DayOfWeek(static_cast<double>(Day)); }

}  // namespace

TDateTime ShiftedTime(int32_t index, int32_t ShiftHours) { return BarTime(index) + ShiftHours / 24.0; }

TPeriodKey MinuteBlockKey(TDateTime Shifted, int32_t Minutes) {
    // Without the nudge, 10:00 held as 599.9999999 minutes would truncate to 599 and, in blocks of
    // 60, get key 9 instead of 10.
    return static_cast<int64_t>(std::trunc(Shifted * 1440.0 + 0.000001)) / Minutes;
}

TPeriodKey DayKeyOfTime(TDateTime Shifted, bool MergeWeekend) {
    const int64_t d = WholeDays(Shifted);
    if (!MergeWeekend) return d;
    switch (WeekdayOf(d)) {
        case Sunday:
            return d + 1;
        case Saturday:
            return d - 1;
        default:
            return d;
    }
}

// Day 0 is a Saturday, so plain division already breaks there.
TPeriodKey SaturdayWeekKey(TDateTime Shifted) { return WholeDays(Shifted) / 7; }

TPeriodKey StartDayWeekKey(TDateTime Shifted, int32_t StartDay, bool MergeSunday) {
    int64_t d = WholeDays(Shifted);
    int32_t c = WeekdayOf(d);
    if (MergeSunday && c == Sunday) {
        d += 1;
        c = Monday;
    }
    // Steps back to the week's first day: Wednesday (4) with StartDay 2 goes back 2 days. First
    // days lie 7 apart, so each week's quotient differs.
    return (d - (c - StartDay + 7) % 7) / 7;
}

TPeriodKey MonthKey(TDateTime Shifted) {
    const TDateParts date = DecodeDateTime(Shifted);
    return static_cast<int64_t>(date.Year) * 12 + date.Month;
}
