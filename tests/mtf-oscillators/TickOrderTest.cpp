// A host that, when a chart bar opens, calls Calculate(0) before Calculate(1),
// and Calculate(0) at the next tick: every plug-in on a higher timeframe
// shows at bar 0 what its TF bar gives after a tick that moves its high and
// low and leaves its close as it was.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Drivers.h"
#include "OscillatorCharts.h"
#include "PluginRun.h"

namespace {

using mtfref::TSettings;

struct TMtfCase {
    const char* Plugin;
    TSettings OnM5;
};
void PrintTo(const TMtfCase& c, std::ostream* os) { *os << c.Plugin; }

const TSettings kOneOnM5 = {{"Timeframe", "M5"}};
const TSettings kThreeOnM5 = {{"Short timeframe", "M5"}, {"Mid timeframe", "M5"}, {"Long timeframe", "M5"}};

const TMtfCase kCases[] = {
    {"Velmor-HeikinAshi-QX", kOneOnM5}, {"Velmor-Ichimoku-QX", kOneOnM5},   {"Velmor-SuperTrend-QX", kOneOnM5},
    {"Velmor-GMMA-QX", kOneOnM5},       {"Velmor-MARibbon-QX", kOneOnM5},   {"Velmor-BB-QX", kOneOnM5},
    {"Velmor-MAMaster-QX", kThreeOnM5}, {"Velmor-QQE-QX", kOneOnM5},        {"Velmor-Stochastic-QX", kOneOnM5},
    {"Velmor-MACD-QX", kOneOnM5},       {"Velmor-ADX-QX", kOneOnM5},        {"Velmor-RSI3-QX", kThreeOnM5},
    {"Velmor-RCI3-QX", kThreeOnM5},     {"Velmor-CCI3-QX", kThreeOnM5},     {"Velmor-WPR3-QX", kThreeOnM5},
    {"Velmor-Momentum3-QX", kThreeOnM5}, {"Velmor-ROC3-QX", kThreeOnM5},
};

// A day of one-minute bars that ends two minutes into a five-minute bar.
std::vector<standin::TBar> Chart() {
    std::vector<standin::TBar> bars = mtfref::SampleBars(1, 1);
    bars.resize(1500);
    while (bars.back().Time - standin::PeriodStart(bars.back().Time, 5) < 1.5 / 1440) bars.pop_back();
    return bars;
}

class NewestFirst : public ::testing::TestWithParam<TMtfCase> {};

TEST_P(NewestFirst, ATickThatMovesOnlyTheHighAndLowReachesBarZero) {
    const TMtfCase& c = GetParam();
    const std::vector<standin::TBar> bars = Chart();
    auto live = vqxtest::Load(c.Plugin);
    auto fresh = vqxtest::Load(c.Plugin);
    ASSERT_TRUE(live && fresh);
    mtfref::RunWith(*live, bars, 1, 1, c.OnM5);
    live->Market().ShowFirst(static_cast<int32_t>(bars.size()) - 1);
    standin::FullRecalculation(*live);

    // The new bar's first tick, then one far above and below it that closes
    // where it opened.
    standin::TBar tick = bars.back();
    tick.High = tick.Low = tick.Close = tick.Open;
    live->Market().AppendBase(tick);
    live->SyncChart();
    live->Calculate(0);
    live->Calculate(1);
    tick.High = tick.Open + 0.01;
    tick.Low = tick.Open - 0.01;
    live->Market().UpdateNewestBase(tick);
    live->Calculate(0);

    std::vector<standin::TBar> final = bars;
    final.back() = tick;
    mtfref::RunWith(*fresh, final, 1, 1, c.OnM5);
    ASSERT_EQ(live->ChartBarCount(), fresh->ChartBarCount());
    const auto a = vqxtest::AllBuffers(*live), b = vqxtest::AllBuffers(*fresh);
    for (size_t k = 0; k < a.size(); ++k) EXPECT_EQ(a[k][0], b[k][0]) << "buffer " << k;
    EXPECT_NO_VIOLATIONS(*live);
}

INSTANTIATE_TEST_SUITE_P(Plugins, NewestFirst, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string name = info.param.Plugin;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

}  // namespace
