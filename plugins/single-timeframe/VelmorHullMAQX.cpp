// Hull moving average: a weighted average, over the rounded square root of
// the period, of twice the weighted average over half the period minus the
// weighted average over the whole period. Nothing is carried from bar to bar.
#include <cmath>
#include <cstdint>

#include "BarHistory.h"
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"

namespace {

int32_t Period = 20;

int32_t HalfPeriod = 10;
int32_t RootPeriod = 4;

TIndexBuffer* HullLine = nullptr;

void DerivePeriods() {
    HalfPeriod = Period / 2;
    if (HalfPeriod < 1) HalfPeriod = 1;
    // A period below 1 lies outside the bounds and has no square root.
    RootPeriod = Period < 1 ? 1 : static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(Period))));
    if (RootPeriod < 1) RootPeriod = 1;
}

// The newest of the n closes weighs n, the oldest 1.
double WeightedMA(int32_t index, int32_t n) {
    double Sum = 0;
    double Weights = 0;
    for (int32_t k = 0; k < n; ++k) {
        const double Weight = n - k;
        Sum += BarClose(index + k) * Weight;
        Weights += Weight;
    }
    return Weights == 0 ? 0 : Sum / Weights;
}

double HullRaw(int32_t index) { return 2 * WeightedMA(index, HalfPeriod) - WeightedMA(index, Period); }

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Hull MA (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(1);
    HullLine = NewLineBuffer();
    BindLine(0, HullLine);
    SetLineLook(0, ldLine, lpSolid, 2, 0x00FF901E);
    SetLineCaption(0, "Hull MA");
    DerivePeriods();
    DeclareSettingGroup("Hull MA");
    DeclareSetting("Period", skInteger, &Period);
    SetSettingBounds("Period", 1, 2147483647);
}

void Plugin::Calculate(int32_t index) {
    // An index outside the chart would write past the newest position or
    // over the oldest one.
    if (!ChartHoldsBar(index)) return;
    HullLine->SetValue(index, BlankValue);
    if (Period < 1) return;
    // One bar more than the deepest close read, index + RootPeriod + Period - 2.
    if (!ChartHoldsBar(static_cast<int64_t>(index) + RootPeriod + Period - 1)) return;
    // Until OnParamsChange follows a smaller "Period", the half period left
    // from before may reach deeper still.
    if (!ChartHoldsBar(static_cast<int64_t>(index) + RootPeriod + HalfPeriod - 2)) return;

    double Sum = 0;
    double Weights = 0;
    for (int32_t k = 0; k < RootPeriod; ++k) {
        const double Weight = RootPeriod - k;
        Sum += HullRaw(index + k) * Weight;
        Weights += Weight;
    }
    if (Weights == 0) return;
    HullLine->SetValue(index, Sum / Weights);
}

void Plugin::OnParamsChange() { DerivePeriods(); }
