// Fair value gaps: three bars whose outer ranges do not overlap, by a margin
// against the average true range, drawn as zones (a top and a bottom line)
// from the gap's oldest bar to the bar that filled it or, while open, to the
// newest bar. The zones sit in 16 display slots per side that survive a
// rescan, so that from one bar count to the next only what changed is drawn.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "BarPrices.h"
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"

namespace {

constexpr int32_t kSlotsPerSide = 16;
constexpr int32_t kSides = 2;  // 0 bullish, 1 bearish
constexpr TColor kSideColor[kSides] = {0x40A050, 0x5078FF};

// Positions count from the oldest bar (0) and stay put as new bars arrive.
struct TGapZone {
    int32_t StartPos;
    int32_t FillPos;  // -1 while open
    double Top;
    double Bottom;
    bool Bullish;
};

struct TZoneSlot {
    int32_t FromPos;  // -1: free
    int32_t FillPos;  // -1: open
    int32_t ToPos;    // last position drawn
    double Top;
    double Bottom;
};

TIndexBuffer* ZoneLines[kSides][kSlotsPerSide][2] = {};
TZoneSlot ZoneSlots[kSides][kSlotsPerSide] = {};
std::vector<TGapZone> GapList;
constexpr size_t kGapListStep = 64;
int32_t LastBarCount = -1;

double MinGapATRRatio = 0.5;
TBooleanSetting DisplacementFilter = 1;
TBooleanSetting ExcludeWeakFVG = 1;
int32_t WeakLookback = 3;
int32_t MinBarInterval = 3;
TBooleanSetting ShowFilledFVG = 0;
int32_t ATRPeriod = 14;
int32_t LookbackBars = 500;

TIndexBuffer* ZoneTopBuffer(int32_t side, int32_t k) { return ZoneLines[side][k][0]; }
TIndexBuffer* ZoneBottomBuffer(int32_t side, int32_t k) { return ZoneLines[side][k][1]; }

int32_t SideOf(bool bullish) { return bullish ? 0 : 1; }

void CreateZoneBuffer(int32_t& line, TIndexBuffer*& buffer, TColor color) {
    buffer = NewLineBuffer();
    BindLine(line, buffer);
    SetLineLook(line, ldLine, lpSolid, 1, color);
    ++line;
}

// The slot's lines over positions first..last, those outside the chart skipped.
void WriteSlotRange(int32_t side, int32_t k, int64_t first, int64_t last, double top, double bottom) {
    const int32_t n = BarCount();
    if (first < 0) first = 0;
    if (last > static_cast<int64_t>(n) - 1) last = static_cast<int64_t>(n) - 1;
    for (int64_t q = first; q <= last; ++q) {
        const auto index = static_cast<int32_t>(n - 1 - q);
        ZoneTopBuffer(side, k)->SetValue(index, top);
        ZoneBottomBuffer(side, k)->SetValue(index, bottom);
    }
}

int32_t ZoneEnd(const TZoneSlot& slot, int32_t n) { return slot.FillPos >= 0 ? slot.FillPos : n - 1; }

void DrawZoneSlot(int32_t side, int32_t k) {
    TZoneSlot& slot = ZoneSlots[side][k];
    const int32_t e = ZoneEnd(slot, BarCount());
    WriteSlotRange(side, k, slot.FromPos, e, slot.Top, slot.Bottom);
    slot.ToPos = e;
}

void EraseZoneSlot(int32_t side, int32_t k) {
    TZoneSlot& slot = ZoneSlots[side][k];
    if (slot.FromPos < 0) return;
    WriteSlotRange(side, k, slot.FromPos, slot.ToPos, BlankValue, BlankValue);
    slot.FromPos = -1;
}

void EraseAllZoneSlots() {
    for (int32_t side = 0; side < kSides; ++side)
        for (int32_t k = 0; k < kSlotsPerSide; ++k) EraseZoneSlot(side, k);
}

void ResetZoneSlots() {
    for (auto& side : ZoneSlots)
        for (auto& slot : side) slot.FromPos = -1;
    LastBarCount = -1;
}

// Simple mean of the true range over up to "ATR period" bars from i on.
double AverageTrueRange(int32_t i) {
    const int32_t n = BarCount();
    double sum = 0.0;
    int64_t counted = 0;
    for (int64_t k = 0; k < ATRPeriod; ++k) {
        const int64_t b = i + k;
        if (b + 1 >= n) break;
        const auto bar = static_cast<int32_t>(b);
        const double c = CloseAt(bar + 1);
        const double high = HighAt(bar), low = LowAt(bar);
        double tr = high - low;
        if (std::fabs(high - c) > tr) tr = std::fabs(high - c);
        if (std::fabs(low - c) > tr) tr = std::fabs(low - c);
        sum += tr;
        ++counted;
    }
    return counted ? sum / static_cast<double>(counted) : 0.0;
}

// An older bar that spans the whole zone leaves the gap weak.
bool IsWeakGap(int32_t i, double top, double bottom) {
    const int32_t n = BarCount();
    for (int64_t k = 1; k <= WeakLookback; ++k) {
        const int64_t b = static_cast<int64_t>(i) + 2 + k;
        if (b >= n) break;
        const auto bar = static_cast<int32_t>(b);
        if (HighAt(bar) >= top && LowAt(bar) <= bottom) return true;
    }
    return false;
}

bool IsDuplicateGap(int32_t side, int32_t p) {
    for (const TGapZone& gap : GapList) {
        if (SideOf(gap.Bullish) != side) continue;
        if (std::llabs(static_cast<int64_t>(gap.StartPos) - p) < MinBarInterval) return true;
    }
    return false;
}

void AddGap(int32_t i, const TGapZone& found) {
    const int32_t n = BarCount();
    TGapZone gap = found;
    gap.FillPos = -1;
    // The forming bar 0 never fills a gap.
    for (int32_t b = i - 1; b >= 1; --b) {
        const bool filled = gap.Bullish ? LowAt(b) <= gap.Bottom : HighAt(b) >= gap.Top;
        if (filled) {
            gap.FillPos = n - 1 - b;
            break;
        }
    }
    if (gap.FillPos >= 0 && !ShowFilledFVG) return;
    if (GapList.size() == GapList.capacity()) GapList.reserve(GapList.capacity() + kGapListStep);
    GapList.push_back(gap);
}

void DetectGap(int32_t i) {
    const int32_t n = BarCount();
    if (static_cast<int64_t>(i) + 2 >= n) return;
    const double H2 = HighAt(i + 2), L2 = LowAt(i + 2);
    const double H0 = HighAt(i), L0 = LowAt(i);
    // The mean true range only matters where the ranges part at all.
    if (!(L0 > H2) && !(L2 > H0)) return;
    const double t = AverageTrueRange(i) * MinGapATRRatio;
    if (!(t > 0)) return;
    const double C1 = CloseAt(i + 1);

    TGapZone gap{n - 1 - (i + 2), -1, 0.0, 0.0, true};
    if (L0 > H2 && L0 - H2 >= t) {
        if (DisplacementFilter && !(C1 > H2)) return;
        gap.Top = L0;
        gap.Bottom = H2;
        gap.Bullish = true;
    } else if (L2 > H0 && L2 - H0 >= t) {
        if (DisplacementFilter && !(C1 < L2)) return;
        gap.Top = L2;
        gap.Bottom = H0;
        gap.Bullish = false;
    } else {
        return;
    }
    if (ExcludeWeakFVG && IsWeakGap(i, gap.Top, gap.Bottom)) return;
    if (IsDuplicateGap(SideOf(gap.Bullish), gap.StartPos)) return;
    AddGap(i, gap);
}

void ScanGaps(int32_t n) {
    GapList.clear();
    const int32_t newest = n - 1 < LookbackBars ? n - 1 : LookbackBars;
    for (int32_t i = newest; i >= 1; --i) DetectGap(i);
}

void KeepMatchingSlots(std::vector<bool>& matched) {
    for (int32_t side = 0; side < kSides; ++side) {
        for (int32_t k = 0; k < kSlotsPerSide; ++k) {
            TZoneSlot& slot = ZoneSlots[side][k];
            if (slot.FromPos < 0) continue;
            size_t g = 0;
            for (; g < GapList.size(); ++g) {
                const TGapZone& gap = GapList[g];
                if (SideOf(gap.Bullish) == side && gap.StartPos == slot.FromPos && gap.Top == slot.Top &&
                    gap.Bottom == slot.Bottom)
                    break;
            }
            if (g == GapList.size()) {
                EraseZoneSlot(side, k);
                continue;
            }
            matched[g] = true;
            const TGapZone& gap = GapList[g];
            if (gap.FillPos == slot.FillPos) continue;
            if (gap.FillPos >= 0) {
                // Cut back what was drawn beyond the fill bar, or draw on to a
                // fill bar that lies beyond what was drawn (several new bars).
                WriteSlotRange(side, k, static_cast<int64_t>(gap.FillPos) + 1, slot.ToPos, BlankValue, BlankValue);
                WriteSlotRange(side, k, static_cast<int64_t>(slot.ToPos) + 1, gap.FillPos, slot.Top, slot.Bottom);
            }
            slot.FillPos = gap.FillPos;
            if (slot.FillPos >= 0) slot.ToPos = slot.FillPos;
        }
    }
}

// A free slot of the side, or the one whose zone starts earliest when that
// zone is older than the gap; -1 when the gap is not shown.
int32_t SlotForGap(int32_t side, int32_t startPos) {
    int32_t oldest = 0;
    for (int32_t k = 0; k < kSlotsPerSide; ++k) {
        if (ZoneSlots[side][k].FromPos < 0) return k;
        if (ZoneSlots[side][k].FromPos < ZoneSlots[side][oldest].FromPos) oldest = k;
    }
    if (ZoneSlots[side][oldest].FromPos >= startPos) return -1;
    EraseZoneSlot(side, oldest);
    return oldest;
}

void PlaceUnmatchedGaps(const std::vector<bool>& matched) {
    for (size_t g = GapList.size(); g-- > 0;) {
        if (matched[g]) continue;
        const TGapZone& gap = GapList[g];
        const int32_t side = SideOf(gap.Bullish);
        const int32_t k = SlotForGap(side, gap.StartPos);
        if (k < 0) continue;
        TZoneSlot& slot = ZoneSlots[side][k];
        slot.FromPos = gap.StartPos;
        slot.FillPos = gap.FillPos;
        slot.Top = gap.Top;
        slot.Bottom = gap.Bottom;
        DrawZoneSlot(side, k);
    }
}

void ExtendOpenSlots(int32_t n) {
    for (int32_t side = 0; side < kSides; ++side) {
        for (int32_t k = 0; k < kSlotsPerSide; ++k) {
            TZoneSlot& slot = ZoneSlots[side][k];
            if (slot.FromPos < 0 || slot.FillPos >= 0) continue;
            WriteSlotRange(side, k, static_cast<int64_t>(slot.ToPos) + 1, n - 1, slot.Top, slot.Bottom);
            slot.ToPos = n - 1;
        }
    }
}

void RebuildGaps() {
    const int32_t n = BarCount();
    ScanGaps(n);
    std::vector<bool> matched(GapList.size(), false);
    KeepMatchingSlots(matched);
    PlaceUnmatchedGaps(matched);
    ExtendOpenSlots(n);
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor FVG (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(kSides * kSlotsPerSide * 2);
    int32_t line = 0;
    for (int32_t side = 0; side < kSides; ++side)
        for (int32_t k = 0; k < kSlotsPerSide; ++k)
            for (auto& buffer : ZoneLines[side][k]) CreateZoneBuffer(line, buffer, kSideColor[side]);
    ResetZoneSlots();
    DeclareSettingGroup("FVG");
    DeclareSetting("Min gap ATR ratio", skDouble, &MinGapATRRatio);
    DeclareSetting("Displacement filter", skBoolean, &DisplacementFilter);
    DeclareSetting("Exclude weak FVG", skBoolean, &ExcludeWeakFVG);
    DeclareSetting("Weak lookback", skInteger, &WeakLookback);
    SetSettingBounds("Weak lookback", 1, 2147483647);
    DeclareSetting("Min bar interval (dedup)", skInteger, &MinBarInterval);
    SetSettingBounds("Min bar interval (dedup)", 0, 2147483647);
    DeclareSetting("Show filled FVG", skBoolean, &ShowFilledFVG);
    DeclareSetting("ATR period", skInteger, &ATRPeriod);
    SetSettingBounds("ATR period", 1, 2147483647);
    DeclareSetting("Lookback bars", skInteger, &LookbackBars);
    SetSettingBounds("Lookback bars", 1, 2147483647);
}

void Plugin::Calculate(int32_t index) {
    const int32_t n = BarCount();
    // Outside the chart the host would clamp the write onto the oldest bar.
    if (index < 0 || index >= n) return;
    for (int32_t k = 0; k < kSlotsPerSide; ++k)
        for (int32_t side = 0; side < kSides; ++side) {
            ZoneTopBuffer(side, k)->SetValue(index, BlankValue);
            ZoneBottomBuffer(side, k)->SetValue(index, BlankValue);
        }
    if (n < 3) return;
    if (n != LastBarCount) {
        if (n < LastBarCount) EraseAllZoneSlots();
        if (LastBarCount < 0 || n < LastBarCount) ResetZoneSlots();
        RebuildGaps();
        LastBarCount = n;
    }
    const int32_t p = n - 1 - index;
    for (int32_t side = 0; side < kSides; ++side)
        for (int32_t k = 0; k < kSlotsPerSide; ++k) {
            const TZoneSlot& slot = ZoneSlots[side][k];
            if (slot.FromPos < 0 || p < slot.FromPos || p > ZoneEnd(slot, n)) continue;
            ZoneTopBuffer(side, k)->SetValue(index, slot.Top);
            ZoneBottomBuffer(side, k)->SetValue(index, slot.Bottom);
        }
}

void Plugin::OnParamsChange() { ResetZoneSlots(); }
