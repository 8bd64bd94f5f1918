/*
 * Converts between calendar dates and day-count times, using integer day arithmetic for dates and
 * whole milliseconds for most splits of a time. Encoding goes through DaysFromCivil and decoding
 * through CivilFromDays, both counted from 1970 and moved to the 1899 origin by OriginShift. The
 * functions share no mutable state and can be called in any order.
 */
#include "CalendarDates.h"

#include <cmath>

namespace {

constexpr int64_t MSecsPerDay = 86400000;
// Days from 1970-01-01 (the civil algorithm's origin) to 1899-12-30.
constexpr int64_t OriginShift = -25569;

// Plain division truncates toward zero; this rounds down, so dates before an origin fall in the
// right block: -1 / 400 gives -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Years are counted from March, which puts the leap day last. For 1970-01-01, y becomes 1969, era
// 4, yoe 369, doy 306 and doe 135080, and the result is 0.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2 ? 1 : 0;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int32_t& year, int32_t& month, int32_t& day) {
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const int64_t doe = z - era * 146097;
    // The corrections remove leap days before dividing. On an era's last day, 146096, they give
    // 145999 / 365 = 399; without the final term it would be year 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int32_t>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    month = static_cast<int32_t>(m);
    day = static_cast<int32_t>(d);
}

int64_t RoundedMilliseconds(TDateTime Time) { return std::llround(Time * static_cast<double>(MSecsPerDay)); }

}  // namespace

TDateTime EncodeDate(int32_t Year, int32_t Month, int32_t Day) {
    return static_cast<double>(DaysFromCivil(Year, Month, Day) - OriginShift);
}

int32_t DayOfWeek(TDateTime Time) {
    const int64_t day = FloorDiv(RoundedMilliseconds(Time), MSecsPerDay);
    // Day 0 of the origin is a Saturday.
    return static_cast<int32_t>(((day % 7) + 7 + 6) % 7) + 1;
}

TDateParts DecodeDateTime(TDateTime Time) {
    const int64_t ms = RoundedMilliseconds(Time);
    // Rounding down keeps msOfDay non-negative: -0.25 becomes day -1 at 18:00.
    const int64_t day = FloorDiv(ms, MSecsPerDay);
    const int64_t msOfDay = ms - day * MSecsPerDay;
    TDateParts parts;
    CivilFromDays(day + OriginShift, parts.Year, parts.Month, parts.Day);
    parts.Hour = static_cast<int32_t>(msOfDay / 3600000);
    parts.Minute = static_cast<int32_t>(msOfDay / 60000 % 60);
    return parts;
}

int32_t YearOf(TDateTime Time) { return DecodeDateTime(Time).Year; }

int64_t WholeDays(TDateTime Time) { return RoundedMilliseconds(Time) / MSecsPerDay; }

double DaysBetween(TDateTime Later, TDateTime Earlier) {
    // Whole milliseconds, exact as Doubles, so that the difference is exact too.
    const double ms =
        static_cast<double>(RoundedMilliseconds(Later)) - static_cast<double>(RoundedMilliseconds(Earlier));
    return ms / static_cast<double>(MSecsPerDay);
}

int32_t MinuteOfDay(TDateTime Time) {
    double frac = Time - std::trunc(Time);
    if (frac < 0) frac += 1.0;
    // The modulo wraps a time that rounds up to 1440 back to minute 0.
    return static_cast<int32_t>(static_cast<int64_t>(frac * 1440.0 + 0.5) % 1440);
}
