// Bar files: what they may hold, what they may not, and the base period.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BarFile.h"
#include "DateTime.h"

namespace {

using standin::EncodeDateTime;

// Feeds bar files to the reader and checks either the bars it returns or the exact message it
// refuses them with. ParseBarText takes the file's content as a string plus a name for messages,
// while the two tests about opening go through ReadBarFile with a path. Both are given a base
// period in minutes, where 0 asks for detection, and report through a TBarFile and an error string
// the test owns. Cases are glued together from a header and bar lines that carry their own line
// ends, so the line numbers in messages follow from the order of the pieces.
const std::string kHeader = "time,open,high,low,close,volume\n";

TEST(BarFile, ReadsBarsWithTheirTimesAndValues) {
    standin::TBarFile file;
    std::string error;
    // One text mixes what a reader has to put up with: a byte order mark, CR LF line ends, a blank
    // line between two bars, spaces around fields and a time that spells out its seconds.
    ASSERT_TRUE(standin::ParseBarText("\xEF\xBB\xBF" "Time,Open,High,Low,Close,Volume\r\n"
                                      "2024-03-04 00:00,1.08501,1.08530,1.08490,1.08520,17\r\n"
                                      "\r\n"
                                      " 2024-03-04 00:01:00 , 1.0852 ,1.0852, 1.0851,1.0851 , 0\r\n",
                                      "bars.csv", 0, &file, &error))
        << error;
    ASSERT_EQ(file.Bars.size(), 2u);
    // Bars keep the order of the file, so index 0 is the first line, the oldest bar.
    EXPECT_EQ(file.Bars[0].Time, EncodeDateTime(2024, 3, 4, 0, 0));
    // Compared without a tolerance: the reader must turn 1.08501 into the same double the compiler
    // makes of the literal.
    EXPECT_EQ(file.Bars[0].Open, 1.08501);
    EXPECT_EQ(file.Bars[0].High, 1.08530);
    EXPECT_EQ(file.Bars[0].Low, 1.08490);
    EXPECT_EQ(file.Bars[0].Close, 1.08520);
    EXPECT_EQ(file.Bars[0].Volume, 17);
    // The text says 00:01:00; zero seconds must give the very same value as a time without
    // seconds.
    EXPECT_EQ(file.Bars[1].Time, EncodeDateTime(2024, 3, 4, 0, 1));
    EXPECT_EQ(file.Bars[1].Low, 1.0851);
    // Zero is a valid volume; the refusals below start at -1.
    EXPECT_EQ(file.Bars[1].Volume, 0);
}

// Ends with its own newline, so it can follow a header or another bar. Added twice it gives the
// same time twice, which is how one refusal below gets a time that does not rise.
const std::string kGood = "2024-03-04 00:00,1.1,1.2,1.0,1.15,10\n";

// A line of exactly so many characters before its end, padded with spaces.
std::string LineOf(const std::string& line, size_t length) {
    // The line must not be longer than the length asked for: the subtraction is unsigned and would
    // wrap to a huge count. The 36 characters of the bar used below, for a length of 1024, get 988
    // spaces.
    return line + std::string(length - line.size(), ' ') + "\n";
}

// Name becomes the end of the test's name, so it must be unique in the list and hold letters,
// digits or underscores. Text brings its own line end, because the test appends a bar straight
// after it.
struct TGoodHeader {
    const char* Name;
    std::string Text;
};

class BarFileHeader : public ::testing::TestWithParam<TGoodHeader> {};

TEST_P(BarFileHeader, IsTheSixNamesInAnyCaseAndSpacing) {
    standin::TBarFile file;
    std::string error;
    // The good bar behind the header shows that reading goes on at the right place: a count of one
    // means the header was not taken for a bar and the bar was not swallowed with the header.
    ASSERT_TRUE(standin::ParseBarText(GetParam().Text + kGood, "t.csv", 0, &file, &error)) << error;
    ASSERT_EQ(file.Bars.size(), 1u);
    EXPECT_EQ(file.Bars[0].Time, EncodeDateTime(2024, 3, 4));
}

// Blank lines ahead of the header are skipped, even one holding a single space. The last case pads
// the header with spaces to exactly kMaxBarLine characters, the longest line that is still
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Headers, BarFileHeader,
    ::testing::Values(TGoodHeader{"AsTheHelpWritesIt", kHeader},
                      TGoodHeader{"Capitalised", "Time,Open,High,Low,Close,Volume\n"},
                      TGoodHeader{"Shouted", "TIME,OPEN,HIGH,LOW,CLOSE,VOLUME\n"},
                      TGoodHeader{"SpacedAndTabbed", " time , open,\thigh ,low,close , volume \t\n"},
                      TGoodHeader{"ByteOrderMarkAndCrLf", "\xEF\xBB\xBFtime,open,high,low,close,volume\r\n"},
                      TGoodHeader{"AfterBlankLines", "\n \r\n" + kHeader},
                      TGoodHeader{"AtTheLineLimit", LineOf("time,open,high,low,close,volume", standin::kMaxBarLine)}),
    [](const ::testing::TestParamInfo<TGoodHeader>& info) { return std::string(info.param.Name); });

// The accepting side of the limit; the refusals below hold the same line one character longer. The
// padding counts towards the length but not towards the last field, so the volume still reads as
// 10.
TEST(BarFile, ALineMayHoldUpToTheLimit) {
    standin::TBarFile file;
    std::string error;
    ASSERT_TRUE(standin::ParseBarText(kHeader + LineOf("2024-03-04 00:00,1.1,1.2,1.0,1.15,10", standin::kMaxBarLine),
                                      "t.csv", 0, &file, &error))
        << error;
    ASSERT_EQ(file.Bars.size(), 1u);
    EXPECT_EQ(file.Bars[0].Volume, 10);
}

// These cases have no name, so Google Test numbers them by position: a case put in the middle
// renames those after it.
struct TBadFile {
    std::string Text;
    std::string Message;  // the whole message for a file named t.csv
    // Left out where detection is part of the case: bars two days apart give the 2880 minutes
    // named in one message without being told.
    int BasePeriod = 0;   // as given to the reader, 0 to detect
};

class BarFileRefuses : public ::testing::TestWithParam<TBadFile> {};

// Compares the message as a whole, so file name, line, field number, quoted text and wording are
// all fixed here. A change of wording in the reader has to be made in this list too.
TEST_P(BarFileRefuses, NamingTheFileLineAndField) {
    standin::TBarFile file;
    std::string error;
    EXPECT_FALSE(standin::ParseBarText(GetParam().Text, "t.csv", GetParam().BasePeriod, &file, &error));
    EXPECT_EQ(error, GetParam().Message);
}

const std::string kNoHeader =
    "t.csv:1: no header line: the file starts with a bar, not with time,open,high,low,close,volume";

// Base bars are found by dividing down: with 15 minutes, 00:05 and 00:00 both give 0 and clash;
// with 60, 01:59 and 01:00 both give 1, and the reader stops there without reaching the "bad"
// line. At 2880 minutes, 29 and 31 March clash because they share a month. A refused header is
// quoted without its outer spaces and cut after 60 characters. A line with too many fields is
// reported as such even when it also runs past the limit.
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
                 "t.csv:2: 7 fields, expected 6 (time,open,high,low,close,volume)"},
        // The header: its first bar is not taken for it, nor is any other text.
        TBadFile{kGood + "2024-03-04 00:01,1.1,1.2,1.0,1.15,10\n", kNoHeader},
        TBadFile{"\xEF\xBB\xBF" + kGood, kNoHeader},
        TBadFile{"\n\r\n" + kGood,
                 "t.csv:3: no header line: the file starts with a bar, not with time,open,high,low,close,volume"},
        TBadFile{"Date,Open,High,Low,Close,Volume\n" + kGood,
                 "t.csv:1: \"Date,Open,High,Low,Close,Volume\" is not the header line time,open,high,low,close,volume"},
        TBadFile{"time,open,high,low,close\n" + kGood,
                 "t.csv:1: \"time,open,high,low,close\" is not the header line time,open,high,low,close,volume"},
        TBadFile{"time,high,low,open,close,volume\n" + kGood,
                 "t.csv:1: \"time,high,low,open,close,volume\" is not the header line time,open,high,low,close,volume"},
        TBadFile{"time,open,high,low,close,volume,oi\n" + kGood,
                 "t.csv:1: \"time,open,high,low,close,volume,oi\" is not the header line "
                 "time,open,high,low,close,volume"},
        TBadFile{" EURUSD one-minute bars\n",
                 "t.csv:1: \"EURUSD one-minute bars\" is not the header line time,open,high,low,close,volume"},
        TBadFile{std::string(5000, 'x'),
                 "t.csv:1: \"" + std::string(60, 'x') + "...\" is not the header line time,open,high,low,close,volume"},
        // Whole minutes only, one bar a base period.
        TBadFile{kHeader + kGood + "2024-03-04 00:01:30,1.1,1.2,1.0,1.15,10\n",
                 "t.csv:3: field 1 (time): time 2024-03-04 00:01:30 is not a whole minute"},
        TBadFile{kHeader + "2024-03-04 00:00:59,1.1,1.2,1.0,1.15,10\n",
                 "t.csv:2: field 1 (time): time 2024-03-04 00:00:59 is not a whole minute"},
        TBadFile{kHeader + kGood + "\n2024-03-04 00:05,1.1,1.2,1.0,1.15,10\n2024-03-04 00:20,1.1,1.2,1.0,1.15,10\n",
                 "t.csv:4: field 1 (time): time 2024-03-04 00:05 is in the same 15-minute base bar as "
                 "2024-03-04 00:00 on line 2",
                 15},
        TBadFile{kHeader + "2024-03-04 00:55,1.1,1.2,1.0,1.15,10\n2024-03-04 01:00,1.1,1.2,1.0,1.15,10\n"
                           "2024-03-04 01:59,1.1,1.2,1.0,1.15,10\nbad\n",
                 "t.csv:4: field 1 (time): time 2024-03-04 01:59 is in the same 60-minute base bar as "
                 "2024-03-04 01:00 on line 3",
                 60},
        // Days two apart: bars of a period above a day that is not a week fall in calendar months.
        TBadFile{kHeader + "2024-03-29 00:00,1.1,1.2,1.0,1.15,10\n2024-03-31 00:00,1.1,1.2,1.0,1.15,10\n"
                           "2024-04-02 00:00,1.1,1.2,1.0,1.15,10\n",
                 "t.csv:3: field 1 (time): time 2024-03-31 00:00 is in the same 2880-minute base bar as "
                 "2024-03-29 00:00 on line 2"},
        // The line limit, named by the field the line was cut in.
        TBadFile{kHeader + LineOf("2024-03-04 00:00,1.1,1.2,1.0,1.15,10", standin::kMaxBarLine + 1),
                 "t.csv:2: field 6 (volume): the line runs on past 1024 characters"},
        TBadFile{kHeader + kGood + "2024-03-04 00:01,1.1,1.2,1.0,1.15," + std::string(100000, '9'),
                 "t.csv:3: field 6 (volume): the line runs on past 1024 characters"},
        TBadFile{kHeader + "2024-03-04 00:01,1." + std::string(3000, '1') + ",1.2,1.0,1.15,1\n",
                 "t.csv:2: field 2 (open): the line runs on past 1024 characters"},
        TBadFile{kHeader + std::string(3000, ' ') + "\n",
                 "t.csv:2: field 1 (time): the line runs on past 1024 characters"},
        TBadFile{kHeader + "2024-03-04 00:01,1,1,1,1,1,1" + std::string(3000, '0'),
                 "t.csv:2: more than 6 fields, expected 6 (time,open,high,low,close,volume)"}));

TEST(BarFile, AMissingFileIsNamed) {
    standin::TBarFile file;
    std::string error;
    // The directory does not exist either, so opening fails whatever the working directory holds.
    // With nothing read, the message has no line number.
    EXPECT_FALSE(standin::ReadBarFile("no-such-dir/bars.csv", 0, &file, &error));
    EXPECT_EQ(error, "no-such-dir/bars.csv: cannot open the bar file");
}

TEST(BarFile, ADirectoryIsNamedAsSuch) {
    standin::TBarFile file;
    std::string error;
    // The working directory serves as the test's directory, so nothing has to be set up. The check
    // needs its own message because on Linux a directory can be opened for reading and fails only
    // when it is read.
    EXPECT_FALSE(standin::ReadBarFile(".", 0, &file, &error));
    EXPECT_EQ(error, ".: is a directory, not a bar file");
}

// Bars at these minute offsets from Monday 2024-03-04 00:00.
std::vector<standin::TBar> BarsAt(const std::vector<int64_t>& minutes) {
    // Offsets are added in whole minutes and the sum is converted once, so no time is built by
    // adding up fractions of a day.
    const int64_t start = standin::MinutesOf(EncodeDateTime(2024, 3, 4));
    std::vector<standin::TBar> bars;
    // Prices and volume are the same in each bar, which leaves the times as the one thing a result
    // can depend on.
    for (int64_t m : minutes) bars.push_back({standin::FromMinutes(start + m), 1, 1, 1, 1, 1});
    return bars;
}

// Minutes must rise from one entry to the next, as bars in a file do; BasePeriod is the expected
// answer, also in minutes.
struct TPeriodCase {
    const char* Name;
    std::vector<int64_t> Minutes;
    int BasePeriod;
};

class BasePeriod : public ::testing::TestWithParam<TPeriodCase> {};

TEST_P(BasePeriod, IsTheSmallestGap) {
    EXPECT_EQ(standin::DetectBasePeriod(BarsAt(GetParam().Minutes)), GetParam().BasePeriod);
}

// Without a gap to measure, no bars and one bar both give 1. The hole case has gaps of 5, 15, 5
// and 5, so 5. Over the weekend, Friday 23:00 to Monday 00:00 is 2940 minutes between gaps of 60,
// so 60. The last case has gaps of 240, 240 and 60: stopping at the first gap would give 240.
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
    // The gaps are 30 and then 15 minutes, so the reader has to look beyond the first pair to
    // arrive at 15.
    ASSERT_TRUE(standin::ParseBarText(kHeader + "2024-03-04 00:00,1,1,1,1,1\n2024-03-04 00:30,1,1,1,1,1\n"
                                                "2024-03-04 00:45,1,1,1,1,1\n",
                                      "t.csv", 0, &file, &error));
    EXPECT_EQ(file.BasePeriod, 15);
}

// A given base period stands; bars sparser than it leave holes, not merges.
TEST(BarFile, KeepsAGivenBasePeriod) {
    const std::string text = kHeader + "2024-03-04 00:00,1,1,1,1,1\n2024-03-04 00:30,1,1,1,1,1\n";
    standin::TBarFile file;
    std::string error;
    // The bars lie 30 minutes apart, yet the 5 is kept and not raised to the gap found.
    ASSERT_TRUE(standin::ParseBarText(text, "t.csv", 5, &file, &error)) << error;
    EXPECT_EQ(file.BasePeriod, 5);
    ASSERT_TRUE(standin::ParseBarText(text, "t.csv", 30, &file, &error)) << error;
    EXPECT_EQ(file.BasePeriod, 30);
    // The same TBarFile took both texts; two bars and not four show that a second parse replaces
    // the first one's bars.
    EXPECT_EQ(file.Bars.size(), 2u);
}

}  // namespace
