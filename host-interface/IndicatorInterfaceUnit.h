// The plug-in's side of the host boundary: the exported callback record, the
// two buffer classes and the wrappers through which indicator units register
// themselves, read bars and series, write values and handle chart objects.
// Indicator units use only what this header declares.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "SlotTable.h"

extern "C" vqx::TIntrfProcsRec IntrfProcsRec;

using TDateTime = double;
using TColor = uint32_t;
// A Boolean setting is one byte; the host may store any non-zero value as true.
using TBooleanSetting = uint8_t;

inline constexpr double BlankValue = 2147483647.0;
inline constexpr TColor clGuideLine = 0x01000000;

enum TSettingKind : int32_t {
    skInteger = 1,
    skDouble = 2,
    skBoolean = 4,
    skChoice = 5,
    skGroup = 9,
    skColor = 11,
    skDateTime = 13,
};

enum TLineDrawKind : int32_t {
    ldLine = 0,
    ldHistogram = 1,
    ldCloud = 2,
    ldGlyph = 3,
    ldCandles = 6,
    ldHidden = 10,
};

enum TLinePenStyle : int32_t { lpSolid = 0, lpDash = 1, lpDot = 2 };

enum TIndicatorPane : int32_t { ipChart = 0, ipSeparate = 1 };

enum TGlyphCode : int32_t {
    gcDaySeparator = 124,
    gcTrendDot = 158,
    gcDotMark = 159,
    gcPatternSell = 196,
    gcPatternBuy = 198,
    gcArrowUp = 233,
    gcArrowDown = 234,
    gcExit = 252,
};

enum TChartObjectKind : uint8_t { okText = 11, okRectangle = 13 };

enum TChartObjectProp : int32_t {
    opTime1 = 0,
    opPrice1 = 1,
    opTime2 = 2,
    opPrice2 = 3,
    opColor = 6,
    opRectOption8 = 8,
    opLabelOption22 = 22,
    opFilled = 32,
    opFillColor = 33,
};

// The plug-in's handle of one host value buffer, addressed by bar index
// (0 = newest). Every access asks the host for the count anew: the host may
// have grown the buffer since the last call.
class TIndexBuffer {
public:
    explicit TIndexBuffer(int32_t index) : fBufferIndex(index) {}
    static TIndexBuffer* create(int32_t index) { return new TIndexBuffer(index); }

    int32_t count() const;
    int32_t ItemsCount() const;
    double GetValue(int32_t index) const;
    void SetValue(int32_t index, double Value);
    double GetMax(int32_t index1, int32_t index2) const;
    double GetMin(int32_t index1, int32_t index2) const;
    void AddValue(TDateTime DateTime, double value);
    int32_t BufferIndex() const { return fBufferIndex; }

    // The default indexed property `value`: buf[i] reads, buf[i] = v writes.
    class ValueRef {
    public:
        ValueRef(TIndexBuffer& owner, int32_t index) : owner_(owner), index_(index) {}
        operator double() const { return owner_.GetValue(index_); }
        ValueRef& operator=(double v) {
            owner_.SetValue(index_, v);
            return *this;
        }
        ValueRef& operator=(const ValueRef& other) { return *this = static_cast<double>(other); }

    private:
        TIndexBuffer& owner_;
        int32_t index_;
    };
    ValueRef operator[](int32_t index) { return ValueRef(*this, index); }
    double operator[](int32_t index) const { return GetValue(index); }

private:
    int32_t PositionOf(int32_t index, int32_t n) const;
    int32_t fBufferIndex;
};

class TBuffersArray {
public:
    TIndexBuffer* GetBuffer(int32_t index) const;
    TIndexBuffer* data(int32_t index) const { return GetBuffer(index); }
    TIndexBuffer* operator[](int32_t index) const { return GetBuffer(index); }
};

// Owning list of every buffer made by NewLineBuffer, in the order made.
class TBufferList;
extern TBufferList* BufferList;
extern TBuffersArray* BuffersArray;
int32_t BufferListCount();

// Library frame, run by the library's load and unload.
void InitializeIndicatorInterfaceUnit();
void FinalizeIndicatorInterfaceUnit();

// The exported text replacement; see PluginExports.cpp for the export.
char* ReplaceHeldText(char** HeldText, const char* NewText);

// What the exports guard every call with. The unit remembers each Double
// setting with the bounds declared for it: a stored settings file or an older
// version may hand the plug-in NaN or infinity there.
void ForgetDeclaredSettings();
// Holds an infinite bounded Double to the bound on its side; false when a
// bounded Double holds NaN, which lies on no side of its bounds.
bool HoldSettingsToTheirBounds();
// BlankValue at a bar index in every buffer the plug-in made; never throws.
void WriteBlankToEveryBuffer(int32_t index);

// Registration.
void SetIndicatorCaption(std::string_view Caption);
void SetIndicatorPane(TIndicatorPane Pane);
void SetScaleBounds(double MinBound, double MaxBound);
void AddGuideLevel(double LevelValue, TLinePenStyle PenStyle, int32_t LineWidth, TColor LineColor);
void SetBlankValue(double BlankMarker);
void SetLineCount(int32_t LineCount);
TIndexBuffer* NewLineBuffer();
void BindLine(int32_t LineIndex, TIndexBuffer* LineBuffer);
void SetLineLook(int32_t LineIndex, TLineDrawKind DrawKind, TLinePenStyle PenStyle, int32_t LineWidth,
                 TColor LineColor);
void SetLineGlyph(int32_t LineIndex, TGlyphCode GlyphCode, int32_t Extra1 = 0, int32_t Extra2 = 0);
void SetLineCaption(int32_t LineIndex, std::string_view Caption);
void SetLineOffset(int32_t LineIndex, int32_t ShiftBars);
void DeclareSetting(std::string_view SettingName, TSettingKind SettingKind, void* Variable);
void DeclareChoiceSetting(std::string_view SettingName, int32_t& Variable, std::span<const char* const> Choices,
                          int32_t DefaultIndex);
void DeclareChoiceSetting(std::string_view SettingName, int32_t& Variable,
                          std::initializer_list<const char*> Choices, int32_t DefaultIndex);
void DeclareColorSetting(std::string_view SettingName, TColor* Variable);
void DeclareSettingGroup(std::string_view Caption);
void AddSettingChoice(std::string_view SettingName, std::string_view Choice);
void SetSettingBounds(std::string_view SettingName, double MinBound, double MaxBound);

// The chart's own bars, by bar index (0 = newest), unconverted.
double BarOpen(int32_t BarIndex);
double BarHigh(int32_t BarIndex);
double BarLow(int32_t BarIndex);
double BarClose(int32_t BarIndex);
double BarVolume(int32_t BarIndex);
TDateTime BarTime(int32_t BarIndex);
int32_t BarCount();

// Symbol, other periods' series and the chart period.
double SeriesOpen(const std::string& Symbol, int32_t BarMinutes, int32_t BarIndex);
double SeriesHigh(const std::string& Symbol, int32_t BarMinutes, int32_t BarIndex);
double SeriesLow(const std::string& Symbol, int32_t BarMinutes, int32_t BarIndex);
double SeriesClose(const std::string& Symbol, int32_t BarMinutes, int32_t BarIndex);
TDateTime SeriesTime(const std::string& Symbol, int32_t BarMinutes, int32_t BarIndex);
int32_t SeriesBarCount(const std::string& Symbol, int32_t BarMinutes);
int32_t SeriesBarAt(const std::string& Symbol, int32_t BarMinutes, TDateTime SeekTime, int32_t MatchMode);
std::string ChartSymbol();
double PriceStep();
int32_t PriceDecimals();
int32_t ChartPeriod();

// Chart objects.
int32_t PlaceChartObject(const std::string& ChartObjectName, TChartObjectKind ObjectKind, int32_t Pane,
                         TDateTime Time1, double Price1, TDateTime Time2, double Price2, TDateTime Time3,
                         double Price3);
void RemoveChartObject(const std::string& ChartObjectName);
bool ChartObjectExists(const std::string& ChartObjectName);
int32_t SetChartObjectProp(const std::string& ChartObjectName, TChartObjectProp Prop, double PropValue);
int32_t SetChartObjectText(const std::string& ChartObjectName, const std::string& ObjectText, int32_t FontSize,
                           const std::string& FontName, TColor TextColor);
int32_t ChartObjectCount();
std::string ChartObjectNameAt(int32_t ObjectIndex);
