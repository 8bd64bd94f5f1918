/*
 * Builds the feeds and reference clocks that the session tests compare a plug-in with, and wraps a
 * few host calls. A feed holds one true offset per bar, and the offsets expected from a week-open
 * search are derived from that list. Daylight-saving dates come from plain weekday arithmetic, and
 * the city offsets test a UTC minute against the dates of its own year. Failed checks are reported
 * with EXPECT, so a helper still returns.
 */
#include "SessionTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "DateTime.h"

namespace sessiontest {

namespace {

// Takes the data time back to UTC with the candidate offset and asks whether the zone has that
// same offset at that moment.
bool Fits(standin::TDataTimeZone zone, double dataTime, int hours) {
    return standin::ZoneOffsetHours(zone, dataTime - hours / 24.0) == hours;
}

}  // namespace

TFeed ZoneFeed(const std::string& name, const standin::TSampleOptions& options) {
    TFeed feed;
    feed.Name = name;
    feed.BasePeriod = options.PeriodMinutes;
    feed.Bars = standin::GenerateSample(options);
    for (const TBar& bar : feed.Bars) {
        // Every clock here is a whole number of hours off UTC, and its
        // shifts fall in the weekend, so exactly one offset fits a bar.
        int found = 99, fits = 0;
        for (int hours = -12; hours <= 14; ++hours)
            if (Fits(options.Zone, bar.Time, hours)) {
                // The search goes on after a hit so that a second fit is counted; with no fit, 99
                // is stored and the lists stay equally long.
                found = hours;
                ++fits;
            }
        EXPECT_EQ(fits, 1) << name << " at " << standin::FormatDateTime(bar.Time);
        feed.TrueOffset.push_back(found);
    }
    return feed;
}

TFeed FixedOffsetFeed(const std::string& name, standin::TSampleOptions options, int hours) {
    options.Zone = standin::TDataTimeZone::UTC;
    TFeed feed;
    feed.Name = name;
    feed.BasePeriod = options.PeriodMinutes;
    feed.Bars = standin::GenerateSample(options);
    for (TBar& bar : feed.Bars) {
        bar.Time = standin::FromMinutes(standin::MinutesOf(bar.Time) + hours * 60);
        feed.TrueOffset.push_back(hours);
    }
    return feed;
}

std::vector<int> SearchedOffsets(const TFeed& feed) {
    std::vector<int> offsets = feed.TrueOffset;
    size_t firstWeekOpen = feed.Bars.size();
    // A step of more than a day and a half is a weekend: Friday 22:00 to Sunday 22:00 is 2.0.
    // Without one, the true offsets are returned unchanged.
    for (size_t i = 1; i < feed.Bars.size(); ++i)
        if (feed.Bars[i].Time - feed.Bars[i - 1].Time > 1.5) {
            firstWeekOpen = i;
            break;
        }
    if (firstWeekOpen < feed.Bars.size())
        for (size_t i = 0; i < firstWeekOpen; ++i) offsets[i] = feed.TrueOffset[firstWeekOpen];
    return offsets;
}

int WeekdayOf(int year, int month, int day) {
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count to the year before, so a leap day comes last. For 2024-03-10:
    // 2024 + 506 - 20 + 5 + 2 + 10 = 2527 = 7 × 361, a Sunday.
    if (month < 3) year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + t[month - 1] + day) % 7;
}

double NthSundayReference(int year, int month, int n) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int length = days[month - 1];
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) length = 29;
    int day;
    if (n == 0) {
        day = length;
        while (WeekdayOf(year, month, day) != 0) --day;
    } else {
        day = 1;
        while (WeekdayOf(year, month, day) != 0) ++day;
        // In March 2024 the first Sunday is the 3rd, so n = 2 gives the 10th. The callers here use
        // n from 0 to 2.
        day += 7 * (n - 1);
    }
    return standin::EncodeDateTime(year, month, day);
}

double USStart(int year) { return NthSundayReference(year, 3, 2); }
double USEnd(int year) { return NthSundayReference(year, 11, 1); }
double EUStart(int year) { return NthSundayReference(year, 3, 0); }
double EUEnd(int year) { return NthSundayReference(year, 10, 0); }
double AUEnd(int year) { return NthSundayReference(year, 4, 1); }
double AUStart(int year) { return NthSundayReference(year, 10, 1); }

int LocalMinute(int64_t utcMinute, int hoursOff) {
    // The remainder keeps the sign of the sum: minute 60 at -5 hours gives -240, which is raised
    // by a day to 1200, or 20:00.
    const int64_t m = (utcMinute + hoursOff * 60) % 1440;
    return static_cast<int>(m < 0 ? m + 1440 : m);
}

namespace {
bool Between(int64_t t, double from, double to) { return t >= standin::MinutesOf(from) && t < standin::MinutesOf(to); }
int YearOfMinute(int64_t m) { return standin::DecodeDateTime(standin::FromMinutes(m)).Year; }
}  // namespace

// The bounds are read as UTC midnights, start included and end excluded, so the offset goes by
// date, not by the hour of the switch.
int NewYorkOffset(int64_t m) { return Between(m, USStart(YearOfMinute(m)), USEnd(YearOfMinute(m))) ? -4 : -5; }
int LondonOffset(int64_t m) { return Between(m, EUStart(YearOfMinute(m)), EUEnd(YearOfMinute(m))) ? 1 : 0; }
// Southern summer time spans New Year, so the test is for the winter from April to October; both
// ends of the year then fall to 11.
int SydneyOffset(int64_t m) { return Between(m, AUEnd(YearOfMinute(m)), AUStart(YearOfMinute(m))) ? 10 : 11; }

std::string MonthDay(double dateTime) {
    const standin::TCivilTime t = standin::DecodeDateTime(dateTime);
    return std::to_string(t.Month) + "/" + std::to_string(t.Day);
}

std::string HourMinute(double dateTime) {
    const standin::TCivilTime t = standin::DecodeDateTime(dateTime);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", t.Hour, t.Minute);
    return text;
}

std::vector<const standin::TChartObject*> ObjectsWithPrefix(const standin::THost& host, const std::string& prefix) {
    return host.Objects().WithPrefix(prefix);
}

std::vector<std::string> NamesWithPrefix(const standin::THost& host, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto* object : host.Objects().WithPrefix(prefix)) names.push_back(object->Name);
    return names;
}

std::vector<std::string> PlaceForeignObjects(standin::THost& host, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        standin::TChartObject object;
        object.Name = name;
        object.Kind = 13;
        object.Time1 = standin::EncodeDateTime(2024, 1, 1);
        object.Price1 = 1;
        EXPECT_TRUE(host.Objects().Place(object)) << name;
    }
    return names;
}

void Set(standin::THost& host, const std::vector<std::pair<std::string, std::string>>& settings) {
    for (const auto& [name, value] : settings) {
        std::string error;
        EXPECT_TRUE(host.WriteSetting(name, value, &error)) << error;
    }
    // One call after the last write, so the plug-in takes up the new settings together.
    host.OnParamsChange();
}

}  // namespace sessiontest
