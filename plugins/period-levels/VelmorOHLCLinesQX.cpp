// Previous-period OHLC lines for up to three timeframes at once: the previous
// period's high, low, close and midpoint, and the current period's open.
// Each timeframe is a slot of five lines with a period cache of its own.
#include <cstdint>
#include <string>

#include "IndicatorInterfaceUnit.h"
#include "MultiTimeframe.h"
#include "PeriodKeys.h"
#include "PluginExports.h"
#include "PreviousPeriodScan.h"

namespace {

TTimeframeChoice TF1 = tfD1;
TTimeframeChoice TF2 = tfH4;
TTimeframeChoice TF3 = tfH1;
int32_t ShiftHours = 0;
TBooleanSetting MergeSundayIntoMonday = 1;
int32_t LookbackBars = 50000;

// Each slot inherits its period cache, so the slot itself is what CalcSlotBar hands to the scan,
// and three timeframes can step through the same bars without overwriting each other's period.
// Minutes below 1 means the slot is off.
struct TTimeframeSlot : TPeriodCache {
    int32_t Minutes = 0;
    TIndexBuffer* PrevHighBuf = nullptr;
    TIndexBuffer* PrevLowBuf = nullptr;
    TIndexBuffer* PrevCloseBuf = nullptr;
    TIndexBuffer* HalfBuf = nullptr;
    TIndexBuffer* CurOpenBuf = nullptr;
};
constexpr int32_t SlotCount = 3;
TTimeframeSlot Slots[SlotCount];

const char* const SlotChoiceTexts[10] = {"Off", "M1", "M5", "M15", "M30", "H1", "H4", "D1", "W1", "MN"};

// Bars with equal keys belong to the same period. The day test must come before the block test,
// because 1440 is also below 43200 and would otherwise lose the Sunday merge. H4 (240) takes the
// block key, while 43200 and above goes by calendar month, since months differ in length.
TPeriodKey PeriodKey(int32_t index, int32_t minutes) {
    if (minutes <= 0) return -1;
    const TDateTime s = ShiftedTime(index, ShiftHours);
    if (minutes == 1440) return DayKeyOfTime(s, MergeSundayIntoMonday != 0);
    // A week is a block of 10080 minutes, which starts on Saturday 00:00.
    if (minutes < 43200) return MinuteBlockKey(s, minutes);
    return MonthKey(s);
}

void SetupSlot(TTimeframeSlot& slot, int32_t minutes, TColor colour, int32_t& line) {
    slot.Minutes = minutes;
    slot.Valid = false;
    auto AddSlotBuffer = [&](TIndexBuffer*& buffer, TLinePenStyle pen, int32_t width) {
        buffer = NewLineBuffer();
        BindLine(line, buffer);
        SetLineLook(line, ldLine, pen, width, colour);
        ++line;
    };
    // The order of these five calls fixes each buffer's line number and must match lineNames in
    // Init, which captions by position.
    AddSlotBuffer(slot.PrevHighBuf, lpSolid, 2);
    AddSlotBuffer(slot.PrevLowBuf, lpSolid, 2);
    AddSlotBuffer(slot.PrevCloseBuf, lpDot, 1);
    AddSlotBuffer(slot.HalfBuf, lpDot, 1);
    AddSlotBuffer(slot.CurOpenBuf, lpDash, 1);
}

void ClearSlotBuffers(TTimeframeSlot& slot, int32_t index) {
    for (TIndexBuffer* buffer : {slot.PrevHighBuf, slot.PrevLowBuf, slot.PrevCloseBuf, slot.HalfBuf, slot.CurOpenBuf})
        buffer->SetValue(index, BlankValue);
}

// The slot's lines are blank at index already.
void CalcSlotBar(TTimeframeSlot& slot, int32_t index) {
    const int32_t minutes = slot.Minutes;
    if (minutes < 1) return;
    // The return value is not needed: whether or not the period changed, the levels are read from
    // the slot's inherited cache fields.
    ScanPreviousPeriod(
        index, [minutes](int32_t i) { return PeriodKey(i, minutes); }, slot, srClose | srCurrentOpen);
    slot.CurOpenBuf->SetValue(index, slot.CurOpen);
    // The current open is set before this test, so bars with no earlier period behind them still
    // show it while the four previous-period lines stay blank.
    if (!slot.HasPrev) return;
    slot.PrevHighBuf->SetValue(index, slot.PrevHigh);
    slot.PrevLowBuf->SetValue(index, slot.PrevLow);
    slot.PrevCloseBuf->SetValue(index, slot.PrevClose);
    slot.HalfBuf->SetValue(index, (slot.PrevHigh + slot.PrevLow) / 2);
}

// SetupSlot copies the minutes once at Init, so a later change of TF1 to TF3 reaches the slots
// through here.
void ReadSlotTimeframes() {
    const TTimeframeChoice choices[SlotCount] = {TF1, TF2, TF3};
    for (int32_t n = 0; n < SlotCount; ++n) Slots[n].Minutes = TimeframeMinutes(choices[n]);
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor MTF OHLC Lines (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(SlotCount * 5);
    int32_t line = 0;
    SetupSlot(Slots[0], TimeframeMinutes(TF1), 0x0000FF, line);
    SetupSlot(Slots[1], TimeframeMinutes(TF2), 0xFF8000, line);
    SetupSlot(Slots[2], TimeframeMinutes(TF3), 0x909090, line);
    const char* const lineNames[5] = {" prev High", " prev Low", " prev Close", " half", " cur Open"};
    for (int32_t n = 0; n < SlotCount; ++n)
        for (int32_t k = 0; k < 5; ++k)
            SetLineCaption(n * 5 + k, "TF" + std::to_string(n + 1) + lineNames[k]);

    DeclareSettingGroup("Timeframes");
    DeclareChoiceSetting("TF1", TF1, std::span<const char* const>(SlotChoiceTexts), tfD1);
    DeclareChoiceSetting("TF2", TF2, std::span<const char* const>(SlotChoiceTexts), tfH4);
    DeclareChoiceSetting("TF3", TF3, std::span<const char* const>(SlotChoiceTexts), tfH1);
    DeclareSetting("Shift hours", skInteger, &ShiftHours);
    DeclareSetting("Merge Sunday into Monday", skBoolean, &MergeSundayIntoMonday);
    DeclareSetting("Lookback bars (newest)", skInteger, &LookbackBars);
    SetSettingBounds("Lookback bars (newest)", 1, 2147483647);
}

void Plugin::Calculate(int32_t index) {
    if (index < 0 || index >= BarCount()) return;
    // Clearing comes before the lookback test, so bars beyond the limit and slots that are off end
    // up blank, as CalcSlotBar expects.
    for (TTimeframeSlot& slot : Slots) ClearSlotBuffers(slot, index);
    if (index > LookbackBars) return;
    for (TTimeframeSlot& slot : Slots) CalcSlotBar(slot, index);
}

// The cached periods depend on the timeframe, the hour shift and the Sunday merge, so each slot's
// cache is dropped along with the new minutes.
void Plugin::OnParamsChange() {
    ReadSlotTimeframes();
    for (TTimeframeSlot& slot : Slots) slot.Valid = false;
}
