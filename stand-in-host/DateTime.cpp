#include "DateTime.h"

#include <cmath>
#include <cstdio>

namespace standin {

namespace {
// Days from 1970-01-01 of a civil date (Howard Hinnant's algorithm).
int64_t DaysFromEpoch(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromEpochDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

// 1899-12-30 is 25569 days before 1970-01-01.
constexpr int64_t kOriginToEpoch = 25569;
}  // namespace

int64_t DaysFromCivil(int year, int month, int day) {
    return DaysFromEpoch(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kOriginToEpoch;
}

double EncodeDateTime(int year, int month, int day, int hour, int minute, int second) {
    const double days = static_cast<double>(DaysFromCivil(year, month, day));
    return days + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

double EncodeDateTime(const TCivilTime& t) {
    return EncodeDateTime(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
}

TCivilTime DecodeDateTime(double dateTime) {
    const int64_t seconds = static_cast<int64_t>(std::llround(dateTime * 86400.0));
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    TCivilTime t;
    CivilFromEpochDays(days - kOriginToEpoch, t.Year, t.Month, t.Day);
    t.Hour = static_cast<int>(rest / 3600);
    t.Minute = static_cast<int>(rest % 3600 / 60);
    t.Second = static_cast<int>(rest % 60);
    return t;
}

int DayOfWeek(double dateTime) {
    const int64_t minutes = MinutesOf(dateTime);
    int64_t days = minutes / 1440;
    if (minutes % 1440 < 0) --days;
    // Day 0 (1899-12-30) was a Saturday.
    int64_t dow = (days + 6) % 7;
    if (dow < 0) dow += 7;
    return static_cast<int>(dow) + 1;
}

int64_t MinutesOf(double dateTime) { return static_cast<int64_t>(std::llround(dateTime * 1440.0)); }

// The same encoding as EncodeDateTime (whole days plus the fraction of the
// day), so a bucket start and a bar opening at it are the same Double.
double FromMinutes(int64_t minutes) {
    int64_t days = minutes / 1440;
    int64_t rest = minutes % 1440;
    if (rest < 0) {
        rest += 1440;
        --days;
    }
    return static_cast<double>(days) + static_cast<double>(rest * 60) / 86400.0;
}

std::string FormatDateTime(double dateTime) {
    const TCivilTime t = DecodeDateTime(dateTime);
    char text[32];
    if (t.Second)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                      t.Second);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.Year, t.Month, t.Day, t.Hour, t.Minute);
    return text;
}

}  // namespace standin
