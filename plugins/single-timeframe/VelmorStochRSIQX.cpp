// Stochastic RSI: where a Wilder RSI of the close stands within its range
// over the last bars, in percent, smoothed into %K and %D by simple means.
// Each stage reads what the stage before stored at older bars.
#include <cstdint>
#include <utility>

#include "BarHistory.h"
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"
#include "RSIFromAverages.h"

namespace {

int32_t RSIPeriod = 14;
int32_t StochPeriod = 14;
int32_t SmoothK = 3;
int32_t SmoothD = 3;

TIndexBuffer* KLine = nullptr;
TIndexBuffer* DLine = nullptr;
TIndexBuffer* GainAverage = nullptr;
TIndexBuffer* LossAverage = nullptr;
TIndexBuffer* RsiLine = nullptr;
TIndexBuffer* RawStoch = nullptr;
TIndexBuffer* SmoothedK = nullptr;

// The bars from index back over Period bars all lie on the chart; in 64 bits
// so that a period near 2147483647 simply lies beyond the history.
bool HoldsWindow(int32_t index, int32_t Period) { return ChartHoldsBar(static_cast<int64_t>(index) + Period - 1); }

// The sum of Buffer over the window; false when one of its bars has no value.
bool WindowSum(TIndexBuffer* Buffer, int32_t index, int32_t Period, double& Sum) {
    Sum = 0;
    for (int32_t j = 0; j < Period; ++j) {
        const double v = Buffer->GetValue(index + j);
        if (v == BlankValue) return false;
        Sum += v;
    }
    return true;
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Stoch RSI (QX)");
    SetIndicatorPane(ipSeparate);
    SetScaleBounds(0, 100);
    AddGuideLevel(20, lpDot, 1, clGuideLine);
    AddGuideLevel(50, lpDot, 1, clGuideLine);
    AddGuideLevel(80, lpDot, 1, clGuideLine);
    SetBlankValue(BlankValue);
    SetLineCount(2);
    TIndexBuffer** const buffers[7] = {&KLine, &DLine, &GainAverage, &LossAverage, &RsiLine, &RawStoch, &SmoothedK};
    for (TIndexBuffer** b : buffers) *b = NewLineBuffer();
    BindLine(0, KLine);
    SetLineLook(0, ldLine, lpSolid, 2, 0x00FF901E);
    SetLineCaption(0, "%K");
    BindLine(1, DLine);
    SetLineLook(1, ldLine, lpSolid, 1, 0x000045FF);
    SetLineCaption(1, "%D");
    DeclareSettingGroup("Stochastic RSI");
    for (auto [name, variable] : {std::pair{"RSI period", &RSIPeriod}, std::pair{"Stoch period", &StochPeriod},
                                  std::pair{"Smooth K", &SmoothK}, std::pair{"Smooth D", &SmoothD}}) {
        DeclareSetting(name, skInteger, variable);
        SetSettingBounds(name, 1, 2147483647);
    }
}

void Plugin::Calculate(int32_t index) {
    // An index outside the chart would write past the newest position or
    // over the oldest one.
    if (!ChartHoldsBar(index)) return;
    for (TIndexBuffer* b : {KLine, DLine, GainAverage, LossAverage, RsiLine, RawStoch, SmoothedK})
        b->SetValue(index, BlankValue);
    const int32_t R = RSIPeriod, S = StochPeriod, K = SmoothK, D = SmoothD;
    if (R < 1 || S < 1 || K < 1 || D < 1) return;

    double PrevGain = BlankValue, PrevLoss = BlankValue;
    if (ChartHoldsBar(static_cast<int64_t>(index) + 1)) {
        PrevGain = GainAverage->GetValue(index + 1);
        PrevLoss = LossAverage->GetValue(index + 1);
    }
    double AvgGain, AvgLoss;
    if (PrevGain == BlankValue || PrevLoss == BlankValue) {
        // R changes need R + 1 closes.
        if (!ChartHoldsBar(static_cast<int64_t>(index) + R)) return;
        double Gains = 0, Losses = 0;
        for (int32_t j = 0; j < R; ++j) {
            const double Change = BarClose(index + j) - BarClose(index + j + 1);
            if (Change > 0)
                Gains += Change;
            else
                Losses += -Change;
        }
        AvgGain = Gains / R;
        AvgLoss = Losses / R;
    } else {
        const double Change = BarClose(index) - BarClose(index + 1);
        const double Up = Change > 0 ? Change : 0;
        const double Down = Change > 0 ? 0 : -Change;
        const double r = R;  // R - 1 and the products in Double
        AvgGain = (PrevGain * (r - 1) + Up) / r;
        AvgLoss = (PrevLoss * (r - 1) + Down) / r;
    }
    GainAverage->SetValue(index, AvgGain);
    LossAverage->SetValue(index, AvgLoss);
    const double RSI = RSIFromAverages(AvgGain, AvgLoss);
    RsiLine->SetValue(index, RSI);

    if (!HoldsWindow(index, S)) return;
    double Lowest = RSI, Highest = RSI;
    for (int32_t j = 0; j < S; ++j) {
        const double v = RsiLine->GetValue(index + j);
        if (v == BlankValue) return;
        if (v < Lowest) Lowest = v;
        if (v > Highest) Highest = v;
    }
    // A flat RSI over the window has no range to stand in.
    const double Raw = Highest == Lowest ? 0 : (RSI - Lowest) / (Highest - Lowest) * 100;
    RawStoch->SetValue(index, Raw);

    double KSum, DSum;
    if (!HoldsWindow(index, K) || !WindowSum(RawStoch, index, K, KSum)) return;
    SmoothedK->SetValue(index, KSum / K);
    KLine->SetValue(index, SmoothedK->GetValue(index));

    if (!HoldsWindow(index, D) || !WindowSum(SmoothedK, index, D, DSum)) return;
    DLine->SetValue(index, DSum / D);
}

void Plugin::OnParamsChange() {}
