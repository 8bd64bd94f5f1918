// The callback record the host fills and every plug-in exports. This file is
// the only place that knows a slot's offset, signature or calling convention;
// the plug-in wrappers and the stand-in host both build on it.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__i386__)
// The callee pops the arguments, so caller and callee must agree or the stack pointer ends up
// wrong. The attribute is part of each slot's pointer type, which makes calls through the record
// follow it. Other targets leave the macro empty and use their default convention.
#define VQX_STDCALL __attribute__((stdcall))
// EAX, EDX, ECX for the first three integer arguments, the rest on the
// stack, callee pops: the convention of the legacy buffer-write slot.
#define VQX_LEGACY_CALL __attribute__((regparm(3), stdcall))
#else
#define VQX_STDCALL
#define VQX_LEGACY_CALL
#endif

namespace vqx {

// Mandatory slots are called by the wrappers without a test, so a host must fill them. Optional
// ones may stay null and are tested before use. Spare ones have no signature and only hold their
// place in the record.
enum class TSlotPresence { Mandatory, Optional, Spare };

// X(offset, name, presence, result, parameter list after the context pointer)
// The legacy write slot is listed apart because its convention differs.
#define VQX_STDCALL_SLOTS(X, LEGACY, SPARE)                                                    \
    X(0x00C, DeclareSetting, Mandatory, void, (const char* SettingName, int32_t SettingKind, void* Variable)) \
    X(0x014, AddSettingChoice, Mandatory, void, (const char* SettingName, const char* Choice))  \
    X(0x01C, SetSettingBounds, Mandatory, void, (const char* SettingName, double MinBound, double MaxBound)) \
    SPARE(0x024)                                                                                \
    SPARE(0x02C)                                                                                \
    X(0x034, SetIndicatorCaption, Mandatory, void, (const char* Caption))                       \
    X(0x03C, SetLineCount, Mandatory, void, (int32_t LineCount))                                \
    X(0x044, AllocateBuffer, Mandatory, int32_t, ())                                            \
    X(0x04C, BindLine, Mandatory, void, (int32_t LineIndex, int32_t BufferIndex))               \
    X(0x054, SetLineLook, Mandatory, void, (int32_t LineIndex, int32_t DrawKind, int32_t PenStyle, int32_t LineWidth, uint32_t LineColor)) \
    X(0x05C, SetIndicatorPane, Mandatory, void, (int32_t Pane))                                 \
    X(0x064, SetScaleBounds, Mandatory, void, (double MinBound, double MaxBound))               \
    X(0x06C, AddGuideLevel, Mandatory, void, (double LevelValue, int32_t PenStyle, int32_t LineWidth, uint32_t LineColor)) \
    X(0x074, SetBlankValue, Mandatory, void, (double BlankMarker))                              \
    X(0x07C, ReadBufferValue, Mandatory, double, (int32_t BufferIndex, int32_t HostIndex))      \
    LEGACY(0x084, WriteBufferValueLegacy, Mandatory)                                            \
    X(0x08C, BufferLength, Mandatory, int32_t, (int32_t BufferIndex))                           \
    X(0x094, BufferMaxInRange, Mandatory, double, (int32_t BufferIndex, int32_t HostIndex1, int32_t HostIndex2)) \
    X(0x09C, BufferMinInRange, Mandatory, double, (int32_t BufferIndex, int32_t HostIndex1, int32_t HostIndex2)) \
    X(0x0A4, ChartSymbol, Mandatory, const char*, ())                                           \
    X(0x0AC, PriceDecimals, Mandatory, int32_t, ())                                             \
    X(0x0B4, PriceStep, Mandatory, double, ())                                                  \
    X(0x0BC, SeriesOpen, Mandatory, double, (const char* Symbol, int32_t BarMinutes, int32_t BarIndex)) \
    X(0x0C4, SeriesClose, Mandatory, double, (const char* Symbol, int32_t BarMinutes, int32_t BarIndex)) \
    X(0x0CC, SeriesHigh, Mandatory, double, (const char* Symbol, int32_t BarMinutes, int32_t BarIndex)) \
    X(0x0D4, SeriesLow, Mandatory, double, (const char* Symbol, int32_t BarMinutes, int32_t BarIndex)) \
    SPARE(0x0DC)                                                                                \
    X(0x0E4, SeriesTime, Mandatory, double, (const char* Symbol, int32_t BarMinutes, int32_t BarIndex)) \
    X(0x0EC, SeriesBarCount, Mandatory, int32_t, (const char* Symbol, int32_t BarMinutes))      \
    X(0x0F4, BarOpen, Mandatory, double, (int32_t BarIndex))                                    \
    X(0x0FC, BarClose, Mandatory, double, (int32_t BarIndex))                                   \
    X(0x104, BarHigh, Mandatory, double, (int32_t BarIndex))                                    \
    X(0x10C, BarLow, Mandatory, double, (int32_t BarIndex))                                     \
    X(0x114, BarVolume, Mandatory, double, (int32_t BarIndex))                                  \
    X(0x11C, BarTime, Mandatory, double, (int32_t BarIndex))                                    \
    X(0x124, BarCount, Mandatory, int32_t, ())                                                  \
    X(0x12C, SetLineGlyph, Optional, void, (int32_t LineIndex, int32_t GlyphCode, int32_t Extra1, int32_t Extra2)) \
    SPARE(0x134)                                                                                \
    X(0x13C, ChartPeriod, Optional, int32_t, ())                                                \
    X(0x144, SetLineCaption, Optional, void, (int32_t LineIndex, const char* Caption))          \
    SPARE(0x14C)                                                                                \
    X(0x154, PlaceChartObject, Optional, int32_t, (const char* ChartObjectName, int32_t ObjectKind, int32_t Pane, double Time1, double Price1, double Time2, double Price2, double Time3, double Price3)) \
    X(0x15C, RemoveChartObject, Optional, void, (const char* ChartObjectName))                  \
    X(0x164, ChartObjectExists, Optional, uint32_t, (const char* ChartObjectName))              \
    SPARE(0x16C)                                                                                \
    X(0x174, SetChartObjectProp, Optional, int32_t, (const char* ChartObjectName, int32_t Prop, double PropValue)) \
    SPARE(0x17C)                                                                                \
    SPARE(0x184)                                                                                \
    X(0x18C, SetChartObjectText, Optional, int32_t, (const char* ChartObjectName, const char* ObjectText, int32_t FontSize, const char* FontName, uint32_t TextColor)) \
    X(0x194, WriteBufferValue, Optional, void, (int32_t BufferIndex, int32_t HostIndex, double Value)) \
    X(0x19C, SetLineOffset, Optional, void, (int32_t LineIndex, int32_t ShiftBars))             \
    SPARE(0x1A4)                                                                                \
    X(0x1AC, ChartObjectCount, Optional, int32_t, ())                                           \
    X(0x1B4, ChartObjectNameAt, Optional, const char*, (int32_t ObjectIndex))                   \
    X(0x1BC, SeriesBarAt, Optional, int32_t, (const char* Symbol, int32_t BarMinutes, double SeekTime, int32_t MatchMode)) \
    SPARE(0x1C4) SPARE(0x1CC) SPARE(0x1D4) SPARE(0x1DC)                                         \
    SPARE(0x1E4) SPARE(0x1EC) SPARE(0x1F4) SPARE(0x1FC)                                         \
    X(0x204, AppendBufferValue, Optional, void, (int32_t BufferIndex, double DateTime, double Value)) \
    X(0x20C, BufferItemCount, Optional, int32_t, (int32_t BufferIndex))                         \
    SPARE(0x214) SPARE(0x21C) SPARE(0x224) SPARE(0x22C)                                         \
    SPARE(0x234) SPARE(0x23C) SPARE(0x244) SPARE(0x24C)

// The single list behind the types, fields, offset checks and description table. The order of its
// rows is the memory layout, so moving, inserting or dropping one shifts the slots after it.
#define VQX_SLOTS(X, LEGACY, SPARE) VQX_STDCALL_SLOTS(X, LEGACY, SPARE)

// Written directly before a parenthesised parameter list, which then becomes this macro's
// arguments. Thus (int32_t LineCount) turns into (void* Context, int32_t LineCount), and () into
// (void* Context) with no stray comma.
#define VQX_WITH_CONTEXT(...) (void* Context __VA_OPT__(, ) __VA_ARGS__)
// Swallows the rows that a given expansion does not need.
#define VQX_NOTHING(...)

// Signature of every slot, the context pointer first.
namespace slotfn {
// For SetLineCount this yields a pointer to void(void* Context, int32_t LineCount) with the
// stdcall attribute where that applies.
#define VQX_FN_TYPE(off, name, presence, ret, params) using name = ret(VQX_STDCALL*) VQX_WITH_CONTEXT params;
// Spare rows need no type, and the legacy row is skipped because its type is spelled out by hand
// below.
VQX_SLOTS(VQX_FN_TYPE, VQX_NOTHING, VQX_NOTHING)
#undef VQX_FN_TYPE
using WriteBufferValueLegacy = void(VQX_LEGACY_CALL*)(void* Context, int32_t BufferIndex, int32_t HostIndex, double Value);
}  // namespace slotfn

// One method slot: code address, then the context pointer passed back as
// the hidden first argument. A slot is filled when its code pointer is set.
template <typename Fn>
struct TMethodSlot {
    // Typed by the slot's signature, so the compiler checks the arguments of each call made
    // through it.
    Fn Code;
    // Belongs to the host; the wrappers hand it back unchanged and never look inside.
    void* Context;
};

#pragma pack(push, 4)
// Packing to 4 bytes keeps the first slot at offset 12 even with 8-byte pointers. Natural
// alignment would put padding before it and move it to 16, and the offset checks below would fail.
struct TIntrfProcsRec {
    int32_t Size;
    // Together with Size this fills the 4 + 8 = 12 bytes before the first slot, so its length must
    // not change.
    uint8_t Reserved[8];
// The offset plays no part in placing the field; position comes from the order of the rows alone
// and is verified afterwards.
#define VQX_FIELD(off, name, presence, ret, params) TMethodSlot<slotfn::name> name;
#define VQX_LEGACY_FIELD(off, name, presence) TMethodSlot<slotfn::name> name;
// Named from the offset exactly as it is spelled in the list, for example SpareSlot_0x024. The
// void* code pointer gives it full slot width but makes it impossible to call by mistake.
#define VQX_SPARE_FIELD(off) TMethodSlot<void*> SpareSlot_##off;
    VQX_SLOTS(VQX_FIELD, VQX_LEGACY_FIELD, VQX_SPARE_FIELD)
#undef VQX_FIELD
#undef VQX_LEGACY_FIELD
#undef VQX_SPARE_FIELD
};
#pragma pack(pop)

// Offsets 0x00C to 0x24C in steps of 8 make (588 - 12) / 8 + 1 = 73 slots. It must change along
// with the list, or the size and table checks stop the build.
inline constexpr int kSlotCount = 73;
// Two pointers: 8 bytes on a 32-bit target, 16 on a 64-bit one. The checks below also rely on
// function pointers being as wide as void*.
inline constexpr std::size_t kSlotWidth = sizeof(TMethodSlot<void*>);
inline constexpr std::size_t kFirstSlotOffset = 0x0C;

// Index of the slot at a 32-bit offset (the record's own numbering).
constexpr int SlotIndexOfOffset(int offset) { return (offset - 0x0C) / 8; }

// Where each slot lies: at its 32-bit offset on 32-bit Windows, and in the
// same order with pointer-width slots elsewhere.
#define VQX_ASSERT_OFFSET(off, name, ...)                                             \
    static_assert(offsetof(TIntrfProcsRec, name) ==                                    \
                      kFirstSlotOffset + static_cast<std::size_t>(SlotIndexOfOffset(off)) * kSlotWidth, \
                  "slot " #name " is not at its offset");
// Pastes the same field name as VQX_SPARE_FIELD does, so that unused slots are checked as strictly
// as the used ones.
#define VQX_ASSERT_SPARE(off) VQX_ASSERT_OFFSET(off, SpareSlot_##off)
// Checks each row at compile time. ReadBufferValue at 0x07C, which is 124, has index (124 - 12) /
// 8 = 14, so it must lie at 12 + 14 * 8 = 124 with 4-byte pointers and at 12 + 14 * 16 = 236 with
// 8-byte ones. A swapped or missing row makes the two sides differ.
VQX_SLOTS(VQX_ASSERT_OFFSET, VQX_ASSERT_OFFSET, VQX_ASSERT_SPARE)
#undef VQX_ASSERT_OFFSET
#undef VQX_ASSERT_SPARE
static_assert(sizeof(TIntrfProcsRec) == kFirstSlotOffset + kSlotCount * kSlotWidth, "record size");
#if defined(__i386__)
// 12 + 73 * 8 = 596. The literal catches a changed layout even if kSlotCount was adjusted to match
// it.
static_assert(sizeof(TIntrfProcsRec) == 596, "the 32-bit record is 596 bytes");
#endif

// Slot descriptions for whoever needs to walk the table (the stand-in host).
struct TSlotInfo {
    // Always the 32-bit offset, even on a 64-bit target. To reach the slot there, convert it with
    // SlotIndexOfOffset and multiply by kSlotWidth.
    int Offset;
    // Unused slots all share the text "SpareSlot", so only Offset tells them apart.
    const char* Name;
    // This table is the one expansion that keeps the presence column; the record itself does not
    // carry it.
    TSlotPresence Presence;
};
// Rows follow the list's order, so entry i describes slot i of the record: entry 0 is
// DeclareSetting, entry 1 AddSettingChoice.
inline constexpr TSlotInfo kSlotTable[] = {
#define VQX_INFO(off, name, presence, ...) {off, #name, TSlotPresence::presence},
#define VQX_INFO_SPARE(off) {off, "SpareSlot", TSlotPresence::Spare},
    VQX_SLOTS(VQX_INFO, VQX_INFO, VQX_INFO_SPARE)
#undef VQX_INFO
#undef VQX_INFO_SPARE
};
// Ties the number of rows to kSlotCount, so code walking the table by that count stays within the
// array.
static_assert(sizeof(kSlotTable) / sizeof(kSlotTable[0]) == kSlotCount, "73 slots");

}  // namespace vqx
