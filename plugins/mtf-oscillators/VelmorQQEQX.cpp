// QQE: an exponentially smoothed Wilder RSI of the chosen timeframe's closes
// with a trailing signal line set off by the smoothed size of its moves, and
// buy, sell and exit marks where the two cross on the last chart bar of a TF
// bar. All running state lives in buffers and is read back at the chart bar
// before the TF bar.
#include <cmath>
#include <cstdint>

#include "FiniteOrBlank.h"
#include "IndicatorInterfaceUnit.h"
#include "MultiTimeframe.h"
#include "PluginExports.h"
#include "RSIFromAverages.h"
#include "RecursiveLineCaches.h"
#include "WilderAverages.h"

namespace {

int32_t RSIPeriod = 14;
int32_t SmoothingFactor = 5;
double QQEFactor = 4.236;
double OverboughtLevel = 70.0;
double OversoldLevel = 30.0;
TTimeframeChoice Timeframe = tfChart;
TBooleanSetting ShowSignals = 1;
int32_t SignalCooldownBars = 20;

TIndexBuffer* QQELine = nullptr;
TIndexBuffer* SignalLine = nullptr;
TIndexBuffer* BuyMarks = nullptr;
TIndexBuffer* SellMarks = nullptr;
TIndexBuffer* ExitLongMarks = nullptr;
TIndexBuffer* ExitShortMarks = nullptr;
TIndexBuffer* OverboughtLine = nullptr;
TIndexBuffer* OversoldLine = nullptr;
TIndexBuffer* GainAverage = nullptr;
TIndexBuffer* LossAverage = nullptr;
TIndexBuffer* SmoothedRSIRange = nullptr;
TIndexBuffer* QQETrend = nullptr;
TIndexBuffer* LongOpen = nullptr;
TIndexBuffer* ShortOpen = nullptr;
TIndexBuffer* LastBuyBar = nullptr;
TIndexBuffer* LastSellBar = nullptr;

TCalculatePass Pass;

int32_t TimeframeOptionMinutes() { return TimeframeMinutes(Timeframe); }

// A stored number as a 32-bit integer, truncated toward zero; Fallback for a
// value that is no such integer.
int32_t StoredInteger(double v, int32_t Fallback) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return Fallback;
    return static_cast<int32_t>(v);
}

// What the chart bar before the TF bar holds.
struct TQQEState {
    bool Present = false;  // the chart bar before exists
    double QQE = BlankValue, Signal = BlankValue;
    bool LongOpen = false, ShortOpen = false;
    int32_t LastBuy = -1, LastSell = -1;
};

// The value of one TF bar and the state it continues from.
struct TQQEBar {
    int32_t Shift = 0;
    TQQEState Prev;
    TGainLoss Averages;
    double QQE = 0, Range = 0, Signal = 0;
    int32_t Trend = 0;
};
TTFBarMemo<TQQEBar> Memo;

// The running state as stored at a chart bar, read back by the next TF bar.
struct TQQEStored {
    double Gain = BlankValue, Loss = BlankValue, QQE = BlankValue, Range = BlankValue, Signal = BlankValue;
    double Trend = BlankValue, LongOpen = 0, ShortOpen = 0, LastBuy = -1, LastSell = -1;
};
TChartBarStates<TQQEStored> StoredStates;

TQQEStored ReadStored(int32_t p) {
    TQQEStored st;
    st.Gain = GainAverage->GetValue(p);
    st.Loss = LossAverage->GetValue(p);
    st.QQE = QQELine->GetValue(p);
    st.Range = SmoothedRSIRange->GetValue(p);
    st.Signal = SignalLine->GetValue(p);
    st.Trend = QQETrend->GetValue(p);
    st.LongOpen = LongOpen->GetValue(p);
    st.ShortOpen = ShortOpen->GetValue(p);
    st.LastBuy = LastBuyBar->GetValue(p);
    st.LastSell = LastSellBar->GetValue(p);
    return st;
}

TQQEBar ComputeTFBar(TMtfCall& call, int32_t TF, int32_t s, double c) {
    const int32_t N = RSIPeriod;
    const std::string& sym = call.Symbol();
    TQQEBar bar;
    bar.Shift = ChartShiftBeforeTFBar(call, TF, s);
    const int32_t p = bar.Shift;
    TGainLoss prevAverages{BlankValue, BlankValue};
    double prevRange = BlankValue;
    int32_t prevTrend = 0;
    TQQEState& prev = bar.Prev;
    if (IsChartBar(call, p)) {
        TQQEStored st;
        if (!StoredStates.Find(call, p, st)) {
            st = ReadStored(p);
            StoredStates.Keep(call, p, st);
        }
        prev.Present = true;
        prevAverages = {st.Gain, st.Loss};
        prev.QQE = st.QQE;
        prevRange = st.Range;
        prev.Signal = st.Signal;
        if (st.Trend != BlankValue) prevTrend = StoredInteger(st.Trend, 0);
        prev.LongOpen = st.LongOpen > 0.5;
        prev.ShortOpen = st.ShortOpen > 0.5;
        prev.LastBuy = StoredInteger(st.LastBuy, -1);
        prev.LastSell = StoredInteger(st.LastSell, -1);
    }

    if (prevAverages.Gain == BlankValue || prevAverages.Loss == BlankValue)
        bar.Averages = SeedGainLoss(sym, TF, s, N);
    else
        bar.Averages = WilderGainLoss(prevAverages, c - SeriesClose(sym, TF, s + 1), N);
    const double rsi = RSIFromAverages(bar.Averages.Gain, bar.Averages.Loss);

    if (prev.QQE == BlankValue) {
        bar.QQE = rsi;
        bar.Range = 0;
        bar.Signal = rsi;
        bar.Trend = 0;
        return bar;
    }
    // In Double: SF + 1 would overflow at the setting's upper bound.
    const double sf = SmoothingFactor;
    const double alpha = 2.0 / (sf + 1.0);
    const double beta = 2.0 / (2.0 * sf);
    const double qqe = alpha * rsi + (1 - alpha) * prev.QQE;
    if (prevRange == BlankValue) prevRange = 0;
    const double range = beta * std::fabs(qqe - prev.QQE) + (1 - beta) * prevRange;
    const double dar = range * QQEFactor;
    const double upper = qqe + dar;
    const double lower = qqe - dar;
    int32_t trend = prevTrend;
    if (qqe > prev.Signal)
        trend = 1;
    else if (qqe < prev.Signal)
        trend = -1;
    double signal;
    if (trend == 1)
        signal = (lower <= prev.Signal && prev.Signal <= prev.QQE) ? prev.Signal : lower;
    else if (trend == -1)
        signal = (prev.Signal <= upper && prev.Signal >= prev.QQE) ? prev.Signal : upper;
    else
        signal = qqe;
    bar.QQE = qqe;
    bar.Range = range;
    bar.Signal = signal;
    bar.Trend = trend;
    return bar;
}

// Everything Calculate writes at one chart bar.
struct TQQEOutput {
    double QQE = BlankValue, Signal = BlankValue;
    double Buy = BlankValue, Sell = BlankValue, ExitLong = BlankValue, ExitShort = BlankValue;
    double Gain = BlankValue, Loss = BlankValue, Range = BlankValue, Trend = BlankValue;
    bool LongOpen = false, ShortOpen = false;
    int32_t LastBuy = -1, LastSell = -1;

    TQQEStored Stored() const {
        // The QQE factor has no bounds: at an extreme the trailing distance,
        // and with it the trailing line, leaves the finite numbers; so do the
        // averages, and the lines made from them, at closes near the top of
        // the Double range. Such a state is stored blank, and the next TF bar
        // seeds it again.
        return {FiniteOrBlank(Gain),
                FiniteOrBlank(Loss),
                FiniteOrBlank(QQE),
                FiniteOrBlank(Range),
                FiniteOrBlank(Signal),
                Trend,
                LongOpen ? 1.0 : 0.0,
                ShortOpen ? 1.0 : 0.0,
                static_cast<double>(LastBuy),
                static_cast<double>(LastSell)};
    }
};

void Write(TMtfCall& call, int32_t index, const TQQEOutput& o) {
    const TQQEStored st = o.Stored();
    QQELine->SetValue(index, st.QQE);
    SignalLine->SetValue(index, st.Signal);
    BuyMarks->SetValue(index, o.Buy);
    SellMarks->SetValue(index, o.Sell);
    ExitLongMarks->SetValue(index, o.ExitLong);
    ExitShortMarks->SetValue(index, o.ExitShort);
    OverboughtLine->SetValue(index, FiniteOrBlank(OverboughtLevel));
    OversoldLine->SetValue(index, FiniteOrBlank(OversoldLevel));
    GainAverage->SetValue(index, st.Gain);
    LossAverage->SetValue(index, st.Loss);
    SmoothedRSIRange->SetValue(index, st.Range);
    QQETrend->SetValue(index, st.Trend);
    LongOpen->SetValue(index, st.LongOpen);
    ShortOpen->SetValue(index, st.ShortOpen);
    LastBuyBar->SetValue(index, st.LastBuy);
    LastSellBar->SetValue(index, st.LastSell);
    StoredStates.Keep(call, index, st);
}

// Within the cooldown after the last mark of the same kind.
bool CoolingDown(int32_t bar, int32_t last) {
    return SignalCooldownBars > 0 && last >= 0 &&
           static_cast<int64_t>(bar) - last <= static_cast<int64_t>(SignalCooldownBars);
}

void PlaceMarks(TMtfCall& call, int32_t index, int32_t TF, int32_t s, const TQQEBar& bar, TQQEOutput& o) {
    if (ShowSignals == 0 || index <= 0 || !bar.Prev.Present) return;
    if (bar.Prev.QQE == BlankValue || bar.Prev.Signal == BlankValue) return;
    if (!IsLastChartBarOfTFBar(call, index, TF, s)) return;
    const double qqe = bar.QQE, signal = bar.Signal;
    const bool wide = std::fabs(qqe - signal) > 0.2;
    const bool crossUp = bar.Prev.QQE <= bar.Prev.Signal && qqe > signal && wide;
    const bool crossDown = bar.Prev.QQE >= bar.Prev.Signal && qqe < signal && wide;
    const int32_t position = call.Bars() - 1 - index;
    if (o.LongOpen && crossDown) {
        o.ExitLong = qqe + 6;
        o.LongOpen = false;
    }
    if (o.ShortOpen && crossUp) {
        o.ExitShort = qqe - 6;
        o.ShortOpen = false;
    }
    if (crossUp && qqe > 50 && !CoolingDown(position, o.LastBuy)) {
        o.Buy = qqe - 5;
        o.LongOpen = true;
        o.ShortOpen = false;
        o.LastBuy = position;
    }
    if (crossDown && qqe < 50 && !CoolingDown(position, o.LastSell)) {
        o.Sell = qqe + 5;
        o.ShortOpen = true;
        o.LongOpen = false;
        o.LastSell = position;
    }
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor QQE MTF (QX)");
    SetIndicatorPane(ipSeparate);
    SetScaleBounds(0, 100);
    AddGuideLevel(50, lpDot, 1, clGuideLine);
    SetBlankValue(BlankValue);
    SetLineCount(8);

    TIndexBuffer** const buffers[16] = {&QQELine,     &SignalLine,      &BuyMarks,         &SellMarks,
                                        &ExitLongMarks, &ExitShortMarks, &OverboughtLine,   &OversoldLine,
                                        &GainAverage, &LossAverage,     &SmoothedRSIRange, &QQETrend,
                                        &LongOpen,    &ShortOpen,       &LastBuyBar,       &LastSellBar};
    for (TIndexBuffer** b : buffers) *b = NewLineBuffer();

    BindLine(0, QQELine);
    SetLineLook(0, ldLine, lpSolid, 2, 0xC07000);
    BindLine(1, SignalLine);
    SetLineLook(1, ldLine, lpSolid, 2, 0x0080F0);
    struct TMarkLine {
        TIndexBuffer* Buffer;
        TColor Color;
        TGlyphCode Glyph;
    };
    const TMarkLine marks[4] = {{BuyMarks, 0x00A000, gcArrowUp},
                                {SellMarks, 0x0000FF, gcArrowDown},
                                {ExitLongMarks, 0xC000C0, gcExit},
                                {ExitShortMarks, 0x808000, gcExit}};
    for (int32_t i = 0; i < 4; ++i) {
        BindLine(2 + i, marks[i].Buffer);
        SetLineLook(2 + i, ldGlyph, lpSolid, 3, marks[i].Color);
        SetLineGlyph(2 + i, marks[i].Glyph, 0, 0);
    }
    BindLine(6, OverboughtLine);
    SetLineLook(6, ldLine, lpDot, 1, 0xA0A0A0);
    SetLineCaption(6, "Overbought");
    BindLine(7, OversoldLine);
    SetLineLook(7, ldLine, lpDot, 1, 0xA0A0A0);
    SetLineCaption(7, "Oversold");
    const char* const captions[6] = {"QQE", "Signal", "Buy (GC)", "Sell (DC)", "Exit Long", "Exit Short"};
    for (int32_t i = 0; i < 6; ++i) SetLineCaption(i, captions[i]);

    DeclareSettingGroup("QQE");
    DeclareSetting("RSI period", skInteger, &RSIPeriod);
    SetSettingBounds("RSI period", 1, 2147483647);
    DeclareSetting("Smoothing factor (SF)", skInteger, &SmoothingFactor);
    SetSettingBounds("Smoothing factor (SF)", 1, 2147483647);
    DeclareSetting("QQE factor", skDouble, &QQEFactor);
    DeclareSetting("Overbought level", skDouble, &OverboughtLevel);
    DeclareSetting("Oversold level", skDouble, &OversoldLevel);
    DeclareSettingGroup("MTF");
    DeclareTimeframeSetting("Timeframe", Timeframe);
    DeclareSettingGroup("Signals / Display");
    DeclareSetting("Show signals", skBoolean, &ShowSignals);
    DeclareSetting("Signal cooldown bars", skInteger, &SignalCooldownBars);
}

void Plugin::Calculate(int32_t index) {
    TMtfCall call(index, Pass);
    // A call for a bar the chart does not have would write over the oldest bar.
    if (!IsChartBar(call, index)) return;
    StoredStates.Calculating(call);
    TQQEOutput out;
    // A period or factor below 1 never comes from the dialog; it would
    // divide by zero, so the lines stay blank, as they do for a QQE factor
    // stored as NaN or infinity.
    if (RSIPeriod < 1 || SmoothingFactor < 1 || !std::isfinite(QQEFactor)) return Write(call, index, out);
    const int32_t TF = EffectiveTimeframe(call, TimeframeOptionMinutes());
    const int32_t s = TFBarOfChartBar(call, TF, index);
    if (s < 0) return Write(call, index, out);
    const int32_t seriesBars = TFSeriesBarCount(call, TF);
    if (!SeriesHolds(seriesBars, s, RSIPeriod)) return Write(call, index, out);

    const TTFBarKey key = KeyOfTFBar(call, TF, s, seriesBars, bpClose,
                                     {static_cast<double>(RSIPeriod), static_cast<double>(SmoothingFactor), QQEFactor});
    const double c = key.Close;
    TQQEBar bar;
    if (!Memo.Find(call, key, bar)) {
        bar = ComputeTFBar(call, TF, s, c);
        Memo.Keep(call, key, bar);
    }
    out.QQE = bar.QQE;
    out.Signal = bar.Signal;
    out.Gain = bar.Averages.Gain;
    out.Loss = bar.Averages.Loss;
    out.Range = bar.Range;
    out.Trend = bar.Trend;
    out.LongOpen = bar.Prev.LongOpen;
    out.ShortOpen = bar.Prev.ShortOpen;
    out.LastBuy = bar.Prev.LastBuy;
    out.LastSell = bar.Prev.LastSell;
    PlaceMarks(call, index, TF, s, bar, out);
    Write(call, index, out);
}

void Plugin::OnParamsChange() {}
