// SuperTrend of the chosen timeframe: an average true range around the
// midpoint of each TF bar gives an upper and a lower band that ratchet, and
// the trend flips when the close crosses the band on the other side. The
// active band is drawn as dots, and an arrow marks a flip on the last chart
// bar of the TF bar where it happened. ATR, bands and trend are carried from
// TF bar to TF bar in hidden buffers, read back at the chart bar before.
#include <cmath>
#include <cstdint>
#include <string>

#include "IndicatorInterfaceUnit.h"
#include "MaxOf.h"
#include "MultiTimeframe.h"
#include "OverlayRegistration.h"
#include "PluginExports.h"
#include "RecursiveLineCaches.h"
#include "SmoothingSteps.h"

namespace {

int32_t ATRPeriod = 10;
double ATRMultiplier = 3.0;
TBooleanSetting UseEMAATR = 0;
TTimeframeChoice Timeframe = tfChart;
TBooleanSetting ShowFlipArrows = 1;

TIndexBuffer* UpTrendLine = nullptr;
TIndexBuffer* DownTrendLine = nullptr;
TIndexBuffer* BuyMarks = nullptr;
TIndexBuffer* SellMarks = nullptr;
TIndexBuffer* AtrState = nullptr;
TIndexBuffer* FinalUpperBand = nullptr;
TIndexBuffer* FinalLowerBand = nullptr;
TIndexBuffer* TrendDirection = nullptr;

const TOverlayLine kLines[4] = {
    {"SuperTrend up", ldGlyph, lpSolid, 1, 0x00A000, gcTrendDot},
    {"SuperTrend down", ldGlyph, lpSolid, 1, 0x0000FF, gcTrendDot},
    {"Buy (trend flip)", ldGlyph, lpSolid, 3, 0xA0A000, gcArrowUp},
    {"Sell (trend flip)", ldGlyph, lpSolid, 3, 0x3C14DC, gcArrowDown},
};

TCalculatePass Pass;

int32_t TimeframeOptionMinutes() { return TimeframeMinutes(Timeframe); }

// The running state a chart bar holds for its TF bar.
struct TTrendState {
    double Atr = BlankValue, Upper = BlankValue, Lower = BlankValue, Trend = BlankValue;
};
TChartBarStates<TTrendState> States;

// A TF bar: the state it continues from and the state it leaves.
struct TTrendBar {
    TTrendState Prev, Now;
};
TTFBarMemo<TTrendBar> Memo;

double TrueRange(double H, double L, double PC) { return MaxOf(H - L, MaxOf(std::fabs(H - PC), std::fabs(L - PC))); }

// The true range of TF bar s; bar s + 1 must exist.
double TFBarTrueRange(const std::string& Symbol, int32_t TF, int32_t s) {
    return TrueRange(SeriesHigh(Symbol, TF, s), SeriesLow(Symbol, TF, s), SeriesClose(Symbol, TF, s + 1));
}

// A stored trend as an integer, 0 when blank.
int32_t StoredTrend(double v) { return v == BlankValue || !(std::fabs(v) < 2) ? 0 : static_cast<int32_t>(v); }

// TF bar s (bar s + 1 exists) with close c. Now stays blank when the ATR
// cannot be seeded for want of bars.
TTrendBar ComputeTFBar(TMtfCall& Call, int32_t TF, int32_t s, int32_t SeriesBars, double c) {
    const std::string& sym = Call.Symbol();
    const int32_t N = ATRPeriod;
    TTrendBar bar;
    bar.Prev = States.BeforeTFBar(Call, TF, s, {}, [](int32_t p) {
        return TTrendState{AtrState->GetValue(p), FinalUpperBand->GetValue(p), FinalLowerBand->GetValue(p),
                           TrendDirection->GetValue(p)};
    });
    const TTrendState& prev = bar.Prev;
    TTrendState& now = bar.Now;
    if (prev.Atr == BlankValue && !SeriesHolds(SeriesBars, s, N)) return bar;

    const double H = SeriesHigh(sym, TF, s), L = SeriesLow(sym, TF, s), PC = SeriesClose(sym, TF, s + 1);
    const double tr = TrueRange(H, L, PC);
    if (prev.Atr == BlankValue) {
        // The seed is the simple mean in both modes.
        double sum = tr;
        for (int32_t k = 1; k < N; ++k) sum += TFBarTrueRange(sym, TF, s + k);
        now.Atr = sum / N;
    } else {
        now.Atr = UseEMAATR != 0 ? ExponentialStep(tr, prev.Atr, N) : WilderStep(tr, prev.Atr, N);
    }

    const double mid = (H + L) / 2;
    const double basicUpper = mid + ATRMultiplier * now.Atr;
    const double basicLower = mid - ATRMultiplier * now.Atr;
    // A multiplier the dialog leaves unbounded can push the bands beyond a
    // Double: they stay blank, and the next TF bar starts them afresh.
    if (!std::isfinite(basicUpper) || !std::isfinite(basicLower)) return bar;
    if (prev.Upper == BlankValue || prev.Lower == BlankValue) {
        now.Upper = basicUpper;
        now.Lower = basicLower;
        now.Trend = 1;
        return bar;
    }
    now.Upper = basicUpper < prev.Upper || PC > prev.Upper ? basicUpper : prev.Upper;
    now.Lower = basicLower > prev.Lower || PC < prev.Lower ? basicLower : prev.Lower;
    if (StoredTrend(prev.Trend) == 1)
        now.Trend = c <= now.Lower ? -1 : 1;
    else
        now.Trend = c >= now.Upper ? 1 : -1;
    return bar;
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor SuperTrend MTF (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(4);

    TIndexBuffer** const buffers[8] = {&UpTrendLine, &DownTrendLine,  &BuyMarks,       &SellMarks,
                                       &AtrState,    &FinalUpperBand, &FinalLowerBand, &TrendDirection};
    for (TIndexBuffer** b : buffers) *b = NewLineBuffer();
    for (int32_t k = 0; k < 4; ++k) {
        BindLine(k, *buffers[k]);
        SetOverlayLook(k, kLines[k]);
    }
    SetOverlayCaptions(kLines);

    DeclareSettingGroup("SuperTrend");
    DeclarePeriodSetting("ATR period", ATRPeriod);
    DeclareSetting("ATR multiplier", skDouble, &ATRMultiplier);
    DeclareSetting("Use EMA ATR (off=Wilder)", skBoolean, &UseEMAATR);
    DeclareSettingGroup("MTF");
    DeclareTimeframeSetting("Timeframe", Timeframe);
    DeclareSettingGroup("Signals / Display");
    DeclareSetting("Show flip arrows", skBoolean, &ShowFlipArrows);
}

void Plugin::Calculate(int32_t index) {
    TMtfCall call(index, Pass);
    // A call for a bar the chart does not have would write over the oldest bar.
    if (!IsChartBar(call, index)) return;
    States.Calculating(call);

    TTrendBar bar;
    double buy = BlankValue, sell = BlankValue;
    // A period below 1 never comes from the dialog; it would divide by zero.
    const int32_t TF = EffectiveTimeframe(call, TimeframeOptionMinutes());
    const int32_t s = ATRPeriod >= 1 ? TFBarOfChartBar(call, TF, index) : -1;
    const int32_t seriesBars = s < 0 ? 0 : TFSeriesBarCount(call, TF);
    // The true range of TF bar s needs the close of the bar before it.
    if (SeriesHolds(seriesBars, s, 1)) {
        const TTFBarKey key = KeyOfTFBar(call, TF, s, seriesBars, bpHighLow | bpClose,
                                         {static_cast<double>(ATRPeriod), ATRMultiplier, UseEMAATR != 0 ? 1.0 : 0.0});
        if (!Memo.Find(call, key, bar)) {
            bar = ComputeTFBar(call, TF, s, seriesBars, key.Close);
            Memo.Keep(call, key, bar);
        }
        // The cheap tests first: the last-bar test asks the host.
        const TTrendState& prev = bar.Prev;
        const TTrendState& now = bar.Now;
        if (ShowFlipArrows != 0 && index >= 1 && prev.Trend != BlankValue && now.Trend != BlankValue &&
            now.Trend != prev.Trend && IsLastChartBarOfTFBar(call, index, TF, s)) {
            const double high = BarHigh(index), low = BarLow(index);
            if (now.Trend == 1)
                buy = low - 0.3 * (high - low);
            else
                sell = high + 0.3 * (high - low);
        }
    }

    const TTrendState& now = bar.Now;
    const bool up = now.Trend == 1;
    UpTrendLine->SetValue(index, now.Trend != BlankValue && up ? now.Lower : BlankValue);
    DownTrendLine->SetValue(index, now.Trend != BlankValue && !up ? now.Upper : BlankValue);
    BuyMarks->SetValue(index, buy);
    SellMarks->SetValue(index, sell);
    AtrState->SetValue(index, now.Atr);
    FinalUpperBand->SetValue(index, now.Upper);
    FinalLowerBand->SetValue(index, now.Lower);
    TrendDirection->SetValue(index, now.Trend);
    States.Keep(call, index, now);
}

void Plugin::OnParamsChange() {}
