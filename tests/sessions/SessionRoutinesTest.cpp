// The family's routines on their own: the daylight-saving rules, the
// detection of the data's UTC offset and the object name builder, linked
// into this program and served by the stand-in host.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "BarTable.h"
#include "DataUTCOffset.h"
#include "DateTime.h"
#include "DaylightSaving.h"
#include "Host.h"
#include "IndicatorInterfaceUnit.h"
#include "PrefixedObjectName.h"
#include "SessionTestSupport.h"

namespace {

using standin::EncodeDateTime;
using standin::TBar;
using vqxtest::At;
using namespace sessiontest;

constexpr double kMinute = 1.0 / 1440.0;

// Puts the routines' globals into one known state before each test: detection on, manual offset 0,
// cached offset 0 and no detected week. These globals belong to the linked units, not to the
// fixture, so values set by one test would otherwise reach the next.
class TimeZoneComponent : public ::testing::Test {
protected:
    TimeZoneComponent() {
        // The unit is initialised before the host attaches to its record, and the market is set
        // only later, by Show.
        InitializeIndicatorInterfaceUnit();
        host.AttachRecord(IntrfProcsRec);
        AutoDetectDataOffset = 1;
        ManualDataOffset = 0;
        // Cleared on its own because ForgetDetectedWeek drops the week key but keeps the offset.
        CachedDataOffset = 0;
        ForgetDetectedWeek();
    }
    // Initialising again after the finalisation leaves the unit ready for whichever test comes
    // next. The host is a member, so it is still alive while this body runs.
    ~TimeZoneComponent() override {
        FinalizeIndicatorInterfaceUnit();
        InitializeIndicatorInterfaceUnit();
    }
    // Replaces the market and then syncs the chart to it. The cached offset and week are left
    // alone, so a test that shows a second market must reset them itself if it needs a fresh
    // start.
    void Show(const std::vector<TBar>& bars, int basePeriod) {
        host.SetMarket(standin::TMarket(bars, basePeriod), basePeriod);
        host.SyncChart();
    }
    standin::THost host;
};

// Hourly bars from a time on, count of them.
std::vector<TBar> Hourly(const char* first, int count) {
    std::vector<TBar> bars;
    // Times are counted in whole minutes from the start, so no rounding error builds up from bar
    // to bar. With 133 bars from Monday 00:00 the last is 132 hours on, at Saturday 12:00.
    const int64_t start = standin::MinutesOf(At(first));
    for (int i = 0; i < count; ++i) bars.push_back({standin::FromMinutes(start + 60 * i), 1.1, 1.1002, 1.0998, 1.1, 10});
    return bars;
}

// Appends b to a copy of a. Nothing is sorted, so b has to start after the last bar of a; the
// space between them is the gap under test.
std::vector<TBar> Joined(std::vector<TBar> a, const std::vector<TBar>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An n of 0 asks for the last Sunday of the month. The table includes a month that begins on a
// Sunday (1 March 2026), months that end on one, and February in a leap year.
TEST_F(TimeZoneComponent, NthSundayOnHandCheckedDates) {
    const struct {
        int year, month, n;
        const char* expected;
    } cases[] = {
        {2024, 3, 2, "2024-03-10"},  {2024, 11, 1, "2024-11-03"}, {2024, 3, 0, "2024-03-31"},
        {2024, 10, 0, "2024-10-27"}, {2024, 12, 0, "2024-12-29"}, {2026, 3, 1, "2026-03-01"},
        {2026, 3, 2, "2026-03-08"},  {2024, 4, 1, "2024-04-07"},  {2024, 10, 1, "2024-10-06"},
        {2021, 2, 0, "2021-02-28"},  {2024, 2, 0, "2024-02-25"},  {2023, 12, 0, "2023-12-31"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NthSunday(c.year, c.month, c.n), At(c.expected)) << c.year << "-" << c.month << " n " << c.n;
}

// Compares every year with an independent calculation, over the month and n pairs that the three
// rules use and a few others. The hand-checked dates above guard against both calculations being
// wrong in the same way.
TEST_F(TimeZoneComponent, NthSundayAgreesWithADayOfWeekReferenceFrom2007To2030) {
    const int months[][2] = {{3, 2}, {11, 1}, {3, 0}, {10, 0}, {4, 1}, {10, 1}, {12, 0}, {2, 0}, {1, 1}};
    for (int year = 2007; year <= 2030; ++year)
        for (const auto& [month, n] : months)
            EXPECT_EQ(NthSunday(year, month, n), NthSundayReference(year, month, n))
                << year << "-" << month << " n " << n;
}

// Each rule flips exactly at 00:00 of its Sunday: a second before it is the
// old season, the boundary itself the new one.
TEST_F(TimeZoneComponent, TheThreeRulesSwitchAtMidnightOfTheirSundaysFrom2007To2030) {
    // One second as a fraction of a day, the unit of all the times here.
    const double second = 1.0 / 86400.0;
    for (int year = 2007; year <= 2030; ++year) {
        SCOPED_TRACE(year);
        EXPECT_FALSE(IsUSDaylightTime(USStart(year) - second));
        EXPECT_TRUE(IsUSDaylightTime(USStart(year)));
        EXPECT_TRUE(IsUSDaylightTime(USEnd(year) - second));
        EXPECT_FALSE(IsUSDaylightTime(USEnd(year)));
        EXPECT_FALSE(IsEUDaylightTime(EUStart(year) - second));
        EXPECT_TRUE(IsEUDaylightTime(EUStart(year)));
        EXPECT_TRUE(IsEUDaylightTime(EUEnd(year) - second));
        EXPECT_FALSE(IsEUDaylightTime(EUEnd(year)));
        // The Australian season runs over the new year, so within one calendar year its end in
        // April comes before its start in October. That is why the end is checked first and 1
        // January counts as daylight time.
        EXPECT_TRUE(IsAUDaylightTime(AUEnd(year) - second));
        EXPECT_FALSE(IsAUDaylightTime(AUEnd(year)));
        EXPECT_FALSE(IsAUDaylightTime(AUStart(year) - second));
        EXPECT_TRUE(IsAUDaylightTime(AUStart(year)));
        // Midsummer and midwinter of each hemisphere.
        EXPECT_TRUE(IsUSDaylightTime(EncodeDateTime(year, 7, 1, 12)));
        EXPECT_FALSE(IsUSDaylightTime(EncodeDateTime(year, 1, 1, 12)));
        EXPECT_TRUE(IsEUDaylightTime(EncodeDateTime(year, 7, 1, 12)));
        EXPECT_FALSE(IsEUDaylightTime(EncodeDateTime(year, 12, 31, 23, 59, 59)));
        EXPECT_TRUE(IsAUDaylightTime(EncodeDateTime(year, 1, 1)));
        EXPECT_FALSE(IsAUDaylightTime(EncodeDateTime(year, 7, 1, 12)));
    }
    // These dates are written out, so they hold the rules to the calendar without relying on the
    // USStart family of helpers.
    EXPECT_TRUE(IsUSDaylightTime(At("2024-03-10")));
    EXPECT_FALSE(IsUSDaylightTime(At("2024-11-03")));
    EXPECT_TRUE(IsEUDaylightTime(At("2024-03-31")));
    EXPECT_FALSE(IsEUDaylightTime(At("2024-10-27")));
    EXPECT_FALSE(IsAUDaylightTime(At("2024-04-07")));
    EXPECT_TRUE(IsAUDaylightTime(At("2024-10-06")));
}

// The week opens at 17:00 in New York, which is 21:00 UTC in US summer time and 22:00 in winter.
// The offset is the data's hour less that, wrapped by 24 where needed: Tokyo in winter gives 7 -
// 22 + 24 = 9. The weekday settles the ambiguous hours: 10:00 in winter is -12 on a Sunday but +12
// on a Monday. The bar a second early must give 0, so the hour has to be rounded; cutting 20:59:59
// down to 20 would give -1.
TEST_F(TimeZoneComponent, OffsetFromTheHourTheWeekOpens) {
    const struct {
        const char* feed;
        const char* open;  // data time of the week's first bar
        int expected;
    } cases[] = {
        {"broker clock, US summer (0 - 21 wraps)", "2024-03-11 00:00", 3},
        {"broker clock, US winter (0 - 22 wraps)", "2024-03-04 00:00", 2},
        {"UTC, US summer", "2024-03-10 21:00", 0},
        {"UTC, US winter", "2024-03-03 22:00", 0},
        {"New York, summer", "2024-03-10 17:00", -4},
        {"New York, winter", "2024-03-03 17:00", -5},
        {"Tokyo, winter", "2024-03-04 07:00", 9},
        {"Tokyo, summer", "2024-03-11 06:00", 9},
        {"stamped a second early", "2024-03-10 20:59:59", 0},
        {"UTC-12 opens on Sunday", "2024-03-03 10:00", -12},
        {"UTC+12 opens on Monday", "2024-03-04 10:00", 12},
        {"UTC+13, winter", "2024-03-04 11:00", 13},
        {"UTC+13, summer", "2024-03-11 10:00", 13},
        {"UTC+14, winter", "2024-03-04 12:00", 14},
        {"UTC+14, summer", "2024-03-11 11:00", 14},
        {"UTC-10 opens on Sunday", "2024-03-03 12:00", -10},
    };
    for (const auto& c : cases) EXPECT_EQ(WeekOpenOffset(At(c.open)), c.expected) << c.feed;
}

// Every bar of every feed, checked against the offset it was stamped with.
TEST_F(TimeZoneComponent, DetectedOffsetOfEveryBarOfEachFeed) {
    using Zone = standin::TDataTimeZone;
    // Five weeks from 2 March 2024 take in 10 March (US) and 31 March (EU). Four weeks from 12
    // October take in 27 October (EU) and 3 November (US). Between such dates the two regions are
    // in different seasons, so a routine using the wrong region's rule would be an hour out.
    standin::TSampleOptions spring;
    spring.StartUTC = At("2024-03-02 00:00");  // covers the US and the EU spring shifts
    spring.Weeks = 5;
    spring.PeriodMinutes = 5;
    standin::TSampleOptions autumn = spring;
    autumn.StartUTC = At("2024-10-12 00:00");  // the EU and then the US autumn shifts
    autumn.Weeks = 4;

    std::vector<TFeed> feeds;
    const std::pair<const char*, Zone> zones[] = {{"UTC", Zone::UTC},          {"broker", Zone::BrokerUSDst},
                                                   {"EET", Zone::EET},          {"New York", Zone::NewYork},
                                                   {"Tokyo", Zone::Tokyo}};
    for (const auto& [name, zone] : zones) {
        // Both option sets are reused for each zone, so the zone must be set before either feed is
        // built. The loop leaves its last zone in them, which is why the feeds copied from spring
        // further down set their own.
        spring.Zone = autumn.Zone = zone;
        feeds.push_back(ZoneFeed(std::string(name) + " spring", spring));
        feeds.push_back(ZoneFeed(std::string(name) + " autumn", autumn));
    }
    for (int hours : {-12, 12, 13, 14}) feeds.push_back(FixedOffsetFeed("UTC" + std::to_string(hours), spring, hours));
    // Sydney closes its week on Saturday morning, on both sides of each Australian switch.
    standin::TSampleOptions sydney = spring;
    sydney.Zone = Zone::Sydney;
    sydney.Weeks = 4;
    sydney.StartUTC = At("2024-03-23 00:00");
    feeds.push_back(ZoneFeed("Sydney, April", sydney));
    sydney.StartUTC = At("2024-09-21 00:00");
    feeds.push_back(ZoneFeed("Sydney, October", sydney));
    standin::TSampleOptions holiday = spring;
    holiday.Zone = Zone::BrokerUSDst;
    holiday.Holiday = true;
    feeds.push_back(ZoneFeed("broker with a Monday holiday", holiday));
    // Copied from the holiday options, so the holiday has to be switched off again. The outage
    // lasts 10 hours, well under the day and a half that a gap must exceed to count as a weekend.
    standin::TSampleOptions outage = holiday;
    outage.Holiday = false;
    outage.OutageMinutes = 600;
    feeds.push_back(ZoneFeed("broker with an outage", outage));

    for (const TFeed& feed : feeds) {
        SCOPED_TRACE(feed.Name);
        Show(feed.Bars, feed.BasePeriod);
        // Without this reset the first bars of a feed could be answered from the week or the
        // offset found for the feed before it.
        CachedDataOffset = 0;
        ForgetDetectedWeek();
        // The offsets a correct search should arrive at, oldest bar first. They can differ from
        // the offset a bar was stamped with, for instance in a first week that has no weekend
        // before it.
        const std::vector<int> expected = SearchedOffsets(feed);
        const auto n = static_cast<int32_t>(feed.Bars.size());
        int wrong = 0;
        // Series indexes count back from the newest bar at 0, while the vectors run oldest first,
        // so n - 1 - index converts one to the other. With 100 bars, index 99 is element 0.
        for (int32_t index = n - 1; index >= 0; --index) {
            const int got = DetectDataUTCOffset(index);
            const int want = expected[static_cast<size_t>(n - 1 - index)];
            // Counts every mismatch but prints only the first three, so a wrong rule does not
            // flood the log with thousands of bars.
            if (got != want && ++wrong <= 3)
                ADD_FAILURE() << "bar " << standin::FormatDateTime(host.Market().BaseBars()[n - 1 - index].Time)
                              << ": " << got << ", expected " << want;
        }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_EQ(host.Violations().Count(), 0u) << host.Violations().Summary();
}

// Tokyo closes its week on Saturday morning. The holiday week opens on
// Tuesday 00:00, which reads as 0 - 21 + 24 = 3 in US summer time, and the
// first week, with no weekend behind it, takes that; the holiday week's
// Saturday bars close it, and the normal week after keeps its own 9.
TEST_F(TimeZoneComponent, AfterAMondayHolidayOnATokyoFeedTheNextWeekKeepsItsOwnOffset) {
    standin::TSampleOptions options;
    options.StartUTC = At("2024-03-02 00:00");
    options.Weeks = 4;
    options.PeriodMinutes = 5;
    options.Zone = standin::TDataTimeZone::Tokyo;
    options.Holiday = true;
    const TFeed feed = ZoneFeed("Tokyo", options);
    Show(feed.Bars, feed.BasePeriod);
    const double normalWeekOpen = At("2024-03-18 06:00");  // Sunday 17:00 in New York
    // The expected values split at this bar, so it must exist exactly once for the checks below to
    // mean anything.
    ASSERT_EQ(std::count_if(feed.Bars.begin(), feed.Bars.end(), [&](const TBar& b) { return b.Time == normalWeekOpen; }),
              1);
    // The answer for a bar must not depend on the order of the calls, though the cache is filled
    // by whichever week is asked for first. Both directions therefore start from an empty cache
    // and expect the same split.
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "newest bar first" : "oldest bar first");
        CachedDataOffset = 0;
        ForgetDetectedWeek();
        const auto n = static_cast<int32_t>(feed.Bars.size());
        int wrong = 0;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t index = backwards ? k : n - 1 - k;
            const double time = feed.Bars[static_cast<size_t>(n - 1 - index)].Time;
            const int want = time < normalWeekOpen ? 3 : 9;
            const int got = DetectDataUTCOffset(index);
            if (got != want && ++wrong <= 3) ADD_FAILURE() << standin::FormatDateTime(time) << ": " << got;
        }
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_EQ(host.Violations().Count(), 0u) << host.Violations().Summary();
}

TEST_F(TimeZoneComponent, TheFirstWeekWithNoWeekendBeforeItTakesTheWeekAfter) {
    standin::TSampleOptions options;  // broker clock from 3 March 2024: +2, then +3 from 10 March
    options.PeriodMinutes = 15;
    options.Weeks = 2;
    Show(standin::GenerateSample(options), 15);
    const int32_t oldest = host.ChartBarCount() - 1;
    // The oldest bar was stamped at +2, but no gap comes before it to show its own week's opening.
    // The search uses the next opening instead, Monday 11 March 00:00, which gives 0 - 21 + 24 =
    // 3.
    EXPECT_EQ(DetectDataUTCOffset(oldest), 3);
    EXPECT_EQ(DetectDataUTCOffset(0), 3);
}

TEST_F(TimeZoneComponent, AContinuousFeedNeverDetectsAndKeepsTheLastOffset) {
    standin::TSampleOptions options;
    options.Continuous = true;
    options.PeriodMinutes = 15;
    Show(standin::GenerateSample(options), 15);
    // At 96 bars a day, a step of 97 moves the sampled time of day by 15 minutes each time.
    for (int32_t i = host.ChartBarCount() - 1; i >= 0; i -= 97) EXPECT_EQ(DetectDataUTCOffset(i), 0);
    // A key of -1 means that no week has been detected; a failed search must leave it so.
    EXPECT_EQ(CachedWeekKey, -1);

    // A proper week open, then more than a search's reach of bars with no gap:
    // the later weeks keep what the first found.
    Show(Joined(Hourly("2024-03-04 00:00", 120), Hourly("2024-03-11 00:00", 400)), 60);
    CachedDataOffset = 0;
    ForgetDetectedWeek();
    // The first run ends on Friday 23:00, so the opening on 11 March is the only weekend gap. The
    // 400 bars after it reach 27 March, and those later weeks can only keep the cached 3.
    for (int32_t i = host.ChartBarCount() - 1; i >= 0; --i) ASSERT_EQ(DetectDataUTCOffset(i), 3) << "bar " << i;
    EXPECT_EQ(host.Violations().Count(), 0u) << host.Violations().Summary();
}

TEST_F(TimeZoneComponent, AGapOfExactlyOneAndAHalfDaysIsNoWeekend) {
    // Saturday 12:00 to Monday 00:00 is 1.5 days exactly (both times are exact Doubles).
    Show(Joined(Hourly("2024-03-04 00:00", 133), Hourly("2024-03-11 00:00", 20)), 60);
    // Confirms that the gap is exactly the limit. The limit itself does not count as a weekend,
    // only a longer gap does.
    ASSERT_EQ(host.Market().BaseBars()[133].Time - host.Market().BaseBars()[132].Time, 1.5);
    EXPECT_EQ(DetectDataUTCOffset(0), 0);
    EXPECT_EQ(CachedWeekKey, -1);

    // An hour more, and Monday 00:00 during US summer time opens the week: 0 - 21 + 24.
    Show(Joined(Hourly("2024-03-04 00:00", 132), Hourly("2024-03-11 00:00", 20)), 60);
    EXPECT_EQ(DetectDataUTCOffset(0), 3);

    // Day 32768, Sunday 17 September 1989, starts a binade: Friday 14:00 and
    // Sunday 02:00 lie 1.500000000003638 days apart as Doubles.
    ForgetDetectedWeek();
    CachedDataOffset = 0;
    Show(Joined(Hourly("1989-09-11 00:00", 111), Hourly("1989-09-17 02:00", 20)), 60);
    // The real gap is 36 hours, but the subtraction comes out slightly above 1.5. A bare
    // comparison with 1.5 would take it for a weekend and give 5, so the detection has to allow
    // for rounding in the Doubles.
    ASSERT_GT(host.Market().BaseBars()[111].Time - host.Market().BaseBars()[110].Time, 1.5);
    EXPECT_EQ(DetectDataUTCOffset(0), 0);
    EXPECT_EQ(CachedWeekKey, -1);
    // An hour more, and Sunday 02:00 in US summer time opens the week: 2 - 21 + 24.
    Show(Joined(Hourly("1989-09-11 00:00", 110), Hourly("1989-09-17 02:00", 20)), 60);
    EXPECT_EQ(DetectDataUTCOffset(0), 5);
    EXPECT_EQ(host.Violations().Count(), 0u) << host.Violations().Summary();
}

// Follows the reads of SeriesTime to tell a real search from a remembered answer, since the offset
// returned is 0 in all the failing cases. The counts are reset before each call so that they cover
// that call alone.
TEST_F(TimeZoneComponent, AFailedSearchIsRepeatedAtTheNextCallForTheWeekAndASuccessIsNot) {
    Show(Joined(Hourly("2024-03-04 00:00", 133), Hourly("2024-03-11 00:00", 20)), 60);
    host.ResetCallCounts();
    EXPECT_EQ(DetectDataUTCOffset(0), 0);
    EXPECT_GT(host.CallCount("SeriesTime"), 0u);
    host.ResetCallCounts();
    EXPECT_EQ(DetectDataUTCOffset(5), 0);  // same week, searched again
    EXPECT_GT(host.CallCount("SeriesTime"), 0u);
    // The same search over the same series would read the same times: skipped.
    host.ResetCallCounts();
    EXPECT_EQ(DetectDataUTCOffset(5), 0);
    EXPECT_EQ(host.CallCount("SeriesTime"), 0u);
    // Once the series has grown, it runs again.
    auto grown = Joined(Hourly("2024-03-04 00:00", 133), Hourly("2024-03-11 00:00", 21));
    // One bar is added at the new end, so the bar that was index 5 is now index 6. The call below
    // asks about the same bar, and only the longer series is a reason to search again.
    host.Market() = standin::TMarket(grown, 60);
    host.SyncChart();
    host.ResetCallCounts();
    EXPECT_EQ(DetectDataUTCOffset(6), 0);
    EXPECT_GT(host.CallCount("SeriesTime"), 0u);

    Show(Joined(Hourly("2024-03-04 00:00", 132), Hourly("2024-03-11 00:00", 20)), 60);
    EXPECT_EQ(DetectDataUTCOffset(0), 3);
    const int64_t week = CachedWeekKey;
    // The key is the whole day number divided by 7. 11 March 2024 is day 45362, giving 6480, and
    // 6480 * 7 = 45360 is Saturday 9 March, so a key runs from Saturday to Friday.
    EXPECT_EQ(week, static_cast<int64_t>(At("2024-03-11 19:00")) / 7);
    host.ResetCallCounts();
    EXPECT_EQ(DetectDataUTCOffset(5), 3);
    EXPECT_EQ(host.TotalCalls(), 1u);  // the bar's time, nothing more
}

TEST_F(TimeZoneComponent, AFullPassSearchesOncePerWeekWithinTheReadLimit) {
    // On a Sydney clock each week's Saturday bars carry the next week's key.
    for (const auto zone : {standin::TDataTimeZone::BrokerUSDst, standin::TDataTimeZone::Sydney}) {
        SCOPED_TRACE(static_cast<int>(zone));
        standin::TSampleOptions options;
        options.PeriodMinutes = 5;
        options.Weeks = 3;
        options.Zone = zone;
        Show(standin::GenerateSample(options), 5);
        ForgetDetectedWeek();
        // Collects the distinct week keys in the data with the same division the cache uses, so
        // the expected number of searches follows from the bars and not from options.Weeks.
        std::set<int64_t> weeks;
        for (const TBar& bar : host.Market().BaseBars()) weeks.insert(static_cast<int64_t>(bar.Time) / 7);
        host.ResetCallCounts();
        for (int32_t i = host.ChartBarCount() - 1; i >= 0; --i) DetectDataUTCOffset(i);
        // Each search makes one bar lookup, so this count is the number of searches. A higher one
        // would mean that a week was searched again after it had been found.
        EXPECT_EQ(host.CallCount("SeriesBarAt"), weeks.size());
        // A ceiling, not an exact count: 524 time reads for each week key, or 1572 for three keys.
        EXPECT_LE(host.CallCount("SeriesTime"), weeks.size() * 2 * 131 * 2);
    }
}

TEST_F(TimeZoneComponent, WithDetectionOffTheManualOffsetIsUsedAndTheCacheLeftAlone) {
    standin::TSampleOptions options;
    options.PeriodMinutes = 15;
    Show(standin::GenerateSample(options), 15);
    // Fills the cache first, so that the checks below can show it survives the manual mode.
    EXPECT_EQ(DetectDataUTCOffset(0), 3);
    const int64_t week = CachedWeekKey;
    AutoDetectDataOffset = 0;
    ManualDataOffset = 3;
    host.ResetCallCounts();
    for (int32_t i = host.ChartBarCount() - 1; i >= 0; i -= 50) EXPECT_EQ(DetectDataUTCOffset(i), 3);
    // The manual offset equals the detected one here, so the returned value alone proves nothing.
    // The absence of series reads shows that no search took place.
    EXPECT_EQ(host.CallCount("SeriesBarAt") + host.CallCount("SeriesTime"), 0u);
    EXPECT_EQ(CachedWeekKey, week);
    ManualDataOffset = -7;
    EXPECT_EQ(DetectDataUTCOffset(0), -7);
    // The call returned -7, yet the cache still holds the detected 3, so switching detection back
    // on does not start from the manual value.
    EXPECT_EQ(CachedDataOffset, 3);
}

TEST_F(TimeZoneComponent, ForgettingTheWeekSearchesAgainAndKeepsTheOffset) {
    standin::TSampleOptions options;
    options.PeriodMinutes = 15;
    Show(standin::GenerateSample(options), 15);
    EXPECT_EQ(DetectDataUTCOffset(0), 3);
    ForgetDetectedWeek();
    EXPECT_EQ(CachedWeekKey, -1);
    EXPECT_EQ(CachedDataOffset, 3);
    host.ResetCallCounts();
    EXPECT_EQ(DetectDataUTCOffset(0), 3);
    // The offset is 3 either way; the single lookup is what shows that the week was searched for
    // again.
    EXPECT_EQ(host.CallCount("SeriesBarAt"), 1u);
}

TEST_F(TimeZoneComponent, WithoutAnHourSeriesOrBarLookupTheOffsetStaysAsItWas) {
    std::vector<TBar> daily;
    for (int d = 0; d < 30; ++d) daily.push_back({At("2024-03-01") + d, 1.1, 1.11, 1.09, 1.1, 100});
    // The base bars are daily, so there are no hourly times from which to read an opening.
    Show(daily, 1440);
    EXPECT_EQ(DetectDataUTCOffset(0), 0);
    EXPECT_EQ(DetectDataUTCOffset(29), 0);
    EXPECT_EQ(host.Violations().Count(), 0u) << host.Violations().Summary();
}

TEST_F(TimeZoneComponent, UTCOfABarTakesTheOffsetInWholeHoursAsAFraction) {
    Show(Joined(Hourly("2024-03-04 00:00", 120), Hourly("2024-03-11 00:00", 30)), 60);
    const double t = host.Market().BaseBars().back().Time;  // 2024-03-12 05:00 data time, UTC+3
    // No detection is called first and the cached offset starts at 0, so BarTimeUTC has to arrive
    // at the 3 by itself. The comparison is exact, which requires the hours to be taken off as the
    // fraction 3 / 24.
    EXPECT_EQ(BarTimeUTC(t), t - 3.0 / 24.0);
    EXPECT_EQ(standin::FormatDateTime(BarTimeUTC(t)), "2024-03-12 02:00");
}

// Times reach the name in whole minutes, rounded half up, in 64 bits.
TEST(PrefixedObjectName, PrefixKeyAndRoundedMinutes) {
    // The day number times 1440 plus the minutes since midnight: 45362 * 1440 + 540 = 65321820 for
    // 09:00. The cases below lie less than a minute either side of it, so 20 seconds past rounds
    // down and 40 seconds past rounds up.
    const int64_t minutes = standin::DaysFromCivil(2024, 3, 11) * 1440 + 9 * 60;
    const struct {
        double time;
        int64_t expected;
    } cases[] = {
        {EncodeDateTime(2024, 3, 11, 9, 0), minutes},
        {EncodeDateTime(2024, 3, 11, 9, 0, 20), minutes},
        {EncodeDateTime(2024, 3, 11, 9, 0, 40), minutes + 1},
        {EncodeDateTime(2024, 3, 11, 8, 59, 31), minutes},
        {EncodeDateTime(2024, 3, 11, 8, 59, 29), minutes - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrefixedObjectName("vmsr_", 1, c.time), "vmsr_1_" + std::to_string(c.expected))
            << standin::FormatDateTime(c.time);
    EXPECT_EQ(PrefixedObjectName("vmmc_", 240, 0.0), "vmmc_240_0");
    // No separator is put between prefix and key, so a prefix brings its own underscore if it
    // wants one. A negative key keeps its sign, and one day is 1440 minutes.
    EXPECT_EQ(PrefixedObjectName("p", -3, 1.0), "p-3_1440");
    // Far beyond 32 bits of minutes.
    EXPECT_EQ(PrefixedObjectName("x", 7, 2000000.0), "x7_2880000000");
}

}  // namespace

// Builds its own host because the fixture's is constructed with default options before a test body
// runs. It therefore repeats the fixture's setup and cleanup by hand. With the lookup present, a
// 15-minute sample like this one gives 3, so the 0 expected here comes from the empty slot.
TEST(TimeZoneComponentNoLookup, AnEmptyBarLookupSlotLeavesTheOffsetAsItWas) {
    standin::THostOptions options;
    // Has to be set before the host is constructed from these options.
    options.NoSeriesBarAt = true;
    standin::THost host(options);
    InitializeIndicatorInterfaceUnit();
    host.AttachRecord(IntrfProcsRec);
    AutoDetectDataOffset = 1;
    CachedDataOffset = 0;
    ForgetDetectedWeek();
    standin::TSampleOptions sample;
    sample.PeriodMinutes = 15;
    host.SetMarket(standin::TMarket(standin::GenerateSample(sample), 15), 15);
    host.SyncChart();
    EXPECT_EQ(DetectDataUTCOffset(0), 0);
    EXPECT_EQ(CachedWeekKey, -1);
    EXPECT_EQ(host.Violations().Count(), 0u) << host.Violations().Summary();
    // The same closing steps as in the fixture. The checks above are all EXPECTs, which do not
    // leave the function on failure, so this is reached even when one of them fails.
    FinalizeIndicatorInterfaceUnit();
    InitializeIndicatorInterfaceUnit();
}
