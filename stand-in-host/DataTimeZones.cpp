// The clocks a price feed may be stamped in, with their daylight-saving dates.
#include "DateTime.h"
#include "SampleData.h"

namespace standin {

namespace {

constexpr int64_t kDay = 1440;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// 0 = Sunday; day 0 (1899-12-30) was a Saturday.
int WeekdayOfDay(int64_t day) {
    const int64_t w = (day + 6) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

int64_t NthSundayOf(int year, int month, int n) {
    const int64_t first = DaysFromCivil(year, month, 1);
    return first + (7 - WeekdayOfDay(first)) % 7 + 7 * (n - 1);
}

int64_t LastSundayOf(int year, int month) {
    const int64_t last = month == 12 ? DaysFromCivil(year + 1, 1, 1) - 1 : DaysFromCivil(year, month + 1, 1) - 1;
    return last - WeekdayOfDay(last);
}

int YearOf(int64_t utcMinutes) { return DecodeDateTime(FromMinutes(FloorDiv(utcMinutes, kDay) * kDay)).Year; }

// 02:00 New York standard time is 07:00 UTC; 02:00 daylight time 06:00 UTC.
bool UsDaylightSaving(int64_t utcMinutes) {
    const int year = YearOf(utcMinutes);
    const int64_t start = NthSundayOf(year, 3, 2) * kDay + 7 * 60;
    const int64_t end = NthSundayOf(year, 11, 1) * kDay + 6 * 60;
    return utcMinutes >= start && utcMinutes < end;
}

bool EuDaylightSaving(int64_t utcMinutes) {
    const int year = YearOf(utcMinutes);
    const int64_t start = LastSundayOf(year, 3) * kDay + 60;
    const int64_t end = LastSundayOf(year, 10) * kDay + 60;
    return utcMinutes >= start && utcMinutes < end;
}

// Southern summer: the year opens in daylight time and closes in it.
bool AuDaylightSaving(int64_t utcMinutes) {
    const int year = YearOf(utcMinutes);
    const int64_t end = NthSundayOf(year, 4, 1) * kDay - 8 * 60;
    const int64_t start = NthSundayOf(year, 10, 1) * kDay - 8 * 60;
    return utcMinutes < end || utcMinutes >= start;
}

}  // namespace

int ZoneOffsetMinutes(TDataTimeZone zone, int64_t utcMinutes) {
    switch (zone) {
        case TDataTimeZone::UTC: return 0;
        case TDataTimeZone::BrokerUSDst: return (UsDaylightSaving(utcMinutes) ? 3 : 2) * 60;
        case TDataTimeZone::EET: return (EuDaylightSaving(utcMinutes) ? 3 : 2) * 60;
        case TDataTimeZone::NewYork: return (UsDaylightSaving(utcMinutes) ? -4 : -5) * 60;
        case TDataTimeZone::Tokyo: return 9 * 60;
        case TDataTimeZone::Sydney: return (AuDaylightSaving(utcMinutes) ? 11 : 10) * 60;
    }
    return 0;
}

double ZoneOffsetHours(TDataTimeZone zone, double utcDateTime) {
    return ZoneOffsetMinutes(zone, MinutesOf(utcDateTime)) / 60.0;
}

}  // namespace standin
