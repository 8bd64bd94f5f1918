// Three momentum lines, each on its own period and timeframe: the close of a
// TF bar as a percentage of the close Period bars before it (100 unchanged).
#include "FiniteOrBlank.h"
#include "IndicatorInterfaceUnit.h"
#include "MomentumTwins.h"
#include "PluginExports.h"
#include "ThreeLineFrame.h"

namespace {

double CalcMomentum(TMtfCall& Call, int32_t, int32_t TF, int32_t s, int32_t Period) {
    double close, older;
    if (!PeriodCloses(Call, TF, s, Period, close, older)) return BlankValue;
    // An unchanged close is 100 exactly; the division can miss it by a rounding step.
    if (older == 0 || close == older) return 100;
    // An older close near zero can leave the Double range.
    return FiniteOrBlank(close * 100 / older);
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
