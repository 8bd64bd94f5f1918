// vqx-run run as a process, the way a person runs it: what it prints, and how
// it refuses bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "Host.h"

namespace {

namespace fs = std::filesystem;

// Starts vqx-run through the shell, once or twice a test, and judges it by its exit code and
// printed text. A test writes its bars to a scratch file if it needs some, hands the path and
// options to RunCommand, which collects both output streams in a second scratch file, and removes
// the bars at the end. Scratch names depend on the running test, so a second bar file in one test
// would overwrite the first. Exit code 0 stands for a completed run, 2 for refused input and 3 for
// breaches of the host contract.
struct TRun {
    // -1 matches none of the codes the tests expect, so a run without a proper exit fails its
    // test.
    int ExitCode = -1;
    std::string Output;  // standard output and error together
};

// A file name of this build and this test, so parallel runs never share one.
fs::path ScratchFile(const std::string& what) {
    // Google Test gives null here when no test is running, so scratch names can be made only from
    // within a test.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Names of parameterised tests contain slashes, which a file name cannot hold; the hash turns
    // them into plain digits. Adding the plug-in directory keeps two builds on one machine apart.
    const size_t key = std::hash<std::string>{}(standin::PluginDirectory() + test->test_suite_name() + test->name());
    return fs::temp_directory_path() / ("vqx-command-" + std::to_string(key) + "-" + what);
}

// Reads in binary and drops the CRs itself, so expected texts can be written with plain newlines
// on every platform. A file that cannot be opened gives an empty string.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string s = text.str();
    std::string clean;  // Windows programs end their lines with CR LF
    for (char c : s)
        if (c != '\r') clean += c;
    return clean;
}

// memoryLimitMb: the address space the command may take, where the shell can
// set it (not under Windows).
TRun RunCommand(const std::vector<std::string>& args, int memoryLimitMb = 0) {
#if defined(_WIN32)
    const fs::path exe = fs::path(standin::PluginDirectory()) / "vqx-run.exe";
    (void)memoryLimitMb;
    std::string line;
#else
    const fs::path exe = fs::path(standin::PluginDirectory()) / "vqx-run";
    // The shell counts this limit in units of 1024 bytes, so 512 becomes 524288. It holds for the
    // shell and what that starts, not for the test program. Because of the && the command does not
    // run at all if the limit cannot be set.
    std::string line = memoryLimitMb > 0 ? "ulimit -v " + std::to_string(memoryLimitMb * 1024) + " && " : "";
#endif
    // The same name serves each run of a test, so the output is read and the file removed before
    // RunCommand returns.
    const fs::path out = ScratchFile("output.txt");
    line += "\"" + exe.string() + "\"";
    // The quotes keep an argument with spaces, such as "Break the contract=true", in one piece.
    // They do not stop the shell from acting on a double quote, a dollar sign or a backquote, so
    // arguments must do without these.
    for (const auto& arg : args) line += " \"" + arg + "\"";
    // The order counts: standard output goes to the file first, then standard error joins it. The
    // other way round, errors would go to the test's own output.
    line += " > \"" + out.string() + "\" 2>&1";
#if defined(_WIN32)
    line = "\"" + line + "\"";  // cmd.exe drops the outer pair of quotes
#endif
    const int status = std::system(line.c_str());
    TRun run;
#if defined(_WIN32)
    run.ExitCode = status;
#else
    // Here system() returns a wait status, not the exit code: on Linux an exit code of 2 arrives
    // as 512. A process ended by a signal has no exit code and gives -1.
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    run.Output = ReadAll(out);
    fs::remove(out);
    return run;
}

std::string WriteBarFile(const std::string& text) {
    const fs::path path = ScratchFile("bars.csv");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the command starts. Binary mode keeps the line ends as the test wrote them.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// Unless set otherwise, Every is 2, Factor 1 and Mode Plain. The first line then holds the close,
// the second the close of bars whose index divides by Every; Factor counts only while Mode is
// Scaled.
const char* const kFixture = "vqx-command-fixture";

// Gaps of 5 and 10 minutes give a base period of 5 with a hole at 00:10. The plug-in counts from
// the newest bar: 00:15 is index 0, 00:05 index 1 and 00:00 index 2.
const char* const kThreeBars =
    "time,open,high,low,close,volume\n"
    "2024-03-04 00:00,1.1,1.2,1.0,1.15,10\n"
    "2024-03-04 00:05,1.15,1.2,1.1,1.12,0\n"
    "2024-03-04 00:15,1.12,1.13,1.11,1.125,3\n";

// The lines section of the output, without its heading.
std::string LinesOf(const std::string& output) {
    // Both headings must be there; output that stopped before the objects gives an empty string,
    // which fails a comparison with expected rows.
    const size_t from = output.find("== lines\n");
    const size_t to = output.find("== objects\n");
    if (from == std::string::npos || to == std::string::npos) return "";
    // 9 is the length of the lines heading with its newline.
    return output.substr(from + 9, to - from - 9);
}

TEST(Command, PrintsRegistrationLinesObjectsAndViolations) {
    const std::string bars = WriteBarFile(kThreeBars);
    const TRun run = RunCommand({kFixture, bars});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_NE(run.Output.find("caption: \"Command fixture (QX)\"\n"), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find("guide level: 1 dot width 1 colour 0x01000000\n"), std::string::npos);
    EXPECT_NE(run.Output.find("line 1: buffer 2, glyph solid width 1 colour 0x0000FF00, glyph 233 (0, 0)\n"),
              std::string::npos)
        << run.Output;
    EXPECT_NE(run.Output.find(" [Fixture]\n  \"Every\": integer = 2, bounds 1 .. 100\n"), std::string::npos)
        << run.Output;
    EXPECT_NE(run.Output.find("  \"Mode\": choice = 0 (Plain), choices \"Plain\", \"Scaled\"\n"), std::string::npos);
    // Index 2 and index 0 are marked; a blank is an empty field.
    EXPECT_EQ(LinesOf(run.Output),
              "time,\"close, as is\",line1\n"
              "2024-03-04 00:00,1.15,1.15\n"
              "2024-03-04 00:05,1.12,\n"
              "2024-03-04 00:15,1.125,1.125\n");
    // The fixture places its label at the time and close of bar 0 and passes 0 for the second
    // point; a time of 0 prints as 1899-12-30 00:00.
    EXPECT_NE(run.Output.find("objects: 1\n\"fixture label\" text (11) pane 0, 2024-03-04 00:15 @ 1.125 to "
                              "1899-12-30 00:00 @ 0, text \"last\" size 8 font \"Arial\" colour 0x00123456\n"),
              std::string::npos)
        << run.Output;
    EXPECT_NE(run.Output.find("== violations\nviolations: 0\n"), std::string::npos);
    fs::remove(bars);
}

TEST(Command, WritesSettingsBeforeTheRun) {
    const std::string bars = WriteBarFile(kThreeBars);
    const TRun run = RunCommand({kFixture, bars, "--set", "Mode=Scaled", "--set", "Factor=2", "--set", "Every=3"});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    // Scaled doubles the closes: 1.15 to 2.3, 1.12 to 2.24, 1.125 to 2.25. With Every=3 index 0
    // alone divides evenly, and its mark is the plain close, 1.125, which Factor does not touch.
    EXPECT_EQ(LinesOf(run.Output),
              "time,\"close, as is\",line1\n"
              "2024-03-04 00:00,2.3,\n"
              "2024-03-04 00:05,2.24,\n"
              "2024-03-04 00:15,2.25,1.125\n");
    // What the settings hold after the writes, under the registered defaults.
    EXPECT_NE(run.Output.find("== settings\n\"Mode\" = 1 (Scaled)\n\"Factor\" = 2\n\"Every\" = 3\n"), std::string::npos)
        << run.Output;
    fs::remove(bars);
}

TEST(Command, ChartPeriodAggregatesTheBars) {
    const std::string bars = WriteBarFile(kThreeBars);
    const TRun run = RunCommand({kFixture, bars, "--period", "15"});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    // The bars of 00:00 and 00:05 merge into one that closes at the later close, 1.12. It is now
    // index 1, so with Every at 2 it has no mark.
    EXPECT_EQ(LinesOf(run.Output),
              "time,\"close, as is\",line1\n"
              "2024-03-04 00:00,1.12,\n"
              "2024-03-04 00:15,1.125,1.125\n");
    fs::remove(bars);
}

TEST(Command, ContractBreachesGiveExitCodeThree) {
    const std::string bars = WriteBarFile(kThreeBars);
    const TRun run = RunCommand({kFixture, bars, "--set", "Break the contract=true"});
    EXPECT_EQ(run.ExitCode, 3) << run.Output;
    // The fixture asks for the close at index BarCount(), one past the oldest bar, in each
    // Calculate: three bars, three breaches. The count also shows that the run goes on after the
    // first.
    EXPECT_NE(run.Output.find("violations: 3\n  bar index out of range: 3\n"), std::string::npos) << run.Output;
    fs::remove(bars);
}

TEST(Command, EmptyObjectSlotsLeaveTheChartEmpty) {
    const std::string bars = WriteBarFile(kThreeBars);
    const TRun run = RunCommand({kFixture, bars, "--no-objects"});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    // The fixture still tries to place its label on bar 0. With this option that leaves no object
    // behind, and the exit code shows it is no breach either.
    EXPECT_NE(run.Output.find("== objects\nobjects: 0\n== violations"), std::string::npos) << run.Output;
    fs::remove(bars);
}

TEST(Command, MandatorySlotsOnlyLeaveLinesUncaptioned) {
    const std::string bars = WriteBarFile(kThreeBars);
    const TRun run = RunCommand({kFixture, bars, "--mandatory-only"});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_NE(run.Output.find("line 0: buffer 1, line solid width 1 colour 0x000000FF\n"), std::string::npos)
        << run.Output;
    // The 18 characters are the heading row with its newline and the first digit of the year below
    // it, enough to show that rows follow. Without captions the columns are named by line number.
    EXPECT_EQ(LinesOf(run.Output).substr(0, 18), "time,line0,line1\n2");
    EXPECT_NE(run.Output.find("== objects\nobjects: 0\n"), std::string::npos);
    fs::remove(bars);
}

TEST(Command, RunsOnTheBuiltInSample) {
    const TRun run = RunCommand({kFixture, "--weeks", "1", "--zone", "utc"});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    // Five days of 1440 minutes make 7200 rows, and the heading row adds one.
    const std::string lines = LinesOf(run.Output);
    // A forex week of one-minute bars, opening Sunday 22:00 UTC.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1 + 7200);
    EXPECT_EQ(lines.find("time,\"close, as is\",line1\n2024-03-03 22:00,"), 0u) << lines.substr(0, 200);
}

TEST(Command, ReplayEndsWithTheSameLines) {
    const std::string bars = WriteBarFile(kThreeBars);
    // With Every=1 each bar is marked. A larger value would tie the mark to the bar's index, which
    // grows as newer bars arrive during a replay.
    const TRun full = RunCommand({kFixture, bars, "--set", "Every=1"});
    const TRun replay = RunCommand({kFixture, bars, "--set", "Every=1", "--replay", "--ticks", "3"});
    EXPECT_EQ(replay.ExitCode, 0) << replay.Output;
    EXPECT_EQ(LinesOf(replay.Output), LinesOf(full.Output));
    fs::remove(bars);
}

TEST(Command, ReplayCallingBarZeroBeforeBarOneEndsWithTheSameLines) {
    const std::string bars = WriteBarFile(kThreeBars);
    const TRun full = RunCommand({kFixture, bars, "--set", "Every=1"});
    // Each value of the fixture depends on its own bar alone, so the order of the two calls must
    // not show in the final lines.
    const TRun replay = RunCommand({kFixture, bars, "--set", "Every=1", "--replay", "--newest-first"});
    EXPECT_EQ(replay.ExitCode, 0) << replay.Output;
    EXPECT_EQ(LinesOf(replay.Output), LinesOf(full.Output));
    fs::remove(bars);
}

// The 00:05 bar takes the range 1.0 to 1.3 and closes at 1.3; only bar 0 is
// calculated again: a one-bar momentum there reads the corrected close
// (1.125 x 100 / 1.3), the 00:05 row keeps the one of the old (1.12 x 100 / 1.15).
TEST(Command, ARevisedBarIsFollowedByALoneCalculateOfTheNewestBar) {
    const std::string bars = WriteBarFile(kThreeBars);
    // The 1 counts back from the newest bar: 00:15 is 0, so 00:05 is the one revised.
    const TRun run = RunCommand({"Velmor-Momentum3-QX", bars, "--set", "Short period=1", "--revise", "1"});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    const std::string lines = LinesOf(run.Output);
    // The newline ties the match to the start of a row, and the number is cut short so that
    // further digits may follow.
    EXPECT_NE(lines.find("\n2024-03-04 00:05,97.391304347826"), std::string::npos) << lines;
    EXPECT_NE(lines.find("\n2024-03-04 00:15,86.538461538461"), std::string::npos) << lines;
    fs::remove(bars);
}

TEST(Command, BenchmarkReportsCostsPerBarAndTick) {
    const TRun run = RunCommand({kFixture, "--bench", "--bars", "500", "--ticks", "20"});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    // Bar and tick counts come from the options and are matched exactly; measured figures differ
    // between runs, so the checks stop short of them.
    EXPECT_NE(run.Output.find("full recalculation: 500 bars, "), std::string::npos) << run.Output;
    EXPECT_NE(run.Output.find(" host calls per bar\nticks on the forming bar: 20, "), std::string::npos);
    EXPECT_NE(run.Output.find(" chart-object calls per tick\n"), std::string::npos);
}

TEST(Command, HelpExplainsTheOptions) {
    const TRun run = RunCommand({"--help"});
    EXPECT_EQ(run.ExitCode, 0);
    // Position 0 means the usage line is the very first output, and no plug-in has to be named to
    // get it.
    EXPECT_EQ(run.Output.find("usage: vqx-run <Deliverable or path to library> [bar file] [options]\n"), 0u);
    EXPECT_NE(run.Output.find("--registration-only"), std::string::npos);
}

TEST(Command, RegistrationOnlyStopsAfterRegistration) {
    const TRun run = RunCommand({kFixture, "--registration-only"});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_NE(run.Output.find("== registration\n"), std::string::npos);
    // The registration is printed, but the heading of the lines section must be missing, as no bar
    // is calculated.
    EXPECT_EQ(run.Output.find("== lines"), std::string::npos);
}

// Args is passed on as it stands, plug-in name included, which lets one case name no plug-in at
// all.
struct TBadCase {
    std::vector<std::string> Args;  // after the plug-in; "BARS" stands for a good bar file
    std::string Message;            // part of what it says
};

class CommandRefuses : public ::testing::TestWithParam<TBadCase> {};

TEST_P(CommandRefuses, WithExitCodeTwoAndAClearMessage) {
    const std::string bars = WriteBarFile(kThreeBars);
    std::vector<std::string> args;
    // The path of the bar file is known only once the test runs, so the word is swapped here, and
    // only where it is the whole argument.
    for (const auto& arg : GetParam().Args) args.push_back(arg == "BARS" ? bars : arg);
    const TRun run = RunCommand(args);
    EXPECT_EQ(run.ExitCode, 2) << run.Output;
    EXPECT_NE(run.Output.find(GetParam().Message), std::string::npos) << run.Output;
    fs::remove(bars);
}

// A case without BARS runs on the built-in sample, which is why --zone is refused only beside a
// bar file. A period of 7 is no multiple of the 5-minute base. The three bars have indices 0 to 2,
// so --revise 3 points past the oldest. The bounds of Every are 1 to 100, which makes 101 the
// first value above them.
INSTANTIATE_TEST_SUITE_P(
    BadInput, CommandRefuses,
    ::testing::Values(
        TBadCase{{}, "vqx-run: no plug-in given"},
        TBadCase{{kFixture, "--bogus"}, "unknown option --bogus"},
        TBadCase{{kFixture, "--period"}, "--period needs a value"},
        TBadCase{{kFixture, "--period", "abc"}, "--period: \"abc\" is not a whole number"},
        TBadCase{{kFixture, "BARS", "--period", "7"}, "no chart of 7 minutes over bars of 5 minutes"},
        TBadCase{{kFixture, "--price-step", "-1"}, "--price-step: \"-1\" is not a positive number"},
        TBadCase{{kFixture, "--zone", "mars"}, "--zone: \"mars\" is none of"},
        TBadCase{{kFixture, "BARS", "--zone", "utc"}, "--zone and --weeks apply to the built-in sample"},
        TBadCase{{kFixture, "--weeks", "0"}, "--weeks: \"0\" is not a whole number from 1 to 520"},
        TBadCase{{kFixture, "--ticks", "5"}, "--ticks belongs to --replay or --bench"},
        TBadCase{{kFixture, "BARS", "--replay", "--start", "4"}, "--start: 4 is more than the 3 base bars"},
        TBadCase{{kFixture, "--newest-first"}, "--newest-first belongs to --replay"},
        TBadCase{{kFixture, "--bench", "--revise", "1"}, "--revise and --bench exclude each other"},
        TBadCase{{kFixture, "BARS", "--revise", "3"}, "--revise: 3 is not before the newest of the 3 base bars"},
        TBadCase{{kFixture, "--revise", "0"}, "--revise: \"0\" is not a whole number from 1 to 2147483647"},
        TBadCase{{kFixture, "--set", "Every"}, "--set: \"Every\" is not Name=value"},
        TBadCase{{kFixture, "--set", "Nothing=1"}, "unknown setting \"Nothing\""},
        TBadCase{{kFixture, "--set", "Every=101"}, "setting \"Every\": 101 is out of range 1 to 100"},
        TBadCase{{kFixture, "--set", "Every=two"}, "setting \"Every\": \"two\" is not an integer"},
        TBadCase{{kFixture, "--set", "Factor=11.5"}, "setting \"Factor\": 11.5 is out of range 0 to 10"},
        TBadCase{{kFixture, "--set", "Mode=Loud"}, "setting \"Mode\": \"Loud\" is not one of its choices"},
        TBadCase{{"No-Such-QX"}, "no plug-in named \"No-Such-QX\""},
        TBadCase{{kFixture, "BARS", "extra"}, "unexpected argument \"extra\""},
        TBadCase{{kFixture, "missing-bars.csv"}, "missing-bars.csv: cannot open the bar file"}));

struct TBadBars {
    std::string Text;
    std::vector<std::string> Options;  // after the plug-in and the bar file
    // The path in front of it changes from test to test, so the test adds that part itself.
    std::string Message;               // what follows the file's name
};

class CommandRefusesBarFile : public ::testing::TestWithParam<TBadBars> {};

TEST_P(CommandRefusesBarFile, NamingTheFileLineAndField) {
    const std::string bars = WriteBarFile(GetParam().Text);
    std::vector<std::string> args = {kFixture, bars};
    args.insert(args.end(), GetParam().Options.begin(), GetParam().Options.end());
    const TRun run = RunCommand(args);
    EXPECT_EQ(run.ExitCode, 2) << run.Output;
    // Compares the whole output, not a part: a bad bar file must be reported before a single
    // section, even the registration, is printed.
    EXPECT_EQ(run.Output, "vqx-run: " + bars + GetParam().Message + "\n");
    fs::remove(bars);
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, CommandRefusesBarFile,
    ::testing::Values(
        TBadBars{"time,open,high,low,close,volume\n"
                 "2024-03-04 00:00,1.1,1.2,1.0,1.15,10\n"
                 "2024-03-04 00:05,1.15,1.2,1.1,x1.12,0\n",
                 {},
                 ":3: field 5 (close): unparsable number \"x1.12\""},
        TBadBars{"2024-03-04 00:00,1.1,1.2,1.0,1.15,10\n"
                 "2024-03-04 00:05,1.15,1.2,1.1,1.12,0\n",
                 {},
                 ":1: no header line: the file starts with a bar, not with time,open,high,low,close,volume"},
        TBadBars{"open,high,low,close\n",
                 {},
                 ":1: \"open,high,low,close\" is not the header line time,open,high,low,close,volume"},
        TBadBars{"time,open,high,low,close,volume\n"
                 "2024-03-04 00:00,1.1,1.2,1.0,1.15,10\n"
                 "2024-03-04 00:00:30,1.15,1.2,1.1,1.12,0\n",
                 {},
                 ":3: field 1 (time): time 2024-03-04 00:00:30 is not a whole minute"},
        TBadBars{kThreeBars,
                 {"--base-period", "15"},
                 ":3: field 1 (time): time 2024-03-04 00:05 is in the same 15-minute base bar as 2024-03-04 00:00 "
                 "on line 2"},
        TBadBars{"", {}, ": no bars (the file is empty)"}));

TEST(Command, ADirectoryForTheBarFileIsNamedAsSuch) {
    const TRun run = RunCommand({kFixture, "."});
    EXPECT_EQ(run.ExitCode, 2) << run.Output;
    // The path is repeated as given, so a dot followed by the colon is right here.
    EXPECT_EQ(run.Output, "vqx-run: .: is a directory, not a bar file\n");
}

// Gigabytes with no line end after a good start: the first bad line is named
// as soon as it runs past the limit, in little memory.
TEST(Command, AHugeBarFileIsReadALineAtATime) {
    // The last line stops after a comma without a newline, so whatever follows in the file belongs
    // to its volume field, the field the message must name.
    const std::string bars = WriteBarFile("time,open,high,low,close,volume\n"
                                          "2024-03-04 00:00,1.1,1.2,1.0,1.15,10\n"
                                          "2024-03-04 00:01,1.1,1.2,1.0,1.15,");
    // 3 GiB, or 3221225472 bytes. The shift is done in uintmax_t because the result does not fit a
    // 32-bit int.
    fs::resize_file(bars, uintmax_t{3} << 30);  // the rest reads as NULs and takes no disk
    // 512 MB of address space cannot hold the 3 GiB file, so reading it whole would fail where the
    // limit applies.
    const TRun run = RunCommand({kFixture, bars}, 512);
    EXPECT_EQ(run.ExitCode, 2) << run.Output;
    EXPECT_EQ(run.Output, "vqx-run: " + bars + ":3: field 6 (volume): the line runs on past 1024 characters\n");
    fs::remove(bars);
}

}  // namespace
