// MACD of the chosen timeframe: fast minus slow exponential average of the
// closes, a signal line averaging it, their difference as a histogram, and
// divergence marks on the MACD line. The two averages live in hidden buffers
// and, with the signal line, are read back at the chart bar before the TF bar.
#include <cstdint>

#include "Divergence.h"
#include "DivergenceLines.h"
#include "FiniteOrBlank.h"
#include "IndicatorInterfaceUnit.h"
#include "MultiTimeframe.h"
#include "PluginExports.h"
#include "RecursiveLineCaches.h"

namespace {

int32_t FastPeriod = 12;
int32_t SlowPeriod = 26;
int32_t SignalPeriod = 9;
TTimeframeChoice Timeframe = tfChart;
TBooleanSetting ShowHistogram = 1;
TBooleanSetting ShowDivergence = 1;
int32_t DivergenceLookback = 30;

TIndexBuffer* HistogramLine = nullptr;
TIndexBuffer* MACDLine = nullptr;
TIndexBuffer* SignalLine = nullptr;
TIndexBuffer* BullMarks = nullptr;
TIndexBuffer* BearMarks = nullptr;
TIndexBuffer* FastEMA = nullptr;
TIndexBuffer* SlowEMA = nullptr;

TCalculatePass Pass;
TLineHistory MACDHistory;

int32_t TimeframeOptionMinutes() { return TimeframeMinutes(Timeframe); }

// The running state as stored at a chart bar.
struct TMACDState {
    double Fast = BlankValue, Slow = BlankValue, Signal = BlankValue;
};
TChartBarStates<TMACDState> StoredStates;

struct TMACDBar {
    TMACDState State;
    double MACD = BlankValue;
};
TTFBarMemo<TMACDBar> Memo;

// One step of an exponential average; the factor in Double, as Period + 1
// overflows at the setting's upper bound.
double EMAStep(double Prev, double Value, int32_t Period) {
    return Prev + (Value - Prev) * 2 / (static_cast<double>(Period) + 1);
}

TMACDBar ComputeTFBar(TMtfCall& call, int32_t TF, int32_t s, double c) {
    const TMACDState prev = StoredStates.BeforeTFBar(call, TF, s, {}, [](int32_t p) {
        return TMACDState{FastEMA->GetValue(p), SlowEMA->GetValue(p), SignalLine->GetValue(p)};
    });
    TMACDBar bar;
    TMACDState& st = bar.State;
    if (prev.Fast == BlankValue || prev.Slow == BlankValue) {
        st.Fast = c;
        st.Slow = c;
    } else {
        st.Fast = EMAStep(prev.Fast, c, FastPeriod);
        st.Slow = EMAStep(prev.Slow, c, SlowPeriod);
    }
    bar.MACD = st.Fast - st.Slow;
    st.Signal = prev.Signal == BlankValue ? bar.MACD : EMAStep(prev.Signal, bar.MACD, SignalPeriod);
    // Closes near the top of the Double range carry an average past it. Such
    // a value is written blank, and a blank state seeds the next TF bar again.
    st.Fast = FiniteOrBlank(st.Fast);
    st.Slow = FiniteOrBlank(st.Slow);
    st.Signal = FiniteOrBlank(st.Signal);
    bar.MACD = FiniteOrBlank(bar.MACD);
    return bar;
}

void Write(TMtfCall& call, int32_t index, const TMACDBar& bar) {
    const bool shown = bar.MACD != BlankValue && bar.State.Signal != BlankValue && ShowHistogram != 0;
    HistogramLine->SetValue(index, shown ? FiniteOrBlank(bar.MACD - bar.State.Signal) : BlankValue);
    MACDLine->SetValue(index, bar.MACD);
    MACDHistory.Written(index, call.Bars(), bar.MACD);
    SignalLine->SetValue(index, bar.State.Signal);
    BullMarks->SetValue(index, BlankValue);
    BearMarks->SetValue(index, BlankValue);
    FastEMA->SetValue(index, bar.State.Fast);
    SlowEMA->SetValue(index, bar.State.Slow);
    StoredStates.Keep(call, index, bar.State);
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor MACD MTF (QX)");
    SetIndicatorPane(ipSeparate);
    AddGuideLevel(0, lpDot, 1, clGuideLine);
    SetBlankValue(BlankValue);
    SetLineCount(5);

    HistogramLine = NewLineBuffer();
    MACDLine = NewLineBuffer();
    SignalLine = NewLineBuffer();
    BullMarks = NewLineBuffer();
    BearMarks = NewLineBuffer();
    FastEMA = NewLineBuffer();
    SlowEMA = NewLineBuffer();

    BindLine(0, HistogramLine);
    SetLineLook(0, ldHistogram, lpSolid, 2, 0x808080);
    BindLine(1, MACDLine);
    SetLineLook(1, ldLine, lpSolid, 2, 0xFF901E);
    BindLine(2, SignalLine);
    SetLineLook(2, ldLine, lpSolid, 1, 0x0000FF);
    BindDivergenceMarkLines(3, BullMarks, BearMarks);

    SetLineCaption(0, "Histogram");
    SetLineCaption(1, "MACD");
    SetLineCaption(2, "Signal");
    CaptionDivergenceMarkLines(3);

    DeclareSettingGroup("MACD");
    DeclareSetting("Fast EMA period", skInteger, &FastPeriod);
    SetSettingBounds("Fast EMA period", 1, 2147483647);
    DeclareSetting("Slow EMA period", skInteger, &SlowPeriod);
    SetSettingBounds("Slow EMA period", 1, 2147483647);
    DeclareSetting("Signal period", skInteger, &SignalPeriod);
    SetSettingBounds("Signal period", 1, 2147483647);
    DeclareSettingGroup("MTF");
    DeclareTimeframeSetting("Timeframe", Timeframe);
    DeclareSettingGroup("Display");
    DeclareSetting("Show histogram", skBoolean, &ShowHistogram);
    DeclareDivergenceSettings(ShowDivergence, DivergenceLookback);
}

void Plugin::Calculate(int32_t index) {
    TMtfCall call(index, Pass);
    // A call for a bar the chart does not have would write over the oldest bar.
    if (!IsChartBar(call, index)) return;
    StoredStates.Calculating(call);
    // A period of -1 never comes from the dialog; its factor would divide by zero.
    if (FastPeriod < 1 || SlowPeriod < 1 || SignalPeriod < 1) return Write(call, index, {});
    const int32_t TF = EffectiveTimeframe(call, TimeframeOptionMinutes());
    const int32_t s = TFBarOfChartBar(call, TF, index);
    if (s < 0) return Write(call, index, {});
    const int32_t seriesBars = TFSeriesBarCount(call, TF);
    if (!SeriesHolds(seriesBars, s, 0)) return Write(call, index, {});

    const TTFBarKey key = KeyOfTFBar(
        call, TF, s, seriesBars, bpClose,
        {static_cast<double>(FastPeriod), static_cast<double>(SlowPeriod), static_cast<double>(SignalPeriod)});
    const double c = key.Close;
    TMACDBar bar;
    if (!Memo.Find(call, key, bar)) {
        bar = ComputeTFBar(call, TF, s, c);
        Memo.Keep(call, key, bar);
    }
    Write(call, index, bar);
    MarkDivergence(*MACDLine, {call, TF}, *BullMarks, *BearMarks, index, ShowDivergence != 0, DivergenceLookback,
                   nullptr, &MACDHistory);
}

void Plugin::OnParamsChange() {}
