/*
 * Works out each daylight-saving period from its boundary Sundays in the year of the given time.
 */
#include "DaylightSaving.h"

#include "CalendarDates.h"

// DayOfWeek counts Sunday as 1: when the first is a Monday (2), (8 - 2) % 7 = 6 days on is the
// 7th.
TDateTime NthSunday(int32_t Year, int32_t Month, int32_t N) {
    if (N > 0) {
        const TDateTime first = EncodeDate(Year, Month, 1);
        return first + static_cast<double>((8 - DayOfWeek(first)) % 7) + static_cast<double>(N - 1) * 7.0;
    }
    const TDateTime last = Month == 12 ? EncodeDate(Year + 1, 1, 1) - 1.0 : EncodeDate(Year, Month + 1, 1) - 1.0;
    return last - static_cast<double>(DayOfWeek(last) - 1);
}

bool IsUSDaylightTime(TDateTime Time) {
    const int32_t y = YearOf(Time);
    return NthSunday(y, 3, 2) <= Time && Time < NthSunday(y, 11, 1);
}

bool IsEUDaylightTime(TDateTime Time) {
    const int32_t y = YearOf(Time);
    return NthSunday(y, 3, 0) <= Time && Time < NthSunday(y, 10, 0);
}

bool IsAUDaylightTime(TDateTime Time) {
    const int32_t y = YearOf(Time);
    // The Australian period spans New Year, so the two tests are joined by "or".
    return Time < NthSunday(y, 4, 1) || Time >= NthSunday(y, 10, 1);
}
