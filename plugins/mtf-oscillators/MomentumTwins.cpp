/*
 * Fills in the shared three-line frame for a member whose lines compare closes Period bars apart.
 * MomentumTwinInit copies the twin's texts, baseline and formula into file-level tables and hands
 * them to ThreeLineInit; MomentumTwinCalculate then only forwards each bar. The frame keeps a
 * pointer to Member, so Init must run before the first Calculate.
 */
#include "MomentumTwins.h"

#include "IndicatorInterfaceUnit.h"
#include "ThreeLineFrame.h"

namespace {

TThreeLineSettings Settings{{14, 25, 50}};
TBooleanSetting ShowBaseline = 1;
const TMomentumTwin* Twin = nullptr;

TThreeLineLook Lines[] = {
    OscillatorLineLook(0, nullptr),
    OscillatorLineLook(1, nullptr),
    OscillatorLineLook(2, nullptr),
    {nullptr, ldLine, lpDot, 1, clGuideLine, TGlyphCode(0)},
    kBullMarksLook,
    kBearMarksLook,
};
// The baseline (line 3) has no caption.
const int32_t kCaptionOrder[] = {0, 1, 2, 4, 5};
TDisplaySetting Display[1];
TThreeLineMember Member;

void WriteBaseline(int32_t index) { ThreeLineBuffer(3).SetValue(index, ShowBaseline ? Twin->Baseline : BlankValue); }

}  // namespace

void MomentumTwinInit(const TMomentumTwin& twin) {
    // Only the address is kept, and WriteBaseline reads Baseline through it on later calls, so the
    // twin must outlive Init.
    Twin = &twin;
    for (int k = 0; k < 3; ++k) Lines[k].Caption = twin.LineCaptions[k];
    Display[0] = {twin.BaselineSetting, skBoolean, &ShowBaseline, {}};
    Member = TThreeLineMember{
        twin.Caption,
        {},
        true,
        twin.Baseline,
        Lines,
        kCaptionOrder,
        4,
        5,
        0,
        twin.PeriodsGroup,
        {true, 1, 2147483647},
        Display,
        {},
        &Settings,
        twin.LineValue,
        WriteBaseline,
        nullptr,
    };
    ThreeLineInit(Member);
}

void MomentumTwinCalculate(int32_t index) { ThreeLineCalculate(index); }

bool PeriodCloses(TMtfCall& Call, int32_t TF, int32_t s, int32_t Period, double& Close, double& Older) {
    if (s < 0 || Period < 0) return false;
    // Bar s + Period must exist: with 100 TF bars and Period 14, s = 85 passes (99 < 100) and s =
    // 86 fails.
    if (!SeriesHolds(TFSeriesBarCount(Call, TF), s, Period)) return false;
    Close = SeriesClose(Call.Symbol(), TF, s);
    Older = SeriesClose(Call.Symbol(), TF, s + Period);
    return true;
}
