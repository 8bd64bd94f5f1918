// Three Williams %R lines, each on its own period and timeframe, with
// overbought and oversold lines and divergence marks on the short line.
// A value depends only on its window of TF bars: no running state.
#include <array>
#include <deque>

#include "FiniteOrBlank.h"
#include "IndicatorInterfaceUnit.h"
#include "MultiTimeframe.h"
#include "PluginExports.h"
#include "ThreeLineFrame.h"

namespace {

TThreeLineSettings Settings{{14, 25, 50}};
double OverboughtLevel = -20;
double OversoldLevel = -80;

constexpr TLevelPairLines kLevelPair =
    LevelPairLines("WPR short", "WPR mid", "WPR long", OverboughtLevel, OversoldLevel);

// The highest high and lowest low of the older bars of a window, s + 1 to
// s + Period - 1. Within one recalculation pass (see TCalculatePass) the
// chart bars of one TF bar reuse them and the next newer TF bar slides the
// window by one bar; any other call reads the window afresh.
class TOlderExtremes {
public:
    void Bring(TMtfCall& Call, int32_t TF, int32_t s, int32_t SeriesBars, int32_t Older) {
        const std::string& sym = Call.Symbol();
        const bool same = pass_ == Call.Pass() && TF_ == TF && seriesBars_ == SeriesBars && older_ == Older &&
                          !highs_.empty();
        if (same && first_ == s + 1) return;
        const bool slides = same && first_ == s + 2;
        if (!slides) {
            highs_.clear();
            lows_.clear();
            for (int32_t k = Older; k >= 2; --k) Add(sym, TF, s + k);
            pass_ = Call.Pass();
            TF_ = TF;
            seriesBars_ = SeriesBars;
            older_ = Older;
        }
        Add(sym, TF, s + 1);
        // Bar s + Older + 1 has left the window.
        while (highs_.front().Bar > s + Older) highs_.pop_front();
        while (lows_.front().Bar > s + Older) lows_.pop_front();
        first_ = s + 1;
    }
    double High() const { return highs_.front().Price; }
    double Low() const { return lows_.front().Price; }

private:
    struct TEntry {
        int32_t Bar;
        double Price;
    };
    // A newer bar at the back; what it outdoes can never be the extreme again.
    void Add(const std::string& sym, int32_t TF, int32_t bar) {
        const double high = SeriesHigh(sym, TF, bar);
        const double low = SeriesLow(sym, TF, bar);
        while (!highs_.empty() && !(highs_.back().Price > high)) highs_.pop_back();
        highs_.push_back({bar, high});
        while (!lows_.empty() && !(lows_.back().Price < low)) lows_.pop_back();
        lows_.push_back({bar, low});
    }

    uint64_t pass_ = 0;
    int32_t TF_ = 0, seriesBars_ = 0, older_ = 0;
    int32_t first_ = -1;  // newest bar in the window
    std::deque<TEntry> highs_, lows_;
};
std::array<TOlderExtremes, 3> Older;

// The Williams %R of TF bar s over the Period bars ending at it.
double CalcWPR(TMtfCall& Call, int32_t Line, int32_t TF, int32_t s, int32_t Period) {
    if (s < 0) return BlankValue;
    const int32_t seriesBars = TFSeriesBarCount(Call, TF);
    // A period of 1 or less reads bar s alone.
    const int32_t older = Period > 1 ? Period - 1 : 0;
    if (!SeriesHolds(seriesBars, s, older)) return BlankValue;

    const std::string& sym = Call.Symbol();
    double HH = SeriesHigh(sym, TF, s);
    double LL = SeriesLow(sym, TF, s);
    const double C = SeriesClose(sym, TF, s);
    if (older > 0) {
        TOlderExtremes& o = Older[static_cast<size_t>(Line)];
        o.Bring(Call, TF, s, seriesBars, older);
        if (o.High() > HH) HH = o.High();
        if (o.Low() < LL) LL = o.Low();
    }
    if (HH <= LL) return -50;
    return FiniteOrBlank((HH - C) * (-100) / (HH - LL));
}

double CalcWPRLine(TMtfCall& Call, int32_t Line, int32_t index, int32_t Period, int32_t Minutes) {
    return TFBarLine(Call, Line, index, Period, Minutes, CalcWPR);
}

void WriteLevels(int32_t index) { WriteLevelPair(index, OverboughtLevel, OversoldLevel); }

void Gates(TDivergenceGates& g) { g = GatesInsideLevels(OverboughtLevel, OversoldLevel, 5); }

const TThreeLineMember kMember{
    "Velmor WPR3 MTF (QX)",
    {true, -100, 0},
    true,
    -50,
    kLevelPair.Lines,
    kLevelPairCaptionOrder,
    3,
    4,
    0,
    "WPR periods",
    {true, 1, 2147483647},
    kLevelPair.Display,
    {},
    &Settings,
    CalcWPRLine,
    WriteLevels,
    Gates,
};

}  // namespace

void Plugin::Init() { ThreeLineInit(kMember); }

void Plugin::Calculate(int32_t index) { ThreeLineCalculate(index); }

void Plugin::OnParamsChange() {}
