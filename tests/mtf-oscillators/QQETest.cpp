#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "BarTable.h"
#include "CaseName.h"
#include "Drivers.h"
#include "ExactText.h"
#include "OscillatorCharts.h"
#include "OscillatorReference.h"
#include "PluginRun.h"

namespace {

using mtfref::kBlank;
using mtfref::TSettings;
using vqxtest::ExactText;

const char* kQQE = "Velmor-QQE-QX";
enum { kQQELine, kSignal, kBuy, kSell, kExitLong, kExitShort, kOverbought, kOversold };

TEST(QQE, RegistersItsLinesStateBuffersAndSettingsInOrder) {
    auto host = vqxtest::Load(kQQE);
    ASSERT_TRUE(host);
    const auto& r = host->Registration();
    std::vector<std::string> expected = {"SetIndicatorCaption Velmor QQE MTF (QX)", "SetIndicatorPane 1",
                                         "SetScaleBounds 0 100", "AddGuideLevel 50", "SetBlankValue 2147483647",
                                         "SetLineCount 8"};
    for (int h = 1; h <= 16; ++h) expected.push_back("AllocateBuffer " + std::to_string(h));
    const char* glyphs[4] = {"233", "234", "252", "252"};
    for (int line = 0; line < 8; ++line) {
        expected.push_back("BindLine " + std::to_string(line) + " " + std::to_string(line + 1));
        expected.push_back("SetLineLook " + std::to_string(line));
        if (line >= 2 && line <= 5) expected.push_back("SetLineGlyph " + std::to_string(line) + " " + glyphs[line - 2]);
        if (line == 6) expected.push_back("SetLineCaption 6 Overbought");
        if (line == 7) expected.push_back("SetLineCaption 7 Oversold");
    }
    for (const char* c : {"0 QQE", "1 Signal", "2 Buy (GC)", "3 Sell (DC)", "4 Exit Long", "5 Exit Short"})
        expected.push_back(std::string("SetLineCaption ") + c);
    for (const char* c :
         {"DeclareSettingGroup QQE", "DeclareSetting RSI period kind 1", "SetSettingBounds RSI period 1 2147483647",
          "DeclareSetting Smoothing factor (SF) kind 1", "SetSettingBounds Smoothing factor (SF) 1 2147483647",
          "DeclareSetting QQE factor kind 2", "DeclareSetting Overbought level kind 2",
          "DeclareSetting Oversold level kind 2", "DeclareSettingGroup MTF", "DeclareSetting Timeframe kind 5"})
        expected.push_back(c);
    for (const char* c : {"Chart", "M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "MN"})
        expected.push_back(std::string("AddSettingChoice Timeframe ") + c);
    for (const char* c : {"DeclareSettingGroup Signals / Display", "DeclareSetting Show signals kind 4",
                          "DeclareSetting Signal cooldown bars kind 1"})
        expected.push_back(c);
    EXPECT_EQ(r.Calls, expected);

    struct TLook {
        int Kind, Pen, Width;
        uint32_t Color;
    };
    const TLook looks[8] = {{0, 0, 2, 0xC07000}, {0, 0, 2, 0x0080F0}, {3, 0, 3, 0x00A000}, {3, 0, 3, 0x0000FF},
                            {3, 0, 3, 0xC000C0}, {3, 0, 3, 0x808000}, {0, 2, 1, 0xA0A0A0}, {0, 2, 1, 0xA0A0A0}};
    ASSERT_EQ(r.Lines.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(r.Lines[i].Look) << i;
        EXPECT_EQ(r.Lines[i].Look->DrawKind, looks[i].Kind) << i;
        EXPECT_EQ(r.Lines[i].Look->PenStyle, looks[i].Pen) << i;
        EXPECT_EQ(r.Lines[i].Look->Width, looks[i].Width) << i;
        EXPECT_EQ(r.Lines[i].Look->Color, looks[i].Color) << i;
    }
    const std::vector<std::pair<const char*, const char*>> defaults = {
        {"RSI period", "14"},        {"Smoothing factor (SF)", "5"}, {"QQE factor", "4.2359999999999998"},
        {"Overbought level", "70"},  {"Oversold level", "30"},       {"Timeframe", "0 (Chart)"},
        {"Show signals", "true"},    {"Signal cooldown bars", "20"}};
    for (const auto& [name, value] : defaults) EXPECT_EQ(host->SettingText(name), value) << name;
    EXPECT_FALSE(r.FindSetting("Signal cooldown bars")->Bounds);
}

// Hand-worked on the chart's own bars with RSI period 1 and smoothing factor
// 1, so that the QQE line is the RSI itself: 100 after a rise (U), 0 after a
// fall (D), 50 after an unchanged close (F). With QQE factor 0.125 a change
// of direction moves the line by 100 and sets the trailing line 12.5 beyond
// it, which crosses; a repeated fall moves nothing and crosses nothing.
struct TMark {
    int Position;  // bar position: 0 = the oldest bar
    int Line;
    double Value;
};
struct TFlags {
    double Long, Short, LastBuy, LastSell;
};
struct TMarkCase {
    const char* Name;
    std::string Moves;  // of the closes from position 1 on
    TSettings Settings;
    std::vector<TMark> Marks;
    TFlags NewestFlags;
};

const std::string kMainMoves = std::string("UDUD") + std::string(13, 'D') + "UD" + "DDDD" + "UDUDD";

class QQEMarks : public ::testing::TestWithParam<TMarkCase> {};

TEST_P(QQEMarks, FallWhereTheCrossesAreDecided) {
    const TMarkCase& c = GetParam();
    std::vector<double> closes{1.2};
    for (char m : c.Moves) closes.push_back(closes.back() + (m == 'U' ? 0.001 : m == 'D' ? -0.001 : 0));
    auto host = vqxtest::Load(kQQE);
    ASSERT_TRUE(host);
    TSettings settings = {{"RSI period", "1"}, {"Smoothing factor (SF)", "1"}, {"QQE factor", "0.125"}};
    settings.insert(settings.end(), c.Settings.begin(), c.Settings.end());
    mtfref::RunWith(*host, vqxtest::BarsFromCloses("2024-03-05 09:00", 15, closes), 15, 15, settings);
    const int n = static_cast<int>(closes.size());
    auto byPosition = [&](int line) {
        std::vector<double> v = vqxtest::Line(*host, line);
        std::reverse(v.begin(), v.end());
        return v;
    };
    std::vector<double> qqe(static_cast<size_t>(n), kBlank);
    for (int p = 1; p < n; ++p) {
        const char m = c.Moves[static_cast<size_t>(p - 1)];
        qqe[static_cast<size_t>(p)] = m == 'U' ? 100 : m == 'D' ? 0 : 50;
    }
    EXPECT_EQ(byPosition(kQQELine), qqe);
    for (int line = kBuy; line <= kExitShort; ++line) {
        std::vector<double> expected(static_cast<size_t>(n), kBlank);
        for (const TMark& m : c.Marks)
            if (m.Line == line) expected[static_cast<size_t>(m.Position)] = m.Value;
        EXPECT_EQ(byPosition(line), expected) << "line " << line;
    }
    const auto all = vqxtest::AllBuffers(*host);
    EXPECT_EQ(all[12][0], c.NewestFlags.Long);
    EXPECT_EQ(all[13][0], c.NewestFlags.Short);
    EXPECT_EQ(all[14][0], c.NewestFlags.LastBuy);
    EXPECT_EQ(all[15][0], c.NewestFlags.LastSell);
    EXPECT_NO_VIOLATIONS(*host);
}

const std::vector<TMark> kEveryCross = {
    {2, kSell, 5},        {3, kExitShort, 94}, {3, kBuy, 95},  {4, kExitLong, 6},  {4, kSell, 5},
    {18, kExitShort, 94}, {18, kBuy, 95},      {19, kExitLong, 6}, {19, kSell, 5}, {24, kExitShort, 94},
    {24, kBuy, 95},       {25, kExitLong, 6},  {25, kSell, 5}, {26, kExitShort, 94}, {26, kBuy, 95},
    {27, kExitLong, 6},   {27, kSell, 5}};

INSTANTIATE_TEST_SUITE_P(
    Cases, QQEMarks,
    ::testing::Values(
        // Cooldown 20: the buy at 18 comes 15 bars after the buy at 3 and is
        // cancelled, the one at 24 comes 21 bars after it and stands; the
        // sell at 25 (23 bars after 2) stands beside the exit of the long.
        TMarkCase{"cooldown twenty",
                  kMainMoves,
                  {},
                  {{2, kSell, 5},
                   {3, kExitShort, 94},
                   {3, kBuy, 95},
                   {4, kExitLong, 6},
                   {24, kBuy, 95},
                   {25, kExitLong, 6},
                   {25, kSell, 5},
                   {26, kExitShort, 94}},
                  {0, 0, 24, 25}},
        // Cooldown 21: the buy at 24 is exactly 21 bars after the last one and
        // is cancelled; the sell at 25 and the buy at 26 stand.
        TMarkCase{"cooldown twenty one",
                  kMainMoves,
                  {{"Signal cooldown bars", "21"}},
                  {{2, kSell, 5},
                   {3, kExitShort, 94},
                   {3, kBuy, 95},
                   {4, kExitLong, 6},
                   {25, kSell, 5},
                   {26, kExitShort, 94},
                   {26, kBuy, 95},
                   {27, kExitLong, 6}},
                  {0, 0, 26, 25}},
        TMarkCase{"cooldown zero", kMainMoves, {{"Signal cooldown bars", "0"}}, kEveryCross, {0, 1, 26, 27}},
        TMarkCase{"negative cooldown", kMainMoves, {{"Signal cooldown bars", "-5"}}, kEveryCross, {0, 1, 26, 27}},
        TMarkCase{"cooldown at the upper bound", kMainMoves, {{"Signal cooldown bars", "2147483647"}},
                  {{2, kSell, 5}, {3, kExitShort, 94}, {3, kBuy, 95}, {4, kExitLong, 6}}, {0, 0, 3, 2}},
        TMarkCase{"signals off", kMainMoves, {{"Show signals", "false"}}, {}, {0, 0, -1, -1}},
        // The crosses are 0.15 apart: not wide enough. At 0.25 they all count.
        TMarkCase{"narrow crosses", kMainMoves, {{"QQE factor", "0.0015"}, {"Signal cooldown bars", "0"}}, {},
                  {0, 0, -1, -1}},
        TMarkCase{"wide enough crosses", kMainMoves, {{"QQE factor", "0.0025"}, {"Signal cooldown bars", "0"}},
                  kEveryCross, {0, 1, 26, 27}},
        // An unchanged close after the sell: QQE 50 crosses up, which exits
        // the short but is no buy.
        TMarkCase{"cross up at fifty", "UDFD", {{"Signal cooldown bars", "0"}}, {{2, kSell, 5}, {3, kExitShort, 44}},
                  {0, 0, -1, 2}}),
    vqxtest::TCaseName());

TEST(QQE, TheTrailingLineHandWorked) {
    std::vector<double> closes{1.2};
    for (char m : kMainMoves) closes.push_back(closes.back() + (m == 'U' ? 0.001 : -0.001));
    auto host = vqxtest::Load(kQQE);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, vqxtest::BarsFromCloses("2024-03-05 09:00", 15, closes), 15, 15,
                    {{"RSI period", "1"}, {"Smoothing factor (SF)", "1"}, {"QQE factor", "0.125"}});
    // First value: the RSI. A change of direction: 12.5 beyond the line; a
    // fall after a fall: the line itself.
    std::vector<double> signal = {kBlank, 100, 12.5, 87.5, 12.5};
    signal.insert(signal.end(), 13, 0);
    for (double v : {87.5, 12.5, 0.0, 0.0, 0.0, 0.0, 87.5, 12.5, 87.5, 12.5, 0.0}) signal.push_back(v);
    std::vector<double> line = vqxtest::Line(*host, kSignal);
    std::reverse(line.begin(), line.end());
    EXPECT_EQ(line, signal);
}

// On a higher timeframe against the QQE worked through the aggregated
// series, with marks on the last chart bar of each TF bar and the cooldown
// counted in chart bars.
struct TMtfCase {
    const char* Name;
    int ChartPeriod;
    const char* Timeframe;
    int TF;
    bool Holes;
    mtfref::TQQESettings Settings;
    int MinMarks, MinCancelled;
};

class QQEHigherTimeframe : public ::testing::TestWithParam<TMtfCase> {};

mtfref::TQQESettings With(int period, int sf, double factor, int32_t cooldown) {
    mtfref::TQQESettings s;
    s.Period = period;
    s.SF = sf;
    s.Factor = factor;
    s.Cooldown = cooldown;
    return s;
}

TEST_P(QQEHigherTimeframe, MatchesTheFormulaOnTheAggregatedSeries) {
    const TMtfCase& c = GetParam();
    auto bars = mtfref::SampleBars(15, 3);
    if (c.Holes) bars = mtfref::WithHoles(bars);
    auto host = vqxtest::Load(kQQE);
    ASSERT_TRUE(host);
    const auto& s = c.Settings;
    mtfref::RunWith(*host, bars, 15, c.ChartPeriod,
                    {{"Timeframe", c.Timeframe},
                     {"RSI period", std::to_string(s.Period)},
                     {"Smoothing factor (SF)", std::to_string(s.SF)},
                     {"QQE factor", ExactText(s.Factor)},
                     {"Signal cooldown bars", std::to_string(s.Cooldown)}});
    const mtfref::TQQEResult expected = mtfref::QQEReference(*host, c.TF, s);
    const auto all = vqxtest::AllBuffers(*host);
    ASSERT_EQ(all.size(), 16u);
    for (size_t k = 0; k < 16; ++k) EXPECT_TRUE(mtfref::Near(all[k], expected.Buffers[k], "buffer " + std::to_string(k)));
    // Not vacuous: marks were placed, and where the cooldown is long some were cancelled.
    EXPECT_GE(expected.Buys + expected.Sells + expected.ExitLongs + expected.ExitShorts, c.MinMarks);
    EXPECT_GE(expected.CancelledBuys + expected.CancelledSells, c.MinCancelled);
    const auto last = mtfref::LastChartBars(*host, c.TF);
    for (int line = kBuy; line <= kExitShort; ++line) {
        const auto v = vqxtest::Line(*host, line);
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] != kBlank) {
                EXPECT_TRUE(last[i] && i > 0) << "mark on line " << line << " at bar " << i;
            }
    }
    EXPECT_NO_VIOLATIONS(*host);
    EXPECT_EQ(host->Violations().CountOf(standin::TViolationKind::UnwrittenRead), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QQEHigherTimeframe,
    ::testing::Values(TMtfCase{"H1_on_M15", 15, "H1", 60, false, With(14, 5, 4.236, 20), 6, 0},
                      TMtfCase{"H4_on_M15", 15, "H4", 240, false, With(14, 5, 4.236, 20), 3, 0},
                      TMtfCase{"H1_on_M15_with_holes_long_cooldown", 15, "H1", 60, true, With(5, 3, 1.5, 60), 10, 3},
                      TMtfCase{"H4_on_H1_smoothing_one", 60, "H4", 240, false, With(3, 1, 2.0, 8), 10, 0},
                      TMtfCase{"chart_M15", 15, "Chart", 15, false, With(14, 5, 4.236, 20), 20, 3},
                      // The smoothing barely moves the line: no crosses, but no overflow either.
                      TMtfCase{"H1_on_M15_smoothing_at_the_bound", 15, "H1", 60, false,
                               With(2, 2147483647, 1.0, 0), 0, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(QQE, ALiveReplayOnTheChartsPeriodEndsEqualToAFullRecalculation) {
    const auto bars = mtfref::SampleBars(15, 2);
    auto live = vqxtest::Load(kQQE);
    auto full = vqxtest::Load(kQQE);
    ASSERT_TRUE(live && full);
    mtfref::RunWith(*live, bars, 15, 15, {});
    standin::LiveReplay(*live, {/*StartBaseBars=*/100, /*TicksPerBar=*/4});
    mtfref::RunWith(*full, bars, 15, 15, {});
    EXPECT_TRUE(vqxtest::SameBuffers(*live, *full));
    EXPECT_NO_VIOLATIONS(*live);
}

// While a TF bar forms its chart bars see its close as it was; once it has
// closed its last chart bar holds the final value, and the marks and the
// open positions, decided there, match a full recalculation everywhere.
TEST(QQE, ALiveReplayOnAHigherTimeframeEndsWithTheFullRecalculationsMarksAndFinalValues) {
    const auto bars = mtfref::WithHoles(mtfref::SampleBars(15, 3));
    const TSettings settings = {{"Timeframe", "H1"}, {"Signal cooldown bars", "12"}};
    auto live = vqxtest::Load(kQQE);
    auto full = vqxtest::Load(kQQE);
    ASSERT_TRUE(live && full);
    mtfref::RunWith(*live, bars, 15, 15, settings);
    standin::LiveReplay(*live, {/*StartBaseBars=*/60, /*TicksPerBar=*/3});
    mtfref::RunWith(*full, bars, 15, 15, settings);
    const auto a = vqxtest::AllBuffers(*live), b = vqxtest::AllBuffers(*full);
    const auto last = mtfref::LastChartBars(*full, 60);
    for (size_t k = 0; k < 16; ++k) {
        const bool everywhere = (k >= 2 && k <= 7) || k >= 12;
        for (size_t i = 0; i < last.size(); ++i) {
            if (!everywhere && !last[i]) continue;
            EXPECT_EQ(a[k][i], b[k][i]) << "buffer " << k << " bar " << i;
        }
    }
    size_t marks = 0;
    for (int line = kBuy; line <= kExitShort; ++line)
        for (double v : vqxtest::Line(*full, line)) marks += v != kBlank;
    EXPECT_GT(marks, 0u);
    EXPECT_NO_VIOLATIONS(*live);
}

// A host that recalculates the newest bars at every new bar: once a TF bar
// has closed and been recalculated it is as a full recalculation has it; a
// full recalculation after the replay gives the same buffers as on a fresh load.
TEST(QQE, RecalculatingTheNewestBarsAtEveryNewBarEndsEqualToAFullRecalculationOnClosedTFBars) {
    const auto bars = mtfref::WithHoles(mtfref::SampleBars(15, 2));
    for (const char* tf : {"Chart", "H1"}) {
        const TSettings settings = {{"Timeframe", tf}, {"Signal cooldown bars", "6"}};
        auto live = vqxtest::Load(kQQE);
        auto full = vqxtest::Load(kQQE);
        ASSERT_TRUE(live && full);
        mtfref::RunWith(*live, bars, 15, 15, settings);
        mtfref::ReplayRecalculatingRecent(*live, 40, 3, 4);
        mtfref::RunWith(*full, bars, 15, 15, settings);
        const auto a = vqxtest::AllBuffers(*live), b = vqxtest::AllBuffers(*full);
        const auto tfOf = mtfref::TFBarOfChartBars(*full, std::string(tf) == "H1" ? 60 : 15);
        size_t closed = 0;
        while (tfOf[closed] == tfOf[0]) ++closed;
        for (size_t k = 0; k < a.size(); ++k)
            for (size_t i = closed; i < a[k].size(); ++i)
                ASSERT_EQ(a[k][i], b[k][i]) << tf << " buffer " << k << " bar " << i;
        standin::FullRecalculation(*live);
        EXPECT_TRUE(vqxtest::SameBuffers(*live, *full)) << tf;
        EXPECT_NO_VIOLATIONS(*live);
    }
}

// A call for a bar the chart does not have would otherwise land on the
// oldest bar's values and read bar times that do not exist.
TEST(QQE, ACallForABarBeyondTheChartWritesNothingAndReadsNoBar) {
    auto host = vqxtest::Load(kQQE);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, mtfref::SampleBars(15, 1), 15, 15, {{"Timeframe", "H1"}});
    const auto before = vqxtest::AllBuffers(*host);
    for (int32_t index : {host->ChartBarCount(), host->ChartBarCount() + 7, 2147483647}) host->Calculate(index);
    EXPECT_EQ(vqxtest::AllBuffers(*host), before);
    EXPECT_NO_VIOLATIONS(*host);
}

TEST(QQE, ChangedSettingsRebuildAsAFreshLoadWithThoseSettings) {
    const auto bars = mtfref::SampleBars(15, 2);
    const TSettings changed = {{"Timeframe", "H4"}, {"RSI period", "6"}, {"Smoothing factor (SF)", "3"},
                               {"QQE factor", "2.5"}, {"Signal cooldown bars", "4"}};
    auto host = vqxtest::Load(kQQE);
    auto fresh = vqxtest::Load(kQQE);
    ASSERT_TRUE(host && fresh);
    mtfref::RunWith(*host, bars, 15, 15, {{"Timeframe", "H1"}});
    std::string error;
    ASSERT_TRUE(standin::ChangeSettings(*host, changed, &error)) << error;
    mtfref::RunWith(*fresh, bars, 15, 15, changed);
    EXPECT_TRUE(vqxtest::SameBuffers(*host, *fresh));
}

struct THostCase {
    const char* Name;
    bool MandatoryOnly, NoSeriesBarAt, NoChartPeriod;
};

class QQEThinHost : public ::testing::TestWithParam<THostCase> {};

TEST_P(QQEThinHost, LeavesBlanksAndBreaksNoContract) {
    const THostCase& c = GetParam();
    standin::THostOptions options;
    options.MandatoryOnly = c.MandatoryOnly;
    options.NoSeriesBarAt = c.NoSeriesBarAt;
    options.NoChartPeriod = c.NoChartPeriod;
    const auto bars = mtfref::SampleBars(1, 1);
    auto host = vqxtest::Load(kQQE, options);
    ASSERT_TRUE(host);
    mtfref::RunWith(*host, bars, 1, 15, {{"Timeframe", "H1"}});
    const auto all = vqxtest::AllBuffers(*host);
    const size_t n = static_cast<size_t>(host->ChartBarCount());
    EXPECT_EQ(all[6], std::vector<double>(n, 70.0));
    EXPECT_EQ(all[7], std::vector<double>(n, 30.0));
    if (!c.NoChartPeriod) {
        for (size_t k : {0, 1, 2, 3, 4, 5, 8, 9, 10, 11})
            EXPECT_EQ(all[k], std::vector<double>(n, kBlank)) << "buffer " << k;
        EXPECT_EQ(all[12], std::vector<double>(n, 0.0));
        EXPECT_EQ(all[14], std::vector<double>(n, -1.0));
    } else {
        for (double v : all[0]) EXPECT_TRUE(v == kBlank || (v >= 0 && v <= 100)) << v;
        // One minute stands in for the chart period: "Chart" and "M1" agree.
        auto m1 = vqxtest::Load(kQQE, options);
        auto chart = vqxtest::Load(kQQE, options);
        ASSERT_TRUE(m1 && chart);
        mtfref::RunWith(*m1, bars, 1, 15, {{"Timeframe", "M1"}});
        mtfref::RunWith(*chart, bars, 1, 15, {});
        EXPECT_TRUE(vqxtest::SameBuffers(*m1, *chart));
        EXPECT_NO_VIOLATIONS(*m1);
    }
    EXPECT_NO_VIOLATIONS(*host);
}

INSTANTIATE_TEST_SUITE_P(Cases, QQEThinHost,
                         ::testing::Values(THostCase{"NoSeriesBarAt", false, true, false},
                                           THostCase{"MandatoryOnly", true, false, false},
                                           THostCase{"NoChartPeriod", false, false, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(QQE, APeriodAtTheUpperBoundGivesBlanksFast) {
    const auto bars = mtfref::SampleBars(15, 2);
    auto host = vqxtest::Load(kQQE);
    ASSERT_TRUE(host);
    const auto start = std::chrono::steady_clock::now();
    mtfref::RunWith(*host, bars, 15, 15, {{"RSI period", "2147483647"}, {"Timeframe", "H4"}});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int line = kQQELine; line <= kExitShort; ++line)
        EXPECT_EQ(vqxtest::Line(*host, line), std::vector<double>(bars.size(), kBlank)) << "line " << line;
    EXPECT_LT(host->TotalCalls() / bars.size(), 100u);
    EXPECT_LT(seconds, 2.0);
    EXPECT_NO_VIOLATIONS(*host);
}

// The QQE factor has no bounds. At 1e308 the trailing distance overflows
// once the smoothed range passes 1.8, and a trailing line set off by it would
// be infinite: it holds a blank there instead (and stays blank while the
// distance is infinite). Until then it is the formula's, and the QQE line
// never depends on it.
TEST(QQE, AnExtremeQQEFactorWritesBlanksInsteadOfInfinities) {
    const auto bars = mtfref::SampleBars(15, 2);
    for (const auto& [tf, minutes] : {std::pair{"Chart", 15}, std::pair{"H1", 60}}) {
        SCOPED_TRACE(tf);
        auto extreme = vqxtest::Load(kQQE);
        auto usual = vqxtest::Load(kQQE);
        ASSERT_TRUE(extreme && usual);
        // A short, lightly smoothed RSI: the range passes 1.8 at once.
        const TSettings periods = {{"Timeframe", tf}, {"RSI period", "2"}, {"Smoothing factor (SF)", "2"}};
        TSettings settings = periods;
        settings.push_back({"QQE factor", "1e308"});
        mtfref::RunWith(*extreme, bars, 15, 15, settings);
        mtfref::RunWith(*usual, bars, 15, 15, periods);
        const auto all = vqxtest::AllBuffers(*extreme);
        for (size_t k = 0; k < all.size(); ++k)
            for (size_t i = 0; i < all[k].size(); ++i)
                ASSERT_TRUE(std::isfinite(all[k][i])) << "buffer " << k << " bar " << i;
        const auto expected = mtfref::QQEReference(*extreme, minutes, With(2, 2, 1e308, 20)).Buffers[kSignal];
        const auto signal = all[kSignal];
        size_t i = signal.size();
        while (i-- > 0 && std::isfinite(expected[i]))
            ASSERT_TRUE(mtfref::Near({signal[i]}, {expected[i]}, "signal at bar " + std::to_string(i)));
        ASSERT_LT(i, signal.size()) << "the trailing distance never overflowed";
        EXPECT_EQ(signal[i], kBlank) << "bar " << i;
        EXPECT_EQ(all[kQQELine], vqxtest::Line(*usual, kQQELine));
        EXPECT_NO_VIOLATIONS(*extreme);
    }
}

// Closes near the top of the Double range carry the averages, and the QQE
// line made from them, past it; both are blank there, and once the extreme
// closes are left behind the averages seed from the last Period changes and
// the QQE and signal lines start at the RSI, as at the chart's start.
TEST(QQE, PricesNearTheTopOfTheDoubleRangeLeaveBlanksAndTheLinesSeedAgain) {
    for (const auto& [timeframe, tf] : {std::pair{"Chart", 15}, std::pair{"H1", 60}}) {
        SCOPED_TRACE(timeframe);
        mtfref::ExpectSeededAgainAfterExtremePrices(kQQE, {{"Timeframe", timeframe}}, tf, 14, {0, 8, 9},
                                                    {0, 1, 8, 9, 10, 11});
    }
}

}  // namespace
