/*
 * Loads the Ichimoku plugin into a simulated host and checks its registration, its shift handling
 * and the five line buffers. Values are compared with hand-worked numbers or with mid-range
 * references built on the aggregated series and stepped onto the chart, newest bar first. The
 * buffers hold unshifted values; the displacement of three lines is passed to the host as an
 * offset and tested on its own. Further tests count host reads, replace the history, change
 * periods between passes and replay live ticks, and compare most of those results with a freshly
 * loaded host or a reference.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "BarTable.h"
#include "Drivers.h"
#include "OscillatorCharts.h"
#include "OscillatorReference.h"
#include "PluginChecks.h"
#include "PluginRun.h"
#include "SteppedLineReference.h"

namespace {

using trendref::kBlank;
using trendref::TSettings;

const char* kIchimoku = "Velmor-Ichimoku-QX";
// Used both for the expected registration calls and for the expected choices of the setting, so
// the order here is the order of the stored indices, with Chart at 0.
const std::vector<std::string> kTimeframes = {"Chart", "M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "MN"};
enum { kTenkan, kKijun, kChikou, kSenkouA, kSenkouB };

// Collects the offset of each line in registration order. An empty optional stands for a line
// without an offset, which is different from an offset of 0.
std::vector<std::optional<int32_t>> Offsets(const standin::THost& host) {
    std::vector<std::optional<int32_t>> offsets;
    for (const auto& line : host.Registration().Lines) offsets.push_back(line.Offset);
    return offsets;
}

// Compares the complete ordered call log first, then the looks, buffer bindings, offsets and
// settings, which the log holds only in part.
TEST(Ichimoku, RegistersFiveLinesWithTheCloudAfterSenkouAAndTheShiftAsOffsets) {
    auto host = vqxtest::Load(kIchimoku);
    ASSERT_TRUE(host);
    std::vector<std::string> calls = {"SetIndicatorCaption Velmor Ichimoku MTF (QX)", "SetIndicatorPane 0",
                                      "SetBlankValue 2147483647", "SetLineCount 5"};
    for (int h = 1; h <= 5; ++h) calls.push_back("AllocateBuffer " + std::to_string(h));
    const char* captions[5] = {"Tenkan", "Kijun", "Chikou", "Senkou A", "Senkou B"};
    // Buffer handles count from 1 and lines from 0, so line k is bound to handle k + 1. Each line
    // is bound, styled and captioned before the next one starts.
    for (int k = 0; k < 5; ++k) {
        calls.push_back("BindLine " + std::to_string(k) + " " + std::to_string(k + 1));
        calls.push_back("SetLineLook " + std::to_string(k));
        calls.push_back("SetLineCaption " + std::to_string(k) + " " + captions[k]);
    }
    for (const char* c : {"SetLineOffset 2 -26", "SetLineOffset 3 26", "SetLineOffset 4 26",
                          "DeclareSettingGroup Ichimoku"})
        calls.push_back(c);
    // The three periods have a lower bound of 1. The shift that follows gets no bounds call, so
    // zero and negative values remain possible.
    for (const char* p : {"Tenkan period", "Kijun period", "Senkou B period"}) {
        calls.push_back(std::string("DeclareSetting ") + p + " kind 1");
        calls.push_back(std::string("SetSettingBounds ") + p + " 1 2147483647");
    }
    for (const char* c : {"DeclareSetting Shift (cloud/chikou) kind 1", "DeclareSettingGroup MTF",
                          "DeclareSetting Timeframe kind 5"})
        calls.push_back(c);
    for (const auto& c : kTimeframes) calls.push_back("AddSettingChoice Timeframe " + c);
    EXPECT_EQ(host->Registration().Calls, calls);

    struct TLook {
        int Kind, Pen, Width;
        uint32_t Color;
    };
    const TLook looks[5] = {{0, 0, 1, 0x0000FF}, {0, 0, 2, 0xFF0000}, {0, 2, 1, 0x808080}, {0, 0, 1, 0x4080F0},
                            {2, 0, 1, 0xFF9E9E}};
    const auto& r = host->Registration();
    ASSERT_EQ(r.Lines.size(), 5u);
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE(captions[k]);
        // Ties each line to the buffer allocated at the same position, so two lines cannot share
        // or swap buffers unnoticed.
        EXPECT_EQ(r.Lines[k].BufferHandle, r.Buffers[k]);
        ASSERT_TRUE(r.Lines[k].Look);
        EXPECT_EQ(r.Lines[k].Look->DrawKind, looks[k].Kind);
        EXPECT_EQ(r.Lines[k].Look->PenStyle, looks[k].Pen);
        EXPECT_EQ(r.Lines[k].Look->Width, looks[k].Width);
        EXPECT_EQ(r.Lines[k].Look->Color, looks[k].Color);
        EXPECT_FALSE(r.Lines[k].Glyph);
    }
    EXPECT_EQ(Offsets(*host), (std::vector<std::optional<int32_t>>{std::nullopt, std::nullopt, -26, 26, 26}));
    const std::pair<double, double> periods{1.0, 2147483647.0};
    stftest::ExpectSettings(*host, {{"Ichimoku", "Tenkan period", 1, "9", periods, {}},
                                    {"Ichimoku", "Kijun period", 1, "26", periods, {}},
                                    {"Ichimoku", "Senkou B period", 1, "52", periods, {}},
                                    {"Ichimoku", "Shift (cloud/chikou)", 1, "26", std::nullopt, {}},
                                    {"MTF", "Timeframe", 5, "0 (Chart)", std::nullopt, kTimeframes}});
    EXPECT_NO_VIOLATIONS(*host);
}

// The setting text and the offsets it should lead to: the lagging line moves by the negated shift,
// both spans by the shift itself.
struct TShiftCase {
    const char* Shift;
    int32_t Chikou, Spans;
};

class IchimokuShift : public ::testing::TestWithParam<TShiftCase> {};

// Changing the setting alone must leave the offsets at -26, 26 and 26. They change when
// OnParamsChange runs, and the first two lines stay without an offset throughout.
TEST_P(IchimokuShift, OnParamsChangeHandsTheShiftToTheHost) {
    const TShiftCase& c = GetParam();
    auto host = vqxtest::Load(kIchimoku);
    ASSERT_TRUE(host);
    std::string error;
    ASSERT_TRUE(host->WriteSetting("Shift (cloud/chikou)", c.Shift, &error)) << error;
    // Not before OnParamsChange.
    EXPECT_EQ(Offsets(*host), (std::vector<std::optional<int32_t>>{std::nullopt, std::nullopt, -26, 26, 26}));
    host->OnParamsChange();
    EXPECT_EQ(Offsets(*host), (std::vector<std::optional<int32_t>>{std::nullopt, std::nullopt, c.Chikou, c.Spans,
                                                                    c.Spans}));
    EXPECT_NO_VIOLATIONS(*host);
}

// A shift of -7 gives 7 for the lagging line and -7 for the spans. For the smallest 32-bit value
// the spans take it unchanged, while the lagging line is held at 2147483647.
INSTANTIATE_TEST_SUITE_P(Cases, IchimokuShift,
                         ::testing::Values(TShiftCase{"0", 0, 0}, TShiftCase{"-7", 7, -7}, TShiftCase{"100", -100, 100},
                                           TShiftCase{"2147483647", -2147483647, 2147483647},
                                           // Its negation is one past the largest offset.
                                           TShiftCase{"-2147483648", 2147483647, -2147483647 - 1}),
                         [](const auto& info) {
                             // Test names in GoogleTest may hold only letters, digits and
                             // underscores, so the minus sign becomes an m: "-7" turns into
                             // shift_m7.
                             std::string n = info.param.Shift;
                             for (char& ch : n)
                                 if (ch == '-') ch = 'm';
                             return "shift_" + n;
                         });

// Worked by hand on the chart's own bars with periods 1, 2 and 3.
TEST(Ichimoku, OnTheChartsOwnBarsHandWorked) {
    const auto bars = vqxtest::Bars({{"2024-03-05 09:00", 10, 12, 9, 11, 1},
                                     {"2024-03-05 09:15", 11, 15, 10, 14, 1},
                                     {"2024-03-05 09:30", 14, 14, 6, 7, 1},
                                     {"2024-03-05 09:45", 7, 8, 7, 8, 1}});
    auto host = vqxtest::Load(kIchimoku);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, bars, 15, 15, {{"Tenkan period", "1"}, {"Kijun period", "2"}, {"Senkou B period", "3"}});
    // A period of 1 gives each bar's own midpoint. The oldest bar runs from 9 to 12, hence 10.5 at
    // the end of the list.
    EXPECT_EQ(vqxtest::Line(*host, kTenkan), (std::vector<double>{7.5, 10, 12.5, 10.5}));
    // Two bars are needed, so the oldest is blank. The next takes the highest high 15 and the
    // lowest low 9 of the first two bars, which gives 12.
    EXPECT_EQ(vqxtest::Line(*host, kKijun), (std::vector<double>{10, 10.5, 12, kBlank}));
    // The mean of the two lines above at the same bar, for example (12.5 + 12) / 2 = 12.25. It is
    // blank wherever either of them is blank.
    EXPECT_EQ(vqxtest::Line(*host, kSenkouA), (std::vector<double>{8.75, 10.25, 12.25, kBlank}));
    // The first full window of three bars spans 6 to 15 and gives 10.5. The newest window has the
    // same extremes and so the same value.
    EXPECT_EQ(vqxtest::Line(*host, kSenkouB), (std::vector<double>{10.5, 10.5, kBlank, kBlank}));
    // Each bar's own close, in place. The default shift of 26 exceeds these four bars, yet no
    // value is lost, because the shift is left to the host's offset.
    EXPECT_EQ(vqxtest::Line(*host, kChikou), (std::vector<double>{8, 7, 14, 11}));
    EXPECT_NO_VIOLATIONS(*host);
}

// TF is the number of minutes the lines are expected to be built on. It differs from the Timeframe
// text when that is Chart or shorter than the chart period.
struct TIchimokuCase {
    const char* Name;
    int ChartPeriod;
    const char* Timeframe;
    int TF;
    bool Holes;
    int32_t Tenkan, Kijun, SenkouB;
};

// GoogleTest finds this by argument lookup and prints the case name in failure messages; without
// it the struct would be shown as raw bytes.
void PrintTo(const TIchimokuCase& c, std::ostream* os) { *os << c.Name; }

class IchimokuTimeframes : public ::testing::TestWithParam<TIchimokuCase> {};

// Runs one pairing of chart, timeframe and periods and compares all five buffers with references
// calculated on the aggregated bars.
TEST_P(IchimokuTimeframes, EveryLineFollowsTheRangesOfTheAggregatedBars) {
    const TIchimokuCase& c = GetParam();
    auto bars = mtfref::SampleBars(15, 3);
    if (c.Holes) bars = mtfref::WithHoles(bars);
    auto host = vqxtest::Load(kIchimoku);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, bars, 15, c.ChartPeriod,
                    {{"Timeframe", c.Timeframe},
                     {"Tenkan period", std::to_string(c.Tenkan)},
                     {"Kijun period", std::to_string(c.Kijun)},
                     {"Senkou B period", std::to_string(c.SenkouB)}});
    // Kept in variables because the Senkou A reference is the half sum of these two stepped lines,
    // in the same way as the plugin's line relates to its own pair.
    const auto tenkan = trendref::SteppedMidRange(*host, c.TF, c.Tenkan);
    const auto kijun = trendref::SteppedMidRange(*host, c.TF, c.Kijun);
    EXPECT_TRUE(trendref::Same(vqxtest::Line(*host, kTenkan), tenkan, "Tenkan"));
    EXPECT_TRUE(trendref::Same(vqxtest::Line(*host, kKijun), kijun, "Kijun"));
    EXPECT_TRUE(trendref::Same(vqxtest::Line(*host, kChikou), trendref::SteppedClose(*host, c.TF), "Chikou"));
    EXPECT_TRUE(trendref::Same(vqxtest::Line(*host, kSenkouA), trendref::HalfSum(tenkan, kijun), "Senkou A"));
    EXPECT_TRUE(trendref::Same(vqxtest::Line(*host, kSenkouB), trendref::SteppedMidRange(*host, c.TF, c.SenkouB),
                               "Senkou B"));
    // The front is the newest bar. Requiring a value there guards against a run with too little
    // history, in which blank would merely be compared with blank.
    EXPECT_NE(vqxtest::Line(*host, kSenkouB).front(), kBlank);
    EXPECT_NO_VIOLATIONS(*host);
    EXPECT_EQ(host->Violations().CountOf(standin::TViolationKind::UnwrittenRead), 0u);
}

// The daily case uses periods 2, 3 and 5 because a window of 52 daily bars would need far more
// history, and the newest Senkou B value must exist. The last case makes the Tenkan period the
// longest, so no line may assume that its window contains a shorter one.
INSTANTIATE_TEST_SUITE_P(Cases, IchimokuTimeframes,
                         ::testing::Values(TIchimokuCase{"H1_on_M15", 15, "H1", 60, false, 9, 26, 52},
                                           TIchimokuCase{"H4_on_M15_with_holes", 15, "H4", 240, true, 9, 26, 52},
                                           TIchimokuCase{"D1_on_H1_over_weekends", 60, "D1", 1440, false, 2, 3, 5},
                                           TIchimokuCase{"M15_on_H1_is_the_chart", 60, "M15", 60, false, 9, 26, 52},
                                           TIchimokuCase{"Chart_on_M15_with_holes", 15, "Chart", 15, true, 9, 26, 52},
                                           // Periods in any order, two of them equal.
                                           TIchimokuCase{"H1_on_M15_periods_out_of_order", 15, "H1", 60, false, 30, 4,
                                                         4}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Thirty TF bars: the conversion line from the ninth, the base line and
// Senkou A from the twenty-sixth, Senkou B nowhere; the lagging close at
// every bar.
TEST(Ichimoku, ThirtyTFBarsOfHistory) {
    std::vector<double> closes;
    // A repeatable pattern of uneven closes: i = 0 gives 1.1 and i = 1 gives 1.1 + 0.007 - 0.0005
    // = 1.1065. The two cycles of 13 and 5 repeat together only after 65 bars.
    for (int i = 0; i < 120; ++i) closes.push_back(1.1 + 0.001 * ((i * 7) % 13) - 0.0005 * (i % 5));
    auto host = vqxtest::Load(kIchimoku);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, vqxtest::BarsFromCloses("2024-03-05 00:00", 15, closes), 15, 15, {{"Timeframe", "H1"}});
    // 120 bars of 15 minutes make 30 hours, so 30 H1 bars. That lies between the default periods
    // of 26 and 52, which the blank checks below depend on.
    ASSERT_EQ(host->Market().Series(60)->Count(), 30);
    const auto tfOf = mtfref::TFBarOfChartBars(*host, 60);
    const auto tenkan = vqxtest::Line(*host, kTenkan), kijun = vqxtest::Line(*host, kKijun);
    const auto spanA = vqxtest::Line(*host, kSenkouA), spanB = vqxtest::Line(*host, kSenkouB);
    const auto chikou = vqxtest::Line(*host, kChikou);
    for (size_t i = 0; i < tfOf.size(); ++i) {
        SCOPED_TRACE("bar " + std::to_string(i));
        // Timeframe bars are numbered from 0 at the oldest, so a window of 9 is first full at
        // index 8 and one of 26 at index 25. All chart bars within that timeframe bar get the
        // value.
        EXPECT_EQ(tenkan[i] != kBlank, tfOf[i] >= 8);
        EXPECT_EQ(kijun[i] != kBlank, tfOf[i] >= 25);
        EXPECT_EQ(spanA[i] != kBlank, tfOf[i] >= 25);
        EXPECT_EQ(spanB[i], kBlank);
        EXPECT_NE(chikou[i], kBlank);
    }
    EXPECT_TRUE(trendref::Same(tenkan, trendref::SteppedMidRange(*host, 60, 9), "Tenkan"));
    EXPECT_TRUE(trendref::Same(kijun, trendref::SteppedMidRange(*host, 60, 26), "Kijun"));
}

// The reference is worked out directly from each H4 bar's high and low, without the shared
// mid-range helper, so it also stands as a separate check on that formula.
TEST(Ichimoku, PeriodOneIsTheMidpointOfTheTFBarsOwnRange) {
    auto host = vqxtest::Load(kIchimoku);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, mtfref::SampleBars(15, 1), 15, 15, {{"Timeframe", "H4"}, {"Kijun period", "1"}});
    const auto* series = host->Market().Series(240);
    std::vector<double> mids;
    for (const auto& b : series->OldestFirst()) mids.push_back((b.High + b.Low) / 2);
    EXPECT_TRUE(trendref::Same(vqxtest::Line(*host, kKijun), mtfref::Stepped(mids, mtfref::TFBarOfChartBars(*host, 240)),
                               "Kijun"));
}

// A window that can never fill must be recognised without walking it. The lines that need a range
// come out blank, while the lagging close needs no period and still has a value at every bar.
TEST(Ichimoku, PeriodsAtTheLargestIntegerGiveBlanksFastAndReadNoRange) {
    auto host = vqxtest::Load(kIchimoku);
    ASSERT_TRUE(host);
    const auto bars = stftest::SampleChart();
    // Reset before the run, so that the read counts below cover the whole pass.
    host->ResetCallCounts();
    const auto start = std::chrono::steady_clock::now();
    mtfref::RunWith(*host, bars, 15, 15,
                    {{"Tenkan period", "2147483647"}, {"Kijun period", "2147483647"}, {"Senkou B period", "2147483647"}});
    // A generous limit: it tolerates a slow machine but not a loop that steps through two billion
    // bars for each chart bar.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
    // No range: only the forming bar's high and low, which key its value.
    EXPECT_LE(host->CallCount("SeriesHigh"), 1u);
    EXPECT_LE(host->CallCount("SeriesLow"), 1u);
    const std::vector<double> blanks(bars.size(), kBlank);
    for (int k : {kTenkan, kKijun, kSenkouA, kSenkouB}) EXPECT_EQ(vqxtest::Line(*host, k), blanks) << k;
    EXPECT_TRUE(trendref::Same(vqxtest::Line(*host, kChikou), trendref::SteppedClose(*host, 15), "Chikou"));
    EXPECT_NO_VIOLATIONS(*host);
}

// Each closed TF bar's high and low are asked of the host once per pass,
// however many periods and chart bars read them; the forming bar's at each
// of its chart bars.
TEST(Ichimoku, EachClosedTFBarIsReadOnce) {
    for (const char* tf : {"Chart", "H1"}) {
        auto host = vqxtest::Load(kIchimoku);
        ASSERT_TRUE(host);
        host->SetMarket(standin::TMarket(mtfref::SampleBars(15, 2), 15), 15);
        std::string error;
        ASSERT_TRUE(host->WriteSetting("Timeframe", tf, &error)) << error;
        // Comes after the market and the setting are in place, so only the reads of the
        // recalculation itself are counted.
        host->ResetCallCounts();
        standin::FullRecalculation(*host);
        const int tfMinutes = std::string(tf) == "H1" ? 60 : 15;
        const uint64_t tfBars = static_cast<uint64_t>(host->Market().Series(tfMinutes)->Count());
        const uint64_t forming = mtfref::ChartBarsOfFormingTFBar(*host, tfMinutes);
        // Allows one read per timeframe bar and two more for each chart bar of the forming one. If
        // that holds four chart bars, the allowance is 8 above the bar count, far below what
        // scanning a 52-bar window at each bar would take.
        EXPECT_LE(host->CallCount("SeriesHigh"), tfBars + 2 * forming) << tf;
        EXPECT_LE(host->CallCount("SeriesLow"), tfBars + 2 * forming) << tf;
        // Checks the values as well, so that the low read count cannot come from skipping bars the
        // longest window needs.
        EXPECT_TRUE(trendref::Same(vqxtest::Line(*host, kSenkouB), trendref::SteppedMidRange(*host, tfMinutes, 52),
                                   "Senkou B"));
    }
}

// Runs one host twice, the second time over changed bars, and expects the same buffers as a host
// that has seen only the changed bars.
TEST(Ichimoku, AFullRecalculationOverReplacedHistoryReadsItAfresh) {
    auto bars = mtfref::SampleBars(15, 1);
    const TSettings settings = {{"Timeframe", "H1"}};
    auto host = vqxtest::Load(kIchimoku);
    auto fresh = vqxtest::Load(kIchimoku);
    ASSERT_TRUE(host && fresh);
    mtfref::RunWith(*host, bars, 15, 15, settings);
    for (auto& b : bars) {
        b.High += 0.002;
        b.Low -= 0.002;
    }
    // No settings are passed this time, so matching the other host depends on the H1 choice from
    // the first run still being in force.
    mtfref::RunWith(*host, bars, 15, 15, {});
    mtfref::RunWith(*fresh, bars, 15, 15, settings);
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *fresh));
}

// The periods are written without a call to OnParamsChange. The next full pass must pick them up
// by itself and leave nothing from the earlier windows in the buffers.
TEST(Ichimoku, ChangedPeriodsTakeEffectAtTheNextPass) {
    const auto bars = mtfref::SampleBars(15, 2);
    auto host = vqxtest::Load(kIchimoku);
    auto fresh = vqxtest::Load(kIchimoku);
    ASSERT_TRUE(host && fresh);
    mtfref::RunWith(*host, bars, 15, 15, {{"Timeframe", "H1"}});
    const TSettings changed = {{"Tenkan period", "5"}, {"Kijun period", "12"}, {"Senkou B period", "20"}};
    std::string error;
    for (const auto& [name, value] : changed) ASSERT_TRUE(host->WriteSetting(name, value, &error)) << error;
    standin::FullRecalculation(*host);
    // The fresh host starts from the defaults, so it needs the timeframe along with the changed
    // periods to be comparable.
    TSettings all = changed;
    all.push_back({"Timeframe", "H1"});
    mtfref::RunWith(*fresh, bars, 15, 15, all);
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *fresh));
}

// Replays live with the default periods and then with a Kijun period of 1 below a Tenkan period of
// 3, so the usual order of the windows is reversed in the second run.
TEST(Ichimoku, ALiveReplayOnTheChartsTimeframeEndsEqualToAFullRecalculation) {
    stftest::ExpectReplayEqualsFull(kIchimoku, {});
    stftest::ExpectReplayEqualsFull(kIchimoku, {{"Tenkan period", "3"}, {"Kijun period", "1"}});
}

TEST(Ichimoku, ALiveReplayOnAHigherTimeframeEndsWithTheFullRecalculationsClosedTFBars) {
    // The last argument is the timeframe in minutes and must agree with the H1 setting. A Senkou B
    // period of 20 fills its window after 20 hourly bars instead of the default 52.
    trendref::ExpectReplayOnAHigherTimeframe(kIchimoku, {{"Timeframe", "H1"}, {"Senkou B period", "20"}}, 60);
}

TEST(Ichimoku, ACallForABarOutsideTheChartWritesNothing) {
    // Short periods let the Tenkan line start at the first bar and the Kijun line at the second,
    // so nearly the whole of those buffers holds real values that a stray write would disturb.
    stftest::ExpectIndexOutsideChartWritesNothing(kIchimoku, {{"Tenkan period", "1"}, {"Kijun period", "2"}});
}

}  // namespace
