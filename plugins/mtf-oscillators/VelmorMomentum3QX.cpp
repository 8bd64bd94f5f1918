// Three momentum lines, each on its own period and timeframe: the close of a
// TF bar as a percentage of the close Period bars before it (100 unchanged).
#include <cmath>

#include "IndicatorInterfaceUnit.h"
#include "MomentumTwins.h"
#include "PluginExports.h"
#include "ThreeLineFrame.h"

namespace {

double CalcMomentum(TMtfCall& Call, int32_t, int32_t TF, int32_t s, int32_t Period) {
    double close, older;
    if (!PeriodCloses(Call, TF, s, Period, close, older)) return BlankValue;
    if (older == 0) return 100;
    const double momentum = close * 100 / older;
    // An older close near zero can leave the Double range.
    return std::isfinite(momentum) ? momentum : BlankValue;
}

double CalcMomentumLine(TMtfCall& Call, int32_t Line, int32_t index, int32_t Period, int32_t Minutes) {
    return TFBarLine(Call, Line, index, Period, Minutes, CalcMomentum);
}

const TMomentumTwin kTwin{
    "Velmor Momentum3 MTF (QX)",
    {"MOM short", "MOM mid", "MOM long"},
    "Momentum periods",
    "Show baseline (100)",
    100,
    CalcMomentumLine,
};

}  // namespace

void Plugin::Init() { MomentumTwinInit(kTwin); }

void Plugin::Calculate(int32_t index) { MomentumTwinCalculate(index); }

void Plugin::OnParamsChange() {}
