// Three moving averages (short, mid and long), each of its own period,
// method and timeframe, with marks where they come into perfect order and
// where the short line crosses the mid line. Each line is its own running
// state: the exponential and smoothed methods continue from the line's value
// at the last chart bar of the previous TF bar.
#include <array>
#include <cstdint>
#include <string>

#include "ClosedTFBars.h"
#include "Crossings.h"
#include "IndicatorInterfaceUnit.h"
#include "MultiTimeframe.h"
#include "OverlayRegistration.h"
#include "PluginExports.h"
#include "RecursiveLineCaches.h"
#include "SmoothingSteps.h"

namespace {

enum TMAMethod : int32_t { mmSMA = 0, mmEMA = 1, mmSMMA = 2, mmLWMA = 3 };

struct TMALine {
    const char* PeriodName;
    const char* MethodName;
    const char* TimeframeName;
    int32_t Period;
    int32_t Method;
    TTimeframeChoice Timeframe;
    int32_t DefaultMethod;
    TIndexBuffer* Buffer;
    // What the line need not ask the host again.
    struct TCaches {
        TTFBarMemo<double> Memo;
        TChartBarStates<double> Written;
        TClosedTFBars Closes;
    } Caches;
};

std::array<TMALine, 3> Lines = {{
    {"Short MA Period", "Short method", "Short timeframe", 9, mmSMA, tfChart, mmSMA, nullptr, {}},
    {"Mid MA Period", "Mid method", "Mid timeframe", 62, mmEMA, tfChart, mmEMA, nullptr, {}},
    {"Long MA Period", "Long method", "Long timeframe", 200, mmEMA, tfChart, mmEMA, nullptr, {}},
}};
TMALine& ShortMA = Lines[0];
TMALine& MidMA = Lines[1];
TMALine& LongMA = Lines[2];

TBooleanSetting ShowPerfectOrder = 1;
TBooleanSetting ShowCross = 1;

TIndexBuffer* POBuyMarks = nullptr;
TIndexBuffer* POSellMarks = nullptr;
TIndexBuffer* GoldenCrossMarks = nullptr;
TIndexBuffer* DeadCrossMarks = nullptr;

const TOverlayLine kLines[7] = {
    {"MA Short", ldLine, lpSolid, 2, 0xFF901E, TGlyphCode(0)},
    {"MA Mid", ldLine, lpSolid, 2, 0x0080F0, TGlyphCode(0)},
    {"MA Long", ldLine, lpSolid, 2, 0x0000FF, TGlyphCode(0)},
    {"PO Buy", ldGlyph, lpSolid, 2, 0x00A000, gcArrowUp},
    {"PO Sell", ldGlyph, lpSolid, 2, 0x4763FF, gcArrowDown},
    {"Golden Cross", ldGlyph, lpSolid, 2, 0x0090C0, gcArrowUp},
    {"Dead Cross", ldGlyph, lpSolid, 2, 0x3C14DC, gcArrowDown},
};

TCalculatePass Pass;

// The close of a TF bar, asked once in a call however many lines read it.
class TCallCloses {
public:
    double Of(const TMtfCall& Call, int32_t TF, int32_t s) {
        for (int32_t k = 0; k < count_; ++k)
            if (known_[k].TF == TF && known_[k].s == s) return known_[k].Close;
        const double c = SeriesClose(Call.Symbol(), TF, s);
        if (count_ < 3) known_[count_++] = {TF, s, c};
        return c;
    }

private:
    struct TKnown {
        int32_t TF, s;
        double Close;
    } known_[3] = {};
    int32_t count_ = 0;
};

int32_t TimeframeOptionMinutes(const TMALine& Line) { return TimeframeMinutes(Line.Timeframe); }

// The line's value at chart bar p, as written there.
double LineAt(TMtfCall& Call, TMALine& Line, int32_t p) {
    double v;
    if (!Line.Caches.Written.Find(Call, p, v)) {
        v = Line.Buffer->GetValue(p);
        Line.Caches.Written.Keep(Call, p, v);
    }
    return v;
}

// The moving average of the TF closes at TF bar s, continuing from Prev (the
// line's value for the TF bar before, or BlankValue).
double CalcMA(TMtfCall& Call, TMALine& Line, int32_t TF, int32_t s, double Close, double Prev) {
    const int32_t N = Line.Period;
    const int32_t seriesBars = TFSeriesBarCount(Call, TF);
    if (N < 1 || !SeriesHolds(seriesBars, s, static_cast<int64_t>(N) - 1)) return BlankValue;
    const auto close = [&](int32_t k) { return k == 0 ? Close : Line.Caches.Closes.Price(tpClose, s + k); };
    const auto sma = [&] {
        Line.Caches.Closes.Use(Call, TF, seriesBars);
        double sum = 0;
        for (int32_t k = 0; k < N; ++k) sum += close(k);
        return sum / N;
    };
    switch (Line.Method) {
        case mmSMA:
            return sma();
        case mmEMA:
            return Prev == BlankValue ? sma() : ExponentialStep(Close, Prev, N);
        case mmSMMA:
            return Prev == BlankValue ? sma() : WilderStep(Close, Prev, N);
        case mmLWMA: {
            Line.Caches.Closes.Use(Call, TF, seriesBars);
            double sum = 0, weights = 0;
            for (int32_t k = 0; k < N; ++k) {
                const double w = static_cast<double>(N - k);  // the newest bar weighs most
                sum += close(k) * w;
                weights += w;
            }
            return weights > 0 ? sum / weights : BlankValue;
        }
        default:
            return BlankValue;
    }
}

bool ContinuesFromPrevious(const TMALine& Line) { return Line.Method == mmEMA || Line.Method == mmSMMA; }

// Computes one line at chart bar index and writes it.
double CalcMALine(TMtfCall& Call, TCallCloses& Closes, TMALine& Line, int32_t index) {
    double value = BlankValue;
    const int32_t TF = EffectiveTimeframe(Call, TimeframeOptionMinutes(Line));
    const int32_t s = TFBarOfChartBar(Call, TF, index);
    const int32_t N = Line.Period;
    const int32_t seriesBars = s < 0 ? 0 : TFSeriesBarCount(Call, TF);
    // A period below 1 never comes from the dialog; it would divide by zero.
    if (N >= 1 && SeriesHolds(seriesBars, s, static_cast<int64_t>(N) - 1)) {
        const double c = Closes.Of(Call, TF, s);
        const TTFBarKey key{
            TF, s, seriesBars, c, 0, 0, 0, {static_cast<double>(N), static_cast<double>(Line.Method), 0}};
        if (!Line.Caches.Memo.Find(Call, key, value)) {
            double prev = BlankValue;
            if (ContinuesFromPrevious(Line)) {
                const int32_t p = ChartShiftBeforeTFBar(Call, TF, s);
                if (IsChartBar(Call, p)) prev = LineAt(Call, Line, p);
            }
            value = CalcMA(Call, Line, TF, s, c, prev);
            Line.Caches.Memo.Keep(Call, key, value);
        }
    }
    Line.Buffer->SetValue(index, value);
    Line.Caches.Written.Keep(Call, index, value);
    return value;
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor MA Master MTF (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(7);

    for (TMALine& line : Lines) line.Buffer = NewLineBuffer();
    POBuyMarks = NewLineBuffer();
    POSellMarks = NewLineBuffer();
    GoldenCrossMarks = NewLineBuffer();
    DeadCrossMarks = NewLineBuffer();
    TIndexBuffer* const buffers[7] = {ShortMA.Buffer, MidMA.Buffer,     LongMA.Buffer, POBuyMarks,
                                      POSellMarks,    GoldenCrossMarks, DeadCrossMarks};
    for (int32_t k = 0; k < 7; ++k) BindLine(k, buffers[k]);
    for (int32_t k = 0; k < 7; ++k) SetOverlayLook(k, kLines[k]);
    SetOverlayCaptions(kLines);

    DeclareSettingGroup("Moving Averages");
    for (TMALine& line : Lines) DeclarePeriodSetting(line.PeriodName, line.Period);
    for (TMALine& line : Lines)
        DeclareChoiceSetting(line.MethodName, line.Method, {"SMA", "EMA", "SMMA", "LWMA"}, line.DefaultMethod);
    DeclareSettingGroup("MTF");
    for (TMALine& line : Lines) DeclareTimeframeSetting(line.TimeframeName, line.Timeframe);
    DeclareSettingGroup("Signals");
    DeclareSetting("Show Perfect Order arrows", skBoolean, &ShowPerfectOrder);
    DeclareSetting("Show Cross arrows", skBoolean, &ShowCross);
}

void Plugin::Calculate(int32_t index) {
    TMtfCall call(index, Pass);
    // A call for a bar the chart does not have would write over the oldest bar.
    if (!IsChartBar(call, index)) return;
    for (TMALine& line : Lines) line.Caches.Written.Calculating(call);
    TCallCloses closes;
    const double r = CalcMALine(call, closes, ShortMA, index);
    const double t = CalcMALine(call, closes, MidMA, index);
    const double u = CalcMALine(call, closes, LongMA, index);

    double poBuy = BlankValue, poSell = BlankValue, golden = BlankValue, dead = BlankValue;
    // Marks never go on the newest bar, nor on the oldest.
    if (index > 0 && IsChartBar(call, index + 1)) {
        const double v = LineAt(call, ShortMA, index + 1);
        const double w = LineAt(call, MidMA, index + 1);
        const double x = LineAt(call, LongMA, index + 1);
        const auto off = [] { return PriceStep() * 100; };
        if (ShowPerfectOrder != 0 && r != BlankValue && t != BlankValue && u != BlankValue && v != BlankValue &&
            w != BlankValue && x != BlankValue) {
            const bool bullishNow = r > t && t > u, bullishBefore = v > w && w > x;
            const bool bearishNow = r < t && t < u, bearishBefore = v < w && w < x;
            if (bullishNow && !bullishBefore) poBuy = BarLow(index) - off();
            if (bearishNow && !bearishBefore) poSell = BarHigh(index) + off();
        }
        if (ShowCross != 0 && r != BlankValue && t != BlankValue && v != BlankValue && w != BlankValue) {
            if (CrossesAbove(v, w, r, t)) golden = BarLow(index) - 0.7 * off();
            if (CrossesBelow(v, w, r, t)) dead = BarHigh(index) + 0.7 * off();
        }
    }
    POBuyMarks->SetValue(index, poBuy);
    POSellMarks->SetValue(index, poSell);
    GoldenCrossMarks->SetValue(index, golden);
    DeadCrossMarks->SetValue(index, dead);
}

void Plugin::OnParamsChange() {}
