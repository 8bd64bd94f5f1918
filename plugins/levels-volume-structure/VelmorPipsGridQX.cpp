// A grid of price levels a fixed number of pips apart around the newest
// close. Each level is drawn in the colour of how often price rebounded from
// it over the whole history, or of a round number, from six fixed pools of
// lines; optional dots mark the first bar of every n-th hour.
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FillLevelLine.h"
#include "NoLevel.h"
#include "PipSize.h"

namespace {


// Ordered from weakest to strongest, and each value is also the number of the pool that the class
// draws from. UpdateGridLines relies on this when it steps down to a weaker pool.
enum TLevelClass : int32_t {
    lcGrid = 0,
    lcRound = 1,
    lcRebound1 = 2,
    lcRebound3 = 3,
    lcRebound6 = 4,
    lcRebound11 = 5,
};
constexpr int32_t PoolCount = 6;
constexpr int32_t PoolSlots[PoolCount] = {48, 12, 12, 8, 6, 4};
constexpr TColor PoolColors[PoolCount] = {0xA9A9A9, 0x808080, 0x696969, 0x0090C0, 0x0070F0, 0x0000FF};
constexpr int32_t TimeMarkLine = 90;

// Rebounds are counted for the levels within this many of BaseLevel.
constexpr int32_t CountReach = 4096;
// An odd number, so that BaseLevel sits in the middle at index 4096.
constexpr int32_t CountSlots = 2 * CountReach + 1;

// Level numbers are kept this far inside 32 bits, so that a grid of up to 47
// levels around one neither overflows nor meets NoLevel.
constexpr double MaxLevel = 2147483647.0 - 24.0;

int32_t GridStep = 10;
int32_t GridLinesCount = 40;
int32_t LookbackBars = 20000;
int32_t RoundNumberStep = 50;
TBooleanSetting ShowRoundNumbers = 1;
int32_t TouchTolerance = 3;
int32_t MinReboundStrength = 5;
TBooleanSetting ShowTimeMarks = 1;
int32_t TimeMarkHourStep = 4;
int32_t DataGMTOffset = 2;

double Pip = 0.0001;
// -1 makes the next Calculate rebuild everything.
int32_t LastBarCount = -1;
// Changes only in a full rebuild, together with the counts; moving it alone would assign them to
// other levels.
int32_t BaseLevel = 0;
int32_t GridAnchor = NoLevel<int32_t>;
int32_t ReboundCounts[CountSlots] = {};
std::vector<TIndexBuffer*> SlotBuffers[PoolCount];
// Runs parallel to SlotBuffers and SlotClasses; NoLevel marks a free slot.
std::vector<int32_t> SlotLevels[PoolCount];
// The class of the level itself, which may be stronger than the pool it was drawn from.
std::vector<int32_t> SlotClasses[PoolCount];
TIndexBuffer* TimeMarkBuffer = nullptr;

double GridStepPrice() { return GridStep >= 1 ? GridStep * Pip : Pip; }

// Levels are multiples counted from price zero, not from the anchor, so a level keeps its price
// when the grid moves. With a step of 0.001, level 1085 is 1.085.
double LevelPrice(int32_t k) { return GridStepPrice() * k; }

// False for a price whose level number does not fit (or is not a number).
bool PriceToLevel(double Price, int32_t& Level) {
    const double step = GridStepPrice();
    if (!std::isfinite(step)) return false;
    // A price of 1.0853 with a step of 0.001 gives 1085.3 and so level 1085. On failure Level
    // keeps its old value.
    const double k = std::nearbyint(Price / step);
    if (!(std::fabs(k) <= MaxLevel)) return false;
    Level = static_cast<int32_t>(k);
    return true;
}

// Index into ReboundCounts, or -1 when the level lies out of reach.
int32_t LevelSlot(int32_t k) {
    // With BaseLevel at 1085, level 1080 has index 4091.
    const int64_t slot = static_cast<int64_t>(k) - BaseLevel + CountReach;
    return slot >= 0 && slot < CountSlots ? static_cast<int32_t>(slot) : -1;
}

bool IsRoundLevel(int32_t k) {
    if (!ShowRoundNumbers) return false;
    const double r = RoundNumberStep * Pip;
    if (!(r > 0)) return false;
    const double p = LevelPrice(k);
    const double m = std::nearbyint(p / r);
    // The tenth of a pip absorbs floating-point error. With 50 pips of 0.0001, 1.085 is 217 times
    // 0.005 and passes, while 1.086 is off by ten pips.
    return std::fabs(p - m * r) < 0.1 * Pip;
}

// Any counted rebound outranks a round number, and a level out of reach counts as having none.
int32_t LevelClass(int32_t k) {
    const int32_t slot = LevelSlot(k);
    const int32_t n = slot >= 0 ? ReboundCounts[slot] : 0;
    if (n >= 11) return lcRebound11;
    if (n >= 6) return lcRebound6;
    if (n >= 3) return lcRebound3;
    if (n >= 1) return lcRebound1;
    return IsRoundLevel(k) ? lcRound : lcGrid;
}

// Bar a + 1 touches a level, bar a reacts to it.
void CountRebound(int32_t a) {
    if (BarCount() <= static_cast<int64_t>(a) + 1) return;
    const double tolerance = TouchTolerance * Pip;
    const double strength = MinReboundStrength * Pip;
    int32_t k;
    const double low = BarLow(a + 1);
    if (PriceToLevel(low, k) && LevelSlot(k) >= 0 && std::fabs(low - LevelPrice(k)) <= tolerance) {
        if (BarClose(a) - low >= strength) ++ReboundCounts[LevelSlot(k)];
        // Once the low has touched a level the high is not tried, even if the reaction was too
        // weak, so a pair of bars adds one rebound at most.
        return;
    }
    const double high = BarHigh(a + 1);
    if (PriceToLevel(high, k) && LevelSlot(k) >= 0 && std::fabs(high - LevelPrice(k)) <= tolerance) {
        if (high - BarClose(a) >= strength) ++ReboundCounts[LevelSlot(k)];
    }
}

// Pip and BaseLevel come first, since CountRebound turns prices into levels and slots with them.
void RebuildReboundStats() {
    Pip = PipSize();
    if (!PriceToLevel(BarClose(0), BaseLevel)) BaseLevel = 0;
    std::fill(std::begin(ReboundCounts), std::end(ReboundCounts), 0);
    const int32_t n = BarCount();
    // Bar 0 is still forming, so the newest pair is bars 2 and 1.
    for (int32_t a = 1; a <= n - 2; ++a) CountRebound(a);
}

// Must run before ResetLevelSlots, which forgets the buffers that hold a price.
void ClearLevelLines() {
    for (int32_t g = 0; g < PoolCount; ++g)
        for (size_t j = 0; j < SlotLevels[g].size(); ++j)
            if (SlotLevels[g][j] != NoLevel<int32_t>) FillLevelLine(SlotBuffers[g][j], LookbackBars, BlankValue);
}

void ResetLevelSlots() {
    for (auto& levels : SlotLevels) std::fill(levels.begin(), levels.end(), NoLevel<int32_t>);
    GridAnchor = NoLevel<int32_t>;
}

bool IsLevelDrawn(int32_t k) {
    for (const auto& levels : SlotLevels)
        if (std::find(levels.begin(), levels.end(), k) != levels.end()) return true;
    return false;
}

void UpdateGridLines() {
    // A count of 40 gives 20 levels on either side, 41 with the middle one.
    const int64_t half = std::clamp(GridLinesCount / 2, 0, 23);
    int32_t cur;
    // The grid moves only once price has gone about half way to its edge, which spares redrawing:
    // with half at 20, at 11 levels from the anchor.
    if (PriceToLevel(BarClose(0), cur) &&
        (GridAnchor == NoLevel<int32_t> || 2 * std::llabs(static_cast<int64_t>(cur) - GridAnchor) >= half + 1))
        GridAnchor = cur;
    if (GridAnchor == NoLevel<int32_t>) return;

    for (int32_t g = 0; g < PoolCount; ++g)
        for (size_t j = 0; j < SlotLevels[g].size(); ++j) {
            const int32_t level = SlotLevels[g][j];
            if (level == NoLevel<int32_t>) continue;
            // Compared with the stored class, not with the pool number; otherwise a level drawn
            // from a weaker pool would be erased and redrawn at every update.
            if (std::llabs(static_cast<int64_t>(level) - GridAnchor) > half || LevelClass(level) != SlotClasses[g][j]) {
                FillLevelLine(SlotBuffers[g][j], LookbackBars, BlankValue);
                SlotLevels[g][j] = NoLevel<int32_t>;
            }
        }

    // Lowest price first: when a strong pool is full, the higher levels of
    // its class fall to weaker pools.
    for (int32_t k = GridAnchor - static_cast<int32_t>(half); k <= GridAnchor + half; ++k) {
        if (IsLevelDrawn(k)) continue;
        const int32_t c = LevelClass(k);
        for (int32_t g = c; g >= 0; --g) {
            auto free = std::find(SlotLevels[g].begin(), SlotLevels[g].end(), NoLevel<int32_t>);
            if (free == SlotLevels[g].end()) continue;
            const auto j = static_cast<size_t>(free - SlotLevels[g].begin());
            SlotLevels[g][j] = k;
            SlotClasses[g][j] = c;
            FillLevelLine(SlotBuffers[g][j], LookbackBars, LevelPrice(k));
            break;
        }
    }
}

// Hour of day of a date-time taken to the millisecond; -1 when it has none.
int32_t HourOfDay(TDateTime Time) {
    const double ms = std::nearbyint(Time * 86400000.0);
    if (!(std::fabs(ms) < 9.0e15)) return -1;
    int64_t ofDay = static_cast<int64_t>(ms) % 86400000;
    // The remainder of a negative time is negative: -0.25 days becomes 18 hours, not -6.
    if (ofDay < 0) ofDay += 86400000;
    return static_cast<int32_t>(ofDay / 3600000);
}

void MarkHour(int32_t index) {
    if (!ShowTimeMarks || BarCount() <= static_cast<int64_t>(index) + 1 || TimeMarkHourStep <= 0) return;
    const double offset = DataGMTOffset / 24.0;
    const int32_t hour = HourOfDay(BarTime(index) + offset);
    const int32_t before = HourOfDay(BarTime(index + 1) + offset);
    // Only the first bar of an hour differs from its predecessor. Bars that all open at the same
    // hour, as on a daily chart, get no mark.
    if (hour >= 0 && before >= 0 && hour != before && hour % TimeMarkHourStep == 0)
        TimeMarkBuffer->SetValue(index, BarLow(index));
}

// The line number runs on from group to group, so the pools must be set up in order.
void SetupStrengthGroup(int32_t g, int32_t& line) {
    SlotBuffers[g].assign(static_cast<size_t>(PoolSlots[g]), nullptr);
    SlotLevels[g].assign(static_cast<size_t>(PoolSlots[g]), NoLevel<int32_t>);
    SlotClasses[g].assign(static_cast<size_t>(PoolSlots[g]), 0);
    for (int32_t j = 0; j < PoolSlots[g]; ++j, ++line) {
        SlotBuffers[g][j] = NewLineBuffer();
        BindLine(line, SlotBuffers[g][j]);
        SetLineLook(line, ldLine, lpSolid, 1, PoolColors[g]);
    }
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Pips Grid + Rebound (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(91);
    int32_t line = 0;
    for (int32_t g = 0; g < PoolCount; ++g) SetupStrengthGroup(g, line);
    TimeMarkBuffer = NewLineBuffer();
    BindLine(TimeMarkLine, TimeMarkBuffer);
    SetLineLook(TimeMarkLine, ldGlyph, lpSolid, 1, 0xB0B0B0);
    SetLineGlyph(TimeMarkLine, gcDotMark);
    Pip = PipSize();
    LastBarCount = -1;

    DeclareSettingGroup("Grid");
    DeclareSetting("Grid step (pips)", skInteger, &GridStep);
    SetSettingBounds("Grid step (pips)", 1, 2147483647);
    DeclareSetting("Grid lines count", skInteger, &GridLinesCount);
    SetSettingBounds("Grid lines count", 1, 47);
    DeclareSetting("Lookback bars", skInteger, &LookbackBars);
    SetSettingBounds("Lookback bars", 1, 2147483647);
    DeclareSetting("Round number step (pips)", skInteger, &RoundNumberStep);
    DeclareSetting("Show round numbers", skBoolean, &ShowRoundNumbers);
    DeclareSettingGroup("Rebound");
    DeclareSetting("Touch tolerance (pips)", skInteger, &TouchTolerance);
    DeclareSetting("Min rebound strength (pips)", skInteger, &MinReboundStrength);
    DeclareSettingGroup("Time marks");
    DeclareSetting("Show time marks", skBoolean, &ShowTimeMarks);
    DeclareSetting("Time mark hour step", skInteger, &TimeMarkHourStep);
    DeclareSetting("Data GMT offset (h)", skInteger, &DataGMTOffset);
}

void Plugin::Calculate(int32_t index) {
    TimeMarkBuffer->SetValue(index, BlankValue);
    const int32_t n = BarCount();
    if (n < 2) return;
    // The costly work runs once per bar count; further calls only rewrite their own bar below.
    if (n != LastBarCount) {
        for (const auto& pool : SlotBuffers) BlankAgedLevelBars(pool, LookbackBars, LastBarCount, n);
        // One new bar completes one new pair, bars 2 and 1, so the other counts stand. Any other
        // change in the count starts over.
        if (static_cast<int64_t>(n) == static_cast<int64_t>(LastBarCount) + 1) {
            CountRebound(1);
        } else {
            ClearLevelLines();
            RebuildReboundStats();
            ResetLevelSlots();
        }
        UpdateGridLines();
        LastBarCount = n;
    }
    for (int32_t g = 0; g < PoolCount; ++g)
        for (size_t j = 0; j < SlotLevels[g].size(); ++j) {
            const int32_t level = SlotLevels[g][j];
            const bool drawn = level != NoLevel<int32_t> && index <= LookbackBars;
            // Carries the levels onto a new bar, since UpdateGridLines does not refill lines it
            // keeps.
            SlotBuffers[g][j]->SetValue(index, drawn ? LevelPrice(level) : BlankValue);
        }
    MarkHour(index);
}

void Plugin::OnParamsChange() {
    Pip = PipSize();
    // Counts and levels depend on the settings, so this forces a full rebuild.
    LastBarCount = -1;
}
