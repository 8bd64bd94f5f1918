// The day's open, high and low with two bands around the open: the average
// daily range and the daily average true range, each times a multiplier,
// and marks on the first chart bar of a day that reaches a band edge. Every
// value comes from the host's daily series.
#include <cmath>
#include <cstdint>
#include <string>

#include "CalendarDates.h"
#include "FiniteOrBlank.h"
#include "IndicatorInterfaceUnit.h"
#include "MaxOf.h"
#include "PluginExports.h"

namespace {

constexpr int32_t Daily = 1440;
constexpr int32_t Sunday = 1;

int32_t ADRPeriod = 14;
int32_t ATRPeriod = 14;
double ADRMultiplier = 1.0;
double ATRMultiplier = 1.0;
TBooleanSetting RequireFullPeriod = 1;
TBooleanSetting ShowDayOpen = 1;
TBooleanSetting ShowDayHighLow = 1;
TBooleanSetting ShowADRLines = 1;
TBooleanSetting ShowATRLines = 1;
TBooleanSetting ShowHitArrows = 1;
TBooleanSetting HitOnCloseOnly = 0;

TIndexBuffer* DayOpenLine = nullptr;
TIndexBuffer* DayHighLine = nullptr;
TIndexBuffer* DayLowLine = nullptr;
TIndexBuffer* ADRUpperLine = nullptr;
TIndexBuffer* ADRLowerLine = nullptr;
TIndexBuffer* ATRUpperLine = nullptr;
TIndexBuffer* ATRLowerLine = nullptr;
TIndexBuffer* ADRHitUpMarks = nullptr;
TIndexBuffer* ADRHitDownMarks = nullptr;
TIndexBuffer* ATRHitUpMarks = nullptr;
TIndexBuffer* ATRHitDownMarks = nullptr;

// The daily series of one call: its length cannot change while the call runs.
struct TDailySeries {
    std::string Symbol;
    int32_t Count;
};

double DailyTrueRange(const TDailySeries& day, int32_t d) {
    const double high = SeriesHigh(day.Symbol, Daily, d), low = SeriesLow(day.Symbol, Daily, d);
    if (d + 1 >= day.Count) return high - low;
    const double pc = SeriesClose(day.Symbol, Daily, d + 1);
    return MaxOf(MaxOf(high - low, std::fabs(high - pc)), std::fabs(low - pc));
}

double DailyRange(const TDailySeries& day, int32_t d) {
    return SeriesHigh(day.Symbol, Daily, d) - SeriesLow(day.Symbol, Daily, d);
}

// The mean of Period daily values older than day b, Sunday bars skipped;
// 0 when none is counted.
template <typename TValueOf>
double AverageOverDays(const TDailySeries& day, int32_t b, int32_t Period, TValueOf ValueOf) {
    double sum = 0;
    int32_t counted = 0;
    for (int64_t d = static_cast<int64_t>(b) + 1; counted < Period && d < day.Count; ++d) {
        const auto bar = static_cast<int32_t>(d);
        if (DayOfWeek(SeriesTime(day.Symbol, Daily, bar)) == Sunday) continue;
        sum += ValueOf(day, bar);
        ++counted;
    }
    return counted > 0 ? sum / counted : 0.0;
}

bool HoldsDaysBefore(const TDailySeries& day, int32_t b, int32_t Period) {
    return static_cast<int64_t>(b) + Period < day.Count;
}

// False when "Require full period" finds too few days older than day b.
bool DayIsDrawn(const TDailySeries& day, int32_t b) {
    return RequireFullPeriod == 0 || (HoldsDaysBefore(day, b, ADRPeriod) && HoldsDaysBefore(day, b, ATRPeriod));
}

// In live use a chart bar keeps the day's high and low as they stood at its
// last call. When index is the first chart bar of its day, the day before
// has closed: its chart bars get its final high and low, as a full
// recalculation draws them. Done once per bar count and closed day, keyed on
// the day's open time, high and low, so that a corrected bar of that day
// rewrites it again; a later call for one of its bars reads the closed day
// itself. The settings it reads are not in the key: a settings change
// forgets it.
struct TClosedDay {
    int32_t Bars = -1;
    TDateTime Open = 0;
    double High = 0, Low = 0;
};
TClosedDay Finished;

void FinishClosedDay(const TDailySeries& day, int32_t index, int32_t bars, TDateTime dayOpenTime) {
    if (ShowDayHighLow == 0 || static_cast<int64_t>(index) + 1 >= bars) return;
    const TDateTime before = BarTime(index + 1);
    if (!(before < dayOpenTime)) return;
    const int32_t closed = SeriesBarAt(day.Symbol, Daily, before, 0);
    if (closed < 0 || closed >= day.Count) return;
    const TClosedDay now = {bars, SeriesTime(day.Symbol, Daily, closed), SeriesHigh(day.Symbol, Daily, closed),
                            SeriesLow(day.Symbol, Daily, closed)};
    if (now.Bars == Finished.Bars && now.Open == Finished.Open && now.High == Finished.High && now.Low == Finished.Low)
        return;
    Finished = now;
    if (!DayIsDrawn(day, closed)) return;
    for (int32_t j = index + 1; j < bars && BarTime(j) >= now.Open; ++j) {
        DayHighLine->SetValue(j, now.High);
        DayLowLine->SetValue(j, now.Low);
    }
}

// A band edge, or BlankValue where a multiplier without bounds overflows it.
double BandEdge(double dayOpen, double average, double multiplier, double side) {
    const double edge = dayOpen + side * (average * multiplier);
    return FiniteOrBlank(edge);
}

// The newest chart bar of the day before index: the chart-period bar holding
// the day's open time. When no bar opens right at midnight the host gives the
// bar before it, which belongs to the day before.
int32_t FirstBarOfDay(const TDailySeries& day, TDateTime dayOpenTime, int32_t index, int32_t bars) {
    int32_t first = SeriesBarAt(day.Symbol, ChartPeriod(), dayOpenTime, 0);
    if (first < 0) return first;
    if (first >= bars) first = bars - 1;
    if (first > index && BarTime(first) < dayOpenTime) --first;
    return first;
}

// The highest high and lowest low of the day's chart bars older than a bar,
// kept for the next call: in a pass from the oldest bar the next call is for
// the bar after, whose range is this one's plus one closed bar, and at a tick
// the same bar asks again over the same closed bars. Anything else rescans.
struct TPriorRange {
    int32_t Bars = -1, First = -1, Index = -1;
    TDateTime FirstTime = 0;
    double High = -1e308, Low = 1e308;
};
TPriorRange Prior;

void PriorRange(int32_t index, int32_t bars, int32_t first, double& priorHigh, double& priorLow) {
    const int32_t newest = first < bars ? first : bars - 1;
    const TDateTime firstTime = newest > index ? BarTime(newest) : 0;
    const bool sameDay = Prior.Bars == bars && Prior.First == first && Prior.FirstTime == firstTime;
    if (sameDay && Prior.Index == index) {
        priorHigh = Prior.High;
        priorLow = Prior.Low;
        return;
    }
    priorHigh = -1e308;
    priorLow = 1e308;
    int32_t oldest = newest;
    if (sameDay && newest > index && Prior.Index == static_cast<int64_t>(index) + 1) {
        priorHigh = Prior.High;
        priorLow = Prior.Low;
        oldest = index + 1;
    }
    for (int32_t j = index + 1; j <= oldest; ++j) {
        const double h = BarHigh(j), l = BarLow(j);
        if (h > priorHigh) priorHigh = h;
        if (l < priorLow) priorLow = l;
    }
    Prior = {bars, first, index, firstTime, priorHigh, priorLow};
}

void MarkHits(int32_t index, int32_t bars, int32_t first, double adrUpper, double adrLower, double atrUpper,
              double atrLower) {
    double priorHigh, priorLow;
    PriorRange(index, bars, first, priorHigh, priorLow);
    const bool closeOnly = HitOnCloseOnly != 0;
    const double up = closeOnly ? BarClose(index) : BarHigh(index);
    const double down = closeOnly ? BarClose(index) : BarLow(index);
    auto hitUp = [&](double edge, TIndexBuffer* marks) {
        if (edge != BlankValue && up >= edge && priorHigh < edge) marks->SetValue(index, edge);
    };
    auto hitDown = [&](double edge, TIndexBuffer* marks) {
        if (edge != BlankValue && down <= edge && priorLow > edge) marks->SetValue(index, edge);
    };
    hitUp(adrUpper, ADRHitUpMarks);
    hitUp(atrUpper, ATRHitUpMarks);
    hitDown(adrLower, ADRHitDownMarks);
    hitDown(atrLower, ATRHitDownMarks);
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor ADR / ATR Day Range (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(11);
    int32_t line = 0;
    auto AddLineBuffer = [&line](TColor colour, TLinePenStyle pen, int32_t width) {
        TIndexBuffer* buffer = NewLineBuffer();
        BindLine(line, buffer);
        SetLineLook(line, ldLine, pen, width, colour);
        ++line;
        return buffer;
    };
    auto AddArrowBuffer = [&line](TColor colour, TGlyphCode glyph) {
        TIndexBuffer* buffer = NewLineBuffer();
        BindLine(line, buffer);
        SetLineLook(line, ldGlyph, lpSolid, 2, colour);
        SetLineGlyph(line, glyph, 0, 0);
        ++line;
        return buffer;
    };
    DayOpenLine = AddLineBuffer(0xA0A0A0, lpDash, 1);
    DayHighLine = AddLineBuffer(0x0090C0, lpDot, 1);
    DayLowLine = AddLineBuffer(0x0090C0, lpDot, 1);
    ADRUpperLine = AddLineBuffer(0xFF8000, lpSolid, 1);
    ADRLowerLine = AddLineBuffer(0xFF8000, lpSolid, 1);
    ATRUpperLine = AddLineBuffer(0x0080FF, lpDash, 1);
    ATRLowerLine = AddLineBuffer(0x0080FF, lpDash, 1);
    ADRHitUpMarks = AddArrowBuffer(0x00A000, gcArrowUp);
    ADRHitDownMarks = AddArrowBuffer(0x00A000, gcArrowDown);
    ATRHitUpMarks = AddArrowBuffer(0x0000FF, gcArrowUp);
    ATRHitDownMarks = AddArrowBuffer(0x0000FF, gcArrowDown);
    const char* captions[11] = {"Day Open",   "Day High",   "Day Low",    "ADR Upper",    "ADR Lower",    "DATR Upper",
                                "DATR Lower", "ADR Hit Up", "ADR Hit Down", "DATR Hit Up", "DATR Hit Down"};
    for (int32_t i = 0; i < 11; ++i) SetLineCaption(i, captions[i]);

    DeclareSettingGroup("ADR / ATR");
    DeclareSetting("ADR period", skInteger, &ADRPeriod);
    SetSettingBounds("ADR period", 1, 2147483647);
    DeclareSetting("ATR period", skInteger, &ATRPeriod);
    SetSettingBounds("ATR period", 1, 2147483647);
    DeclareSetting("ADR multiplier", skDouble, &ADRMultiplier);
    DeclareSetting("ATR multiplier", skDouble, &ATRMultiplier);
    DeclareSetting("Require full period", skBoolean, &RequireFullPeriod);
    DeclareSettingGroup("Display");
    DeclareSetting("Show day open", skBoolean, &ShowDayOpen);
    DeclareSetting("Show day high/low", skBoolean, &ShowDayHighLow);
    DeclareSetting("Show ADR lines", skBoolean, &ShowADRLines);
    DeclareSetting("Show ATR lines", skBoolean, &ShowATRLines);
    DeclareSetting("Show hit arrows", skBoolean, &ShowHitArrows);
    DeclareSetting("Hit on close only", skBoolean, &HitOnCloseOnly);
}

void Plugin::Calculate(int32_t index) {
    const int32_t bars = BarCount();
    if (index < 0 || index >= bars) return;
    for (TIndexBuffer* line : {DayOpenLine, DayHighLine, DayLowLine, ADRUpperLine, ADRLowerLine, ATRUpperLine,
                               ATRLowerLine, ADRHitUpMarks, ADRHitDownMarks, ATRHitUpMarks, ATRHitDownMarks})
        line->SetValue(index, BlankValue);

    TDailySeries day{ChartSymbol(), 0};
    const int32_t b = SeriesBarAt(day.Symbol, Daily, BarTime(index), 0);
    if (b < 0) return;
    day.Count = SeriesBarCount(day.Symbol, Daily);
    if (b >= day.Count) return;
    const TDateTime dayOpenTime = SeriesTime(day.Symbol, Daily, b);
    FinishClosedDay(day, index, bars, dayOpenTime);
    if (!DayIsDrawn(day, b)) return;

    const double dayOpen = SeriesOpen(day.Symbol, Daily, b);
    const double dayHigh = SeriesHigh(day.Symbol, Daily, b);
    const double dayLow = SeriesLow(day.Symbol, Daily, b);
    const double adr = AverageOverDays(day, b, ADRPeriod, DailyRange);
    const double atr = AverageOverDays(day, b, ATRPeriod, DailyTrueRange);
    // Blank edges stand for bands that are not drawn and cannot be hit.
    const double adrUpper = adr > 0 ? BandEdge(dayOpen, adr, ADRMultiplier, 1) : BlankValue;
    const double adrLower = adr > 0 ? BandEdge(dayOpen, adr, ADRMultiplier, -1) : BlankValue;
    const double atrUpper = atr > 0 ? BandEdge(dayOpen, atr, ATRMultiplier, 1) : BlankValue;
    const double atrLower = atr > 0 ? BandEdge(dayOpen, atr, ATRMultiplier, -1) : BlankValue;

    if (ShowDayOpen != 0) DayOpenLine->SetValue(index, dayOpen);
    if (ShowDayHighLow != 0) {
        DayHighLine->SetValue(index, dayHigh);
        DayLowLine->SetValue(index, dayLow);
    }
    if (ShowADRLines != 0) {
        ADRUpperLine->SetValue(index, adrUpper);
        ADRLowerLine->SetValue(index, adrLower);
    }
    if (ShowATRLines != 0) {
        ATRUpperLine->SetValue(index, atrUpper);
        ATRLowerLine->SetValue(index, atrLower);
    }

    if (ShowHitArrows == 0 || (HitOnCloseOnly != 0 && index == 0)) return;
    MarkHits(index, bars, FirstBarOfDay(day, dayOpenTime, index, bars), adrUpper, adrLower, atrUpper, atrLower);
}

void Plugin::OnParamsChange() { Finished = TClosedDay{}; }
