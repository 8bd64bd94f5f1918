// Aroon: how recently within the last period + 1 bars the highest high and
// the lowest low occurred, in percent of the period, with the strong and
// weak levels drawn and arrows where Aroon Up and Aroon Down cross. The
// crosses read the values stored at the bar before.
#include <cmath>
#include <cstdint>

#include "ArrowMarkLines.h"
#include "BarHistory.h"
#include "Crossings.h"
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"
#include "../mtf-oscillators/FiniteOrBlank.h"

namespace {

int32_t Period = 14;
double StrongLevel = 70.0;
double WeakLevel = 30.0;
TBooleanSetting ShowCrossArrows = 1;
TBooleanSetting RequireStrongZone = 0;

TIndexBuffer* UpLine = nullptr;
TIndexBuffer* DownLine = nullptr;
TIndexBuffer* UpCrossMarks = nullptr;
TIndexBuffer* DownCrossMarks = nullptr;
TIndexBuffer* StrongLine = nullptr;
TIndexBuffer* WeakLine = nullptr;

// 100 at the current bar, 0 N bars back; in doubles, since N × 100 does not
// fit 32 bits for long periods.
double RecencyPercent(int32_t BarsBack, int32_t N) {
    return static_cast<double>(N - BarsBack) * 100 / N;
}

// At or above the strong level; a level stored as NaN or infinity holds no
// bar in its zone.
bool StrongZoneHolds(double Value) { return std::isfinite(StrongLevel) && !(Value < StrongLevel); }

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Aroon (QX)");
    SetIndicatorPane(ipSeparate);
    SetScaleBounds(0, 100);
    SetBlankValue(BlankValue);
    SetLineCount(6);
    UpLine = NewLineBuffer();
    DownLine = NewLineBuffer();
    UpCrossMarks = NewLineBuffer();
    DownCrossMarks = NewLineBuffer();
    StrongLine = NewLineBuffer();
    WeakLine = NewLineBuffer();
    BindLine(4, StrongLine);
    SetLineLook(4, ldLine, lpDot, 1, 0x00A0A0A0);
    BindLine(5, WeakLine);
    SetLineLook(5, ldLine, lpDot, 1, 0x00A0A0A0);
    SetLineCaption(4, "Strong level");
    SetLineCaption(5, "Weak level");
    BindLine(0, UpLine);
    SetLineLook(0, ldLine, lpSolid, 2, 0x0060A000);
    BindLine(1, DownLine);
    SetLineLook(1, ldLine, lpSolid, 2, 0x00505AFF);
    BindArrowMarkLines(2, UpCrossMarks, DownCrossMarks);
    SetLineCaption(0, "Aroon Up");
    SetLineCaption(1, "Aroon Down");
    DeclareSettingGroup("Aroon");
    DeclareSetting("Period", skInteger, &Period);
    SetSettingBounds("Period", 1, 2147483647);
    DeclareSetting("Strong level", skDouble, &StrongLevel);
    DeclareSetting("Weak level", skDouble, &WeakLevel);
    DeclareSetting("Show cross arrows", skBoolean, &ShowCrossArrows);
    DeclareSetting("Require strong zone", skBoolean, &RequireStrongZone);
}

void Plugin::Calculate(int32_t index) {
    // An index outside the chart would write past the newest position or
    // over the oldest one.
    if (!ChartHoldsBar(index)) return;
    for (TIndexBuffer* line : {UpLine, DownLine, UpCrossMarks, DownCrossMarks}) line->SetValue(index, BlankValue);
    // A stored NaN or infinite level draws its line blank.
    StrongLine->SetValue(index, FiniteOrBlank(StrongLevel));
    WeakLine->SetValue(index, FiniteOrBlank(WeakLevel));

    const int32_t N = Period;
    // A period below 1 has no window and no percent of it.
    if (N < 1 || !ChartHoldsBar(static_cast<int64_t>(index) + N)) return;

    // From the oldest bar of the window towards the newest; strict
    // comparisons, so the oldest of equal extremes wins.
    int32_t HighPos = index + N;
    int32_t LowPos = index + N;
    double Highest = BarHigh(HighPos);
    double Lowest = BarLow(LowPos);
    for (int32_t b = index + N - 1; b >= index; --b) {
        const double high = BarHigh(b);
        const double low = BarLow(b);
        if (high > Highest) {
            Highest = high;
            HighPos = b;
        }
        if (low < Lowest) {
            Lowest = low;
            LowPos = b;
        }
    }
    const double Up = RecencyPercent(HighPos - index, N);
    const double Down = RecencyPercent(LowPos - index, N);
    UpLine->SetValue(index, Up);
    DownLine->SetValue(index, Down);

    if (!ShowCrossArrows || !MarkableBar(index)) return;
    const double PrevUp = UpLine->GetValue(index + 1);
    const double PrevDown = DownLine->GetValue(index + 1);
    if (PrevUp == BlankValue || PrevDown == BlankValue) return;

    if (CrossesAbove(PrevUp, PrevDown, Up, Down)) {
        if (RequireStrongZone && !StrongZoneHolds(Up)) return;
        UpCrossMarks->SetValue(index, (Up + Down) / 2);
    } else if (CrossesBelow(PrevUp, PrevDown, Up, Down)) {
        if (RequireStrongZone && !StrongZoneHolds(Down)) return;
        DownCrossMarks->SetValue(index, (Up + Down) / 2);
    }
}

void Plugin::OnParamsChange() {}
