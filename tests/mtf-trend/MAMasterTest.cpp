#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BarTable.h"
#include "OscillatorCharts.h"
#include "OscillatorReference.h"
#include "OverlayReference.h"
#include "PluginChecks.h"
#include "PluginRun.h"

namespace {

using mtfref::TSettings;
using overlayref::kBlank;

const char* kMAMaster = "Velmor-MAMaster-QX";
// The values are the plugin's line numbers, so their order must follow the registration. Loops run
// from kPOBuy to kDead, and the higher-timeframe test uses 0 to 2 directly as short, mid and long.
enum { kShort, kMid, kLong, kPOBuy, kPOSell, kGolden, kDead };

// The position in the list is the stored choice: "H1" is 5. EffectiveMinutes indexes its minutes
// by the same position, so the two must be kept in step.
const std::vector<std::string> kTimeframes = {"Chart", "M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "MN"};
// The position is also cast to overlayref::TMethod, so reordering the names would make the
// reference work out another average than the plugin.
const std::vector<std::string> kMethods = {"SMA", "EMA", "SMMA", "LWMA"};

TEST(MAMaster, RegistersItsLinesAndSettingsInOrder) {
    auto host = vqxtest::Load(kMAMaster);
    ASSERT_TRUE(host);
    // The whole call log is compared in the end, so an extra call, a missing one or a changed
    // order fails the test.
    std::vector<std::string> expected = {"SetIndicatorCaption Velmor MA Master MTF (QX)", "SetIndicatorPane 0",
                                         "SetBlankValue 2147483647", "SetLineCount 7"};
    for (int h = 1; h <= 7; ++h) expected.push_back("AllocateBuffer " + std::to_string(h));
    for (int k = 0; k < 7; ++k) expected.push_back("BindLine " + std::to_string(k) + " " + std::to_string(k + 1));
    // A null entry means that no SetLineGlyph call may appear for that line, which holds for the
    // three averages.
    const char* glyphs[7] = {nullptr, nullptr, nullptr, "233", "234", "233", "234"};
    for (int k = 0; k < 7; ++k) {
        expected.push_back("SetLineLook " + std::to_string(k));
        if (glyphs[k]) expected.push_back("SetLineGlyph " + std::to_string(k) + " " + glyphs[k]);
    }
    const char* captions[7] = {"MA Short", "MA Mid", "MA Long", "PO Buy", "PO Sell", "Golden Cross", "Dead Cross"};
    for (int k = 0; k < 7; ++k) expected.push_back("SetLineCaption " + std::to_string(k) + " " + captions[k]);
    expected.push_back("DeclareSettingGroup Moving Averages");
    // The bounds of each period follow its own declaration at once, before the next period is
    // declared.
    for (const char* p : {"Short MA Period", "Mid MA Period", "Long MA Period"}) {
        expected.push_back(std::string("DeclareSetting ") + p + " kind 1");
        expected.push_back(std::string("SetSettingBounds ") + p + " 1 2147483647");
    }
    for (const char* m : {"Short method", "Mid method", "Long method"}) {
        expected.push_back(std::string("DeclareSetting ") + m + " kind 5");
        for (const auto& c : kMethods) expected.push_back(std::string("AddSettingChoice ") + m + " " + c);
    }
    expected.push_back("DeclareSettingGroup MTF");
    for (const char* t : {"Short timeframe", "Mid timeframe", "Long timeframe"}) {
        expected.push_back(std::string("DeclareSetting ") + t + " kind 5");
        for (const auto& c : kTimeframes) expected.push_back(std::string("AddSettingChoice ") + t + " " + c);
    }
    for (const char* c : {"DeclareSettingGroup Signals", "DeclareSetting Show Perfect Order arrows kind 4",
                          "DeclareSetting Show Cross arrows kind 4"})
        expected.push_back(c);
    EXPECT_EQ(host->Registration().Calls, expected);

    // The log holds only the line number for SetLineLook, so styles, widths and colours need this
    // separate check.
    stftest::ExpectLines(host->Registration(), {{"MA Short", 0, 0, 2, 0xFF901E, 0},
                                                {"MA Mid", 0, 0, 2, 0x0080F0, 0},
                                                {"MA Long", 0, 0, 2, 0x0000FF, 0},
                                                {"PO Buy", 3, 0, 2, 0x00A000, 233},
                                                {"PO Sell", 3, 0, 2, 0x4763FF, 234},
                                                {"Golden Cross", 3, 0, 2, 0x0090C0, 233},
                                                {"Dead Cross", 3, 0, 2, 0x3C14DC, 234}});
    const std::pair<double, double> period{1, 2147483647};
    stftest::ExpectSettings(*host, {{"Moving Averages", "Short MA Period", 1, "9", period, {}},
                                    {"Moving Averages", "Mid MA Period", 1, "62", period, {}},
                                    {"Moving Averages", "Long MA Period", 1, "200", period, {}},
                                    {"Moving Averages", "Short method", 5, "0 (SMA)", {}, kMethods},
                                    {"Moving Averages", "Mid method", 5, "1 (EMA)", {}, kMethods},
                                    {"Moving Averages", "Long method", 5, "1 (EMA)", {}, kMethods},
                                    {"MTF", "Short timeframe", 5, "0 (Chart)", {}, kTimeframes},
                                    {"MTF", "Mid timeframe", 5, "0 (Chart)", {}, kTimeframes},
                                    {"MTF", "Long timeframe", 5, "0 (Chart)", {}, kTimeframes},
                                    {"Signals", "Show Perfect Order arrows", 4, "true", {}, {}},
                                    {"Signals", "Show Cross arrows", 4, "true", {}, {}}});
    EXPECT_FALSE(host->Registration().ScaleBounds);
    EXPECT_TRUE(host->Registration().GuideLevels.empty());
}

// Values of a line by bar position, oldest first.
std::vector<double> ByPosition(const standin::THost& host, int line) {
    // Line returns the newest bar at index 0; after the reversal index 0 is the oldest.
    std::vector<double> v = vqxtest::Line(host, line);
    std::reverse(v.begin(), v.end());
    return v;
}

// Each method worked by hand on the chart's own bars: closes 1, 2, 3, 7, 3,
// period 3 (EMA factor 0.5).
struct TMethodCase {
    const char* Method;
    // With period 3 the first two positions have too few closes behind them and must be kBlank.
    std::vector<double> Expected;  // by position
};

class MAMasterMethods : public ::testing::TestWithParam<TMethodCase> {};

// Runs one method on the short line alone. The other two keep their default periods, which also
// shows that an average with too little history stays blank while another is drawn.
TEST_P(MAMasterMethods, FollowTheFormulaOnTheChartsBars) {
    const TMethodCase& c = GetParam();
    auto host = vqxtest::Load(kMAMaster);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, vqxtest::BarsFromCloses("2024-03-05 09:00", 15, {1, 2, 3, 7, 3}), 15, 15,
                    {{"Short MA Period", "3"}, {"Short method", c.Method}});
    const auto got = ByPosition(*host, kShort);
    // Stops the test on a size mismatch, since the loop below indexes both vectors with the same
    // position.
    ASSERT_EQ(got.size(), c.Expected.size());
    for (size_t p = 0; p < got.size(); ++p) {
        // The blank is a marker and must match exactly. Computed values get the few units in the
        // last place that EXPECT_DOUBLE_EQ allows, because 13/3 may round differently with the
        // order of the sums.
        if (c.Expected[p] == kBlank) {
            EXPECT_EQ(got[p], kBlank) << "position " << p;
        } else {
            EXPECT_DOUBLE_EQ(got[p], c.Expected[p]) << "position " << p;
        }
    }
    // The mid and long periods (62, 200) are longer than the chart.
    EXPECT_EQ(vqxtest::Line(*host, kMid), std::vector<double>(5, kBlank));
    EXPECT_EQ(vqxtest::Line(*host, kLong), std::vector<double>(5, kBlank));
    EXPECT_NO_VIOLATIONS(*host);
}

// The SMA at the last three positions is (1 + 2 + 3) / 3 = 2, (2 + 3 + 7) / 3 = 4 and (3 + 7 + 3)
// / 3. The LWMA is (3 * 3 + 2 * 2 + 1) / 6, then (3 * 7 + 2 * 3 + 2) / 6, then (3 * 3 + 2 * 7 + 3)
// / 6.
INSTANTIATE_TEST_SUITE_P(Cases, MAMasterMethods,
                         ::testing::Values(TMethodCase{"SMA", {kBlank, kBlank, 2, 4, 13.0 / 3}},
                                           // Seeded with the mean, then 7 * 0.5 + 0.5 * 2 and 3 * 0.5 + 0.5 * 4.5.
                                           TMethodCase{"EMA", {kBlank, kBlank, 2, 4.5, 3.75}},
                                           // (7 + 2 * 2) / 3, then (3 + 2 * 11/3) / 3.
                                           TMethodCase{"SMMA", {kBlank, kBlank, 2, 11.0 / 3, 31.0 / 9}},
                                           // Weights 3, 2, 1 from the newest close.
                                           TMethodCase{"LWMA", {kBlank, kBlank, 14.0 / 6, 29.0 / 6, 26.0 / 6}}),
                         [](const auto& info) { return std::string(info.param.Method); });

// Perfect order and crosses worked by hand on the chart's own bars: short,
// mid and long are the means of the last 1, 2 and 3 closes. Closes in steps
// of 1/1024 from 1.125: the means of two are exact.
//   position  0  1  2  3    4    5    6    7    8     9     10
//   step      0  0  0  1    2    1    0    0    -1    -2    -1
//   mid          0  0  0.5  1.5  1.5  0.5  0    -0.5  -1.5  -1.5
//   long            0  1/3  1    4/3  1    1/3  -1/3  -1    -4/3
// 3: bullish order that did not hold at 2, and the short line leaves a tie
// with the mid line upwards; 5: the short line drops below the mid line;
// 6: bearish order; 7: short equal to mid, no cross; 8: bearish order again
// (7 was none), and the short line leaves the tie downwards; 9: the order
// already held; 10 (the newest bar) would cross upwards but is never marked.
struct TMark {
    // Counted from the oldest bar, as in the table above, not from the newest as the host's series
    // does.
    int Position;
    int Line;
};
struct TMarksCase {
    const char* Name;
    // Added after the common settings, so a name given twice has the case's value last. The case
    // long_line_blank relies on this: its 50 must win over the common 3.
    TSettings Settings;
    std::vector<TMark> Marks;
};

class MAMasterMarks : public ::testing::TestWithParam<TMarksCase> {};

// Runs the same eleven closes for every case and builds the full expected buffer of each mark line
// from the case's short list. Bars that are not listed must be blank, so a stray mark fails as
// surely as a missing one.
TEST_P(MAMasterMarks, FallWhereTheOrderBeginsAndTheLinesCross) {
    const TMarksCase& c = GetParam();
    const std::vector<int> steps = {0, 0, 0, 1, 2, 1, 0, 0, -1, -2, -1};
    std::vector<double> closes;
    // Exactness matters at position 7, where short and mid must tie. A mean rounded slightly low
    // would put the short line above the mid line and could raise a cross there.
    for (int k : steps) closes.push_back(1.125 + k / 1024.0);
    auto host = vqxtest::Load(kMAMaster);
    ASSERT_TRUE(host);
    TSettings settings = {{"Short MA Period", "1"}, {"Mid MA Period", "2"}, {"Long MA Period", "3"},
                          {"Short method", "SMA"},  {"Mid method", "SMA"},  {"Long method", "SMA"}};
    settings.insert(settings.end(), c.Settings.begin(), c.Settings.end());
    mtfref::RunWith(*host, vqxtest::BarsFromCloses("2024-03-05 09:00", 15, closes), 15, 15, settings);
    // A mean of one close is that close, so the short line must repeat the input bit for bit. If
    // it does not, the marks below mean little.
    EXPECT_EQ(ByPosition(*host, kShort), closes);

    const auto* chart = host->ChartSeries();
    const int n = chart->Count();
    // Marks stand 100 price steps away from the bar, below the low for upward ones and above the
    // high for downward ones. Crosses use 0.7 of that, so at position 3 the order arrow lies 100
    // steps below the low and the cross arrow 70, and the two do not cover each other.
    const double off = host->Options().PriceStep * 100;
    for (int line = kPOBuy; line <= kDead; ++line) {
        std::vector<double> expected(static_cast<size_t>(n), kBlank);
        for (const TMark& m : c.Marks) {
            if (m.Line != line) continue;
            // The series counts from the newest bar: with 11 bars, position 3 is At(7).
            const auto& bar = chart->At(n - 1 - m.Position);
            // The order of the four prices follows the enum. For kGolden the index is 5 - 3 = 2,
            // the low less 0.7 of the offset.
            const double at[4] = {bar.Low - off, bar.High + off, bar.Low - 0.7 * off, bar.High + 0.7 * off};
            expected[static_cast<size_t>(m.Position)] = at[line - kPOBuy];
        }
        EXPECT_EQ(ByPosition(*host, line), expected) << "line " << line;
    }
    EXPECT_NO_VIOLATIONS(*host);
}

// Each switch takes away only its own pair of lines. The marks of the other pair stay on the same
// bars, which shows that neither kind depends on the other being shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, MAMasterMarks,
    ::testing::Values(
        TMarksCase{"both_kinds", {}, {{3, kPOBuy}, {3, kGolden}, {5, kDead}, {6, kPOSell}, {8, kPOSell}, {8, kDead}}},
        TMarksCase{
            "perfect_order_off", {{"Show Perfect Order arrows", "false"}}, {{3, kGolden}, {5, kDead}, {8, kDead}}},
        TMarksCase{"cross_off", {{"Show Cross arrows", "false"}}, {{3, kPOBuy}, {6, kPOSell}, {8, kPOSell}}},
        TMarksCase{"both_off", {{"Show Perfect Order arrows", "false"}, {"Show Cross arrows", "false"}}, {}},
        // Too few bars for the long line: no order, but the crosses stand.
        TMarksCase{"long_line_blank", {{"Long MA Period", "50"}}, {{3, kGolden}, {5, kDead}, {8, kDead}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Settings the dialog never offers, stored straight into the variables.
TEST(MAMaster, AMethodOutsideTheListOrAPeriodBelowOneLeavesItsLineBlank) {
    const auto bars = mtfref::SampleBars(15, 1);
    // 4 is one past the last method and -1 one before the first.
    for (int32_t method : {4, -1}) {
        auto host = vqxtest::Load(kMAMaster);
        ASSERT_TRUE(host);
        // Stored before the run, which is given no settings of its own that could replace the raw
        // value.
        stftest::StoreRaw(*host, "Short method", method);
        mtfref::RunWith(*host, bars, 15, 15, {});
        EXPECT_EQ(vqxtest::Line(*host, kShort), std::vector<double>(bars.size(), kBlank)) << method;
        // Index 0 is the newest bar. A value there shows that one bad setting blanks its own line
        // and leaves the others working.
        EXPECT_NE(vqxtest::Line(*host, kMid)[0], kBlank);
        EXPECT_NO_VIOLATIONS(*host);
    }
    for (int32_t period : {0, -5}) {
        auto host = vqxtest::Load(kMAMaster);
        ASSERT_TRUE(host);
        stftest::StoreRaw(*host, "Mid MA Period", period);
        mtfref::RunWith(*host, bars, 15, 15, {});
        EXPECT_EQ(vqxtest::Line(*host, kMid), std::vector<double>(bars.size(), kBlank)) << period;
        EXPECT_NE(vqxtest::Line(*host, kShort)[0], kBlank);
        EXPECT_NO_VIOLATIONS(*host);
    }
}

TEST(MAMaster, ATimeframeOutsideTheListIsTheChartsPeriod) {
    const auto bars = mtfref::SampleBars(15, 1);
    // The reference run keeps the default choice, 0 (Chart), for all three lines. The buffers are
    // compared whole, so the marks must agree as well as the averages.
    auto chart = vqxtest::Load(kMAMaster);
    ASSERT_TRUE(chart);
    mtfref::RunWith(*chart, bars, 15, 15, {});
    // Just outside the ten choices on either side. Unlike a bad method, a bad timeframe does not
    // blank the line.
    for (int32_t choice : {10, -1}) {
        auto host = vqxtest::Load(kMAMaster);
        ASSERT_TRUE(host);
        for (const char* name : {"Short timeframe", "Mid timeframe", "Long timeframe"})
            stftest::StoreRaw(*host, name, choice);
        mtfref::RunWith(*host, bars, 15, 15, {});
        EXPECT_TRUE(vqxtest::SameBuffers(*host, *chart)) << choice;
    }
}

// Each line on its own timeframe against the formula worked through the
// aggregated series, stepped onto the chart; the marks from those lines.
struct TLineSetup {
    const char* Method;
    int Period;
    const char* Timeframe;
};
struct TMtfCase {
    const char* Name;
    int ChartPeriod;
    bool Holes;
    // The least number of marks the case must produce, so that two sets of empty buffers cannot
    // pass as a match.
    int MinMarks;
    // In the order short, mid, long; the index serves as prefix index and as line number.
    TLineSetup Lines[3];
};

// The minutes a line is computed on: the chosen ones when above the chart's.
int EffectiveMinutes(const char* timeframe, int chartPeriod) {
    const int minutes[10] = {0, 1, 5, 15, 30, 60, 240, 1440, 10080, 43200};
    const auto k = std::find(kTimeframes.begin(), kTimeframes.end(), timeframe) - kTimeframes.begin();
    return std::max(minutes[k], chartPeriod);
}

class MAMasterHigherTimeframes : public ::testing::TestWithParam<TMtfCase> {};

// Works the three lines out a second time from the host's aggregated closes, then derives the
// marks from those reference lines, not from the plugin's. The run has to come first, because the
// reference reads the market that the run sets up.
TEST_P(MAMasterHigherTimeframes, MatchTheFormulaOnTheAggregatedSeries) {
    const TMtfCase& c = GetParam();
    auto bars = mtfref::SampleBars(15, 3);
    if (c.Holes) bars = mtfref::WithHoles(bars);
    auto host = vqxtest::Load(kMAMaster);
    ASSERT_TRUE(host);
    const char* prefixes[3] = {"Short", "Mid", "Long"};
    TSettings settings;
    for (int k = 0; k < 3; ++k) {
        const std::string p = prefixes[k];
        settings.push_back({p + " MA Period", std::to_string(c.Lines[k].Period)});
        settings.push_back({p + " method", c.Lines[k].Method});
        settings.push_back({p + " timeframe", c.Lines[k].Timeframe});
    }
    // The bars are 15-minute ones in every case; with a chart period of 60 the chart itself is an
    // aggregated series.
    mtfref::RunWith(*host, bars, 15, c.ChartPeriod, settings);

    std::vector<double> lines[3];
    for (int k = 0; k < 3; ++k) {
        const TLineSetup& l = c.Lines[k];
        const int tf = EffectiveMinutes(l.Timeframe, c.ChartPeriod);
        const auto method =
            static_cast<overlayref::TMethod>(std::find(kMethods.begin(), kMethods.end(), l.Method) - kMethods.begin());
        // The average is taken over the timeframe's own bars and only then spread over the chart,
        // so all chart bars mapped to one TF bar share its value. Averaging the stepped closes
        // instead would weight each TF bar by its number of chart bars.
        const auto values = overlayref::MovingAverage(mtfref::Closes(*host->Market().Series(tf)), l.Period, method);
        lines[k] = mtfref::Stepped(values, mtfref::TFBarOfChartBars(*host, tf));
        EXPECT_TRUE(mtfref::Near(vqxtest::Line(*host, k), lines[k], prefixes[k]));
    }
    const auto marks = overlayref::MAMasterMarks(lines[0], lines[1], lines[2], *host, true, true);
    // The lines are compared with a tolerance but the marks exactly. A mark's price comes from the
    // bar and a fixed offset, so a tiny difference in a line matters only where it changes which
    // bar is marked.
    EXPECT_EQ(vqxtest::Line(*host, kPOBuy), marks.POBuy);
    EXPECT_EQ(vqxtest::Line(*host, kPOSell), marks.POSell);
    EXPECT_EQ(vqxtest::Line(*host, kGolden), marks.Golden);
    EXPECT_EQ(vqxtest::Line(*host, kDead), marks.Dead);
    int count = 0;
    for (const auto* m : {&marks.POBuy, &marks.POSell, &marks.Golden, &marks.Dead})
        count += static_cast<int>(std::count_if(m->begin(), m->end(), [](double v) { return v != kBlank; }));
    EXPECT_GE(count, c.MinMarks);
    EXPECT_NO_VIOLATIONS(*host);
    EXPECT_EQ(host->Violations().CountOf(standin::TViolationKind::UnwrittenRead), 0u);
}

// In period_one each method reduces to the close, so the three lines differ only by timeframe.
INSTANTIATE_TEST_SUITE_P(
    Cases, MAMasterHigherTimeframes,
    ::testing::Values(
        TMtfCase{"SMA_H1_EMA_H4_LWMA", 15, false, 10, {{"SMA", 6, "H1"}, {"EMA", 5, "H4"}, {"LWMA", 12, "Chart"}}},
        TMtfCase{"LWMA_H1_SMMA_H4_SMA_H4", 15, false, 5, {{"LWMA", 4, "H1"}, {"SMMA", 7, "H4"}, {"SMA", 10, "H4"}}},
        TMtfCase{"EMA_SMMA_H1_EMA_H4_holes", 15, true, 10, {{"EMA", 3, "H1"}, {"SMMA", 8, "H1"}, {"EMA", 20, "H4"}}},
        TMtfCase{"period_one", 15, false, 10, {{"SMMA", 1, "H1"}, {"LWMA", 1, "H4"}, {"EMA", 1, "M30"}}},
        TMtfCase{"H4_and_D1_on_an_H1_chart", 60, true, 2, {{"EMA", 4, "H4"}, {"SMA", 3, "D1"}, {"SMMA", 6, "Chart"}}},
        // A timeframe at or below the chart's is the chart's.
        TMtfCase{"below_the_chart", 60, false, 10, {{"SMA", 5, "M15"}, {"EMA", 9, "M30"}, {"LWMA", 7, "Chart"}}},
        // More bars than the series holds: the long line stays blank.
        TMtfCase{"long_beyond_series", 15, false, 5, {{"SMA", 5, "H1"}, {"EMA", 10, "H1"}, {"SMA", 1000, "H4"}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// A flat stretch: the three lines meet, and meeting lines are neither in
// order nor crossing. At 1.25 every sum and weighted sum is exact.
TEST(MAMaster, FlatBarsGiveEqualLinesAndNoMarks) {
    std::vector<double> closes(60, 1.25);
    auto host = vqxtest::Load(kMAMaster);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, vqxtest::BarsFromCloses("2024-03-05 09:00", 15, closes), 15, 15,
                    {{"Short MA Period", "3"},
                     {"Mid MA Period", "5"},
                     {"Long MA Period", "8"},
                     {"Mid method", "LWMA"},
                     {"Long method", "SMMA"}});
    for (int line = kShort; line <= kLong; ++line) {
        const auto v = vqxtest::Line(*host, line);
        // Leaves out the ten oldest bars, which is more than the seven that the longest period, 8,
        // needs before its first value.
        for (size_t i = 0; i + 10 < v.size(); ++i) EXPECT_EQ(v[i], 1.25) << line << " " << i;
    }
    // Here every bar is checked, the blank start of the lines included, since the first values
    // must not raise a mark either.
    for (int line = kPOBuy; line <= kDead; ++line)
        EXPECT_EQ(vqxtest::Line(*host, line), std::vector<double>(closes.size(), kBlank)) << line;
    EXPECT_NO_VIOLATIONS(*host);
}

}  // namespace
