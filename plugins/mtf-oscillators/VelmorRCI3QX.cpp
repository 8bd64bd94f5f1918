// Three rank correlation index lines: Spearman's correlation between the
// closes of a window and their order in time, scaled to -100 .. 100, each on
// its own period and timeframe, with level lines and divergence marks on the
// short line. A value needs only its window, so there is no running state.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "ClosedTFBarValues.h"
#include "IndicatorInterfaceUnit.h"
#include "MultiTimeframe.h"
#include "PluginExports.h"
#include "RecursiveLineCaches.h"
#include "ThreeLineFrame.h"
#include "WindowValues.h"

namespace {

TThreeLineSettings Settings{{9, 26, 52}};
double Level = 80;
TBooleanSetting ShowLevelLines = 1;

const TThreeLineLook kLines[] = {
    OscillatorLineLook(0, "RCI short"),
    OscillatorLineLook(1, "RCI mid"),
    OscillatorLineLook(2, "RCI long"),
    {"Upper level", ldLine, lpDot, 1, 0xA0A0A0, TGlyphCode(0)},
    {"Lower level", ldLine, lpDot, 1, 0xA0A0A0, TGlyphCode(0)},
    {"Zero", ldLine, lpDot, 1, 0xA0A0A0, TGlyphCode(0)},
    kBullMarksLook,
    kBearMarksLook,
};
const int32_t kCaptionOrder[] = {0, 1, 2, 3, 4, 5, 6, 7};
const TDisplaySetting kDisplay[] = {
    {"Level (+/-)", skDouble, &Level, {true, 0, 100}},
    {"Show level lines", skBoolean, &ShowLevelLines, {}},
};

// The window of the line being computed, newest close first; it grows to the
// largest period in use and is reused by all three lines.
std::vector<double> RCIPrices;

std::array<TTFBarMemo<double>, 3> Memos;
// Per line: the closes of closed bars, which the next bar's window reads again.
std::array<TClosedTFBarValues, 3> ClosedCloses;

// The closes of the window that are numbers, highest first: the price rank
// of a close is 1 + the number of them strictly above it.
std::vector<double> RanksFrom;

// The RCI of RCIPrices[0 .. Count - 1]. Equal closes share the best rank of
// their group.
double CalcRCI(int32_t Count) {
    const int32_t n = Count;
    RanksFrom.clear();
    for (int32_t i = 0; i < n; ++i)
        if (!std::isnan(RCIPrices[static_cast<size_t>(i)])) RanksFrom.push_back(RCIPrices[static_cast<size_t>(i)]);
    std::sort(RanksFrom.begin(), RanksFrom.end(), std::greater<double>());
    double sum = 0;
    for (int32_t i = 0; i < n; ++i) {
        const double price = RCIPrices[static_cast<size_t>(i)];
        // Nothing lies above a close that is no number.
        const auto above = std::isnan(price) ? 0
                                             : std::lower_bound(RanksFrom.begin(), RanksFrom.end(), price,
                                                                std::greater<double>()) -
                                                   RanksFrom.begin();
        const double d = static_cast<double>(1 + above) - static_cast<double>(i + 1);
        sum += d * d;
    }
    const double den = (static_cast<double>(static_cast<int64_t>(n) * n) - 1) * n;
    if (den == 0) return BlankValue;
    double r = (1 - 6 * sum / den) * 100;
    if (r > 100) r = 100;
    if (r < -100) r = -100;
    return r;
}

double CalcRCILine(TMtfCall& Call, int32_t Line, int32_t Period, int32_t Minutes, int32_t index) {
    TClosedTFBarValues& closed = ClosedCloses[static_cast<size_t>(Line)];
    closed.Calculating(Call);
    if (Period < 3) return BlankValue;
    const int32_t TF = EffectiveTimeframe(Call, Minutes);
    // The window is grown only once it is known to exist: a period written
    // past the dialog's bounds claims no memory for closes the chart cannot hold.
    if (TF == Call.ChartPeriod()) {
        if (static_cast<int64_t>(Call.Bars()) < static_cast<int64_t>(index) + Period) return BlankValue;
        closed.Use({TF, Call.Bars(), {}}, Period);
        ReadWindow(closed, index, Period, RCIPrices, [](int32_t bar) { return BarClose(bar); });
        return CalcRCI(Period);
    }
    const int32_t s = TFBarOfChartBar(Call, TF, index);
    if (s < 0) return BlankValue;
    const int32_t seriesBars = TFSeriesBarCount(Call, TF);
    if (!SeriesHolds(seriesBars, s, Period - 1)) return BlankValue;
    const std::string& sym = Call.Symbol();
    // The chart bars of one TF bar share its window.
    const TTFBarKey key = KeyOfTFBar(Call, TF, s, seriesBars, bpClose, {static_cast<double>(Period), 0, 0});
    TTFBarMemo<double>& memo = Memos[static_cast<size_t>(Line)];
    double value;
    if (memo.Find(Call, key, value)) return value;
    closed.Use({TF, seriesBars, {}}, Period);
    ReadWindow(closed, s, Period, RCIPrices, [&](int32_t bar) { return SeriesClose(sym, TF, bar); });
    value = CalcRCI(Period);
    memo.Keep(Call, key, value);
    return value;
}

double RCILine(TMtfCall& Call, int32_t Line, int32_t index, int32_t Period, int32_t Minutes) {
    return CalcRCILine(Call, Line, Period, Minutes, index);
}

void WriteLevels(int32_t index) {
    const bool show = ShowLevelLines != 0;
    ThreeLineBuffer(3).SetValue(index, show ? Level : BlankValue);
    ThreeLineBuffer(4).SetValue(index, show ? -Level : BlankValue);
    ThreeLineBuffer(5).SetValue(index, show ? 0.0 : BlankValue);
}

// Fixed: the gates do not follow the level setting.
void Gates(TDivergenceGates& g) {
    g.BullNewBelow = -50;
    g.BullOldBelow = -60;
    g.BearNewAbove = 50;
    g.BearOldAbove = 60;
}

const TThreeLineMember kMember{
    "Velmor RCI3 MTF (QX)",
    {true, -100, 100},
    false,
    0,
    kLines,
    kCaptionOrder,
    6,
    7,
    0,
    "RCI periods",
    {true, 3, 500},
    kDisplay,
    {true, 5, 500},
    &Settings,
    RCILine,
    WriteLevels,
    Gates,
};

}  // namespace

void Plugin::Init() { ThreeLineInit(kMember); }

void Plugin::Calculate(int32_t index) { ThreeLineCalculate(index); }

void Plugin::OnParamsChange() {}
