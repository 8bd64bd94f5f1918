// Bar files: what they may hold, what they may not, and the base period.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BarFile.h"
#include "DateTime.h"

namespace {

using standin::EncodeDateTime;

const std::string kHeader = "time,open,high,low,close,volume\n";

TEST(BarFile, ReadsBarsWithTheirTimesAndValues) {
    standin::TBarFile file;
    std::string error;
    ASSERT_TRUE(standin::ParseBarText("\xEF\xBB\xBF" "Time,Open,High,Low,Close,Volume\r\n"
                                      "2024-03-04 00:00,1.08501,1.08530,1.08490,1.08520,17\r\n"
                                      "\r\n"
                                      " 2024-03-04 00:01:30 , 1.0852 ,1.0852, 1.0851,1.0851 , 0\r\n",
                                      "bars.csv", &file, &error))
        << error;
    ASSERT_EQ(file.Bars.size(), 2u);
    EXPECT_EQ(file.Bars[0].Time, EncodeDateTime(2024, 3, 4, 0, 0));
    EXPECT_EQ(file.Bars[0].Open, 1.08501);
    EXPECT_EQ(file.Bars[0].High, 1.08530);
    EXPECT_EQ(file.Bars[0].Low, 1.08490);
    EXPECT_EQ(file.Bars[0].Close, 1.08520);
    EXPECT_EQ(file.Bars[0].Volume, 17);
    EXPECT_EQ(file.Bars[1].Time, EncodeDateTime(2024, 3, 4, 0, 1, 30));
    EXPECT_EQ(file.Bars[1].Low, 1.0851);
    EXPECT_EQ(file.Bars[1].Volume, 0);
}

struct TBadFile {
    std::string Text;
    std::string Message;  // the whole message for a file named t.csv
};

class BarFileRefuses : public ::testing::TestWithParam<TBadFile> {};

TEST_P(BarFileRefuses, NamingTheFileLineAndField) {
    standin::TBarFile file;
    std::string error;
    EXPECT_FALSE(standin::ParseBarText(GetParam().Text, "t.csv", &file, &error));
    EXPECT_EQ(error, GetParam().Message);
}

const std::string kGood = "2024-03-04 00:00,1.1,1.2,1.0,1.15,10\n";

INSTANTIATE_TEST_SUITE_P(
    Errors, BarFileRefuses,
    ::testing::Values(
        TBadFile{"", "t.csv: no bars (the file is empty)"},
        TBadFile{kHeader, "t.csv: no bars after the header line"},
        TBadFile{kHeader + kGood + "2024-03-04 00:01,1.1,1.2a,1.0,1.15,10\n",
                 "t.csv:3: field 3 (high): unparsable number \"1.2a\""},
        TBadFile{kHeader + "2024-03-04 00:01,nan,1.2,1.0,1.15,10\n",
                 "t.csv:2: field 2 (open): unparsable number \"nan\""},
        TBadFile{kHeader + "2024-03-04 00:01,1.1,1.2,1.0,1.15,\n", "t.csv:2: field 6 (volume): unparsable number \"\""},
        TBadFile{kHeader + "2024-13-04 00:01,1.1,1.2,1.0,1.15,1\n",
                 "t.csv:2: field 1 (time): bad time \"2024-13-04 00:01\", expected YYYY-MM-DD HH:MM[:SS]"},
        TBadFile{kHeader + "2023-02-29 00:01,1.1,1.2,1.0,1.15,1\n",
                 "t.csv:2: field 1 (time): bad time \"2023-02-29 00:01\", expected YYYY-MM-DD HH:MM[:SS]"},
        TBadFile{kHeader + "2024.03.04 00:01,1.1,1.2,1.0,1.15,1\n",
                 "t.csv:2: field 1 (time): bad time \"2024.03.04 00:01\", expected YYYY-MM-DD HH:MM[:SS]"},
        TBadFile{kHeader + "2024-03-04 24:00,1.1,1.2,1.0,1.15,1\n",
                 "t.csv:2: field 1 (time): bad time \"2024-03-04 24:00\", expected YYYY-MM-DD HH:MM[:SS]"},
        TBadFile{kHeader + kGood + kGood,
                 "t.csv:3: field 1 (time): time 2024-03-04 00:00 does not rise after 2024-03-04 00:00"},
        TBadFile{kHeader + kGood + "\n2024-03-03 23:59,1.1,1.2,1.0,1.15,10\n",
                 "t.csv:4: field 1 (time): time 2024-03-03 23:59 does not rise after 2024-03-04 00:00"},
        TBadFile{kHeader + "2024-03-04 00:01,1.1,1.0,1.2,1.1,1\n", "t.csv:2: field 3 (high): high 1.0 below low 1.2"},
        TBadFile{kHeader + "2024-03-04 00:01,1.3,1.2,1.0,1.1,1\n",
                 "t.csv:2: field 2 (open): open 1.3 outside high..low 1.0..1.2"},
        TBadFile{kHeader + "2024-03-04 00:01,1.1,1.2,1.0,0.9,1\n",
                 "t.csv:2: field 5 (close): close 0.9 outside high..low 1.0..1.2"},
        TBadFile{kHeader + "2024-03-04 00:01,1.1,1.2,1.0,1.1,-1\n", "t.csv:2: field 6 (volume): negative volume -1"},
        TBadFile{kHeader + "2024-03-04 00:01,1.1,1.2,1.0,1.1\n",
                 "t.csv:2: 5 fields, expected 6 (time,open,high,low,close,volume)"},
        TBadFile{kHeader + "2024-03-04 00:01,1.1,1.2,1.0,1.1,5,7\n",
                 "t.csv:2: 7 fields, expected 6 (time,open,high,low,close,volume)"}));

TEST(BarFile, AMissingFileIsNamed) {
    standin::TBarFile file;
    std::string error;
    EXPECT_FALSE(standin::ReadBarFile("no-such-dir/bars.csv", &file, &error));
    EXPECT_EQ(error, "no-such-dir/bars.csv: cannot open the bar file");
}

// Bars at these minute offsets from Monday 2024-03-04 00:00.
std::vector<standin::TBar> BarsAt(const std::vector<int64_t>& minutes) {
    const int64_t start = standin::MinutesOf(EncodeDateTime(2024, 3, 4));
    std::vector<standin::TBar> bars;
    for (int64_t m : minutes) bars.push_back({standin::FromMinutes(start + m), 1, 1, 1, 1, 1});
    return bars;
}

struct TPeriodCase {
    const char* Name;
    std::vector<int64_t> Minutes;
    int BasePeriod;
};

class BasePeriod : public ::testing::TestWithParam<TPeriodCase> {};

TEST_P(BasePeriod, IsTheSmallestGap) {
    EXPECT_EQ(standin::DetectBasePeriod(BarsAt(GetParam().Minutes)), GetParam().BasePeriod);
}

INSTANTIATE_TEST_SUITE_P(
    Charts, BasePeriod,
    ::testing::Values(TPeriodCase{"NoBars", {}, 1}, TPeriodCase{"OneBar", {600}, 1},
                      TPeriodCase{"OneMinute", {0, 1, 2, 3}, 1},
                      TPeriodCase{"FiveMinutesWithAHole", {0, 5, 20, 25, 30}, 5},
                      TPeriodCase{"HoursOverAWeekend",
                                  {4 * 1440 + 22 * 60, 4 * 1440 + 23 * 60, 7 * 1440, 7 * 1440 + 60}, 60},
                      TPeriodCase{"DaysWithSundayBars", {0, 1440, 2880, 6 * 1440, 7 * 1440}, 1440},
                      TPeriodCase{"FirstGapNotTheSmallest", {0, 240, 480, 540}, 60}),
    [](const ::testing::TestParamInfo<TPeriodCase>& info) { return std::string(info.param.Name); });

TEST(BarFile, DetectsTheBasePeriodWhileReading) {
    standin::TBarFile file;
    std::string error;
    ASSERT_TRUE(standin::ParseBarText(kHeader + "2024-03-04 00:00,1,1,1,1,1\n2024-03-04 00:30,1,1,1,1,1\n"
                                                "2024-03-04 00:45,1,1,1,1,1\n",
                                      "t.csv", &file, &error));
    EXPECT_EQ(file.BasePeriod, 15);
}

}  // namespace
