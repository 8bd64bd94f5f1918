// The period keys on their own, linked into this program and served by the
// stand-in host: which bars share a period, on hand-worked dates.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BarTable.h"
#include "DateTime.h"
#include "Host.h"
#include "IndicatorInterfaceUnit.h"
#include "PeriodKeys.h"

namespace {

using vqxtest::At;

class PeriodKeys : public ::testing::Test {
protected:
    PeriodKeys() {
        InitializeIndicatorInterfaceUnit();
        host.AttachRecord(IntrfProcsRec);
    }
    ~PeriodKeys() override {
        FinalizeIndicatorInterfaceUnit();
        InitializeIndicatorInterfaceUnit();
    }

    // Shows one-minute bars at the given times (oldest first) and returns,
    // per time, the number of its period in order of first appearance.
    std::vector<int> Periods(const std::vector<const char*>& times, int shiftHours,
                             const std::function<TPeriodKey(TDateTime)>& key) {
        std::vector<standin::TBar> bars;
        for (const char* t : times) bars.push_back({At(t), 1.1, 1.1, 1.1, 1.1, 1});
        host.SetMarket(standin::TMarket(bars, 1), 1);
        std::map<TPeriodKey, int> seen;
        std::vector<int> labels;
        const auto n = static_cast<int32_t>(times.size());
        for (int32_t i = n - 1; i >= 0; --i) {
            const TPeriodKey k = key(ShiftedTime(i, shiftHours));
            labels.push_back(seen.emplace(k, static_cast<int>(seen.size())).first->second);
        }
        EXPECT_EQ(host.Violations().Count(), 0u) << host.Violations().Summary();
        return labels;
    }

    standin::THost host;
};

TEST_F(PeriodKeys, ShiftedTimeMovesTheBarTimeByWholeHoursEitherWay) {
    host.SetMarket(standin::TMarket({{At("2024-03-04 22:00"), 1, 1, 1, 1, 1}}, 1), 1);
    EXPECT_DOUBLE_EQ(ShiftedTime(0, 2), At("2024-03-05 00:00"));
    EXPECT_DOUBLE_EQ(ShiftedTime(0, -3), At("2024-03-04 19:00"));
    EXPECT_EQ(ShiftedTime(0, 0), At("2024-03-04 22:00"));
    // No bounds on the setting: the extremes still give a time.
    EXPECT_GT(ShiftedTime(0, 2147483647), 8.9e7);
    EXPECT_LT(ShiftedTime(0, -2147483647 - 1), -8.9e7);
}

TEST_F(PeriodKeys, AnHourBlockHoldsNineToTenAndATimeAHairBelowTenKeysAsTen) {
    const auto hour = [](TDateTime s) { return MinuteBlockKey(s, 60); };
    EXPECT_EQ(Periods({"2024-03-05 09:00", "2024-03-05 09:59", "2024-03-05 10:00"}, 0, hour),
              (std::vector<int>{0, 0, 1}));
    // As arithmetic on times can leave it; the key takes the time as given.
    const TDateTime hairBelowTen = At("2024-03-05 10:00") - 3e-11;  // a few units in the last place
    ASSERT_LT(hairBelowTen, At("2024-03-05 10:00"));
    EXPECT_EQ(MinuteBlockKey(hairBelowTen, 60), MinuteBlockKey(At("2024-03-05 10:00"), 60));
    EXPECT_NE(MinuteBlockKey(hairBelowTen, 60), MinuteBlockKey(At("2024-03-05 09:59"), 60));
}

TEST_F(PeriodKeys, FourHourAndWeekBlocksStartAtMidnightAndOnSaturday) {
    const auto h4 = [](TDateTime s) { return MinuteBlockKey(s, 240); };
    EXPECT_EQ(Periods({"2024-03-05 03:59", "2024-03-05 04:00", "2024-03-05 07:59", "2024-03-05 08:00"}, 0, h4),
              (std::vector<int>{0, 1, 1, 2}));
    // 9 March 2024 is a Saturday: a week block of 10080 minutes starts there.
    const auto w1 = [](TDateTime s) { return MinuteBlockKey(s, 10080); };
    EXPECT_EQ(Periods({"2024-03-08 23:59", "2024-03-09 00:00", "2024-03-10 22:00", "2024-03-15 23:59",
                       "2024-03-16 00:00"},
                      0, w1),
              (std::vector<int>{0, 1, 1, 1, 2}));
}

// A broker week with bars on every day, 4 to 10 March 2024 (Monday to Sunday)
// and the Monday after.
const std::vector<const char*> kWholeWeek = {"2024-03-04 10:00", "2024-03-05 10:00", "2024-03-06 10:00",
                                             "2024-03-07 10:00", "2024-03-08 10:00", "2024-03-09 10:00",
                                             "2024-03-10 22:00", "2024-03-11 10:00"};

TEST_F(PeriodKeys, MergingPutsSundayWithMondayAndSaturdayWithFriday) {
    EXPECT_EQ(Periods(kWholeWeek, 0, [](TDateTime s) { return DayKeyOfTime(s, true); }),
              (std::vector<int>{0, 1, 2, 3, 4, 4, 5, 5}));
    EXPECT_EQ(Periods(kWholeWeek, 0, [](TDateTime s) { return DayKeyOfTime(s, false); }),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(PeriodKeys, ShiftHoursTwoStartsTheDayAtTwentyTwoOClock) {
    const auto day = [](TDateTime s) { return DayKeyOfTime(s, true); };
    EXPECT_EQ(Periods({"2024-03-05 21:00", "2024-03-05 21:59", "2024-03-05 22:00", "2024-03-06 21:59",
                       "2024-03-06 22:00"},
                      2, day),
              (std::vector<int>{0, 0, 1, 1, 2}));
    // Friday 22:00 shifts into Saturday and so stays with Friday.
    EXPECT_EQ(Periods({"2024-03-08 10:00", "2024-03-08 22:00", "2024-03-10 21:00", "2024-03-10 22:00"}, 2, day),
              (std::vector<int>{0, 0, 1, 1}));
}

// Day 32768, Sunday 17 September 1989, starts a binade: there Sunday 01:00
// shifted back an hour lies a few units in the last place below midnight,
// and still falls on Sunday.
TEST_F(PeriodKeys, SundayOneOClockShiftedBackAnHourIsSundayAcrossTheBinade) {
    const std::vector<const char*> times = {"1989-09-15 12:00", "1989-09-16 12:00", "1989-09-17 01:00",
                                            "1989-09-18 10:00"};
    EXPECT_EQ(Periods(times, -1, [](TDateTime s) { return DayKeyOfTime(s, true); }), (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(Periods(times, -1, [](TDateTime s) { return DayKeyOfTime(s, false); }),
              (std::vector<int>{0, 1, 2, 3}));
    // Weeks from Sunday start with it.
    EXPECT_EQ(Periods(times, -1, [](TDateTime s) { return StartDayWeekKey(s, 1, false); }),
              (std::vector<int>{0, 0, 1, 1}));
}

// The Sunday open of a UTC feed moves from 22:00 to 21:00 when New York goes
// on summer time on 10 March 2024. Shifted by two hours, the winter open
// falls on Monday 00:00 and the summer open on Sunday 23:00.
TEST_F(PeriodKeys, ADaylightSavingWeekOpensOnSundayOnlyWithoutTheMerge) {
    const std::vector<const char*> times = {"2024-03-01 20:00", "2024-03-03 22:00", "2024-03-04 10:00",
                                            "2024-03-08 20:00", "2024-03-10 21:00", "2024-03-10 21:59",
                                            "2024-03-10 22:00", "2024-03-11 10:00"};
    EXPECT_EQ(Periods(times, 2, [](TDateTime s) { return DayKeyOfTime(s, true); }),
              (std::vector<int>{0, 1, 1, 2, 3, 3, 3, 3}));
    EXPECT_EQ(Periods(times, 2, [](TDateTime s) { return DayKeyOfTime(s, false); }),
              (std::vector<int>{0, 1, 1, 2, 3, 3, 4, 4}));
}

TEST_F(PeriodKeys, AWeekFromSaturdayHasNoMergeAndNoGuard) {
    EXPECT_EQ(Periods({"2024-03-08 23:59", "2024-03-09 00:00", "2024-03-10 22:00", "2024-03-15 23:59",
                       "2024-03-16 00:00"},
                      0, SaturdayWeekKey),
              (std::vector<int>{0, 1, 1, 1, 2}));
    // Shifted by two hours, Friday 22:00 already opens the next week.
    EXPECT_EQ(Periods({"2024-03-08 21:59", "2024-03-08 22:00"}, 2, SaturdayWeekKey), (std::vector<int>{0, 1}));
}

struct TWeekCase {
    const char* Name;
    int StartDay;
    bool Merge;
    std::vector<int> Periods;  // of kWholeWeek
};

class WeeksFromAStartDay : public PeriodKeys, public ::testing::WithParamInterface<TWeekCase> {};

TEST_P(WeeksFromAStartDay, CutTheWholeWeekAsWorkedOut) {
    const TWeekCase& c = GetParam();
    EXPECT_EQ(Periods(kWholeWeek, 0, [&c](TDateTime s) { return StartDayWeekKey(s, c.StartDay, c.Merge); }),
              c.Periods);
}

// kWholeWeek: Mon 4, Tue 5, Wed 6, Thu 7, Fri 8, Sat 9, Sun 10 and Mon 11 March.
INSTANTIATE_TEST_SUITE_P(
    Table, WeeksFromAStartDay,
    ::testing::Values(TWeekCase{"MondayMergedSundayJoinsTheNextWeek", 2, true, {0, 0, 0, 0, 0, 0, 1, 1}},
                      TWeekCase{"MondayUnmergedSundayEndsTheWeek", 2, false, {0, 0, 0, 0, 0, 0, 0, 1}},
                      TWeekCase{"SundayMerged", 1, true, {0, 0, 0, 0, 0, 0, 1, 1}},
                      TWeekCase{"SundayUnmerged", 1, false, {0, 0, 0, 0, 0, 0, 1, 1}},
                      TWeekCase{"Wednesday", 4, true, {0, 0, 1, 1, 1, 1, 1, 1}},
                      TWeekCase{"Saturday", 7, false, {0, 0, 0, 0, 0, 1, 1, 1}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PeriodKeys, MonthsFollowTheCalendarOfTheShiftedTime) {
    // 31 March 2024 is a Sunday: no merge for months; 29 February a leap day.
    EXPECT_EQ(Periods({"2024-02-29 12:00", "2024-03-01 00:00", "2024-03-31 21:00", "2024-03-31 23:59",
                       "2024-04-01 00:00"},
                      0, MonthKey),
              (std::vector<int>{0, 1, 1, 1, 2}));
    EXPECT_EQ(Periods({"2024-03-31 21:59", "2024-03-31 22:00", "2024-04-30 21:59", "2024-04-30 22:00"}, 2, MonthKey),
              (std::vector<int>{0, 1, 1, 2}));
    // A year end: December and January keys differ by one.
    host.SetMarket(standin::TMarket({{At("2023-12-31 12:00"), 1, 1, 1, 1, 1}, {At("2024-01-02 12:00"), 1, 1, 1, 1, 1}},
                                    1),
                   1);
    EXPECT_EQ(MonthKey(ShiftedTime(0, 0)) - MonthKey(ShiftedTime(1, 0)), 1);
}

}  // namespace
