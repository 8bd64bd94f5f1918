// The previous day's and the previous week's high and low, drawn as steps
// over the bars of the current day and week. Days and weeks keep separate
// period caches, so a day boundary inside a week rescans only the day.
#include <cstdint>

#include "IndicatorInterfaceUnit.h"
#include "PeriodKeys.h"
#include "PluginExports.h"
#include "PreviousPeriodScan.h"

namespace {

TBooleanSetting ShowPreviousDay = 1;
TBooleanSetting ShowPreviousWeek = 1;
int32_t ShiftHours = 0;
TBooleanSetting MergeSundayIntoMonday = 1;
int32_t WeekStartDaySetting = 2;
int32_t LookbackBars = 50000;

TIndexBuffer* DayHighLine = nullptr;
TIndexBuffer* DayLowLine = nullptr;
TIndexBuffer* WeekHighLine = nullptr;
TIndexBuffer* WeekLowLine = nullptr;

// Indexed by kind: 0 = day, 1 = week.
TPeriodCache PrevPeriodCache[2];

// The setting is declared without bounds, so it is clamped here to 1 to 7 before it reaches the
// week key: 0 becomes 1 and 9 becomes 7.
int32_t WeekStartDay() {
    if (WeekStartDaySetting < 1) return 1;
    if (WeekStartDaySetting > 7) return 7;
    return WeekStartDaySetting;
}

TPeriodKey DayKey(int32_t index) {
    return DayKeyOfTime(ShiftedTime(index, ShiftHours), MergeSundayIntoMonday != 0);
}

// Uses the same hour shift and Sunday merge as DayKey, so both kinds of period place a bar on the
// same shifted clock.
TPeriodKey WeekKey(int32_t index) {
    return StartDayWeekKey(ShiftedTime(index, ShiftHours), WeekStartDay(), MergeSundayIntoMonday != 0);
}

// The kind must be the same number that selects the cache in PrevPeriodCache; mixing them would
// compare day keys with week keys.
TPeriodKey PeriodKeyOf(int32_t kind, int32_t index) { return kind != 0 ? WeekKey(index) : DayKey(index); }

// Both lines are blanked first, so a bar stays empty when the pair is hidden or no previous period
// was found. The hidden case returns before the scan and leaves the cache as it was.
void CalcPrevPeriodLevels(int32_t kind, TIndexBuffer* highLine, TIndexBuffer* lowLine, TBooleanSetting show,
                          int32_t index) {
    highLine->SetValue(index, BlankValue);
    lowLine->SetValue(index, BlankValue);
    if (show == 0) return;
    TPeriodCache& cache = PrevPeriodCache[kind];
    // The levels are read from the cache whatever the scan returns, so bars inside one period
    // repeat the same two prices and form the step.
    ScanPreviousPeriod(index, [kind](int32_t i) { return PeriodKeyOf(kind, i); }, cache, srHighLow);
    if (!cache.HasPrev) return;
    highLine->SetValue(index, cache.PrevHigh);
    lowLine->SetValue(index, cache.PrevLow);
}

// The hour shift, Sunday merge and week start day all change the keys, so cached periods cannot be
// kept across a settings change.
void ForgetPeriods() {
    for (TPeriodCache& cache : PrevPeriodCache) cache.Valid = false;
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Previous Day/Week High Low (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(4);
    int32_t line = 0;
    auto AddLevelBuffer = [&line](TIndexBuffer*& buffer, TColor colour, TLinePenStyle pen, const char* caption,
                                  int32_t width) {
        buffer = NewLineBuffer();
        BindLine(line, buffer);
        SetLineLook(line, ldLine, pen, width, colour);
        SetLineCaption(line, caption);
        ++line;
    };
    AddLevelBuffer(DayHighLine, 0x0000FF, lpSolid, "Previous Day High", 2);
    AddLevelBuffer(DayLowLine, 0xC08000, lpSolid, "Previous Day Low", 2);
    AddLevelBuffer(WeekHighLine, 0x0080FF, lpDash, "Previous Week High", 1);
    AddLevelBuffer(WeekLowLine, 0x800080, lpDash, "Previous Week Low", 1);
    ForgetPeriods();

    DeclareSettingGroup("Display");
    DeclareSetting("Show previous day", skBoolean, &ShowPreviousDay);
    DeclareSetting("Show previous week", skBoolean, &ShowPreviousWeek);
    DeclareSettingGroup("Boundary");
    DeclareSetting("Shift hours", skInteger, &ShiftHours);
    DeclareSetting("Merge Sunday into Monday", skBoolean, &MergeSundayIntoMonday);
    DeclareSetting("Week start day 1Sun 2Mon", skInteger, &WeekStartDaySetting);
    DeclareSetting("Lookback bars (newest)", skInteger, &LookbackBars);
    SetSettingBounds("Lookback bars (newest)", 1, 2147483647);
}

void Plugin::Calculate(int32_t index) {
    if (index < 0 || index >= BarCount()) return;
    // Index 0 is the newest bar, so larger indexes are older. All four lines are blanked here
    // because CalcPrevPeriodLevels, which otherwise does it, is not reached.
    if (index > LookbackBars) {
        for (TIndexBuffer* line : {DayHighLine, DayLowLine, WeekHighLine, WeekLowLine})
            line->SetValue(index, BlankValue);
        return;
    }
    CalcPrevPeriodLevels(0, DayHighLine, DayLowLine, ShowPreviousDay, index);
    CalcPrevPeriodLevels(1, WeekHighLine, WeekLowLine, ShowPreviousWeek, index);
}

void Plugin::OnParamsChange() { ForgetPeriods(); }
