// Alligator: jaw, teeth and lips, smoothed moving averages of the median price
// that the host draws shifted toward newer bars, with arrows where the lips
// cross the teeth. Each line is its own running state; the crosses are found
// on the unshifted values.
#include <cstdint>

#include "ArrowGap.h"
#include "ArrowMarkLines.h"
#include "BarHistory.h"
#include "Crossings.h"
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"

namespace {

int32_t JawPeriod = 13;
int32_t JawShift = 8;
int32_t TeethPeriod = 8;
int32_t TeethShift = 5;
int32_t LipsPeriod = 5;
int32_t LipsShift = 3;
TBooleanSetting ShowCrossArrows = 1;

TIndexBuffer* JawLine = nullptr;
TIndexBuffer* TeethLine = nullptr;
TIndexBuffer* LipsLine = nullptr;
TIndexBuffer* UpArrows = nullptr;
TIndexBuffer* DownArrows = nullptr;

double MedianPrice(int32_t index) { return (BarLow(index) + BarHigh(index)) / 2; }

// One step of the smoothed average kept in Line: continues from the bar
// before, or starts with the plain mean of n median prices where the bar
// before has none.
double SmoothedAverage(TIndexBuffer* Line, int32_t index, int32_t n) {
    // The bounds keep the period at 1 or more; a host that broke them gets no line.
    if (n < 1) return BlankValue;
    const double Prev = ChartHoldsBar(static_cast<int64_t>(index) + 1) ? Line->GetValue(index + 1) : BlankValue;
    double Value;
    if (Prev != BlankValue) {
        Value = (MedianPrice(index) + Prev * (n - 1.0)) / n;
    } else {
        if (!ChartHoldsBar(static_cast<int64_t>(index) + n - 1)) return BlankValue;
        double Sum = 0;
        for (int32_t k = 0; k < n; ++k) Sum += MedianPrice(index + k);
        Value = Sum / n;
    }
    Line->SetValue(index, Value);
    return Value;
}

void ApplyShifts() {
    SetLineOffset(0, JawShift);
    SetLineOffset(1, TeethShift);
    SetLineOffset(2, LipsShift);
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Alligator (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(5);
    JawLine = NewLineBuffer();
    TeethLine = NewLineBuffer();
    LipsLine = NewLineBuffer();
    UpArrows = NewLineBuffer();
    DownArrows = NewLineBuffer();
    BindLine(0, JawLine);
    SetLineLook(0, ldLine, lpSolid, 2, 0x00FF901E);
    BindLine(1, TeethLine);
    SetLineLook(1, ldLine, lpSolid, 2, 0x000080FF);
    BindLine(2, LipsLine);
    SetLineLook(2, ldLine, lpSolid, 2, 0x0000A000);
    BindArrowMarkLines(3, UpArrows, DownArrows);
    ApplyShifts();
    SetLineCaption(0, "Jaw");
    SetLineCaption(1, "Teeth");
    SetLineCaption(2, "Lips");
    DeclareSettingGroup("Alligator");
    DeclareSetting("Jaw period", skInteger, &JawPeriod);
    SetSettingBounds("Jaw period", 1, 2147483647);
    DeclareSetting("Jaw shift", skInteger, &JawShift);
    DeclareSetting("Teeth period", skInteger, &TeethPeriod);
    SetSettingBounds("Teeth period", 1, 2147483647);
    DeclareSetting("Teeth shift", skInteger, &TeethShift);
    DeclareSetting("Lips period", skInteger, &LipsPeriod);
    SetSettingBounds("Lips period", 1, 2147483647);
    DeclareSetting("Lips shift", skInteger, &LipsShift);
    DeclareSetting("Show cross arrows", skBoolean, &ShowCrossArrows);
}

void Plugin::Calculate(int32_t index) {
    // An index outside the chart would write past the newest position or
    // over the oldest one.
    if (!ChartHoldsBar(index)) return;
    for (TIndexBuffer* line : {JawLine, TeethLine, LipsLine, UpArrows, DownArrows}) line->SetValue(index, BlankValue);

    SmoothedAverage(JawLine, index, JawPeriod);
    const double Teeth = SmoothedAverage(TeethLine, index, TeethPeriod);
    const double Lips = SmoothedAverage(LipsLine, index, LipsPeriod);

    if (!ShowCrossArrows || !MarkableBar(index)) return;
    if (Lips == BlankValue || Teeth == BlankValue) return;
    const double PrevLips = LipsLine->GetValue(index + 1);
    const double PrevTeeth = TeethLine->GetValue(index + 1);
    if (PrevLips == BlankValue || PrevTeeth == BlankValue) return;

    const double Gap = ArrowGap(index, 5);
    if (CrossesAbove(PrevLips, PrevTeeth, Lips, Teeth))
        UpArrows->SetValue(index, BarLow(index) - Gap);
    else if (CrossesBelow(PrevLips, PrevTeeth, Lips, Teeth))
        DownArrows->SetValue(index, BarHigh(index) + Gap);
}

void Plugin::OnParamsChange() { ApplyShifts(); }
