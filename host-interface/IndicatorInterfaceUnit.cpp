/*
 * Forwards indicator calls to function pointers that the host stores in the exported
 * IntrfProcsRec. Library load clears the record and creates the buffer list; the host must then
 * fill the slots before a wrapper can call through them. Mandatory slots are called directly,
 * while each Optional slot is tested first and has a fallback or is skipped. Registration also
 * records Double settings and their bounds in DoubleSettings, which HoldSettingsToTheirBounds
 * later checks against the live variables. Buffer wrappers hold only a host handle and turn bar
 * indices, newest first, into host positions, oldest first.
 */
#include "IndicatorInterfaceUnit.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#if defined(_WIN32)
vqx::TIntrfProcsRec IntrfProcsRec;
#else
// Default visibility keeps the symbol exported even when the library is built with hidden symbols;
// extern "C" keeps its name unmangled for lookup by name.
__attribute__((visibility("default"))) vqx::TIntrfProcsRec IntrfProcsRec;
#endif
}

// Stands outside the unnamed namespace because the header forward-declares it for the BufferList
// pointer.
class TBufferList {
public:
    // Each buffer lives in its own heap object, so pointers handed out by NewLineBuffer stay valid
    // when the vector grows. They end when FinalizeIndicatorInterfaceUnit deletes the list.
    std::vector<std::unique_ptr<TIndexBuffer>> Items;
};

TBufferList* BufferList = nullptr;
TBuffersArray* BuffersArray = nullptr;

namespace {

// A Double setting with its declared bounds. A stored NaN or infinity lies
// beyond anything a plug-in computes with; finite values beyond the bounds
// follow each plug-in's own rules.
struct TBoundedDouble {
    // An owned copy, since the caller's string_view may refer to a temporary.
    std::string Name;
    // Points at the plug-in's own variable, which must stay alive until the settings are
    // forgotten.
    double* Variable;
    // Stays false until SetSettingBounds names this setting; until then the setting is left
    // unchecked.
    bool Bounded = false;
    double MinBound = 0, MaxBound = 0;
};
std::vector<TBoundedDouble> DoubleSettings;

void RememberSetting(std::string_view SettingName, TSettingKind SettingKind, void* Variable) {
    // Other kinds are not tracked: only a double can hold NaN or infinity, and the cast below is
    // valid only for skDouble.
    if (SettingKind == skDouble && Variable)
        DoubleSettings.push_back({std::string(SettingName), static_cast<double*>(Variable)});
}

void RememberBounds(std::string_view SettingName, double MinBound, double MaxBound) {
    // Works only on settings already declared, so DeclareSetting must come before
    // SetSettingBounds. Entries sharing a name all get the bounds, and a repeated call replaces
    // the earlier ones.
    for (auto& s : DoubleSettings)
        if (s.Name == SettingName) {
            s.Bounded = true;
            s.MinBound = MinBound;
            s.MaxBound = MaxBound;
        }
}

// Calls a slot with its context pointer as the hidden first argument.
#define VQX_CALL(slot, ...) IntrfProcsRec.slot.Code(IntrfProcsRec.slot.Context __VA_OPT__(, ) __VA_ARGS__)
// The record is zeroed at load, so a slot the host leaves alone keeps a null Code and counts as
// not filled.
#define VQX_FILLED(slot) (IntrfProcsRec.slot.Code != nullptr)

// A text for the host: NUL-terminated, never null, valid until the wrapper
// returns. The plug-ins' own texts are already UTF-8 (or plain ASCII).
class HostText {
public:
    // The copy supplies the terminating NUL that a string_view need not have.
    explicit HostText(std::string_view text) : text_(text) {}
    const char* c_str() const { return text_.c_str(); }

private:
    std::string text_;
};

// Copies at once, so the result does not depend on how long the host keeps its text; null becomes
// an empty string.
std::string CopyHostText(const char* text) { return text ? std::string(text) : std::string(); }

// Keeps bits 0 to 6, so the result lies in 0..127: 10 stays 10, while 130 becomes 2.
int32_t Low7(int32_t value) { return value & 0x7F; }

// Runs the unit's initialisation and finalisation with the library's own.
struct UnitLifetime {
    UnitLifetime() { InitializeIndicatorInterfaceUnit(); }
    ~UnitLifetime() { FinalizeIndicatorInterfaceUnit(); }
};
// Defined after DoubleSettings, so it is destroyed before it, and the finaliser can still clear a
// living vector.
UnitLifetime unitLifetime;

}  // namespace

void InitializeIndicatorInterfaceUnit() {
    // Must run before the host fills the record, because it wipes every slot.
    std::memset(&IntrfProcsRec, 0, sizeof IntrfProcsRec);
    // Set after the wipe, which would otherwise reset it to 0. It is 596 with 4-byte pointers and
    // 1180 with 8-byte pointers.
    IntrfProcsRec.Size = static_cast<int32_t>(sizeof IntrfProcsRec);
    // The null tests keep a repeated call from replacing, and so leaking, the existing objects.
    if (!BufferList) BufferList = new TBufferList;
    if (!BuffersArray) BuffersArray = new TBuffersArray;
}

void FinalizeIndicatorInterfaceUnit() {
    DoubleSettings.clear();
    delete BufferList;
    // Nulling the pointer lets BufferListCount, GetBuffer and WriteBlankToEveryBuffer answer
    // harmlessly after the list is gone.
    BufferList = nullptr;
    delete BuffersArray;
    BuffersArray = nullptr;
}

// Run at the start of Init so that a repeated Init does not pile up entries from the previous
// registration.
void ForgetDeclaredSettings() { DoubleSettings.clear(); }

bool HoldSettingsToTheirBounds() {
    bool usable = true;
    // The loop goes on after a NaN, so the remaining infinite settings are still replaced. With
    // bounds 1 to 50, +infinity becomes 50 and -infinity becomes 1, while a finite 70 is left as
    // it is.
    for (const auto& s : DoubleSettings) {
        if (!s.Bounded) continue;
        if (std::isnan(*s.Variable))
            usable = false;
        else if (std::isinf(*s.Variable))
            *s.Variable = *s.Variable < 0 ? s.MinBound : s.MaxBound;
    }
    return usable;
}

void WriteBlankToEveryBuffer(int32_t index) {
    if (!BufferList) return;
    // Calculate calls this from its own catch handler, where a further exception would escape into
    // the host.
    try {
        // Writes the constant BlankValue, whatever marker was passed to SetBlankValue.
        for (const auto& buffer : BufferList->Items) buffer->SetValue(index, BlankValue);
    } catch (...) {
    }
}

int32_t BufferListCount() { return BufferList ? static_cast<int32_t>(BufferList->Items.size()) : 0; }

// Frees the text held in *HeldText and stores a malloc copy of NewText there, also returning it.
// *HeldText must be null or come from malloc, and NewText must not point into the old text, which
// is released before the copy is made. A null HeldText just yields a new copy that the caller
// owns.
char* ReplaceHeldText(char** HeldText, const char* NewText) {
    if (HeldText) {
        std::free(*HeldText);
        *HeldText = nullptr;
    }
    // A null NewText is treated as empty, so the result is still an allocated one-byte text.
    const char* source = NewText ? NewText : "";
    const std::size_t length = std::strlen(source);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    // If malloc fails, both the held pointer and the return value end up null.
    if (copy) std::memcpy(copy, source, length + 1);
    if (HeldText) *HeldText = copy;
    return copy;
}

// --- TIndexBuffer --------------------------------------------------------------

int32_t TIndexBuffer::PositionOf(int32_t index, int32_t n) const {
    // 64-bit and held to the 32-bit range: no index wraps to a position
    // inside the buffer.
    const int64_t position = static_cast<int64_t>(n) - 1 - index;
    // With n = 100, index 0 gives position 99 and index 99 gives 0. Index 100 would give -1 and is
    // held to 0, the oldest value; an empty buffer also gives 0 for index 0.
    if (position < 0) return 0;
    // Only negative indices reach this far: with n = 100, the lowest int32_t gives 2147483747,
    // which would not fit the return type.
    return position > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                           : static_cast<int32_t>(position);
}

int32_t TIndexBuffer::count() const { return VQX_CALL(BufferLength, fBufferIndex); }

int32_t TIndexBuffer::ItemsCount() const {
    return VQX_FILLED(BufferItemCount) ? VQX_CALL(BufferItemCount, fBufferIndex) : 0;
}

double TIndexBuffer::GetValue(int32_t index) const {
    return VQX_CALL(ReadBufferValue, fBufferIndex, PositionOf(index, count()));
}

void TIndexBuffer::SetValue(int32_t index, double Value) {
    // Worked out once, before the slot is chosen, so both write paths address the same element.
    const int32_t position = PositionOf(index, count());
    // Prefers the Optional stdcall slot and falls back to the Mandatory legacy one, whose
    // different calling convention is carried by its slot type.
    if (VQX_FILLED(WriteBufferValue))
        VQX_CALL(WriteBufferValue, fBufferIndex, position, Value);
    else
        VQX_CALL(WriteBufferValueLegacy, fBufferIndex, position, Value);
}

double TIndexBuffer::GetMax(int32_t index1, int32_t index2) const {
    // One count serves both ends, so they are converted against the same length. The order flips:
    // with n = 100, indices 0 and 9 become positions 99 and 90.
    const int32_t n = count();
    return VQX_CALL(BufferMaxInRange, fBufferIndex, PositionOf(index1, n), PositionOf(index2, n));
}

double TIndexBuffer::GetMin(int32_t index1, int32_t index2) const {
    const int32_t n = count();
    return VQX_CALL(BufferMinInRange, fBufferIndex, PositionOf(index1, n), PositionOf(index2, n));
}

void TIndexBuffer::AddValue(TDateTime DateTime, double value) {
    // Passes a time instead of a position, so no index conversion is needed; without the slot the
    // value is dropped.
    if (VQX_FILLED(AppendBufferValue)) VQX_CALL(AppendBufferValue, fBufferIndex, DateTime, value);
}

// Searches by the host's handle, not by place in the list, and returns null when no buffer carries
// that handle.
TIndexBuffer* TBuffersArray::GetBuffer(int32_t index) const {
    if (!BufferList) return nullptr;
    for (const auto& buffer : BufferList->Items)
        if (buffer->BufferIndex() == index) return buffer.get();
    return nullptr;
}

// --- Registration ----------------------------------------------------------------

void SetIndicatorCaption(std::string_view Caption) {
    HostText text(Caption);
    VQX_CALL(SetIndicatorCaption, text.c_str());
}

void SetIndicatorPane(TIndicatorPane Pane) { VQX_CALL(SetIndicatorPane, Low7(Pane)); }

void SetScaleBounds(double MinBound, double MaxBound) { VQX_CALL(SetScaleBounds, MinBound, MaxBound); }

void AddGuideLevel(double LevelValue, TLinePenStyle PenStyle, int32_t LineWidth, TColor LineColor) {
    VQX_CALL(AddGuideLevel, LevelValue, Low7(PenStyle), LineWidth, LineColor);
}

void SetBlankValue(double BlankMarker) { VQX_CALL(SetBlankValue, BlankMarker); }

void SetLineCount(int32_t LineCount) { VQX_CALL(SetLineCount, LineCount); }

TIndexBuffer* NewLineBuffer() {
    const int32_t handle = VQX_CALL(AllocateBuffer);
    // BufferList must exist here, so this is usable only between initialisation and finalisation.
    // The list owns the wrapper; callers must not delete the returned pointer.
    BufferList->Items.push_back(std::unique_ptr<TIndexBuffer>(TIndexBuffer::create(handle)));
    return BufferList->Items.back().get();
}

void BindLine(int32_t LineIndex, TIndexBuffer* LineBuffer) {
    // The host knows buffers only by handle, so the handle is passed rather than the pointer;
    // LineBuffer must not be null.
    VQX_CALL(BindLine, LineIndex, LineBuffer->BufferIndex());
}

void SetLineLook(int32_t LineIndex, TLineDrawKind DrawKind, TLinePenStyle PenStyle, int32_t LineWidth,
                 TColor LineColor) {
    VQX_CALL(SetLineLook, LineIndex, Low7(DrawKind), Low7(PenStyle), LineWidth, LineColor);
}

void SetLineGlyph(int32_t LineIndex, TGlyphCode GlyphCode, int32_t Extra1, int32_t Extra2) {
    if (VQX_FILLED(SetLineGlyph)) VQX_CALL(SetLineGlyph, LineIndex, GlyphCode, Extra1, Extra2);
}

void SetLineCaption(int32_t LineIndex, std::string_view Caption) {
    if (!VQX_FILLED(SetLineCaption)) return;
    HostText text(Caption);
    VQX_CALL(SetLineCaption, LineIndex, text.c_str());
}

void SetLineOffset(int32_t LineIndex, int32_t ShiftBars) {
    if (VQX_FILLED(SetLineOffset)) VQX_CALL(SetLineOffset, LineIndex, ShiftBars);
}

void DeclareSetting(std::string_view SettingName, TSettingKind SettingKind, void* Variable) {
    // Recorded before the host is told, so a following SetSettingBounds finds the entry.
    RememberSetting(SettingName, SettingKind, Variable);
    HostText name(SettingName);
    // Narrowed to one byte and widened again, so the host receives a value from 0 to 255. It also
    // receives the variable's address, not a copy of its value.
    VQX_CALL(DeclareSetting, name.c_str(), static_cast<int32_t>(static_cast<uint8_t>(SettingKind)), Variable);
}

void DeclareChoiceSetting(std::string_view SettingName, int32_t& Variable, std::span<const char* const> Choices,
                          int32_t DefaultIndex) {
    DeclareSetting(SettingName, skChoice, &Variable);
    // The setting is declared first because choices are attached to it by name. A null choice is
    // sent as an empty text, which keeps the later choices at their indices.
    for (const char* choice : Choices) AddSettingChoice(SettingName, choice ? choice : "");
    // Stored after the host has the address: the host reads it after registration.
    if (DefaultIndex != -1 && DefaultIndex >= 0 && static_cast<std::size_t>(DefaultIndex) < Choices.size())
        Variable = DefaultIndex;
}

void DeclareChoiceSetting(std::string_view SettingName, int32_t& Variable,
                          std::initializer_list<const char*> Choices, int32_t DefaultIndex) {
    // The span only borrows the list's array, which lives until this call returns.
    DeclareChoiceSetting(SettingName, Variable, std::span<const char* const>(Choices.begin(), Choices.size()),
                         DefaultIndex);
}

void DeclareColorSetting(std::string_view SettingName, TColor* Variable) {
    DeclareSetting(SettingName, skColor, Variable);
}

void DeclareSettingGroup(std::string_view Caption) {
    HostText text(Caption);
    // A group has no variable, so it goes straight to the host with a null address and is not
    // remembered.
    VQX_CALL(DeclareSetting, text.c_str(), static_cast<int32_t>(skGroup), nullptr);
}

void AddSettingChoice(std::string_view SettingName, std::string_view Choice) {
    HostText name(SettingName), choice(Choice);
    VQX_CALL(AddSettingChoice, name.c_str(), choice.c_str());
}

void SetSettingBounds(std::string_view SettingName, double MinBound, double MaxBound) {
    RememberBounds(SettingName, MinBound, MaxBound);
    HostText name(SettingName);
    VQX_CALL(SetSettingBounds, name.c_str(), MinBound, MaxBound);
}

// --- Chart bars ------------------------------------------------------------------
// A Double result arrives on the x87 stack and is returned as a Double.

double BarOpen(int32_t BarIndex) { return VQX_CALL(BarOpen, BarIndex); }
double BarHigh(int32_t BarIndex) { return VQX_CALL(BarHigh, BarIndex); }
double BarLow(int32_t BarIndex) { return VQX_CALL(BarLow, BarIndex); }
double BarClose(int32_t BarIndex) { return VQX_CALL(BarClose, BarIndex); }
double BarVolume(int32_t BarIndex) { return VQX_CALL(BarVolume, BarIndex); }
TDateTime BarTime(int32_t BarIndex) { return VQX_CALL(BarTime, BarIndex); }
int32_t BarCount() { return VQX_CALL(BarCount); }

// --- Symbol, series, chart period ---------------------------------------------------

double SeriesOpen(const std::string& Symbol, int32_t BarMinutes, int32_t BarIndex) {
    return VQX_CALL(SeriesOpen, Symbol.c_str(), BarMinutes, BarIndex);
}
double SeriesHigh(const std::string& Symbol, int32_t BarMinutes, int32_t BarIndex) {
    return VQX_CALL(SeriesHigh, Symbol.c_str(), BarMinutes, BarIndex);
}
double SeriesLow(const std::string& Symbol, int32_t BarMinutes, int32_t BarIndex) {
    return VQX_CALL(SeriesLow, Symbol.c_str(), BarMinutes, BarIndex);
}
double SeriesClose(const std::string& Symbol, int32_t BarMinutes, int32_t BarIndex) {
    return VQX_CALL(SeriesClose, Symbol.c_str(), BarMinutes, BarIndex);
}
TDateTime SeriesTime(const std::string& Symbol, int32_t BarMinutes, int32_t BarIndex) {
    return VQX_CALL(SeriesTime, Symbol.c_str(), BarMinutes, BarIndex);
}
int32_t SeriesBarCount(const std::string& Symbol, int32_t BarMinutes) {
    return VQX_CALL(SeriesBarCount, Symbol.c_str(), BarMinutes);
}
int32_t SeriesBarAt(const std::string& Symbol, int32_t BarMinutes, TDateTime SeekTime, int32_t MatchMode) {
    // -1 cannot be mistaken for bar 0, the newest.
    if (!VQX_FILLED(SeriesBarAt)) return -1;
    return VQX_CALL(SeriesBarAt, Symbol.c_str(), BarMinutes, SeekTime, MatchMode);
}
std::string ChartSymbol() { return CopyHostText(VQX_CALL(ChartSymbol)); }
double PriceStep() { return VQX_CALL(PriceStep); }
int32_t PriceDecimals() { return VQX_CALL(PriceDecimals); }
int32_t ChartPeriod() { return VQX_FILLED(ChartPeriod) ? VQX_CALL(ChartPeriod) : 1; }

// --- Chart objects ------------------------------------------------------------------

int32_t PlaceChartObject(const std::string& ChartObjectName, TChartObjectKind ObjectKind, int32_t Pane,
                         TDateTime Time1, double Price1, TDateTime Time2, double Price2, TDateTime Time3,
                         double Price3) {
    if (!VQX_FILLED(PlaceChartObject)) return 0;
    return VQX_CALL(PlaceChartObject, ChartObjectName.c_str(), static_cast<int32_t>(ObjectKind), Pane, Time1,
                    Price1, Time2, Price2, Time3, Price3);
}

void RemoveChartObject(const std::string& ChartObjectName) {
    if (VQX_FILLED(RemoveChartObject)) VQX_CALL(RemoveChartObject, ChartObjectName.c_str());
}

bool ChartObjectExists(const std::string& ChartObjectName) {
    if (!VQX_FILLED(ChartObjectExists)) return false;
    // Only the low byte of the 32-bit result counts: 0x100 reads as false, 0x101 as true.
    return (VQX_CALL(ChartObjectExists, ChartObjectName.c_str()) & 0xFFu) != 0;
}

int32_t SetChartObjectProp(const std::string& ChartObjectName, TChartObjectProp Prop, double PropValue) {
    if (!VQX_FILLED(SetChartObjectProp)) return 0;
    return VQX_CALL(SetChartObjectProp, ChartObjectName.c_str(), static_cast<int32_t>(Prop), PropValue);
}

int32_t SetChartObjectText(const std::string& ChartObjectName, const std::string& ObjectText, int32_t FontSize,
                           const std::string& FontName, TColor TextColor) {
    if (!VQX_FILLED(SetChartObjectText)) return 0;
    return VQX_CALL(SetChartObjectText, ChartObjectName.c_str(), ObjectText.c_str(), FontSize, FontName.c_str(),
                    TextColor);
}

int32_t ChartObjectCount() { return VQX_FILLED(ChartObjectCount) ? VQX_CALL(ChartObjectCount) : 0; }

std::string ChartObjectNameAt(int32_t ObjectIndex) {
    // An empty name stands for a host without this slot, as it does for a null answer.
    if (!VQX_FILLED(ChartObjectNameAt)) return std::string();
    return CopyHostText(VQX_CALL(ChartObjectNameAt, ObjectIndex));
}
