// Wilder's directional movement system of the chosen timeframe: +DI and -DI
// from running sums of the true range and the directional moves, and the
// ADX smoothing their spread. The sums live in hidden buffers and, with the
// ADX line, are read back at the chart bar before the TF bar.
#include <cmath>
#include <cstdint>

#include "FiniteOrBlank.h"
#include "IndicatorInterfaceUnit.h"
#include "MaxOf.h"
#include "MultiTimeframe.h"
#include "PluginExports.h"
#include "RecursiveLineCaches.h"

namespace {

int32_t Period = 14;
double TrendLevel = 25.0;
TTimeframeChoice Timeframe = tfChart;

TIndexBuffer* ADXLine = nullptr;
TIndexBuffer* PlusDILine = nullptr;
TIndexBuffer* MinusDILine = nullptr;
TIndexBuffer* TrendLevelLine = nullptr;
TIndexBuffer* SmoothedTR = nullptr;
TIndexBuffer* SmoothedPlusDM = nullptr;
TIndexBuffer* SmoothedMinusDM = nullptr;

TCalculatePass Pass;

int32_t TimeframeOptionMinutes() { return TimeframeMinutes(Timeframe); }

struct TDirectionalMove {
    double TR = 0, PlusDM = 0, MinusDM = 0;
};

// TF bar s against bar s + 1, which must exist.
TDirectionalMove CalcDirectionalMove(const std::string& sym, int32_t TF, int32_t s) {
    const double high = SeriesHigh(sym, TF, s), low = SeriesLow(sym, TF, s);
    const double pc = SeriesClose(sym, TF, s + 1);
    TDirectionalMove m;
    m.TR = MaxOf(high - low, MaxOf(std::fabs(high - pc), std::fabs(low - pc)));
    const double up = high - SeriesHigh(sym, TF, s + 1);
    const double down = SeriesLow(sym, TF, s + 1) - low;
    m.PlusDM = up > down && up > 0 ? up : 0;
    m.MinusDM = down > up && down > 0 ? down : 0;
    return m;
}

// The running state as stored at a chart bar.
struct TADXState {
    double TR = BlankValue, Plus = BlankValue, Minus = BlankValue, ADX = BlankValue;
};
TChartBarStates<TADXState> StoredStates;

struct TADXBar {
    TADXState State;
    double PlusDI = BlankValue, MinusDI = BlankValue;
};
TTFBarMemo<TADXBar> Memo;

// Wilder's running sum: (N - 1)/N of the sum before, plus the new value.
double WilderSum(double Prev, double Value, int32_t N) { return Prev - Prev / N + Value; }

// Stops (false) where the sums cannot be seeded.
bool ComputeTFBar(TMtfCall& call, int32_t TF, int32_t s, int32_t seriesBars, TADXBar& bar) {
    const int32_t N = Period;
    const std::string& sym = call.Symbol();
    const TADXState prev = StoredStates.BeforeTFBar(call, TF, s, {}, [](int32_t p) {
        return TADXState{SmoothedTR->GetValue(p), SmoothedPlusDM->GetValue(p), SmoothedMinusDM->GetValue(p),
                         ADXLine->GetValue(p)};
    });
    TADXState& st = bar.State;
    if (prev.TR != BlankValue) {
        const TDirectionalMove m = CalcDirectionalMove(sym, TF, s);
        st.TR = WilderSum(prev.TR, m.TR, N);
        st.Plus = WilderSum(prev.Plus, m.PlusDM, N);
        st.Minus = WilderSum(prev.Minus, m.MinusDM, N);
    } else {
        if (!SeriesHolds(seriesBars, s, N)) return false;
        st.TR = st.Plus = st.Minus = 0;
        for (int32_t k = 0; k < N; ++k) {
            const TDirectionalMove m = CalcDirectionalMove(sym, TF, s + k);
            st.TR += m.TR;
            st.Plus += m.PlusDM;
            st.Minus += m.MinusDM;
        }
    }
    // Prices near the top of the Double range carry a sum past it: no state
    // to go on from, so the next TF bar seeds again.
    if (!std::isfinite(st.TR) || !std::isfinite(st.Plus) || !std::isfinite(st.Minus)) {
        bar = {};
        return true;
    }
    // No movement at all: no direction to measure.
    if (st.TR <= 0) return true;
    const double plusDI = 100 * st.Plus / st.TR;
    const double minusDI = 100 * st.Minus / st.TR;
    const double sum = plusDI + minusDI;
    const double dx = sum == 0 ? 0 : std::fabs(plusDI - minusDI) * 100 / sum;
    const double n = N;
    // What is not finite is written blank; a blank ADX starts again at the next DX.
    bar.PlusDI = FiniteOrBlank(plusDI);
    bar.MinusDI = FiniteOrBlank(minusDI);
    st.ADX = FiniteOrBlank(prev.ADX == BlankValue ? dx : ((n - 1) * prev.ADX + dx) / n);
    return true;
}

void Write(TMtfCall& call, int32_t index, const TADXBar& bar) {
    ADXLine->SetValue(index, bar.State.ADX);
    PlusDILine->SetValue(index, bar.PlusDI);
    MinusDILine->SetValue(index, bar.MinusDI);
    TrendLevelLine->SetValue(index, FiniteOrBlank(TrendLevel));
    SmoothedTR->SetValue(index, bar.State.TR);
    SmoothedPlusDM->SetValue(index, bar.State.Plus);
    SmoothedMinusDM->SetValue(index, bar.State.Minus);
    StoredStates.Keep(call, index, bar.State);
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor ADX/DMI MTF (QX)");
    SetIndicatorPane(ipSeparate);
    SetBlankValue(BlankValue);
    SetLineCount(4);

    ADXLine = NewLineBuffer();
    PlusDILine = NewLineBuffer();
    MinusDILine = NewLineBuffer();
    TrendLevelLine = NewLineBuffer();
    SmoothedTR = NewLineBuffer();
    SmoothedPlusDM = NewLineBuffer();
    SmoothedMinusDM = NewLineBuffer();

    BindLine(0, ADXLine);
    SetLineLook(0, ldLine, lpSolid, 2, 0x000000);
    BindLine(1, PlusDILine);
    SetLineLook(1, ldLine, lpSolid, 1, 0x00A000);
    BindLine(2, MinusDILine);
    SetLineLook(2, ldLine, lpSolid, 1, 0x0000FF);
    BindLine(3, TrendLevelLine);
    SetLineLook(3, ldLine, lpDot, 1, 0xA0A0A0);

    SetLineCaption(0, "ADX");
    SetLineCaption(1, "+DI");
    SetLineCaption(2, "-DI");
    SetLineCaption(3, "Trend level");

    DeclareSettingGroup("ADX / DMI");
    DeclareSetting("Period", skInteger, &Period);
    SetSettingBounds("Period", 1, 2147483647);
    DeclareSetting("Trend level", skDouble, &TrendLevel);
    DeclareSettingGroup("MTF");
    DeclareTimeframeSetting("Timeframe", Timeframe);
}

void Plugin::Calculate(int32_t index) {
    TMtfCall call(index, Pass);
    // A call for a bar the chart does not have would write over the oldest bar.
    if (!IsChartBar(call, index)) return;
    StoredStates.Calculating(call);
    // A period below 1 never comes from the dialog; the sums would divide by zero.
    if (Period < 1) return Write(call, index, {});
    const int32_t TF = EffectiveTimeframe(call, TimeframeOptionMinutes());
    const int32_t s = TFBarOfChartBar(call, TF, index);
    if (s < 0) return Write(call, index, {});
    const int32_t seriesBars = TFSeriesBarCount(call, TF);
    // The bar before s must exist.
    if (!SeriesHolds(seriesBars, s, 1)) return Write(call, index, {});

    const TTFBarKey key = KeyOfTFBar(call, TF, s, seriesBars, bpHighLow, {static_cast<double>(Period), 0, 0});
    TADXBar bar;
    if (!Memo.Find(call, key, bar)) {
        if (!ComputeTFBar(call, TF, s, seriesBars, bar)) bar = {};
        Memo.Keep(call, key, bar);
    }
    Write(call, index, bar);
}

void Plugin::OnParamsChange() {}
