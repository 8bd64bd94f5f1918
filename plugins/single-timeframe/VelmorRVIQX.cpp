// Relative vigor index: the four-bar weighted close-minus-open summed over
// the period, against the same sum of high-minus-low, with a four-bar
// weighted signal line and marks where the index crosses its signal or 0.
// The signal and the marks read the values stored at older bars.
#include <cstdint>

#include "BarHistory.h"
#include "Crossings.h"
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"

namespace {

enum TRviArrowMode : int32_t { raSignalCross = 0, raZeroCross = 1 };

int32_t Period = 10;
int32_t ArrowOn = raSignalCross;
TBooleanSetting ShowArrows = 1;

TIndexBuffer* RVILine = nullptr;
TIndexBuffer* SignalLine = nullptr;
TIndexBuffer* BuyMarks = nullptr;
TIndexBuffer* SellMarks = nullptr;

// Weights 1, 2, 2, 1 over the bar and the three before it.
template <typename TBarSpan>
double FourBarWeighted(int32_t index, TBarSpan x) {
    return (x(index) + 2 * x(index + 1) + 2 * x(index + 2) + x(index + 3)) / 6;
}

double WeightedCloseOpen(int32_t index) {
    return FourBarWeighted(index, [](int32_t b) { return BarClose(b) - BarOpen(b); });
}

double WeightedHighLow(int32_t index) {
    return FourBarWeighted(index, [](int32_t b) { return BarHigh(b) - BarLow(b); });
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor RVI (QX)");
    SetIndicatorPane(ipSeparate);
    AddGuideLevel(0, lpDot, 1, clGuideLine);
    SetBlankValue(BlankValue);
    SetLineCount(4);
    RVILine = NewLineBuffer();
    SignalLine = NewLineBuffer();
    BuyMarks = NewLineBuffer();
    SellMarks = NewLineBuffer();
    BindLine(0, RVILine);
    SetLineLook(0, ldLine, lpSolid, 2, 0x000080F0);
    SetLineCaption(0, "RVI");
    BindLine(1, SignalLine);
    SetLineLook(1, ldLine, lpSolid, 2, 0x00FF901E);
    SetLineCaption(1, "Signal");
    BindLine(2, BuyMarks);
    SetLineLook(2, ldGlyph, lpSolid, 2, 0x0000A000);
    SetLineGlyph(2, gcArrowUp, 0, 0);
    SetLineCaption(2, "Buy");
    BindLine(3, SellMarks);
    SetLineLook(3, ldGlyph, lpSolid, 2, 0x000000FF);
    SetLineGlyph(3, gcArrowDown, 0, 0);
    SetLineCaption(3, "Sell");
    DeclareSettingGroup("RVI");
    DeclareSetting("Period", skInteger, &Period);
    SetSettingBounds("Period", 1, 2147483647);
    DeclareChoiceSetting("Arrow on", ArrowOn, {"Signal cross", "Zero cross"}, raSignalCross);
    DeclareSetting("Show arrows", skBoolean, &ShowArrows);
}

void Plugin::Calculate(int32_t index) {
    // An index outside the chart would write past the newest position or
    // over the oldest one.
    if (!ChartHoldsBar(index)) return;
    for (TIndexBuffer* line : {RVILine, SignalLine, BuyMarks, SellMarks}) line->SetValue(index, BlankValue);

    const int32_t N = Period;
    // The oldest term reads bar index + N + 2.
    if (N < 1 || !ChartHoldsBar(static_cast<int64_t>(index) + N + 2)) return;

    double Numerator = 0;
    double Denominator = 0;
    for (int32_t j = 0; j < N; ++j) {
        Numerator += WeightedCloseOpen(index + j);
        Denominator += WeightedHighLow(index + j);
    }
    // Every bar of the window without a range.
    if (Denominator == 0) return;
    const double RVI = Numerator / Denominator;
    RVILine->SetValue(index, RVI);

    if (!ChartHoldsBar(static_cast<int64_t>(index) + 3)) return;
    const double R1 = RVILine->GetValue(index + 1);
    const double R2 = RVILine->GetValue(index + 2);
    const double R3 = RVILine->GetValue(index + 3);
    if (R1 == BlankValue || R2 == BlankValue || R3 == BlankValue) return;
    const double Signal = (2 * R1 + RVI + 2 * R2 + R3) / 6;
    SignalLine->SetValue(index, Signal);

    if (!ShowArrows || !MarkableBar(index)) return;
    const double PrevRVI = RVILine->GetValue(index + 1);
    const double PrevSignal = SignalLine->GetValue(index + 1);
    if (PrevRVI == BlankValue || PrevSignal == BlankValue) return;

    // Any value but the zero cross's gives the signal cross.
    const double PrevLevel = ArrowOn == raZeroCross ? 0.0 : PrevSignal;
    const double Level = ArrowOn == raZeroCross ? 0.0 : Signal;
    if (CrossesAbove(PrevRVI, PrevLevel, RVI, Level))
        BuyMarks->SetValue(index, RVI);
    else if (CrossesBelow(PrevRVI, PrevLevel, RVI, Level))
        SellMarks->SetValue(index, RVI);
}

void Plugin::OnParamsChange() {}
