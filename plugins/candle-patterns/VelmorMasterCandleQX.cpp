// Master candles: a bar whose range holds the ranges (or bodies) of the next
// bars, drawn as its high and low lines over those bars. Sixteen slots of two
// lines each hold the newest drawings; a new one takes the oldest slot. Slots
// record bars by position, which a bar keeps when newer bars arrive.
#include <cstdint>

#include "IndicatorInterfaceUnit.h"
#include "MaxOf.h"
#include "MinOf.h"
#include "PluginExports.h"

namespace {

constexpr int32_t MasterSlotCount = 16;

int32_t JudgeBars = 5;
TBooleanSetting BodyOnly = 0;

TIndexBuffer* HighLines[MasterSlotCount] = {};
TIndexBuffer* LowLines[MasterSlotCount] = {};

// Positions of a slot's master bar and of the bar that confirmed it; -1 when free.
int32_t MasterStart[MasterSlotCount];
int32_t MasterEnd[MasterSlotCount];
int32_t NextMasterSlot = 0;
int32_t LastBarCount = -1;

bool SlotInUse(int32_t k) { return MasterStart[k] >= 0; }

void ResetMasterSlots() {
    for (int32_t k = 0; k < MasterSlotCount; ++k) MasterStart[k] = MasterEnd[k] = -1;
    NextMasterSlot = 0;
}

// Contained bars never include the forming bar 0.
bool IsMasterCandle(int64_t m, int32_t n) {
    const int32_t N = JudgeBars;
    if (N < 1 || m >= n || m - N < 1) return false;
    const auto master = static_cast<int32_t>(m);
    const double H = BarHigh(master);
    const double L = BarLow(master);
    for (int32_t b = master - 1; b >= master - N; --b) {
        if (BodyOnly) {
            const double open = BarOpen(b);
            const double close = BarClose(b);
            if (!(MaxOf(open, close) <= H && MinOf(open, close) >= L)) return false;
        } else if (!(BarHigh(b) <= H && BarLow(b) >= L)) {
            return false;
        }
    }
    return true;
}

// Blanks what the slot drew on bars the chart still holds, and frees it.
void ClearMasterSlot(int32_t k, int32_t n) {
    if (SlotInUse(k)) {
        const int32_t first = MasterStart[k] > 0 ? MasterStart[k] : 0;
        const int32_t last = MasterEnd[k] < n - 1 ? MasterEnd[k] : n - 1;
        for (int32_t position = first; position <= last; ++position) {
            HighLines[k]->SetValue(n - 1 - position, BlankValue);
            LowLines[k]->SetValue(n - 1 - position, BlankValue);
        }
    }
    MasterStart[k] = MasterEnd[k] = -1;
}

void DrawMasterSlot(int32_t m, int32_t index, int32_t n) {
    const int32_t k = NextMasterSlot;
    NextMasterSlot = (k + 1) % MasterSlotCount;
    ClearMasterSlot(k, n);
    MasterStart[k] = n - 1 - m;
    MasterEnd[k] = n - 1 - index;
    const double high = BarHigh(m);
    const double low = BarLow(m);
    for (int32_t i = index; i <= m; ++i) {
        HighLines[k]->SetValue(i, high);
        LowLines[k]->SetValue(i, low);
    }
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Master Candle (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(2 * MasterSlotCount);
    for (int32_t k = 0; k < MasterSlotCount; ++k) {
        HighLines[k] = NewLineBuffer();
        BindLine(2 * k, HighLines[k]);
        SetLineLook(2 * k, ldLine, lpSolid, 2, 0xA08000);
        LowLines[k] = NewLineBuffer();
        BindLine(2 * k + 1, LowLines[k]);
        SetLineLook(2 * k + 1, ldLine, lpSolid, 2, 0x0060C0);
    }
    ResetMasterSlots();
    SetLineCaption(0, "Master high");
    SetLineCaption(1, "Master low");
    DeclareSettingGroup("Master Candle");
    DeclareSetting("Judge bars (contained)", skInteger, &JudgeBars);
    SetSettingBounds("Judge bars (contained)", 1, 500);
    DeclareSetting("Body-only containment", skBoolean, &BodyOnly);
}

void Plugin::Calculate(int32_t index) {
    const int32_t n = BarCount();
    // An index outside the chart would write past the newest position or
    // over the oldest one.
    if (index < 0 || index >= n) return;
    if (LastBarCount >= 0 && n < LastBarCount) {
        // Bars were removed: drawings that reached the newest bars go.
        for (int32_t k = 0; k < MasterSlotCount; ++k)
            if (SlotInUse(k) && MasterEnd[k] > n - 2) ClearMasterSlot(k, n);
    }
    LastBarCount = n;

    const int32_t p = n - 1 - index;
    for (int32_t k = 0; k < MasterSlotCount; ++k) {
        if (SlotInUse(k) && p >= MasterStart[k] && p <= MasterEnd[k]) continue;
        HighLines[k]->SetValue(index, BlankValue);
        LowLines[k]->SetValue(index, BlankValue);
    }

    if (index == 0) return;
    const int64_t m = static_cast<int64_t>(index) + JudgeBars;
    if (IsMasterCandle(m, n)) DrawMasterSlot(static_cast<int32_t>(m), index, n);
}

void Plugin::OnParamsChange() {
    ResetMasterSlots();
    LastBarCount = -1;
}
