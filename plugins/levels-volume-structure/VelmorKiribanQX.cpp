// Lines at round-number prices around the newest close: major, half and
// minor levels every so many pips, each kind from a fixed pool of lines.
// Levels are whole pip numbers.
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "FillLevelLine.h"
#include "NoLevel.h"
#include "PipSize.h"

namespace {


enum TRoundLevelKind : int32_t { rkNone = -1, rkMajor = 0, rkHalf = 1, rkMinor = 2 };
constexpr int32_t PoolCount = 3;

struct TRoundPoolLook {
    int32_t Slots;
    TLinePenStyle PenStyle;
    const char* Caption;
    TColor Color;
    int32_t Width;
};
constexpr TRoundPoolLook PoolLooks[PoolCount] = {
    {12, lpSolid, "Major", 0x404040, 2},
    {12, lpDash, "Half", 0x707070, 1},
    {40, lpDot, "Minor", 0xB0B0B0, 1},
};

// Pip numbers are kept this far inside 64 bits, so that distances to the
// anchor, the range around it and the steps through it never overflow.
constexpr double MaxPipNumber = 576460752303423488.0;  // 2^59

int32_t MajorStep = 100;
int32_t HalfStep = 50;
int32_t MinorStep = 10;
TBooleanSetting ShowHalfLines = 1;
TBooleanSetting ShowMinorLines = 0;
int32_t PipsAboveAndBelow = 500;
// A stored file may hold a wider range than the dialog allows; it is held to
// this bound, which keeps a pass through the range short.
constexpr int32_t MaxPipsAboveAndBelow = 100000;
int32_t LookbackBars = 20000;

std::vector<TIndexBuffer*> SlotBuffers[PoolCount];
std::vector<int64_t> SlotLevels[PoolCount];
int64_t RoundAnchor = NoLevel<int64_t>;
int32_t LastBarCount = -1;

// Unlike the grid's pip there is no JPY rule and no fallback to the step.
double KiribanPipSize() {
    double pip = MetalPipSize(UpperCaseChartSymbol());
    if (!(pip > 0)) pip = QuotePipSize();
    return pip > 0 ? pip : 0.0001;
}

// False for a price whose pip number does not fit (or is not a number).
bool PriceToPipNumber(double Price, double Pip, int64_t& p) {
    if (!std::isfinite(Pip)) return false;
    const double q = std::nearbyint(Price / Pip);
    if (!(std::fabs(q) <= MaxPipNumber)) return false;
    p = static_cast<int64_t>(q);
    return true;
}

int32_t RoundLevelKind(int64_t p) {
    if (MajorStep > 0 && p % MajorStep == 0) return rkMajor;
    if (ShowHalfLines && HalfStep > 0 && p % HalfStep == 0) return rkHalf;
    if (ShowMinorLines && MinorStep > 0 && p % MinorStep == 0) return rkMinor;
    return rkNone;
}

// The step through the range meets every multiple of every shown step.
int64_t FillStep() {
    int64_t s = MajorStep > 0 ? MajorStep : 0;
    if (ShowHalfLines && HalfStep > 0) s = std::gcd(s, static_cast<int64_t>(HalfStep));
    if (ShowMinorLines && MinorStep > 0) s = std::gcd(s, static_cast<int64_t>(MinorStep));
    return s;
}

void UpdateRoundLines() {
    const double pip = KiribanPipSize();
    int64_t cur;
    if (!PriceToPipNumber(BarClose(0), pip, cur)) return;
    const int64_t range = std::min(PipsAboveAndBelow, MaxPipsAboveAndBelow);
    if (RoundAnchor != NoLevel<int64_t> && 4 * std::llabs(cur - RoundAnchor) < range) return;
    RoundAnchor = cur;
    const int64_t lo = RoundAnchor - range;
    const int64_t hi = RoundAnchor + range;

    for (int32_t i = 0; i < PoolCount; ++i)
        for (size_t j = 0; j < SlotLevels[i].size(); ++j) {
            const int64_t level = SlotLevels[i][j];
            if (level == NoLevel<int64_t>) continue;
            if (level < lo || level > hi || RoundLevelKind(level) != i) {
                FillLevelLine(SlotBuffers[i][j], LookbackBars, BlankValue);
                SlotLevels[i][j] = NoLevel<int64_t>;
            }
        }

    const int64_t s = FillStep();
    if (s < 1) return;
    // Lowest price first: a full pool loses its highest candidates.
    for (int64_t p = lo / s * s; p <= hi; p += s) {
        const int32_t k = RoundLevelKind(p);
        if (k == rkNone) continue;
        auto& levels = SlotLevels[k];
        if (std::find(levels.begin(), levels.end(), p) != levels.end()) continue;
        auto free = std::find(levels.begin(), levels.end(), NoLevel<int64_t>);
        if (free == levels.end()) continue;
        *free = p;
        FillLevelLine(SlotBuffers[k][static_cast<size_t>(free - levels.begin())], LookbackBars,
                      static_cast<double>(p) * pip);
    }
}

void ResetRoundLines() {
    for (int32_t i = 0; i < PoolCount; ++i)
        for (size_t j = 0; j < SlotLevels[i].size(); ++j)
            if (SlotLevels[i][j] != NoLevel<int64_t>) {
                FillLevelLine(SlotBuffers[i][j], LookbackBars, BlankValue);
                SlotLevels[i][j] = NoLevel<int64_t>;
            }
    RoundAnchor = NoLevel<int64_t>;
}

void SetupRoundGroup(int32_t i, int32_t& line) {
    const TRoundPoolLook& look = PoolLooks[i];
    SlotBuffers[i].assign(static_cast<size_t>(look.Slots), nullptr);
    SlotLevels[i].assign(static_cast<size_t>(look.Slots), NoLevel<int64_t>);
    for (int32_t j = 0; j < look.Slots; ++j, ++line) {
        SlotBuffers[i][j] = NewLineBuffer();
        BindLine(line, SlotBuffers[i][j]);
        SetLineLook(line, ldLine, look.PenStyle, look.Width, look.Color);
        if (j == 0) SetLineCaption(line, look.Caption);
    }
}

void DeclareStep(const char* Name, int32_t* Variable) {
    DeclareSetting(Name, skInteger, Variable);
    SetSettingBounds(Name, 1, 100000);
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Kiriban (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(64);
    int32_t line = 0;
    for (int32_t i = 0; i < PoolCount; ++i) SetupRoundGroup(i, line);
    LastBarCount = -1;

    DeclareSettingGroup("Round numbers (pips)");
    DeclareStep("Major step", &MajorStep);
    DeclareStep("Half step", &HalfStep);
    DeclareStep("Minor step", &MinorStep);
    DeclareSetting("Show half lines", skBoolean, &ShowHalfLines);
    DeclareSetting("Show minor lines", skBoolean, &ShowMinorLines);
    DeclareSettingGroup("Range");
    DeclareSetting("Pips above and below price", skInteger, &PipsAboveAndBelow);
    SetSettingBounds("Pips above and below price", 10, MaxPipsAboveAndBelow);
    DeclareSetting("Lookback bars", skInteger, &LookbackBars);
    SetSettingBounds("Lookback bars", 1, 2147483647);
}

void Plugin::Calculate(int32_t index) {
    const int32_t n = BarCount();
    if (n < 2) return;
    if (n != LastBarCount) {
        for (const auto& pool : SlotBuffers) BlankAgedLevelBars(pool, LookbackBars, LastBarCount, n);
        if (LastBarCount < 0) ResetRoundLines();
        UpdateRoundLines();
        LastBarCount = n;
    }
    const double pip = KiribanPipSize();
    for (int32_t i = 0; i < PoolCount; ++i)
        for (size_t j = 0; j < SlotLevels[i].size(); ++j) {
            const int64_t p = SlotLevels[i][j];
            const bool drawn = p != NoLevel<int64_t> && index <= LookbackBars;
            SlotBuffers[i][j]->SetValue(index, drawn ? static_cast<double>(p) * pip : BlankValue);
        }
}

void Plugin::OnParamsChange() { LastBarCount = -1; }
