// Three Wilder RSI lines, each on its own period and timeframe, with
// overbought and oversold lines and divergence marks on the short line.
// Each line carries its average gain and loss in two hidden buffers.
#include <array>

#include "FiniteOrBlank.h"
#include "IndicatorInterfaceUnit.h"
#include "MultiTimeframe.h"
#include "PluginExports.h"
#include "RSIFromAverages.h"
#include "RecursiveLineCaches.h"
#include "ThreeLineFrame.h"
#include "WilderAverages.h"

namespace {

TThreeLineSettings Settings{{14, 25, 50}};
double OverboughtLevel = 70;
double OversoldLevel = 30;

constexpr TLevelPairLines kLevelPair =
    LevelPairLines("RSI short", "RSI mid", "RSI long", OverboughtLevel, OversoldLevel);
constexpr int32_t kLineCount = 7;

// Hidden buffers after the seven lines: gain and loss average per line.
TIndexBuffer& GainAverage(int32_t LineNo) { return ThreeLineBuffer(kLineCount + 2 * (LineNo - 1)); }
TIndexBuffer& LossAverage(int32_t LineNo) { return ThreeLineBuffer(kLineCount + 2 * (LineNo - 1) + 1); }

struct TRSIBar {
    TGainLoss Averages;
};
std::array<TTFBarMemo<TRSIBar>, 3> Memos;
std::array<TChartBarStates<TGainLoss>, 3> StoredAverages;

// The RSI of line LineNo (1 short, 2 mid, 3 long) at chart bar index.
double CalcRSILine(TMtfCall& Call, int32_t LineNo, int32_t index, int32_t Period, int32_t Minutes) {
    TIndexBuffer& gainBuffer = GainAverage(LineNo);
    TIndexBuffer& lossBuffer = LossAverage(LineNo);
    TChartBarStates<TGainLoss>& stored = StoredAverages[static_cast<size_t>(LineNo - 1)];
    stored.Calculating(Call);
    const auto write = [&](const TGainLoss& averages) {
        gainBuffer.SetValue(index, averages.Gain);
        lossBuffer.SetValue(index, averages.Loss);
        stored.Keep(Call, index, averages);
    };
    const auto blank = [&] {
        write({BlankValue, BlankValue});
        return BlankValue;
    };
    if (Period < 1) return blank();
    const int32_t TF = EffectiveTimeframe(Call, Minutes);
    const int32_t s = TFBarOfChartBar(Call, TF, index);
    if (s < 0) return blank();
    const int32_t seriesBars = TFSeriesBarCount(Call, TF);
    if (!SeriesHolds(seriesBars, s, Period)) return blank();

    const std::string& sym = Call.Symbol();
    const TTFBarKey key = KeyOfTFBar(Call, TF, s, seriesBars, bpClose, {static_cast<double>(Period), 0, 0});
    const double c = key.Close;
    TTFBarMemo<TRSIBar>& memo = Memos[static_cast<size_t>(LineNo - 1)];
    TRSIBar bar;
    if (!memo.Find(Call, key, bar)) {
        const TGainLoss prev = stored.BeforeTFBar(Call, TF, s, {BlankValue, BlankValue}, [&](int32_t p) {
            return TGainLoss{gainBuffer.GetValue(p), lossBuffer.GetValue(p)};
        });
        if (prev.Gain == BlankValue || prev.Loss == BlankValue)
            bar.Averages = SeedGainLoss(sym, TF, s, Period);
        else
            bar.Averages = WilderGainLoss(prev, c - SeriesClose(sym, TF, s + 1), Period);
        memo.Keep(Call, key, bar);
    }
    // Closes near the top of the Double range carry the averages past it:
    // such an average is stored blank, and the next TF bar seeds again.
    write({FiniteOrBlank(bar.Averages.Gain), FiniteOrBlank(bar.Averages.Loss)});
    return FiniteOrBlank(RSIFromAverages(bar.Averages.Gain, bar.Averages.Loss));
}

double RSILine(TMtfCall& Call, int32_t Line, int32_t index, int32_t Period, int32_t Minutes) {
    return CalcRSILine(Call, Line + 1, index, Period, Minutes);
}

void WriteLevels(int32_t index) { WriteLevelPair(index, OverboughtLevel, OversoldLevel); }

void Gates(TDivergenceGates& g) { g = GatesInsideLevels(OverboughtLevel, OversoldLevel, 5); }

const TThreeLineMember kMember{
    "Velmor RSI3 MTF (QX)",
    {true, 0, 100},
    true,
    50,
    kLevelPair.Lines,
    kLevelPairCaptionOrder,
    3,
    4,
    6,
    "RSI periods",
    {true, 1, 2147483647},
    kLevelPair.Display,
    {},
    &Settings,
    RSILine,
    WriteLevels,
    Gates,
};

}  // namespace

void Plugin::Init() { ThreeLineInit(kMember); }

void Plugin::Calculate(int32_t index) { ThreeLineCalculate(index); }

void Plugin::OnParamsChange() {}
