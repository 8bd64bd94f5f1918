// Three commodity channel index lines: the distance of the typical price from
// its mean over the period, in units of 0.015 mean absolute deviations, each
// on its own period and timeframe, with overbought and oversold lines and
// divergence marks on the short line. A value needs only its window, so
// there is no running state.
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ClosedTFBarValues.h"
#include "FiniteOrBlank.h"
#include "IndicatorInterfaceUnit.h"
#include "MultiTimeframe.h"
#include "PluginExports.h"
#include "RecursiveLineCaches.h"
#include "ThreeLineFrame.h"
#include "WindowValues.h"

namespace {

TThreeLineSettings Settings{{14, 25, 50}};
double OverboughtLevel = 100;
double OversoldLevel = -100;

constexpr TLevelPairLines kLevelPair =
    LevelPairLines("CCI short", "CCI mid", "CCI long", OverboughtLevel, OversoldLevel);

std::array<TTFBarMemo<double>, 3> Memos;
// Per line: the typical prices of closed TF bars, which the next TF bar's
// window reads again.
std::array<TClosedTFBarValues, 3> ClosedPrices;
// The window's typical prices during one computation, newest first.
std::vector<double> Window;

double TypicalPrice(const std::string& Symbol, int32_t TF, int32_t s) {
    return (SeriesHigh(Symbol, TF, s) + SeriesLow(Symbol, TF, s) + SeriesClose(Symbol, TF, s)) / 3;
}

// The CCI of TF bar s from the typical prices of its window.
double CalcCCI(TClosedTFBarValues& Closed, const std::string& Symbol, int32_t TF, int32_t s, int32_t Period) {
    ReadWindow(Closed, s, Period, Window, [&](int32_t bar) { return TypicalPrice(Symbol, TF, bar); });
    double sum = 0;
    bool equal = true;
    for (int32_t k = 0; k < Period; ++k) {
        sum += Window[static_cast<size_t>(k)];
        equal = equal && Window[static_cast<size_t>(k)] == Window[0];
    }
    // Equal typical prices have no deviation, but their mean can miss them
    // by a rounding step and leave a residue. One that overflowed is no price.
    if (equal && std::isfinite(Window[0])) return 0;
    const double mean = sum / Period;
    double deviations = 0;
    for (int32_t k = 0; k < Period; ++k) deviations += std::fabs(Window[static_cast<size_t>(k)] - mean);
    const double dev = deviations / Period;
    if (dev == 0) return 0;
    // Prices so large that their sum overflows, or a deviation that vanishes
    // once scaled, give no number.
    return FiniteOrBlank((Window[0] - mean) / (0.015 * dev));
}

double CalcCCILine(TMtfCall& Call, int32_t Line, int32_t index, int32_t Period, int32_t Minutes) {
    TClosedTFBarValues& closed = ClosedPrices[static_cast<size_t>(Line)];
    closed.Calculating(Call);
    // A period of 0 never comes from the dialog; its mean would be 0 / 0.
    if (Period < 1) return BlankValue;
    const int32_t TF = EffectiveTimeframe(Call, Minutes);
    const int32_t s = TFBarOfChartBar(Call, TF, index);
    if (s < 0) return BlankValue;
    const int32_t seriesBars = TFSeriesBarCount(Call, TF);
    if (!SeriesHolds(seriesBars, s, Period - 1)) return BlankValue;
    const std::string& sym = Call.Symbol();
    // The chart bars of one TF bar share its window.
    const TTFBarKey key = KeyOfTFBar(Call, TF, s, seriesBars, bpHighLow | bpClose, {static_cast<double>(Period), 0, 0});
    TTFBarMemo<double>& memo = Memos[static_cast<size_t>(Line)];
    double value;
    if (memo.Find(Call, key, value)) return value;
    closed.Use({TF, seriesBars, {}}, Period);
    value = CalcCCI(closed, sym, TF, s, Period);
    memo.Keep(Call, key, value);
    return value;
}

void WriteLevels(int32_t index) { WriteLevelPair(index, OverboughtLevel, OversoldLevel); }

void Gates(TDivergenceGates& g) { g = GatesInsideLevels(OverboughtLevel, OversoldLevel, 20); }

const TThreeLineMember kMember{
    "Velmor CCI3 MTF (QX)",
    {},
    true,
    0,
    kLevelPair.Lines,
    kLevelPairCaptionOrder,
    3,
    4,
    0,
    "CCI periods",
    {true, 1, 2147483647},
    kLevelPair.Display,
    {},
    &Settings,
    CalcCCILine,
    WriteLevels,
    Gates,
};

}  // namespace

void Plugin::Init() { ThreeLineInit(kMember); }

void Plugin::Calculate(int32_t index) { ThreeLineCalculate(index); }

void Plugin::OnParamsChange() {}
