// The built-in sample has the shape of a real feed: forex weeks in the data's
// own clock, weekend gaps that move with daylight saving, sane bars on the
// price grid, session-shaped activity, and the outage and holiday it offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DateTime.h"
#include "SampleData.h"

namespace {

using standin::TBar;
using standin::TDataTimeZone;

// Generates sample series with GenerateSample under varied options and checks their stamps, gaps,
// prices and volumes. Each test leaves untouched option fields at their defaults and walks the
// returned bars from oldest to newest. Gaps reduces a series to the places where stamps do not
// follow at the expected period, so one comparison of texts covers weekends, outages, holidays and
// clock shifts. Stamps are in the clock chosen by Zone while StartUTC stays in UTC, so expected
// texts differ from zone to zone.
std::string Text(double time) { return standin::FormatDateTime(time); }

// Every break in the minute-by-minute run of bars, as "from -> to".
std::vector<std::string> Gaps(const std::vector<TBar>& bars, int period = 1) {
    // Steps are compared in minutes, because differences of fractional-day doubles are not exact.
    // Anything other than period counts, so a repeated or backward stamp is reported as well as a
    // hole. Fewer than two bars give an empty list, which is why callers also check the size.
    std::vector<std::string> gaps;
    for (size_t i = 1; i < bars.size(); ++i)
        if (standin::MinutesOf(bars[i].Time) - standin::MinutesOf(bars[i - 1].Time) != period)
            gaps.push_back(Text(bars[i - 1].Time) + " -> " + Text(bars[i].Time));
    return gaps;
}

// The reading is taken as UTC, to fit StartUTC. Utc(2024, 3, 24, 21) is a Sunday at 21:00 UTC,
// which is 17:00 in New York on summer time, the opening of the forex week.
double Utc(int y, int mo, int d, int h, int mi = 0) { return standin::EncodeDateTime(y, mo, d, h, mi); }

// StartUTC is in UTC, but First, Last and Gaps are texts in the clock of Zone.
struct TWeekCase {
    const char* Name;
    double StartUTC;  // 0: the default, Sunday 2024-03-03 22:00 UTC
    int Weeks;
    TDataTimeZone Zone;
    const char* First;
    const char* Last;
    std::vector<std::string> Gaps;
};

class SampleWeeks : public ::testing::TestWithParam<TWeekCase> {};

// Sunday 17:00 to Friday 17:00 New York time, stamped in each clock.
TEST_P(SampleWeeks, OpenAndCloseWhereTheClockSays) {
    const TWeekCase& c = GetParam();
    standin::TSampleOptions options;
    options.StartUTC = c.StartUTC;
    options.Weeks = c.Weeks;
    options.Zone = c.Zone;
    const std::vector<TBar> bars = standin::GenerateSample(options);
    ASSERT_FALSE(bars.empty());
    // Five days of 1440 minutes make 7200 bars a week, 21600 for three. The count does not depend
    // on the zone, because the daylight-saving shifts in these cases fall in the weekend and
    // change the length of the gap, not of the week.
    EXPECT_EQ(bars.size(), static_cast<size_t>(c.Weeks) * 5 * 1440);
    EXPECT_EQ(Text(bars.front().Time), c.First);
    EXPECT_EQ(Text(bars.back().Time), c.Last);
    EXPECT_EQ(Gaps(bars), c.Gaps);
}

// Worked for the UTC case: the first Friday close, 17:00 EST, is 22:00 UTC, so the last bar is
// 21:59; by Sunday New York is on EDT and 17:00 is 21:00 UTC. The broker clock shifts together
// with New York, so its weeks run from Monday 00:00 to Friday 23:59 on both sides of the shift.
// The lambda makes Name part of the test's name, so it must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Zones, SampleWeeks,
    ::testing::Values(
        // March 2024: New York moves to summer time on the 10th, Europe on the 31st.
        TWeekCase{"UTC", 0, 3, TDataTimeZone::UTC, "2024-03-03 22:00", "2024-03-22 20:59",
                  {"2024-03-08 21:59 -> 2024-03-10 21:00", "2024-03-15 20:59 -> 2024-03-17 21:00"}},
        TWeekCase{"Broker", 0, 3, TDataTimeZone::BrokerUSDst, "2024-03-04 00:00", "2024-03-22 23:59",
                  {"2024-03-08 23:59 -> 2024-03-11 00:00", "2024-03-15 23:59 -> 2024-03-18 00:00"}},
        TWeekCase{"EET", 0, 3, TDataTimeZone::EET, "2024-03-04 00:00", "2024-03-22 22:59",
                  {"2024-03-08 23:59 -> 2024-03-10 23:00", "2024-03-15 22:59 -> 2024-03-17 23:00"}},
        TWeekCase{"NewYork", 0, 3, TDataTimeZone::NewYork, "2024-03-03 17:00", "2024-03-22 16:59",
                  {"2024-03-08 16:59 -> 2024-03-10 17:00", "2024-03-15 16:59 -> 2024-03-17 17:00"}},
        TWeekCase{"Tokyo", 0, 3, TDataTimeZone::Tokyo, "2024-03-04 07:00", "2024-03-23 05:59",
                  {"2024-03-09 06:59 -> 2024-03-11 06:00", "2024-03-16 05:59 -> 2024-03-18 06:00"}},
        // Europe moves on 2024-03-31 at 01:00 UTC, inside the weekend.
        TWeekCase{"EETSpring", Utc(2024, 3, 24, 21), 2, TDataTimeZone::EET, "2024-03-24 23:00", "2024-04-05 23:59",
                  {"2024-03-29 22:59 -> 2024-04-01 00:00"}},
        TWeekCase{"BrokerLateMarch", Utc(2024, 3, 24, 21), 2, TDataTimeZone::BrokerUSDst, "2024-03-25 00:00",
                  "2024-04-05 23:59", {"2024-03-29 23:59 -> 2024-04-01 00:00"}},
        // New York goes back on 2024-11-03, Europe a week before.
        TWeekCase{"UTCAutumn", Utc(2024, 10, 27, 21), 2, TDataTimeZone::UTC, "2024-10-27 21:00", "2024-11-08 21:59",
                  {"2024-11-01 20:59 -> 2024-11-03 22:00"}},
        TWeekCase{"BrokerAutumn", Utc(2024, 10, 27, 21), 2, TDataTimeZone::BrokerUSDst, "2024-10-28 00:00",
                  "2024-11-08 23:59", {"2024-11-01 23:59 -> 2024-11-04 00:00"}},
        TWeekCase{"EETAutumn", Utc(2024, 10, 27, 21), 2, TDataTimeZone::EET, "2024-10-27 23:00", "2024-11-08 23:59",
                  {"2024-11-01 22:59 -> 2024-11-04 00:00"}},
        // Sydney closes the week on Saturday morning; Australia leaves summer time on 2024-04-06 and
        // starts it on 2024-10-05 at 16:00 UTC, inside the weekend.
        TWeekCase{"SydneyApril", Utc(2024, 3, 31, 21), 2, TDataTimeZone::Sydney, "2024-04-01 08:00",
                  "2024-04-13 06:59", {"2024-04-06 07:59 -> 2024-04-08 07:00"}},
        TWeekCase{"SydneyOctober", Utc(2024, 9, 29, 21), 2, TDataTimeZone::Sydney, "2024-09-30 07:00",
                  "2024-10-12 07:59", {"2024-10-05 06:59 -> 2024-10-07 08:00"}}),
    [](const ::testing::TestParamInfo<TWeekCase>& info) { return std::string(info.param.Name); });

// The double nearest to the price written with its decimals.
bool OnTheGrid(double price) {
    // A price passes only if printing it with five decimals and reading it back gives the
    // identical double. 1.085 prints as 1.08500 and reads back the same; 1.0850000001 prints the
    // same text but differs, so rounding residue is caught.
    char text[32];
    std::snprintf(text, sizeof text, "%.5f", price);
    return std::strtod(text, nullptr) == price;
}

TEST(Sample, BarsAreSaneAndOnThePriceGrid) {
    const std::vector<TBar> bars = standin::GenerateSample();
    ASSERT_FALSE(bars.empty());
    for (const TBar& b : bars) {
        ASSERT_LE(b.Low, std::min(b.Open, b.Close)) << Text(b.Time);
        ASSERT_GE(b.High, std::max(b.Open, b.Close)) << Text(b.Time);
        ASSERT_GT(b.Low, 0);
        ASSERT_GE(b.Volume, 1);
        ASSERT_EQ(b.Volume, std::floor(b.Volume));
        ASSERT_TRUE(OnTheGrid(b.Open) && OnTheGrid(b.High) && OnTheGrid(b.Low) && OnTheGrid(b.Close)) << Text(b.Time);
    }
    // Exact comparison works because 1.085 lies on the grid, so the literal and the grid price are
    // the same double.
    EXPECT_EQ(bars.front().Open, 1.085);
    EXPECT_TRUE(std::any_of(bars.begin(), bars.end(), [](const TBar& b) { return b.High == b.Low; }))
        << "quiet minutes give flat bars";
}

TEST(Sample, BarsOpenAtThePreviousCloseWithinAWeek) {
    const std::vector<TBar> bars = standin::GenerateSample();
    int weekOpens = 0;
    for (size_t i = 1; i < bars.size(); ++i) {
        if (standin::MinutesOf(bars[i].Time) - standin::MinutesOf(bars[i - 1].Time) == 1)
            ASSERT_EQ(bars[i].Open, bars[i - 1].Close) << Text(bars[i].Time);
        else
            ++weekOpens;
    }
    // The default three weeks have two weekends between them; the very first bar is not counted
    // because the loop starts at 1.
    EXPECT_EQ(weekOpens, 2);
}

TEST(Sample, IsTheSameForTheSameOptions) {
    standin::TSampleOptions options;
    options.Weeks = 1;
    const auto a = standin::GenerateSample(options);
    const auto b = standin::GenerateSample(options);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].Time, b[i].Time);
        ASSERT_EQ(a[i].Open, b[i].Open);
        ASSERT_EQ(a[i].High, b[i].High);
        ASSERT_EQ(a[i].Low, b[i].Low);
        ASSERT_EQ(a[i].Close, b[i].Close);
        ASSERT_EQ(a[i].Volume, b[i].Volume);
    }
    options.Seed += 1;
    const auto c = standin::GenerateSample(options);
    ASSERT_EQ(c.size(), a.size());
    size_t same = 0;
    // Each comparison adds 0 or 1. Some closes may coincide by chance on the price grid, so the
    // limit is half: fewer than 3600 of 7200.
    for (size_t i = 0; i < a.size(); ++i) same += a[i].Close == c[i].Close;
    EXPECT_LT(same, a.size() / 2) << "another seed gives another path";
}

TEST(Sample, BusiestWhenLondonAndNewYorkOverlap) {
    standin::TSampleOptions options;
    options.Zone = TDataTimeZone::UTC;
    const std::vector<TBar> bars = standin::GenerateSample(options);
    double asiaRange = 0, asiaVolume = 0, overlapRange = 0, overlapVolume = 0;
    int asia = 0, overlap = 0;
    for (const TBar& b : bars) {
        // The hour is in UTC because Zone is set so; in another clock the same bounds would pick
        // other sessions.
        const int hour = standin::DecodeDateTime(b.Time).Hour;
        if (hour >= 0 && hour < 6) {
            asiaRange += b.High - b.Low;
            asiaVolume += b.Volume;
            ++asia;
        } else if (hour >= 12 && hour < 16) {
            overlapRange += b.High - b.Low;
            overlapVolume += b.Volume;
            ++overlap;
        }
    }
    ASSERT_GT(asia, 0);
    ASSERT_GT(overlap, 0);
    EXPECT_GT(overlapRange / overlap, 2 * asiaRange / asia);
    EXPECT_GT(overlapVolume / overlap, 3 * asiaVolume / asia);
}

TEST(Sample, AnOutageLeavesOutItsMinutes) {
    standin::TSampleOptions options;
    options.Zone = TDataTimeZone::UTC;
    options.OutageMinutes = 90;
    const std::vector<TBar> bars = standin::GenerateSample(options);
    EXPECT_EQ(bars.size(), 3u * 7200 - 90);
    // The outage removes 10:00 to 11:29 on the Wednesday of the first week, 90 minutes, so the bar
    // after 09:59 is 11:30. The weekend gaps stay as they are without it.
    const std::vector<std::string> expected = {"2024-03-06 09:59 -> 2024-03-06 11:30",
                                               "2024-03-08 21:59 -> 2024-03-10 21:00",
                                               "2024-03-15 20:59 -> 2024-03-17 21:00"};
    EXPECT_EQ(Gaps(bars), expected);
}

TEST(Sample, AHolidayShutsTheSecondMondayOfTheDataClock) {
    standin::TSampleOptions options;
    options.Holiday = true;
    options.Zone = TDataTimeZone::UTC;
    auto bars = standin::GenerateSample(options);
    EXPECT_EQ(bars.size(), 3u * 7200 - 1440);
    // In UTC the second week opens on Sunday at 21:00, so three hours trade before Monday the 11th
    // is left out from 00:00 to 23:59. The holiday is therefore a gap of its own.
    std::vector<std::string> expected = {"2024-03-08 21:59 -> 2024-03-10 21:00", "2024-03-10 23:59 -> 2024-03-12 00:00",
                                         "2024-03-15 20:59 -> 2024-03-17 21:00"};
    EXPECT_EQ(Gaps(bars), expected);

    // In the broker clock the week opens at Monday 00:00, so the holiday joins the weekend in one
    // gap. The same 1440 bars are missing.
    options.Zone = TDataTimeZone::BrokerUSDst;
    bars = standin::GenerateSample(options);
    EXPECT_EQ(bars.size(), 3u * 7200 - 1440);
    expected = {"2024-03-08 23:59 -> 2024-03-12 00:00", "2024-03-15 23:59 -> 2024-03-18 00:00"};
    EXPECT_EQ(Gaps(bars), expected);
}

TEST(Sample, AContinuousFeedRunsEveryMinute) {
    standin::TSampleOptions options;
    options.Continuous = true;
    options.Weeks = 1;
    options.Zone = TDataTimeZone::UTC;
    auto bars = standin::GenerateSample(options);
    EXPECT_EQ(bars.size(), 10080u);
    EXPECT_TRUE(Gaps(bars).empty());

    // New York springs forward on 2024-03-10: 02:00 to 02:59 never happens.
    options.Weeks = 2;
    options.Zone = TDataTimeZone::NewYork;
    bars = standin::GenerateSample(options);
    // No minute is lost, only the stamps jump: 06:59 UTC is 01:59 EST and 07:00 UTC is 03:00 EDT.
    // Hence the full 2 * 10080 bars together with one gap.
    EXPECT_EQ(bars.size(), 20160u);
    EXPECT_EQ(Gaps(bars), std::vector<std::string>{"2024-03-10 01:59 -> 2024-03-10 03:00"});

    // ... and falls back on 2024-11-03: the repeated hour is dropped.
    options.StartUTC = Utc(2024, 10, 27, 22);
    bars = standin::GenerateSample(options);
    // Sixty of the 20160 minutes would repeat the stamps 01:00 to 01:59. Had they been kept, Gaps
    // would report the step back from 01:59 to 01:00.
    EXPECT_EQ(bars.size(), 20160u - 60);
    EXPECT_TRUE(Gaps(bars).empty());
}

TEST(Sample, LongerBarsGroupTheSameMinutes) {
    standin::TSampleOptions options;
    options.Weeks = 1;
    const std::vector<TBar> minutes = standin::GenerateSample(options);
    options.PeriodMinutes = 5;
    const std::vector<TBar> fives = standin::GenerateSample(options);
    std::vector<TBar> grouped;
    for (const TBar& m : minutes) {
        // Integer division rounds down to the five-minute start, so 10:07 goes to the bar of
        // 10:05.
        const double start = standin::FromMinutes(standin::MinutesOf(m.Time) / 5 * 5);
        // Comparing the doubles exactly works because equal minute numbers pass through the same
        // FromMinutes call.
        if (grouped.empty() || grouped.back().Time != start) {
            grouped.push_back(m);
            grouped.back().Time = start;
            continue;
        }
        TBar& g = grouped.back();
        g.High = std::max(g.High, m.High);
        g.Low = std::min(g.Low, m.Low);
        g.Close = m.Close;
        g.Volume += m.Volume;
    }
    ASSERT_EQ(fives.size(), grouped.size());
    for (size_t i = 0; i < fives.size(); ++i) {
        ASSERT_EQ(fives[i].Time, grouped[i].Time) << i;
        ASSERT_EQ(fives[i].Open, grouped[i].Open) << Text(fives[i].Time);
        ASSERT_EQ(fives[i].High, grouped[i].High) << Text(fives[i].Time);
        ASSERT_EQ(fives[i].Low, grouped[i].Low) << Text(fives[i].Time);
        ASSERT_EQ(fives[i].Close, grouped[i].Close) << Text(fives[i].Time);
        ASSERT_EQ(fives[i].Volume, grouped[i].Volume) << Text(fives[i].Time);
    }

    // Four-hour bars of the broker clock open at 00, 04, .. 20.
    options.PeriodMinutes = 240;
    const std::vector<TBar> h4 = standin::GenerateSample(options);
    // Five days of six four-hour bars.
    EXPECT_EQ(h4.size(), 30u);
    for (const TBar& b : h4) {
        const auto t = standin::DecodeDateTime(b.Time);
        EXPECT_EQ(t.Hour % 4, 0) << Text(b.Time);
        EXPECT_EQ(t.Minute, 0) << Text(b.Time);
    }
}

TEST(Sample, NoWeeksNoBars) {
    standin::TSampleOptions options;
    // Zero weeks really means none, unlike a StartUTC of 0, which selects the default start.
    options.Weeks = 0;
    EXPECT_TRUE(standin::GenerateSample(options).empty());
}

}  // namespace
