// What the session tests share: feeds in chosen clocks with their true UTC
// offsets, the daylight-saving dates worked out a second way, and the chart
// objects a plug-in left.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Host.h"
#include "SampleData.h"

namespace sessiontest {

using standin::TBar;

// A feed with the offset (hours, data time = UTC + offset) each bar was
// stamped with.
struct TFeed {
    std::string Name;
    std::vector<TBar> Bars;
    std::vector<int> TrueOffset;
    int BasePeriod = 5;
};

// A generated feed in a zone, with each bar's true offset.
TFeed ZoneFeed(const std::string& name, const standin::TSampleOptions& options);
// A UTC feed restamped at a fixed offset (for clocks the generator lacks).
TFeed FixedOffsetFeed(const std::string& name, standin::TSampleOptions options, int hours);

// The offset the week-open search gives each bar: the bar's own week's
// offset, and for the bars before the first weekend of the data (no older
// week open within reach) the offset of the week after.
std::vector<int> SearchedOffsets(const TFeed& feed);

// Daylight-saving boundaries by Sakamoto's day of week, as date-times of
// 00:00 of the Sunday.
int WeekdayOf(int year, int month, int day);  // 0 = Sunday
double NthSundayReference(int year, int month, int n);  // n = 0: last Sunday
double USStart(int year);
double USEnd(int year);
double EUStart(int year);
double EUEnd(int year);
double AUEnd(int year);    // first Sunday of April
double AUStart(int year);  // first Sunday of October

// Local clocks by the dates above, at a UTC time in whole minutes.
int LocalMinute(int64_t utcMinute, int hoursOff);  // 0 to 1439
int NewYorkOffset(int64_t utcMinute);
int LondonOffset(int64_t utcMinute);
int SydneyOffset(int64_t utcMinute);

// Text of a date-time's parts, decoded by the stand-in host's calendar.
std::string MonthDay(double dateTime);        // "3/11"
std::string HourMinute(double dateTime);      // "09:05"

std::vector<const standin::TChartObject*> ObjectsWithPrefix(const standin::THost& host, const std::string& prefix);
std::vector<std::string> NamesWithPrefix(const standin::THost& host, const std::string& prefix);

// Puts objects of the user and of other plug-ins on the chart.
std::vector<std::string> PlaceForeignObjects(standin::THost& host, const std::vector<std::string>& names);

// Writes settings and calls OnParamsChange, without recalculating.
void Set(standin::THost& host, const std::vector<std::pair<std::string, std::string>>& settings);

}  // namespace sessiontest
