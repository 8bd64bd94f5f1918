// Generated bar data of the shape real charts have. Bars are made in UTC and
// then stamped in the data's own time zone, so a feed's weekend gap, its
// daylight-saving shifts and its session hours fall where a broker's would.
#pragma once

#include <cstdint>
#include <vector>

#include "Market.h"

namespace standin {

enum class TDataTimeZone {
    UTC,
    BrokerUSDst,  // UTC+2, UTC+3 while US daylight saving is in force (the common broker clock)
    EET,          // UTC+2, UTC+3 on EU daylight-saving dates
    NewYork,      // UTC-5, UTC-4 on US dates
    Tokyo,        // UTC+9, no daylight saving
    Sydney,       // UTC+10, UTC+11 on Australian dates; the trading week closes on Saturday morning
};

// UTC offset in hours of a zone at a UTC date-time. US dates: from the second
// Sunday of March 02:00 to the first Sunday of November 02:00 New York time
// (the rules since 2007, used for every year); EU dates: from the last Sunday
// of March to the last Sunday of October, 01:00 UTC; Australian dates: from
// the first Sunday of October 02:00 to the first Sunday of April 03:00 Sydney
// time (16:00 UTC on the Saturday before each).
double ZoneOffsetHours(TDataTimeZone zone, double utcDateTime);
// The same in minutes, at a UTC time in whole minutes since the date origin.
int ZoneOffsetMinutes(TDataTimeZone zone, int64_t utcMinutes);

struct TSampleOptions {
    // First bar, in UTC: the Sunday evening open of a forex week by default.
    double StartUTC = 0;  // 0 = 2024-03-03 22:00 UTC
    // Forex weeks, each from Sunday 17:00 to Friday 17:00 New York time
    // (22:00 or 21:00 UTC); a continuous feed runs Weeks * 7 days.
    int Weeks = 3;
    // Bars of this many minutes (1 to 1440), buckets aligned to midnight in
    // the data's own time when the period divides a day.
    int PeriodMinutes = 1;
    TDataTimeZone Zone = TDataTimeZone::BrokerUSDst;
    // A 24/7 feed: no weekend gap. Where the zone's clock falls back, the
    // repeated hour is dropped so that times keep rising.
    bool Continuous = false;
    // A feed outage: no bars for this many minutes from the first Wednesday 10:00 UTC at or after the start
    // (0 = none). The market moves on meanwhile, so the first bar after it may open away from the last close.
    int OutageMinutes = 0;
    // A holiday: no bars on the second week's Monday, midnight to midnight in the data's own time (the Monday after
    // the first week's Friday close). The market is shut, so prices pick up where they stopped, with a small gap.
    bool Holiday = false;
    uint32_t Seed = 20240303;
    double StartPrice = 1.08500;
    double PriceStep = 0.00001;  // every price is a whole number of steps; not positive = 0.00001
};

// Deterministic for the same options, on every platform (own generator,
// nothing but IEEE arithmetic). One-minute moves scaled to the price, with
// drifting trends; session-shaped volatility and integer tick volumes >= 1:
// quiet in the Asian hours, busiest when London and New York overlap. A bar
// opens at the previous close except after a weekend or holiday (a small gap)
// or an outage.
std::vector<TBar> GenerateSample(const TSampleOptions& options = {});

}  // namespace standin
