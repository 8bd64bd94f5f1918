// Keltner channel: an exponential average of the close with lines a multiple
// of the average true range above and below it. Both averages are seeded
// together from simple means and continue from the bar before.
#include <cmath>
#include <cstdint>

#include "BarHistory.h"
#include "IndicatorInterfaceUnit.h"
#include "MaxOf.h"
#include "PluginExports.h"

namespace {

int32_t Period = 20;
double ATRMultiplier = 2.0;

TIndexBuffer* UpperLine = nullptr;
TIndexBuffer* MidLine = nullptr;
TIndexBuffer* LowerLine = nullptr;
TIndexBuffer* EmaState = nullptr;
TIndexBuffer* AtrState = nullptr;

// Against the close of the bar before; the oldest bar has only its own range.
double TrueRange(int32_t index) {
    const double High = BarHigh(index);
    const double Low = BarLow(index);
    if (!ChartHoldsBar(static_cast<int64_t>(index) + 1)) return High - Low;
    const double PrevClose = BarClose(index + 1);
    return MaxOf(High - Low, MaxOf(std::fabs(High - PrevClose), std::fabs(Low - PrevClose)));
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Keltner (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(3);
    UpperLine = NewLineBuffer();
    MidLine = NewLineBuffer();
    LowerLine = NewLineBuffer();
    EmaState = NewLineBuffer();
    AtrState = NewLineBuffer();
    BindLine(0, UpperLine);
    SetLineLook(0, ldLine, lpSolid, 2, 0x00E08C20);
    BindLine(1, MidLine);
    SetLineLook(1, ldLine, lpSolid, 2, 0x00A0A0A0);
    BindLine(2, LowerLine);
    SetLineLook(2, ldLine, lpSolid, 2, 0x008080FF);
    SetLineCaption(0, "Keltner upper");
    SetLineCaption(1, "Keltner mid");
    SetLineCaption(2, "Keltner lower");
    DeclareSettingGroup("Keltner");
    DeclareSetting("Period (EMA/ATR)", skInteger, &Period);
    SetSettingBounds("Period (EMA/ATR)", 1, 2147483647);
    DeclareSetting("ATR multiplier", skDouble, &ATRMultiplier);
}

void Plugin::Calculate(int32_t index) {
    // An index outside the chart would write past the newest position or
    // over the oldest one.
    if (!ChartHoldsBar(index)) return;
    for (TIndexBuffer* b : {UpperLine, MidLine, LowerLine, EmaState, AtrState}) b->SetValue(index, BlankValue);
    const int32_t N = Period;
    // The bounds keep the period at 1 or more; a host that broke them gets no channel.
    if (N < 1) return;

    double PrevEma = BlankValue, PrevAtr = BlankValue;
    if (ChartHoldsBar(static_cast<int64_t>(index) + 1)) {
        PrevEma = EmaState->GetValue(index + 1);
        PrevAtr = AtrState->GetValue(index + 1);
    }
    double Ema, Atr;
    if (PrevEma == BlankValue || PrevAtr == BlankValue) {
        // N + 1 bars: the oldest true range of the window reads the close before it.
        if (!ChartHoldsBar(static_cast<int64_t>(index) + N)) return;
        double Closes = 0, Ranges = 0;
        for (int32_t k = 0; k < N; ++k) {
            Closes += BarClose(index + k);
            Ranges += TrueRange(index + k);
        }
        Ema = Closes / N;
        Atr = Ranges / N;
    } else {
        const double n = N;  // N + 1 would overflow at the upper bound
        const double k = 2.0 / (n + 1);
        Ema = BarClose(index) * k + PrevEma * (1 - k);
        Atr = (TrueRange(index) + PrevAtr * (n - 1)) / n;
    }
    EmaState->SetValue(index, Ema);
    AtrState->SetValue(index, Atr);
    MidLine->SetValue(index, Ema);
    // "ATR multiplier" has no bounds: a huge one gives no line rather than infinity.
    const double Upper = Ema + ATRMultiplier * Atr;
    const double Lower = Ema - ATRMultiplier * Atr;
    if (std::isfinite(Upper)) UpperLine->SetValue(index, Upper);
    if (std::isfinite(Lower)) LowerLine->SetValue(index, Lower);
}

void Plugin::OnParamsChange() {}
