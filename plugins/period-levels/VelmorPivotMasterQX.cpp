// Pivot points: the pivot, three resistance and three support levels of the
// current period (and the mid levels between them), from the previous
// period's high, low and close, by one of four formula sets.
#include <cstdint>

#include "IndicatorInterfaceUnit.h"
#include "PeriodKeys.h"
#include "PluginExports.h"
#include "PreviousPeriodScan.h"

namespace {

using TPivotType = int32_t;
using TPivotPeriod = int32_t;

TPivotType PivotType = 0;
TPivotPeriod PivotPeriod = 2;
int32_t ShiftHours = 0;
TBooleanSetting MergeSundayIntoMonday = 1;
TBooleanSetting ShowPP = 1;
TBooleanSetting ShowResistances = 1;
TBooleanSetting ShowSupports = 1;
TBooleanSetting ShowMidLines = 0;
int32_t LookbackBars = 50000;

// One PP, three R, three S and six mid lines. DrawPivotBar relies on this layout: 0 is PP, 1 to 3
// are R, 4 to 6 are S and 7 to 12 are M1 to M6.
constexpr int32_t PivotLineCount = 13;
TIndexBuffer* PivotLines[PivotLineCount] = {};

struct TPivotLevels {
    double PP, R1, R2, R3, S1, S2, S3, M1, M2, M3, M4, M5, M6;
};

TPeriodCache PivotCache;
// Levels and this flag outlive a Calculate call, so further bars of the same period can be drawn
// without computing the formulas again.
bool LevelsValid = false;
TPivotLevels Levels{};

// The cases are positions in the "Pivot period" list declared in Init. D1 (2) and any value
// outside the list fall to the default of 1440.
int32_t PeriodMinutes() {
    switch (PivotPeriod) {
        case 0:
            return 60;
        case 1:
            return 240;
        case 3:
            return 10080;
        case 4:
            return 43200;
        default:
            return 1440;
    }
}

// Periods shorter than a day use minute blocks, and the Sunday merge applies to the day key alone.
// The tests run from short to long, so 10080 reaches the week key and 43200 the month key.
TPeriodKey PivotPeriodKey(int32_t index) {
    const TDateTime s = ShiftedTime(index, ShiftHours);
    const int32_t minutes = PeriodMinutes();
    if (minutes < 1440) return MinuteBlockKey(s, minutes);
    if (minutes == 1440) return DayKeyOfTime(s, MergeSundayIntoMonday != 0);
    if (minutes < 43200) return SaturdayWeekKey(s);
    return MonthKey(s);
}

// Fills Levels from the previous period's range and close. Classic with H = 110, L = 100, C = 105
// gives PP 105, R1 110, R2 115, R3 120, S1 100, S2 95 and S3 90.
void ComputePivotLevels(double H, double L, double C) {
    const double r = H - L;
    TPivotLevels& v = Levels;
    switch (PivotType) {
        case 1:
            v.PP = (H + L + C) / 3;
            v.R1 = v.PP + 0.382 * r;
            v.R2 = v.PP + 0.618 * r;
            v.R3 = v.PP + 1.0 * r;
            v.S1 = v.PP - 0.382 * r;
            v.S2 = v.PP - 0.618 * r;
            v.S3 = v.PP - 1.0 * r;
            break;
        // These levels are spread around the close, not around PP. With H = 112, L = 100, C = 108
        // the range is 12, so R1 is 109.1, R2 110.2 and R3 111.3, while PP is about 106.67.
        case 2:
            v.PP = (H + L + C) / 3;
            v.R1 = C + 1.1 * r / 12;
            v.R2 = C + 1.1 * r / 6;
            v.R3 = C + 1.1 * r / 4;
            v.S1 = C - 1.1 * r / 12;
            v.S2 = C - 1.1 * r / 6;
            v.S3 = C - 1.1 * r / 4;
            break;
        default:
            // Woodie weighs the close twice; otherwise its levels are the classic ones.
            v.PP = PivotType == 3 ? (H + L + 2 * C) / 4 : (H + L + C) / 3;
            v.R1 = 2 * v.PP - L;
            v.R2 = v.PP + r;
            v.R3 = H + 2 * (v.PP - L);
            v.S1 = 2 * v.PP - H;
            v.S2 = v.PP - r;
            v.S3 = L - 2 * (H - v.PP);
            break;
    }
    // The mid levels are derived after the switch, so they follow whichever formula set was
    // chosen. In the classic example above, M1 is (105 + 110) / 2 = 107.5.
    v.M1 = (v.PP + v.R1) / 2;
    v.M2 = (v.R1 + v.R2) / 2;
    v.M3 = (v.R2 + v.R3) / 2;
    v.M4 = (v.PP + v.S1) / 2;
    v.M5 = (v.S1 + v.S2) / 2;
    v.M6 = (v.S2 + v.S3) / 2;
}

void ClearPivotBar(int32_t index) {
    for (TIndexBuffer* line : PivotLines) line->SetValue(index, BlankValue);
}

// Hidden groups are simply not written, which leaves them blank only because ClearPivotBar has run
// on this bar first. The mid lines do not depend on the R and S switches.
void DrawPivotBar(int32_t index) {
    const TPivotLevels& v = Levels;
    if (ShowPP != 0) PivotLines[0]->SetValue(index, v.PP);
    if (ShowResistances != 0) {
        PivotLines[1]->SetValue(index, v.R1);
        PivotLines[2]->SetValue(index, v.R2);
        PivotLines[3]->SetValue(index, v.R3);
    }
    if (ShowSupports != 0) {
        PivotLines[4]->SetValue(index, v.S1);
        PivotLines[5]->SetValue(index, v.S2);
        PivotLines[6]->SetValue(index, v.S3);
    }
    if (ShowMidLines != 0) {
        const double mids[6] = {v.M1, v.M2, v.M3, v.M4, v.M5, v.M6};
        for (int32_t m = 0; m < 6; ++m) PivotLines[7 + m]->SetValue(index, mids[m]);
    }
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Pivot Master (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(PivotLineCount);
    int32_t line = 0;
    auto CreatePivotLine = [&line](TColor Color, int32_t Width) {
        PivotLines[line] = NewLineBuffer();
        BindLine(line, PivotLines[line]);
        SetLineLook(line, ldLine, lpSolid, Width, Color);
        ++line;
    };
    // Creation order sets the index in PivotLines, so these calls must keep the order of the
    // captions below and of DrawPivotBar.
    CreatePivotLine(0x0090C0, 2);
    for (int32_t r = 0; r < 3; ++r) CreatePivotLine(0x0000FF, 2);
    for (int32_t s = 0; s < 3; ++s) CreatePivotLine(0x00A000, 2);
    for (int32_t m = 0; m < 6; ++m) CreatePivotLine(0x808080, 1);
    const char* captions[PivotLineCount] = {"PP", "R1", "R2", "R3", "S1", "S2", "S3",
                                            "M1", "M2", "M3", "M4", "M5", "M6"};
    for (int32_t i = 0; i < PivotLineCount; ++i) SetLineCaption(i, captions[i]);

    DeclareSettingGroup("Pivot");
    // List positions are the case numbers in ComputePivotLevels; reordering the names would attach
    // them to other formulas.
    DeclareChoiceSetting("Pivot type", PivotType, {"Classic", "Fibonacci", "Camarilla", "Woodie"}, 0);
    DeclareChoiceSetting("Pivot period", PivotPeriod, {"H1", "H4", "D1", "W1", "MN"}, 2);
    DeclareSetting("Shift hours", skInteger, &ShiftHours);
    DeclareSetting("Merge Sunday into Monday", skBoolean, &MergeSundayIntoMonday);
    DeclareSetting("Show PP", skBoolean, &ShowPP);
    DeclareSetting("Show R1/R2/R3", skBoolean, &ShowResistances);
    DeclareSetting("Show S1/S2/S3", skBoolean, &ShowSupports);
    DeclareSetting("Show mid lines", skBoolean, &ShowMidLines);
    DeclareSetting("Lookback bars (newest)", skInteger, &LookbackBars);
    SetSettingBounds("Lookback bars (newest)", 1, 2147483647);
}

void Plugin::Calculate(int32_t index) {
    const int32_t bars = BarCount();
    if (index < 0 || index >= bars) return;
    ClearPivotBar(index);
    // The chart's oldest bar never has a period before it.
    if (index > LookbackBars || index + 1 >= bars) return;
    // A true result triggers a new computation; otherwise the levels kept from the last one are
    // drawn. Without a previous period LevelsValid turns false, so an older period's levels are
    // not carried onto this bar.
    if (ScanPreviousPeriod(index, PivotPeriodKey, PivotCache, srClose)) {
        LevelsValid = PivotCache.HasPrev;
        if (LevelsValid) ComputePivotLevels(PivotCache.PrevHigh, PivotCache.PrevLow, PivotCache.PrevClose);
    }
    if (LevelsValid) DrawPivotBar(index);
}

// The levels depend on PivotType as well, which is no part of the period key, so a change of
// formula also has to invalidate the cache.
void Plugin::OnParamsChange() { PivotCache.Valid = false; }
