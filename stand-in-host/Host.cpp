#include "Host.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "PluginLibrary.h"
#include "SlotTable.h"


namespace standin {

using vqx::SlotIndexOfOffset;

namespace {
std::string Text(const char* text) { return text ? std::string(text) : std::string("<null>"); }
std::string Num(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}
}  // namespace

// Each slot counts its call and forwards to the host behind the context.
struct THost::Slots {
    static THost& H(void* context) { return *static_cast<THost*>(context); }

#define VQX_SLOT_INDEX(name) (static_cast<int>(offsetof(vqx::TIntrfProcsRec, name) - vqx::kFirstSlotOffset) / static_cast<int>(vqx::kSlotWidth))
#define VQX_ENTER(name) THost& host = H(Context); host.Count(VQX_SLOT_INDEX(name))

    // --- settings and registration ---
    static void VQX_STDCALL DeclareSetting(void* Context, const char* SettingName, int32_t SettingKind, void* Variable) {
        VQX_ENTER(DeclareSetting);
        auto& r = host.registration_;
        if (SettingKind == 9) {
            host.currentGroup_ = Text(SettingName);
            r.Groups.push_back(host.currentGroup_);
            r.Calls.push_back("DeclareSettingGroup " + host.currentGroup_);
            return;
        }
        TSettingRecord s;
        s.Name = Text(SettingName);
        s.Kind = SettingKind;
        s.Variable = Variable;
        s.Group = host.currentGroup_;
        r.Settings.push_back(s);
        r.Calls.push_back("DeclareSetting " + s.Name + " kind " + std::to_string(SettingKind));
    }
    static void VQX_STDCALL AddSettingChoice(void* Context, const char* SettingName, const char* Choice) {
        VQX_ENTER(AddSettingChoice);
        TSettingRecord* s = host.registration_.FindSetting(Text(SettingName));
        host.registration_.Calls.push_back("AddSettingChoice " + Text(SettingName) + " " + Text(Choice));
        if (!s) {
            host.violations_.Add(TViolationKind::UndeclaredSetting, "AddSettingChoice", Text(SettingName));
            return;
        }
        s->Choices.push_back(Text(Choice));
    }
    static void VQX_STDCALL SetSettingBounds(void* Context, const char* SettingName, double MinBound, double MaxBound) {
        VQX_ENTER(SetSettingBounds);
        TSettingRecord* s = host.registration_.FindSetting(Text(SettingName));
        host.registration_.Calls.push_back("SetSettingBounds " + Text(SettingName) + " " + Num(MinBound) + " " +
                                           Num(MaxBound));
        if (!s) {
            host.violations_.Add(TViolationKind::UndeclaredSetting, "SetSettingBounds", Text(SettingName));
            return;
        }
        s->Bounds = std::make_pair(MinBound, MaxBound);
    }
    static void VQX_STDCALL SetIndicatorCaption(void* Context, const char* Caption) {
        VQX_ENTER(SetIndicatorCaption);
        host.registration_.Caption = Text(Caption);
        host.registration_.Calls.push_back("SetIndicatorCaption " + Text(Caption));
    }
    static void VQX_STDCALL SetLineCount(void* Context, int32_t LineCount) {
        VQX_ENTER(SetLineCount);
        host.registration_.LineCount = LineCount;
        host.registration_.Lines.assign(static_cast<size_t>(std::clamp(LineCount, 0, 4096)), TLineRecord{});
        host.registration_.Calls.push_back("SetLineCount " + std::to_string(LineCount));
    }
    static int32_t VQX_STDCALL AllocateBuffer(void* Context) {
        VQX_ENTER(AllocateBuffer);
        const int32_t handle = host.buffers_.Allocate(host.ChartBarCount(), host.Blank());
        host.registration_.Buffers.push_back(handle);
        host.registration_.Calls.push_back("AllocateBuffer " + std::to_string(handle));
        return handle;
    }
    static void VQX_STDCALL BindLine(void* Context, int32_t LineIndex, int32_t BufferIndex) {
        VQX_ENTER(BindLine);
        host.registration_.Calls.push_back("BindLine " + std::to_string(LineIndex) + " " + std::to_string(BufferIndex));
        if (!host.buffers_.Find(BufferIndex)) {
            host.violations_.Add(TViolationKind::UnknownBuffer, "BindLine", "handle " + std::to_string(BufferIndex));
            return;
        }
        if (TLineRecord* line = host.LineAt("BindLine", LineIndex)) line->BufferHandle = BufferIndex;
    }
    static void VQX_STDCALL SetLineLook(void* Context, int32_t LineIndex, int32_t DrawKind, int32_t PenStyle,
                                        int32_t LineWidth, uint32_t LineColor) {
        VQX_ENTER(SetLineLook);
        host.registration_.Calls.push_back("SetLineLook " + std::to_string(LineIndex));
        if (TLineRecord* line = host.LineAt("SetLineLook", LineIndex))
            line->Look = TLineLook{DrawKind, PenStyle, LineWidth, LineColor};
    }
    static void VQX_STDCALL SetIndicatorPane(void* Context, int32_t Pane) {
        VQX_ENTER(SetIndicatorPane);
        host.registration_.Pane = Pane;
        host.registration_.Calls.push_back("SetIndicatorPane " + std::to_string(Pane));
    }
    static void VQX_STDCALL SetScaleBounds(void* Context, double MinBound, double MaxBound) {
        VQX_ENTER(SetScaleBounds);
        host.registration_.ScaleBounds = std::make_pair(MinBound, MaxBound);
        host.registration_.Calls.push_back("SetScaleBounds " + Num(MinBound) + " " + Num(MaxBound));
    }
    static void VQX_STDCALL AddGuideLevel(void* Context, double LevelValue, int32_t PenStyle, int32_t LineWidth,
                                          uint32_t LineColor) {
        VQX_ENTER(AddGuideLevel);
        host.registration_.GuideLevels.push_back(TGuideLevel{LevelValue, PenStyle, LineWidth, LineColor});
        host.registration_.Calls.push_back("AddGuideLevel " + Num(LevelValue));
    }
    static void VQX_STDCALL SetBlankValue(void* Context, double BlankMarker) {
        VQX_ENTER(SetBlankValue);
        host.registration_.BlankMarker = BlankMarker;
        host.registration_.Calls.push_back("SetBlankValue " + Num(BlankMarker));
    }
    static void VQX_STDCALL SetLineGlyph(void* Context, int32_t LineIndex, int32_t GlyphCode, int32_t Extra1,
                                         int32_t Extra2) {
        VQX_ENTER(SetLineGlyph);
        host.registration_.Calls.push_back("SetLineGlyph " + std::to_string(LineIndex) + " " + std::to_string(GlyphCode));
        if (TLineRecord* line = host.LineAt("SetLineGlyph", LineIndex)) line->Glyph = TLineGlyph{GlyphCode, Extra1, Extra2};
    }
    static void VQX_STDCALL SetLineCaption(void* Context, int32_t LineIndex, const char* Caption) {
        VQX_ENTER(SetLineCaption);
        host.registration_.Calls.push_back("SetLineCaption " + std::to_string(LineIndex) + " " + Text(Caption));
        if (TLineRecord* line = host.LineAt("SetLineCaption", LineIndex)) line->Caption = Text(Caption);
    }
    static void VQX_STDCALL SetLineOffset(void* Context, int32_t LineIndex, int32_t ShiftBars) {
        VQX_ENTER(SetLineOffset);
        host.registration_.Calls.push_back("SetLineOffset " + std::to_string(LineIndex) + " " + std::to_string(ShiftBars));
        if (TLineRecord* line = host.LineAt("SetLineOffset", LineIndex)) line->Offset = ShiftBars;
    }

    // --- value buffers ---
    static TValueBuffer* Buffer(THost& host, const char* slot, int32_t handle) {
        TValueBuffer* buffer = host.buffers_.Find(handle);
        if (!buffer) host.violations_.Add(TViolationKind::UnknownBuffer, slot, "handle " + std::to_string(handle));
        return buffer;
    }
    static bool Position(THost& host, const char* slot, const TValueBuffer& buffer, int32_t position) {
        if (position >= 0 && static_cast<size_t>(position) < buffer.Values.size()) return true;
        host.violations_.Add(TViolationKind::BufferPositionOutOfRange, slot,
                             "position " + std::to_string(position) + " of " + std::to_string(buffer.Values.size()));
        return false;
    }
    static double VQX_STDCALL ReadBufferValue(void* Context, int32_t BufferIndex, int32_t HostIndex) {
        VQX_ENTER(ReadBufferValue);
        TValueBuffer* buffer = Buffer(host, "ReadBufferValue", BufferIndex);
        if (!buffer || !Position(host, "ReadBufferValue", *buffer, HostIndex)) return 0.0;
        const auto at = static_cast<size_t>(HostIndex);
        if (!buffer->Written[at])
            host.violations_.Add(TViolationKind::UnwrittenRead, "ReadBufferValue",
                                 "buffer " + std::to_string(BufferIndex) + " position " + std::to_string(HostIndex));
        return buffer->Values[at];
    }
    static void Write(THost& host, const char* slot, int32_t BufferIndex, int32_t HostIndex, double Value) {
        TValueBuffer* buffer = Buffer(host, slot, BufferIndex);
        if (!buffer || !Position(host, slot, *buffer, HostIndex)) return;
        if (!std::isfinite(Value))
            host.violations_.Add(TViolationKind::NonFiniteValue, slot,
                                 "buffer " + std::to_string(BufferIndex) + " position " + std::to_string(HostIndex));
        const auto at = static_cast<size_t>(HostIndex);
        buffer->Values[at] = Value;
        buffer->Written[at] = 1;
    }
    static void VQX_LEGACY_CALL WriteBufferValueLegacy(void* Context, int32_t BufferIndex, int32_t HostIndex,
                                                       double Value) {
        VQX_ENTER(WriteBufferValueLegacy);
        Write(host, "WriteBufferValueLegacy", BufferIndex, HostIndex, Value);
    }
    static void VQX_STDCALL WriteBufferValue(void* Context, int32_t BufferIndex, int32_t HostIndex, double Value) {
        VQX_ENTER(WriteBufferValue);
        Write(host, "WriteBufferValue", BufferIndex, HostIndex, Value);
    }
    static int32_t VQX_STDCALL BufferLength(void* Context, int32_t BufferIndex) {
        VQX_ENTER(BufferLength);
        TValueBuffer* buffer = Buffer(host, "BufferLength", BufferIndex);
        return buffer ? static_cast<int32_t>(buffer->Values.size()) : 0;
    }
    static double Extreme(THost& host, const char* slot, int32_t handle, int32_t a, int32_t b, bool max) {
        TValueBuffer* buffer = Buffer(host, slot, handle);
        if (!buffer || !Position(host, slot, *buffer, a) || !Position(host, slot, *buffer, b)) return 0.0;
        const auto lo = static_cast<size_t>(std::min(a, b)), hi = static_cast<size_t>(std::max(a, b));
        double best = buffer->Values[lo];
        for (size_t i = lo; i <= hi; ++i) best = max ? std::max(best, buffer->Values[i]) : std::min(best, buffer->Values[i]);
        return best;
    }
    static double VQX_STDCALL BufferMaxInRange(void* Context, int32_t BufferIndex, int32_t HostIndex1, int32_t HostIndex2) {
        VQX_ENTER(BufferMaxInRange);
        return Extreme(host, "BufferMaxInRange", BufferIndex, HostIndex1, HostIndex2, true);
    }
    static double VQX_STDCALL BufferMinInRange(void* Context, int32_t BufferIndex, int32_t HostIndex1, int32_t HostIndex2) {
        VQX_ENTER(BufferMinInRange);
        return Extreme(host, "BufferMinInRange", BufferIndex, HostIndex1, HostIndex2, false);
    }
    static void VQX_STDCALL AppendBufferValue(void* Context, int32_t BufferIndex, double DateTime, double Value) {
        VQX_ENTER(AppendBufferValue);
        if (TValueBuffer* buffer = Buffer(host, "AppendBufferValue", BufferIndex))
            buffer->Appended.emplace_back(DateTime, Value);
    }
    static int32_t VQX_STDCALL BufferItemCount(void* Context, int32_t BufferIndex) {
        VQX_ENTER(BufferItemCount);
        TValueBuffer* buffer = Buffer(host, "BufferItemCount", BufferIndex);
        return buffer ? static_cast<int32_t>(buffer->Appended.size()) : 0;
    }

    // --- symbol and series ---
    static const char* VQX_STDCALL ChartSymbol(void* Context) {
        VQX_ENTER(ChartSymbol);
        return host.options_.Symbol.c_str();
    }
    static int32_t VQX_STDCALL PriceDecimals(void* Context) {
        VQX_ENTER(PriceDecimals);
        return host.options_.PriceDecimals;
    }
    static double VQX_STDCALL PriceStep(void* Context) {
        VQX_ENTER(PriceStep);
        return host.options_.PriceStep;
    }
    static const TPeriodSeries* SeriesOf(THost& host, const char* Symbol, int32_t BarMinutes) {
        if (!Symbol || host.options_.Symbol != Symbol) return nullptr;
        return host.market_.Series(BarMinutes);
    }
    static const TBar* SeriesBar(THost& host, const char* slot, const char* Symbol, int32_t BarMinutes, int32_t BarIndex) {
        const TPeriodSeries* series = SeriesOf(host, Symbol, BarMinutes);
        if (!series || BarIndex < 0 || BarIndex >= series->Count()) {
            host.violations_.Add(TViolationKind::SeriesIndexOutOfRange, slot,
                                 Text(Symbol) + " M" + std::to_string(BarMinutes) + " index " + std::to_string(BarIndex) +
                                     " of " + std::to_string(series ? series->Count() : 0));
            return nullptr;
        }
        return &series->At(BarIndex);
    }
#define VQX_SERIES_SLOT(name, field)                                                                        \
    static double VQX_STDCALL name(void* Context, const char* Symbol, int32_t BarMinutes, int32_t BarIndex) { \
        VQX_ENTER(name);                                                                                     \
        const TBar* bar = SeriesBar(host, #name, Symbol, BarMinutes, BarIndex);                              \
        return bar ? bar->field : 0.0;                                                                       \
    }
    VQX_SERIES_SLOT(SeriesOpen, Open)
    VQX_SERIES_SLOT(SeriesHigh, High)
    VQX_SERIES_SLOT(SeriesLow, Low)
    VQX_SERIES_SLOT(SeriesClose, Close)
    VQX_SERIES_SLOT(SeriesTime, Time)
    static int32_t VQX_STDCALL SeriesBarCount(void* Context, const char* Symbol, int32_t BarMinutes) {
        VQX_ENTER(SeriesBarCount);
        const TPeriodSeries* series = SeriesOf(host, Symbol, BarMinutes);
        return series ? series->Count() : 0;
    }
    static int32_t VQX_STDCALL SeriesBarAt(void* Context, const char* Symbol, int32_t BarMinutes, double SeekTime,
                                           int32_t) {
        VQX_ENTER(SeriesBarAt);
        const TPeriodSeries* series = SeriesOf(host, Symbol, BarMinutes);
        return series ? series->BarAt(SeekTime) : -1;
    }
    static int32_t VQX_STDCALL ChartPeriod(void* Context) {
        VQX_ENTER(ChartPeriod);
        return host.chartPeriod_;
    }

    // --- the chart's bars ---
    static const TBar* ChartBar(THost& host, const char* slot, int32_t BarIndex) {
        const TPeriodSeries* chart = host.ChartSeries();
        const int32_t n = chart ? chart->Count() : 0;
        if (BarIndex < 0 || BarIndex >= n) {
            host.violations_.Add(TViolationKind::BarIndexOutOfRange, slot,
                                 "index " + std::to_string(BarIndex) + " of " + std::to_string(n));
            return nullptr;
        }
        return &chart->At(BarIndex);
    }
#define VQX_BAR_SLOT(name, field)                                   \
    static double VQX_STDCALL name(void* Context, int32_t BarIndex) { \
        VQX_ENTER(name);                                             \
        const TBar* bar = ChartBar(host, #name, BarIndex);           \
        return bar ? bar->field : 0.0;                               \
    }
    VQX_BAR_SLOT(BarOpen, Open)
    VQX_BAR_SLOT(BarHigh, High)
    VQX_BAR_SLOT(BarLow, Low)
    VQX_BAR_SLOT(BarClose, Close)
    VQX_BAR_SLOT(BarVolume, Volume)
    VQX_BAR_SLOT(BarTime, Time)
    static int32_t VQX_STDCALL BarCount(void* Context) {
        VQX_ENTER(BarCount);
        return host.ChartBarCount();
    }

    // --- chart objects ---
    static int32_t VQX_STDCALL PlaceChartObject(void* Context, const char* ChartObjectName, int32_t ObjectKind,
                                                int32_t Pane, double Time1, double Price1, double Time2, double Price2,
                                                double Time3, double Price3) {
        VQX_ENTER(PlaceChartObject);
        TChartObject object;
        object.Name = Text(ChartObjectName);
        object.Kind = ObjectKind;
        object.Pane = Pane;
        object.Time1 = Time1;
        object.Price1 = Price1;
        object.Time2 = Time2;
        object.Price2 = Price2;
        object.Time3 = Time3;
        object.Price3 = Price3;
        return host.objects_.Place(object) ? 1 : 0;
    }
    static void VQX_STDCALL RemoveChartObject(void* Context, const char* ChartObjectName) {
        VQX_ENTER(RemoveChartObject);
        host.objects_.Remove(Text(ChartObjectName));
    }
    static uint32_t VQX_STDCALL ChartObjectExists(void* Context, const char* ChartObjectName) {
        VQX_ENTER(ChartObjectExists);
        return host.objects_.Find(Text(ChartObjectName)) ? 1u : 0u;
    }
    static int32_t VQX_STDCALL SetChartObjectProp(void* Context, const char* ChartObjectName, int32_t Prop,
                                                  double PropValue) {
        VQX_ENTER(SetChartObjectProp);
        return host.objects_.SetProp(Text(ChartObjectName), Prop, PropValue) ? 1 : 0;
    }
    static int32_t VQX_STDCALL SetChartObjectText(void* Context, const char* ChartObjectName, const char* ObjectText,
                                                  int32_t FontSize, const char* FontName, uint32_t TextColor) {
        VQX_ENTER(SetChartObjectText);
        return host.objects_.SetText(Text(ChartObjectName), Text(ObjectText), FontSize, Text(FontName), TextColor) ? 1 : 0;
    }
    static int32_t VQX_STDCALL ChartObjectCount(void* Context) {
        VQX_ENTER(ChartObjectCount);
        return host.objects_.Count();
    }
    static const char* VQX_STDCALL ChartObjectNameAt(void* Context, int32_t ObjectIndex) {
        VQX_ENTER(ChartObjectNameAt);
        if (ObjectIndex < 0 || ObjectIndex >= host.objects_.Count()) {
            host.violations_.Add(TViolationKind::ObjectIndexOutOfRange, "ChartObjectNameAt",
                                 "index " + std::to_string(ObjectIndex) + " of " + std::to_string(host.objects_.Count()));
            return nullptr;
        }
        host.textResult_ = host.objects_.At(ObjectIndex).Name;
        return host.textResult_.c_str();
    }
#undef VQX_ENTER
};

THost::THost(THostOptions options) : options_(std::move(options)) {}

THost::~THost() { Unload(); }

bool THost::Load(const std::string& libraryPath, std::string* error) {
    Unload();
    library_ = std::make_unique<TPluginLibrary>();
    if (!library_->Open(libraryPath, error)) {
        library_.reset();
        return false;
    }
    libraryName_ = std::filesystem::path(libraryPath).stem().string();
    record_ = library_->Record;
    FillRecord();
    return true;
}

void THost::AttachRecord(vqx::TIntrfProcsRec& record) {
    Unload();
    record_ = &record;
    FillRecord();
}

void THost::Unload() {
    library_.reset();
    record_ = nullptr;
}

bool THost::Loaded() const { return library_ != nullptr; }
bool THost::HasDone() const { return library_ && library_->Done; }

void THost::FillRecord() {
    auto& r = *record_;
    const bool optional = !options_.MandatoryOnly;
    const bool objects = optional && !options_.NoChartObjects;
#define VQX_FILL(name, on)             \
    if (on) {                          \
        r.name.Code = &Slots::name;    \
        r.name.Context = this;         \
    }
    VQX_FILL(DeclareSetting, true)
    VQX_FILL(AddSettingChoice, true)
    VQX_FILL(SetSettingBounds, true)
    VQX_FILL(SetIndicatorCaption, true)
    VQX_FILL(SetLineCount, true)
    VQX_FILL(AllocateBuffer, true)
    VQX_FILL(BindLine, true)
    VQX_FILL(SetLineLook, true)
    VQX_FILL(SetIndicatorPane, true)
    VQX_FILL(SetScaleBounds, true)
    VQX_FILL(AddGuideLevel, true)
    VQX_FILL(SetBlankValue, true)
    VQX_FILL(ReadBufferValue, true)
    VQX_FILL(WriteBufferValueLegacy, true)
    VQX_FILL(BufferLength, true)
    VQX_FILL(BufferMaxInRange, true)
    VQX_FILL(BufferMinInRange, true)
    VQX_FILL(ChartSymbol, true)
    VQX_FILL(PriceDecimals, true)
    VQX_FILL(PriceStep, true)
    VQX_FILL(SeriesOpen, true)
    VQX_FILL(SeriesClose, true)
    VQX_FILL(SeriesHigh, true)
    VQX_FILL(SeriesLow, true)
    VQX_FILL(SeriesTime, true)
    VQX_FILL(SeriesBarCount, true)
    VQX_FILL(BarOpen, true)
    VQX_FILL(BarClose, true)
    VQX_FILL(BarHigh, true)
    VQX_FILL(BarLow, true)
    VQX_FILL(BarVolume, true)
    VQX_FILL(BarTime, true)
    VQX_FILL(BarCount, true)
    VQX_FILL(SetLineGlyph, optional)
    VQX_FILL(ChartPeriod, optional && !options_.NoChartPeriod)
    VQX_FILL(SetLineCaption, optional)
    VQX_FILL(PlaceChartObject, objects)
    VQX_FILL(RemoveChartObject, objects)
    VQX_FILL(ChartObjectExists, objects)
    VQX_FILL(SetChartObjectProp, objects)
    VQX_FILL(SetChartObjectText, objects)
    VQX_FILL(WriteBufferValue, optional && !options_.LegacyWriteOnly)
    VQX_FILL(SetLineOffset, optional)
    VQX_FILL(ChartObjectCount, objects)
    VQX_FILL(ChartObjectNameAt, objects)
    VQX_FILL(SeriesBarAt, optional && !options_.NoSeriesBarAt)
    VQX_FILL(AppendBufferValue, optional)
    VQX_FILL(BufferItemCount, optional)
#undef VQX_FILL
}

void THost::Init() {
    if (library_) library_->Init();
}
void THost::Calculate(int32_t index) {
    if (library_) library_->Calculate(index);
}
void THost::OnParamsChange() {
    if (library_) library_->OnParamsChange();
}
void THost::Done() {
    if (library_ && library_->Done) library_->Done();
}
char* THost::CallReplaceStr(char** held, const char* text) {
    return library_ ? library_->ReplaceStr(held, text) : nullptr;
}

void THost::SetMarket(TMarket market, int chartPeriod) {
    market_ = std::move(market);
    chartPeriod_ = chartPeriod;
    SyncChart();
}

const TPeriodSeries* THost::ChartSeries() const { return market_.Series(chartPeriod_); }

int32_t THost::ChartBarCount() const {
    const TPeriodSeries* chart = ChartSeries();
    return chart ? chart->Count() : 0;
}

void THost::SyncChart() { buffers_.Resize(ChartBarCount(), Blank()); }

double THost::Blank() const { return registration_.BlankMarker.value_or(2147483647.0); }

double THost::LineValue(int line, int32_t barIndex) const {
    if (line < 0 || static_cast<size_t>(line) >= registration_.Lines.size()) return Blank();
    const auto& handle = registration_.Lines[static_cast<size_t>(line)].BufferHandle;
    if (!handle) return Blank();
    const TValueBuffer* buffer = buffers_.Find(*handle);
    const int64_t position = static_cast<int64_t>(buffer->Values.size()) - 1 - barIndex;
    if (position < 0 || barIndex < 0) return Blank();
    return buffer->Values[static_cast<size_t>(position)];
}

std::vector<double> THost::BufferByBarIndex(int32_t handle) const {
    const TValueBuffer* buffer = buffers_.Find(handle);
    if (!buffer) return {};
    return std::vector<double>(buffer->Values.rbegin(), buffer->Values.rend());
}

uint64_t THost::CallCount(const std::string& slotName) const {
    for (int i = 0; i < vqx::kSlotCount; ++i)
        if (slotName == vqx::kSlotTable[i].Name) return calls_[static_cast<size_t>(i)];
    return 0;
}

uint64_t THost::TotalCalls() const {
    uint64_t total = 0;
    for (uint64_t n : calls_) total += n;
    return total;
}

bool THost::CheckLine(const char* slot, int32_t line) {
    if (registration_.LineCount && line >= 0 && line < *registration_.LineCount &&
        static_cast<size_t>(line) < registration_.Lines.size())
        return true;
    violations_.Add(TViolationKind::LineIndexOutOfRange, slot,
                    "line " + std::to_string(line) + " of " + std::to_string(registration_.LineCount.value_or(0)));
    return false;
}

TLineRecord* THost::LineAt(const char* slot, int32_t line) {
    return CheckLine(slot, line) ? &registration_.Lines[static_cast<size_t>(line)] : nullptr;
}

}  // namespace standin
