// Three rate-of-change lines, each on its own period and timeframe: the
// percentage change of the close over Period TF bars (0 unchanged).
#include "FiniteOrBlank.h"
#include "IndicatorInterfaceUnit.h"
#include "MomentumTwins.h"
#include "PluginExports.h"
#include "ThreeLineFrame.h"

namespace {

double CalcROC(TMtfCall& Call, int32_t, int32_t TF, int32_t s, int32_t Period) {
    double close, older;
    if (!PeriodCloses(Call, TF, s, Period, close, older)) return BlankValue;
    if (older == 0) return 0;
    // An older close near zero can leave the Double range.
    return FiniteOrBlank((close - older) * 100 / older);
}

double CalcROCLine(TMtfCall& Call, int32_t Line, int32_t index, int32_t Period, int32_t Minutes) {
    return TFBarLine(Call, Line, index, Period, Minutes, CalcROC);
}

const TMomentumTwin kTwin{
    "Velmor ROC3 MTF (QX)",
    {"ROC short", "ROC mid", "ROC long"},
    "ROC periods",
    "Show baseline (0)",
    0,
    CalcROCLine,
};

}  // namespace

void Plugin::Init() { MomentumTwinInit(kTwin); }

void Plugin::Calculate(int32_t index) { MomentumTwinCalculate(index); }

void Plugin::OnParamsChange() {}
