// Slow stochastic of the chosen timeframe: raw %K over the highs and lows of
// K bars, slowed by a mean of S raw values, %D the mean of D slowed values,
// with divergence marks on %K. Nothing runs on from bar to bar: every value
// comes from the TF series, so the lines never read back their own buffers.
#include <cstdint>

#include "ClosedTFBarValues.h"
#include "Divergence.h"
#include "DivergenceLines.h"
#include "FiniteOrBlank.h"
#include "IndicatorInterfaceUnit.h"
#include "MultiTimeframe.h"
#include "PluginExports.h"

namespace {

int32_t KPeriod = 5;
int32_t Slowing = 3;
int32_t DPeriod = 3;
TTimeframeChoice Timeframe = tfChart;
double OverboughtLevel = 80.0;
double OversoldLevel = 20.0;
TBooleanSetting ShowDivergence = 1;
int32_t DivergenceLookback = 20;

TIndexBuffer* KLine = nullptr;
TIndexBuffer* DLine = nullptr;
TIndexBuffer* BullMarks = nullptr;
TIndexBuffer* BearMarks = nullptr;
TIndexBuffer* OverboughtLine = nullptr;
TIndexBuffer* OversoldLine = nullptr;

TCalculatePass Pass;
TLineHistory KHistory;
// The next TF bar needs all raw values but its own, and all slowed ones but its own.
TClosedTFBarValues RawKs;
TClosedTFBarValues SlowKs;

int32_t TimeframeOptionMinutes() { return TimeframeMinutes(Timeframe); }

double CalcRawK(TMtfCall& Call, int32_t TF, int32_t s) {
    const int32_t K = KPeriod;
    if (!SeriesHolds(TFSeriesBarCount(Call, TF), s, static_cast<int64_t>(K) - 1)) return BlankValue;
    double v;
    if (RawKs.Find(s, v)) return v;
    const std::string& sym = Call.Symbol();
    double hh = SeriesHigh(sym, TF, s);
    double ll = SeriesLow(sym, TF, s);
    for (int32_t j = 1; j < K; ++j) {
        const double high = SeriesHigh(sym, TF, s + j);
        const double low = SeriesLow(sym, TF, s + j);
        if (high > hh) hh = high;
        if (low < ll) ll = low;
    }
    v = hh <= ll ? 50 : FiniteOrBlank((SeriesClose(sym, TF, s) - ll) * 100 / (hh - ll));
    RawKs.Keep(s, v);
    return v;
}

double CalcSlowK(TMtfCall& Call, int32_t TF, int32_t s) {
    const int32_t S = Slowing;
    if (!SeriesHolds(TFSeriesBarCount(Call, TF), s, static_cast<int64_t>(KPeriod) + S - 2)) return BlankValue;
    double v;
    if (SlowKs.Find(s, v)) return v;
    double sum = 0;
    for (int32_t j = 0; j < S; ++j) {
        const double raw = CalcRawK(Call, TF, s + j);
        if (raw == BlankValue) return BlankValue;
        sum += raw;
    }
    v = FiniteOrBlank(sum / S);
    SlowKs.Keep(s, v);
    return v;
}

// %D over TF bars s to s + D - 1, or BlankValue; K is %K of bar s, which
// the forming bar would otherwise compute twice.
double CalcD(TMtfCall& Call, int32_t TF, int32_t s, double K) {
    const int32_t D = DPeriod;
    const int64_t older = static_cast<int64_t>(KPeriod) + Slowing + D - 3;
    if (!SeriesHolds(TFSeriesBarCount(Call, TF), s, older)) return BlankValue;
    double sum = K;
    for (int32_t j = 1; j < D; ++j) {
        const double k = CalcSlowK(Call, TF, s + j);
        if (k == BlankValue) return BlankValue;
        sum += k;
    }
    return FiniteOrBlank(sum / D);
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Stochastic MTF (QX)");
    SetIndicatorPane(ipSeparate);
    SetScaleBounds(0, 100);
    AddGuideLevel(50, lpDot, 1, clGuideLine);
    SetBlankValue(BlankValue);
    SetLineCount(6);

    KLine = NewLineBuffer();
    DLine = NewLineBuffer();
    BullMarks = NewLineBuffer();
    BearMarks = NewLineBuffer();
    OverboughtLine = NewLineBuffer();
    OversoldLine = NewLineBuffer();

    BindLine(0, KLine);
    SetLineLook(0, ldLine, lpSolid, 2, 0xFF901E);
    BindLine(1, DLine);
    SetLineLook(1, ldLine, lpDot, 1, 0x0000FF);
    BindDivergenceMarkLines(2, BullMarks, BearMarks);
    BindLine(4, OverboughtLine);
    SetLineLook(4, ldLine, lpDot, 1, 0xA0A0A0);
    BindLine(5, OversoldLine);
    SetLineLook(5, ldLine, lpDot, 1, 0xA0A0A0);

    SetLineCaption(4, "Overbought");
    SetLineCaption(5, "Oversold");
    SetLineCaption(0, "Stoch %K");
    SetLineCaption(1, "Stoch %D");
    CaptionDivergenceMarkLines(2);

    DeclareSettingGroup("Stochastic");
    DeclareSetting("K period", skInteger, &KPeriod);
    SetSettingBounds("K period", 1, 2147483647);
    DeclareSetting("Slowing", skInteger, &Slowing);
    SetSettingBounds("Slowing", 1, 2147483647);
    DeclareSetting("D period", skInteger, &DPeriod);
    SetSettingBounds("D period", 1, 2147483647);
    DeclareSettingGroup("MTF");
    DeclareTimeframeSetting("Timeframe", Timeframe);
    DeclareSettingGroup("Display");
    DeclareSetting("Overbought level", skDouble, &OverboughtLevel);
    DeclareSetting("Oversold level", skDouble, &OversoldLevel);
    DeclareDivergenceSettings(ShowDivergence, DivergenceLookback);
}

void Plugin::Calculate(int32_t index) {
    TMtfCall call(index, Pass);
    RawKs.Calculating(call);
    SlowKs.Calculating(call);
    // A call for a bar the chart does not have would write over the oldest bar.
    if (!IsChartBar(call, index)) return;

    double k = BlankValue, d = BlankValue;
    // A period below 1 never comes from the dialog; the means would divide by zero.
    const bool periods = KPeriod >= 1 && Slowing >= 1 && DPeriod >= 1;
    const int32_t TF = EffectiveTimeframe(call, TimeframeOptionMinutes());
    const int32_t s = periods ? TFBarOfChartBar(call, TF, index) : -1;
    if (s >= 0) {
        const int32_t seriesBars = TFSeriesBarCount(call, TF);
        RawKs.Use({TF, seriesBars, {KPeriod, 0}}, static_cast<int64_t>(Slowing) + DPeriod - 1);
        SlowKs.Use({TF, seriesBars, {KPeriod, Slowing}}, DPeriod);
        k = CalcSlowK(call, TF, s);
        if (k != BlankValue) d = CalcD(call, TF, s, k);
    }

    KLine->SetValue(index, k);
    KHistory.Written(index, call.Bars(), k);
    DLine->SetValue(index, d);
    BullMarks->SetValue(index, BlankValue);
    BearMarks->SetValue(index, BlankValue);
    OverboughtLine->SetValue(index, FiniteOrBlank(OverboughtLevel));
    OversoldLine->SetValue(index, FiniteOrBlank(OversoldLevel));
    if (k == BlankValue) return;

    const TDivergenceGates gates = GatesInsideLevels(OverboughtLevel, OversoldLevel, 5);
    MarkDivergence(*KLine, {call, TF}, *BullMarks, *BearMarks, index, ShowDivergence != 0, DivergenceLookback,
                   &gates, &KHistory);
}

void Plugin::OnParamsChange() {}
