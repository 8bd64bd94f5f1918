// Moving-average envelope: a simple or exponential average of the close with
// bands a fixed percentage above and below it, and arrows where a bar reaches
// a band after the bar before stayed strictly inside its own.
#include <cmath>
#include <cstdint>

#include "ArrowGap.h"
#include "ArrowMarkLines.h"
#include "BarHistory.h"
#include "IndicatorInterfaceUnit.h"
#include "MovingAverageAt.h"
#include "PluginExports.h"

namespace {

int32_t MAPeriod = 20;
int32_t MAType = mkSMA;
double DeviationPercent = 0.5;
TBooleanSetting ShowMiddle = 1;
TBooleanSetting ShowSignals = 1;

TIndexBuffer* UpperLine = nullptr;
TIndexBuffer* MidLine = nullptr;
TIndexBuffer* LowerLine = nullptr;
TIndexBuffer* UpArrows = nullptr;
TIndexBuffer* DownArrows = nullptr;
TIndexBuffer* EmaState = nullptr;

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Envelope (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(5);
    UpperLine = NewLineBuffer();
    MidLine = NewLineBuffer();
    LowerLine = NewLineBuffer();
    UpArrows = NewLineBuffer();
    DownArrows = NewLineBuffer();
    EmaState = NewLineBuffer();
    BindLine(0, UpperLine);
    SetLineLook(0, ldLine, lpSolid, 1, 0x008078FF);
    BindLine(1, MidLine);
    SetLineLook(1, ldLine, lpDot, 1, 0x00968282);
    BindLine(2, LowerLine);
    SetLineLook(2, ldLine, lpSolid, 1, 0x00E0A040);
    BindArrowMarkLines(3, UpArrows, DownArrows);
    SetLineCaption(0, "Envelope upper");
    SetLineCaption(1, "Envelope mid");
    SetLineCaption(2, "Envelope lower");
    DeclareSettingGroup("Envelope");
    DeclareMovingAverageSettings(MAPeriod, MAType);
    DeclareSetting("Deviation %", skDouble, &DeviationPercent);
    DeclareSetting("Show middle", skBoolean, &ShowMiddle);
    DeclareSetting("Show signals", skBoolean, &ShowSignals);
}

void Plugin::Calculate(int32_t index) {
    // An index outside the chart would write past the newest position or
    // over the oldest one.
    if (!ChartHoldsBar(index)) return;
    for (TIndexBuffer* line : {UpperLine, MidLine, LowerLine, UpArrows, DownArrows}) line->SetValue(index, BlankValue);
    if (IsExponential(MAType)) EmaState->SetValue(index, BlankValue);

    const double MA = MovingAverageAt(index, MAPeriod, MAType, EmaState);
    if (MA == BlankValue || MA == 0) return;

    const double D = DeviationPercent;
    const double Upper = (D / 100 + 1) * MA;
    const double Lower = (1 - D / 100) * MA;
    if (ShowMiddle) MidLine->SetValue(index, MA);
    // "Deviation %" has no bounds: a huge one gives no band rather than
    // infinity, and a band that is not drawn cannot be touched.
    const bool bandsFit = std::isfinite(Upper) && std::isfinite(Lower);
    if (std::isfinite(Upper)) UpperLine->SetValue(index, Upper);
    if (std::isfinite(Lower)) LowerLine->SetValue(index, Lower);

    if (!bandsFit || !ShowSignals || !MarkableBar(index)) return;
    const double PrevUpper = UpperLine->GetValue(index + 1);
    const double PrevLower = LowerLine->GetValue(index + 1);
    if (PrevUpper == BlankValue || PrevLower == BlankValue) return;

    const double Gap = ArrowGap(index, 5);
    if (BarLow(index) <= Lower && PrevLower < BarLow(index + 1))
        UpArrows->SetValue(index, BarLow(index) - Gap);
    else if (BarHigh(index) >= Upper && PrevUpper > BarHigh(index + 1))
        DownArrows->SetValue(index, BarHigh(index) + Gap);
}

void Plugin::OnParamsChange() {}
