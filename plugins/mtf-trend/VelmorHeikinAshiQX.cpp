// Heikin Ashi candles of a chosen timeframe, stepped onto the chart's bars.
// The open of a TF bar's candle continues from the candle stored at the
// chart bar before that TF bar, so the open and close lines are the state.
#include <cstdint>

#include "ApplyCandleLook.h"
#include "HeikinAshiLines.h"
#include "IndicatorInterfaceUnit.h"
#include "MultiTimeframe.h"
#include "PluginExports.h"
#include "RecursiveLineCaches.h"

namespace {

TTimeframeChoice Timeframe = tfChart;
TColor UpColor = 0x40A050;
TColor DownColor = 0x5078FF;

TIndexBuffer* HAOpenLine = nullptr;
TIndexBuffer* HAHighLine = nullptr;
TIndexBuffer* HALowLine = nullptr;
TIndexBuffer* HACloseLine = nullptr;

struct THACandle {
    double Open = BlankValue, High = BlankValue, Low = BlankValue, Close = BlankValue;
};

// What the next TF bar continues from: the open and close stored at a chart bar.
struct THAState {
    double Open = BlankValue, Close = BlankValue;
};

TCalculatePass Pass;
TTFBarMemo<THACandle> Memo;
TChartBarStates<THAState> StoredStates;

int32_t TimeframeOptionMinutes() { return TimeframeMinutes(Timeframe); }

// The result starts as A and takes a later argument only when strictly beyond it.
double MaxOf3(double A, double B, double C) {
    double r = A;
    if (B > r) r = B;
    if (C > r) r = C;
    return r;
}

double MinOf3(double A, double B, double C) {
    double r = A;
    if (B < r) r = B;
    if (C < r) r = C;
    return r;
}

THACandle CandleOfTFBar(TMtfCall& Call, int32_t TF, int32_t s, double C) {
    const std::string& sym = Call.Symbol();
    const double O = SeriesOpen(sym, TF, s);
    const double H = SeriesHigh(sym, TF, s);
    const double L = SeriesLow(sym, TF, s);
    const THAState prev = StoredStates.BeforeTFBar(Call, TF, s, {}, [](int32_t p) {
        return THAState{HAOpenLine->GetValue(p), HACloseLine->GetValue(p)};
    });
    THACandle c;
    c.Close = (O + H + L + C) / 4;
    if (prev.Open == BlankValue || prev.Close == BlankValue)
        c.Open = (O + C) / 2;
    else
        c.Open = (prev.Open + prev.Close) / 2;
    c.High = MaxOf3(H, c.Open, c.Close);
    c.Low = MinOf3(L, c.Open, c.Close);
    return c;
}

void Write(TMtfCall& Call, int32_t index, const THACandle& c) {
    HAOpenLine->SetValue(index, c.Open);
    HAHighLine->SetValue(index, c.High);
    HALowLine->SetValue(index, c.Low);
    HACloseLine->SetValue(index, c.Close);
    StoredStates.Keep(Call, index, {c.Open, c.Close});
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Heikin Ashi MTF (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(4);
    HAOpenLine = NewLineBuffer();
    HAHighLine = NewLineBuffer();
    HALowLine = NewLineBuffer();
    HACloseLine = NewLineBuffer();
    BindHeikinAshiLines(HAOpenLine, HAHighLine, HALowLine, HACloseLine, UpColor, DownColor);
    DeclareSettingGroup("Heikin Ashi");
    DeclareTimeframeSetting("Timeframe", Timeframe);
    DeclareSettingGroup("Colors");
    DeclareColorSetting("Up color", &UpColor);
    DeclareColorSetting("Down color", &DownColor);
}

void Plugin::Calculate(int32_t index) {
    TMtfCall call(index, Pass);
    // A call for a bar the chart does not have would write over the oldest bar.
    if (!IsChartBar(call, index)) return;
    StoredStates.Calculating(call);
    THACandle candle;
    const int32_t TF = EffectiveTimeframe(call, TimeframeOptionMinutes());
    const int32_t s = TFBarOfChartBar(call, TF, index);
    if (s >= 0) {
        const int32_t seriesBars = TFSeriesBarCount(call, TF);
        if (SeriesHolds(seriesBars, s, 0)) {
            const TTFBarKey key = KeyOfTFBar(call, TF, s, seriesBars, bpOpen | bpHighLow | bpClose, {});
            if (!Memo.Find(call, key, candle)) {
                candle = CandleOfTFBar(call, TF, s, key.Close);
                Memo.Keep(call, key, candle);
            }
        }
    }
    Write(call, index, candle);
}

void Plugin::OnParamsChange() { ApplyCandleLook(UpColor, DownColor); }
