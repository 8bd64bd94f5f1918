// Smoothed Heikin Ashi: the bar's prices are smoothed, Heikin Ashi open and
// close are formed from them, and these are smoothed once more; the candle's
// high and low stand around the result. Every running value lives in the
// hidden buffers and is read back at the bar before.
#include <cstdint>

#include "ApplyCandleLook.h"
#include "BarHistory.h"
#include "HeikinAshiLines.h"
#include "IndicatorInterfaceUnit.h"
#include "MaxOf.h"
#include "MinOf.h"
#include "PluginExports.h"

namespace {

// "MA type": simple only when the variable holds exactly hsSMA.
enum THASmoothing : int32_t { hsEMA = 0, hsSMA = 1 };

int32_t PeriodBefore = 6;
int32_t PeriodAfter = 2;
int32_t MAType = hsEMA;
TColor UpColor = 0x0040A050;
TColor DownColor = 0x005078FF;

TIndexBuffer* HAOpenLine = nullptr;
TIndexBuffer* HAHighLine = nullptr;
TIndexBuffer* HALowLine = nullptr;
TIndexBuffer* HACloseLine = nullptr;
TIndexBuffer* SmoothedOpen = nullptr;
TIndexBuffer* SmoothedHigh = nullptr;
TIndexBuffer* SmoothedLow = nullptr;
TIndexBuffer* SmoothedClose = nullptr;
TIndexBuffer* RawHAOpen = nullptr;
TIndexBuffer* RawHAClose = nullptr;
TIndexBuffer* SmoothedHAOpen = nullptr;
TIndexBuffer* SmoothedHAClose = nullptr;
TIndexBuffer* RawOpen = nullptr;
TIndexBuffer* RawHigh = nullptr;
TIndexBuffer* RawLow = nullptr;
TIndexBuffer* RawClose = nullptr;

// One smoothing step of a series whose older values RawBuffer holds; the
// exponential one continues from StateBuffer at the bar before.
double SmoothSeries(TIndexBuffer* StateBuffer, int32_t index, int32_t P, double RawValue, TIndexBuffer* RawBuffer) {
    if (P <= 1) return RawValue;
    if (MAType == hsSMA) {
        if (!ChartHoldsBar(static_cast<int64_t>(index) + P - 1)) return BlankValue;
        double Sum = RawValue;
        for (int32_t k = 1; k < P; ++k) {
            const double v = RawBuffer->GetValue(index + k);
            if (v == BlankValue) return BlankValue;
            Sum += v;
        }
        return Sum / P;
    }
    const double Prev = ChartHoldsBar(static_cast<int64_t>(index) + 1) ? StateBuffer->GetValue(index + 1) : BlankValue;
    if (Prev == BlankValue) return RawValue;
    // In Double: P + 1 overflows at the largest period a host could store.
    return Prev + (2.0 / (static_cast<double>(P) + 1)) * (RawValue - Prev);
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Smoothed Heikin Ashi (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(4);
    TIndexBuffer** const buffers[16] = {&HAOpenLine,     &HAHighLine,      &HALowLine,    &HACloseLine,
                                        &SmoothedOpen,   &SmoothedHigh,    &SmoothedLow,  &SmoothedClose,
                                        &RawHAOpen,      &RawHAClose,      &SmoothedHAOpen, &SmoothedHAClose,
                                        &RawOpen,        &RawHigh,         &RawLow,       &RawClose};
    for (TIndexBuffer** b : buffers) *b = NewLineBuffer();
    BindHeikinAshiLines(HAOpenLine, HAHighLine, HALowLine, HACloseLine, UpColor, DownColor);
    DeclareSettingGroup("Smoothing");
    DeclareSetting("Period before Heikin Ashi", skInteger, &PeriodBefore);
    SetSettingBounds("Period before Heikin Ashi", 1, 500);
    DeclareSetting("Period after Heikin Ashi", skInteger, &PeriodAfter);
    SetSettingBounds("Period after Heikin Ashi", 1, 500);
    DeclareChoiceSetting("MA type", MAType, {"EMA", "SMA"}, hsEMA);
    DeclareSettingGroup("Colors");
    DeclareColorSetting("Up color", &UpColor);
    DeclareColorSetting("Down color", &DownColor);
}

void Plugin::Calculate(int32_t index) {
    // An index outside the chart would write past the newest position or
    // over the oldest one.
    if (!ChartHoldsBar(index)) return;
    for (TIndexBuffer* line : {HAOpenLine, HAHighLine, HALowLine, HACloseLine}) line->SetValue(index, BlankValue);
    const int32_t P1 = PeriodBefore;
    const int32_t P2 = PeriodAfter;
    if (P1 < 1 || P2 < 1) return;

    const double open = BarOpen(index);
    const double high = BarHigh(index);
    const double low = BarLow(index);
    const double close = BarClose(index);
    RawOpen->SetValue(index, open);
    RawHigh->SetValue(index, high);
    RawLow->SetValue(index, low);
    RawClose->SetValue(index, close);

    const double sO = SmoothSeries(SmoothedOpen, index, P1, open, RawOpen);
    const double sH = SmoothSeries(SmoothedHigh, index, P1, high, RawHigh);
    const double sL = SmoothSeries(SmoothedLow, index, P1, low, RawLow);
    const double sC = SmoothSeries(SmoothedClose, index, P1, close, RawClose);
    SmoothedOpen->SetValue(index, sO);
    SmoothedHigh->SetValue(index, sH);
    SmoothedLow->SetValue(index, sL);
    SmoothedClose->SetValue(index, sC);
    for (TIndexBuffer* b : {RawHAOpen, RawHAClose, SmoothedHAOpen, SmoothedHAClose}) b->SetValue(index, BlankValue);
    if (sO == BlankValue || sH == BlankValue || sL == BlankValue || sC == BlankValue) return;

    const double haC = (sO + sH + sL + sC) / 4;
    double haO = (sO + sC) / 2;
    if (ChartHoldsBar(static_cast<int64_t>(index) + 1)) {
        const double prevOpen = RawHAOpen->GetValue(index + 1);
        const double prevClose = RawHAClose->GetValue(index + 1);
        if (prevOpen != BlankValue && prevClose != BlankValue) haO = (prevOpen + prevClose) / 2;
    }
    RawHAOpen->SetValue(index, haO);
    RawHAClose->SetValue(index, haC);

    const double shO = SmoothSeries(SmoothedHAOpen, index, P2, haO, RawHAOpen);
    const double shC = SmoothSeries(SmoothedHAClose, index, P2, haC, RawHAClose);
    SmoothedHAOpen->SetValue(index, shO);
    SmoothedHAClose->SetValue(index, shC);
    if (shO == BlankValue || shC == BlankValue) return;

    HAOpenLine->SetValue(index, shO);
    HAHighLine->SetValue(index, MaxOf(sH, MaxOf(shO, shC)));
    HALowLine->SetValue(index, MinOf(sL, MinOf(shO, shC)));
    HACloseLine->SetValue(index, shC);
}

void Plugin::OnParamsChange() { ApplyCandleLook(UpColor, DownColor); }
