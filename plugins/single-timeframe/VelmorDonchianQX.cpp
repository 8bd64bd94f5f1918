// Donchian channel: the highest high and lowest low of the last bars, by
// default not counting the bar itself, their midpoint, and arrows where the
// close breaks out of the channel. The breakout test reads the channel stored
// at the bar before; nothing else is carried from bar to bar.
#include <cstdint>

#include "ArrowGap.h"
#include "ArrowMarkLines.h"
#include "BarHistory.h"
#include "Crossings.h"
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"

namespace {

int32_t Period = 20;
TBooleanSetting ExcludeCurrentBar = 1;
TBooleanSetting ShowMiddle = 1;
TBooleanSetting ShowBreakoutArrows = 1;

TIndexBuffer* UpperLine = nullptr;
TIndexBuffer* LowerLine = nullptr;
TIndexBuffer* MiddleLine = nullptr;
TIndexBuffer* BreakUpMarks = nullptr;
TIndexBuffer* BreakDownMarks = nullptr;

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Donchian (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(5);
    UpperLine = NewLineBuffer();
    LowerLine = NewLineBuffer();
    MiddleLine = NewLineBuffer();
    BreakUpMarks = NewLineBuffer();
    BreakDownMarks = NewLineBuffer();
    BindLine(0, UpperLine);
    SetLineLook(0, ldLine, lpSolid, 2, 0x00E08C20);
    BindLine(1, LowerLine);
    SetLineLook(1, ldLine, lpSolid, 2, 0x008078FF);
    BindLine(2, MiddleLine);
    SetLineLook(2, ldLine, lpDot, 1, 0x00968282);
    BindArrowMarkLines(3, BreakUpMarks, BreakDownMarks);
    SetLineCaption(0, "Donchian upper");
    SetLineCaption(1, "Donchian lower");
    SetLineCaption(2, "Donchian mid");
    DeclareSettingGroup("Donchian");
    DeclareSetting("Period", skInteger, &Period);
    SetSettingBounds("Period", 1, 2147483647);
    DeclareSetting("Exclude current bar", skBoolean, &ExcludeCurrentBar);
    DeclareSetting("Show middle", skBoolean, &ShowMiddle);
    DeclareSetting("Show breakout arrows", skBoolean, &ShowBreakoutArrows);
}

void Plugin::Calculate(int32_t index) {
    // An index outside the chart would write past the newest position or
    // over the oldest one.
    if (!ChartHoldsBar(index)) return;
    for (TIndexBuffer* line : {UpperLine, LowerLine, MiddleLine, BreakUpMarks, BreakDownMarks})
        line->SetValue(index, BlankValue);

    const int32_t N = Period;
    const int32_t First = ExcludeCurrentBar ? index + 1 : index;
    if (N < 1 || !ChartHoldsBar(static_cast<int64_t>(First) + N - 1)) return;

    double Upper = BarHigh(First);
    double Lower = BarLow(First);
    for (int32_t k = 0; k < N; ++k) {
        const int32_t b = First + k;
        const double high = BarHigh(b);
        const double low = BarLow(b);
        if (high > Upper) Upper = high;
        if (low < Lower) Lower = low;
    }
    UpperLine->SetValue(index, Upper);
    LowerLine->SetValue(index, Lower);
    if (ShowMiddle) MiddleLine->SetValue(index, (Upper + Lower) / 2);

    if (!ShowBreakoutArrows || !MarkableBar(index)) return;
    const double PrevUpper = UpperLine->GetValue(index + 1);
    const double PrevLower = LowerLine->GetValue(index + 1);
    if (PrevUpper == BlankValue || PrevLower == BlankValue) return;

    const double Gap = ArrowGap(index, 10);
    const double close = BarClose(index);
    const double PrevClose = BarClose(index + 1);
    if (CrossesAbove(PrevClose, PrevUpper, close, Upper))
        BreakUpMarks->SetValue(index, BarLow(index) - Gap);
    else if (CrossesBelow(PrevClose, PrevLower, close, Lower))
        BreakDownMarks->SetValue(index, BarHigh(index) + Gap);
}

void Plugin::OnParamsChange() {}
