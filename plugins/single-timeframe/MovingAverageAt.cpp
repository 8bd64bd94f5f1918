#include "MovingAverageAt.h"

#include "BarHistory.h"

namespace {

// The mean of the closes of the MAPeriod bars from index back, or BlankValue
// when the oldest of them lies beyond the chart.
double MeanCloseAt(int32_t index, int32_t MAPeriod) {
    if (!ChartHoldsBar(static_cast<int64_t>(index) + MAPeriod - 1)) return BlankValue;
    double Sum = 0;
    for (int32_t k = 0; k < MAPeriod; ++k) Sum += BarClose(index + k);
    return Sum / MAPeriod;
}

}  // namespace

bool IsExponential(int32_t MAType) { return MAType == mkEMA; }

void DeclareMovingAverageSettings(int32_t& MAPeriod, int32_t& MAType) {
    DeclareSetting("MA period", skInteger, &MAPeriod);
    SetSettingBounds("MA period", 1, 2147483647);
    DeclareChoiceSetting("MA type", MAType, {"SMA", "EMA"}, mkSMA);
}

double MovingAverageAt(int32_t index, int32_t MAPeriod, int32_t MAType, TIndexBuffer* EmaState) {
    // The bounds keep the period at 1 or more; a host that broke them gets no average.
    if (MAPeriod < 1) return BlankValue;
    if (!IsExponential(MAType)) return MeanCloseAt(index, MAPeriod);

    const double Prev = ChartHoldsBar(static_cast<int64_t>(index) + 1) ? EmaState->GetValue(index + 1) : BlankValue;
    double Value;
    if (Prev != BlankValue) {
        const double k = 2.0 / (static_cast<double>(MAPeriod) + 1);
        Value = BarClose(index) * k + Prev * (1 - k);
    } else {
        Value = MeanCloseAt(index, MAPeriod);
        if (Value == BlankValue) return BlankValue;
    }
    EmaState->SetValue(index, Value);
    return Value;
}
