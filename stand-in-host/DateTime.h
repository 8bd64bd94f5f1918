// Date-times as the host speaks them: days since 30 December 1899, the
// fraction being the time of day.
#pragma once

#include <cstdint>
#include <string>

namespace standin {

struct TCivilTime {
    int Year = 1899, Month = 12, Day = 30, Hour = 0, Minute = 0, Second = 0;
};

// Days since 1899-12-30 of a calendar date (proleptic Gregorian).
int64_t DaysFromCivil(int year, int month, int day);
double EncodeDateTime(const TCivilTime& t);
double EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// Rounded to the second before splitting, so 13:00 never decodes as 12:59:59.
TCivilTime DecodeDateTime(double dateTime);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(double dateTime);
// Whole minutes since the date origin, rounded.
int64_t MinutesOf(double dateTime);
double FromMinutes(int64_t minutes);
std::string FormatDateTime(double dateTime);  // YYYY-MM-DD HH:MM[:SS]

}  // namespace standin
