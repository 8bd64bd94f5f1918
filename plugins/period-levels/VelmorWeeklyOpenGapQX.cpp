// The weekly open gap: the open of the week's first bar against the close of
// the last bar before the weekend, both as steps over the week's bars, their
// midpoint, and a dot on the first bar of the week that trades through the
// previous close.
#include <cstdint>

#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"
#include "WeekGap.h"

namespace {

TBooleanSetting ShowGapCE = 1;
int32_t LookbackBars = 5000;

TIndexBuffer* WeekOpenLine = nullptr;
TIndexBuffer* FriCloseLine = nullptr;
TIndexBuffer* GapCELine = nullptr;
TIndexBuffer* GapFilledMarks = nullptr;

// Positions count from the chart's oldest bar (0), so they stay put when new
// bars arrive.
bool WeekCacheValid = false;
int32_t WeekOpenPos = 0;
int32_t LastPos = 0;
// Older history loaded (or old bars dropped) shifts every position; the open
// time of the cached bar tells.
TDateTime WeekOpenTime = 0;

bool IsWeekOpenBar(int32_t i, int32_t bars) { return i + 1 < bars && OpensAfterWeekGap(i); }

bool CachedWeekStillOnChart(int32_t bars) {
    return WeekCacheValid && WeekOpenPos >= 0 && WeekOpenPos < bars && BarTime(bars - 1 - WeekOpenPos) == WeekOpenTime;
}

void OpenWeekAt(int32_t index, int32_t bars) {
    WeekOpenPos = bars - 1 - index;
    WeekOpenTime = BarTime(index);
}

void UpdateWeekCache(int32_t index, int32_t pos, int32_t bars) {
    const bool holds = CachedWeekStillOnChart(bars);
    if (holds && pos == static_cast<int64_t>(LastPos) + 1) {
        if (IsWeekOpenBar(index, bars)) OpenWeekAt(index, bars);
    } else if (!holds || pos < WeekOpenPos || pos > LastPos) {
        int32_t i = index;
        while (i + 1 < bars && !IsWeekOpenBar(i, bars)) ++i;
        WeekCacheValid = true;
        OpenWeekAt(i, bars);
    }
    LastPos = pos;
}

bool Touches(int32_t i, double price) { return BarLow(i) <= price && price <= BarHigh(i); }

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Weekly Open Gap (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(4);
    WeekOpenLine = NewLineBuffer();
    BindLine(0, WeekOpenLine);
    SetLineLook(0, ldLine, lpSolid, 2, 0xA0A000);
    SetLineCaption(0, "Week Open");
    FriCloseLine = NewLineBuffer();
    BindLine(1, FriCloseLine);
    SetLineLook(1, ldLine, lpSolid, 2, 0x008CFF);
    SetLineCaption(1, "Fri Close");
    GapCELine = NewLineBuffer();
    BindLine(2, GapCELine);
    SetLineLook(2, ldLine, lpDot, 1, 0x909090);
    SetLineCaption(2, "Gap CE");
    GapFilledMarks = NewLineBuffer();
    BindLine(3, GapFilledMarks);
    SetLineLook(3, ldGlyph, lpSolid, 2, 0x0080D0);
    SetLineGlyph(3, gcDotMark, 0, 0);
    SetLineCaption(3, "Gap filled");

    DeclareSettingGroup("Display");
    DeclareSetting("Show gap CE (mid)", skBoolean, &ShowGapCE);
    DeclareSetting("Lookback bars (newest)", skInteger, &LookbackBars);
    SetSettingBounds("Lookback bars (newest)", 1, 2147483647);
}

void Plugin::Calculate(int32_t index) {
    const int32_t bars = BarCount();
    if (index < 0 || index >= bars) return;
    for (TIndexBuffer* line : {WeekOpenLine, FriCloseLine, GapCELine, GapFilledMarks}) line->SetValue(index, BlankValue);
    if (index > LookbackBars) return;

    const int32_t pos = bars - 1 - index;
    UpdateWeekCache(index, pos, bars);
    const int32_t w = bars - 1 - WeekOpenPos;
    if (w + 1 >= bars) return;

    const double weekOpen = BarOpen(w);
    const double friClose = BarClose(w + 1);
    WeekOpenLine->SetValue(index, weekOpen);
    FriCloseLine->SetValue(index, friClose);
    if (ShowGapCE != 0) GapCELine->SetValue(index, (weekOpen + friClose) / 2);

    if (!Touches(index, friClose)) return;
    for (int32_t j = index + 1; j <= w; ++j)
        if (Touches(j, friClose)) return;
    GapFilledMarks->SetValue(index, friClose);
}

void Plugin::OnParamsChange() { WeekCacheValid = false; }
