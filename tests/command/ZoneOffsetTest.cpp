// The clocks of the built-in sample, on either side of the daylight-saving
// shifts of known years: US 2021-03-14 / 11-07, 2023-03-12 / 11-05,
// 2024-03-10 / 11-03 at 02:00 New York time; EU 2021-03-28 / 10-31,
// 2023-03-26 / 10-29, 2024-03-31 / 10-27 at 01:00 UTC; Australia 2023-04-02 /
// 10-01, 2024-04-07 / 10-06 at 03:00 / 02:00 Sydney time, 16:00 UTC the day before.
#include <gtest/gtest.h>

#include "DateTime.h"
#include "SampleData.h"

namespace {

using standin::TDataTimeZone;

struct TOffsetCase {
    TDataTimeZone Zone;
    int Year, Month, Day, Hour, Minute;  // UTC
    double Hours;
};

class ZoneOffset : public ::testing::TestWithParam<TOffsetCase> {};

TEST_P(ZoneOffset, FollowsTheZonesRules) {
    const TOffsetCase& c = GetParam();
    const double utc = standin::EncodeDateTime(c.Year, c.Month, c.Day, c.Hour, c.Minute);
    EXPECT_EQ(standin::ZoneOffsetHours(c.Zone, utc), c.Hours)
        << standin::FormatDateTime(utc) << " UTC in zone " << static_cast<int>(c.Zone);
    EXPECT_EQ(standin::ZoneOffsetMinutes(c.Zone, standin::MinutesOf(utc)), c.Hours * 60);
}

constexpr auto NY = TDataTimeZone::NewYork;
constexpr auto Broker = TDataTimeZone::BrokerUSDst;
constexpr auto EET = TDataTimeZone::EET;
constexpr auto Sydney = TDataTimeZone::Sydney;

INSTANTIATE_TEST_SUITE_P(
    Shifts, ZoneOffset,
    ::testing::Values(
        // 02:00 EST is 07:00 UTC; 02:00 EDT is 06:00 UTC.
        TOffsetCase{NY, 2024, 3, 10, 6, 59, -5}, TOffsetCase{NY, 2024, 3, 10, 7, 0, -4},
        TOffsetCase{NY, 2024, 11, 3, 5, 59, -4}, TOffsetCase{NY, 2024, 11, 3, 6, 0, -5},
        TOffsetCase{NY, 2023, 3, 12, 6, 59, -5}, TOffsetCase{NY, 2023, 3, 12, 7, 0, -4},
        TOffsetCase{NY, 2023, 11, 5, 5, 59, -4}, TOffsetCase{NY, 2023, 11, 5, 6, 0, -5},
        TOffsetCase{NY, 2021, 3, 14, 6, 59, -5}, TOffsetCase{NY, 2021, 3, 14, 7, 0, -4},
        TOffsetCase{NY, 2021, 11, 7, 5, 59, -4}, TOffsetCase{NY, 2021, 11, 7, 6, 0, -5},
        // A week before each shift the old offset still holds.
        TOffsetCase{NY, 2024, 3, 3, 12, 0, -5}, TOffsetCase{NY, 2024, 10, 27, 12, 0, -4},
        TOffsetCase{Broker, 2024, 3, 10, 6, 59, 2}, TOffsetCase{Broker, 2024, 3, 10, 7, 0, 3},
        TOffsetCase{Broker, 2024, 11, 3, 5, 59, 3}, TOffsetCase{Broker, 2024, 11, 3, 6, 0, 2},
        TOffsetCase{Broker, 2023, 3, 12, 7, 0, 3}, TOffsetCase{Broker, 2023, 11, 5, 6, 0, 2},
        TOffsetCase{Broker, 2024, 1, 15, 12, 0, 2}, TOffsetCase{Broker, 2024, 7, 15, 12, 0, 3},
        TOffsetCase{EET, 2024, 3, 31, 0, 59, 2}, TOffsetCase{EET, 2024, 3, 31, 1, 0, 3},
        TOffsetCase{EET, 2024, 10, 27, 0, 59, 3}, TOffsetCase{EET, 2024, 10, 27, 1, 0, 2},
        TOffsetCase{EET, 2023, 3, 26, 0, 59, 2}, TOffsetCase{EET, 2023, 3, 26, 1, 0, 3},
        TOffsetCase{EET, 2023, 10, 29, 0, 59, 3}, TOffsetCase{EET, 2023, 10, 29, 1, 0, 2},
        TOffsetCase{EET, 2021, 3, 28, 1, 0, 3}, TOffsetCase{EET, 2021, 10, 31, 1, 0, 2},
        // Between the US and the EU shift New York is on summer time, Europe not yet.
        TOffsetCase{EET, 2024, 3, 20, 12, 0, 2}, TOffsetCase{NY, 2024, 3, 20, 12, 0, -4},
        TOffsetCase{TDataTimeZone::Tokyo, 2024, 1, 15, 12, 0, 9},
        TOffsetCase{TDataTimeZone::Tokyo, 2024, 7, 15, 12, 0, 9},
        TOffsetCase{TDataTimeZone::UTC, 2024, 7, 15, 12, 0, 0},
        TOffsetCase{Sydney, 2024, 4, 6, 15, 59, 11}, TOffsetCase{Sydney, 2024, 4, 6, 16, 0, 10},
        TOffsetCase{Sydney, 2024, 10, 5, 15, 59, 10}, TOffsetCase{Sydney, 2024, 10, 5, 16, 0, 11},
        TOffsetCase{Sydney, 2023, 4, 1, 15, 59, 11}, TOffsetCase{Sydney, 2023, 4, 1, 16, 0, 10},
        TOffsetCase{Sydney, 2023, 9, 30, 15, 59, 10}, TOffsetCase{Sydney, 2023, 9, 30, 16, 0, 11},
        // Southern summer spans the turn of the year.
        TOffsetCase{Sydney, 2024, 1, 1, 0, 0, 11}, TOffsetCase{Sydney, 2024, 12, 31, 23, 59, 11},
        TOffsetCase{Sydney, 2024, 7, 15, 12, 0, 10}));

}  // namespace
