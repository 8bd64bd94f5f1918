// Which market session each bar belongs to, as a histogram bar in the
// market's colour, with a mark where the Japan calendar date changes.
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"

#include <string>

#include "CalendarDates.h"
#include "DataUTCOffset.h"
#include "MarketClocks.h"
#include "WholeMinutes.h"

namespace {

// Each value is at once the line number, the index into Lines and the index into LineLooks, so the
// three must keep one order; ClockLineCount stays last as their size.
enum TClockLine { TokyoLine, LondonLine, NewYorkLine, SydneyLine, OverlapLine, JSTDayLine, ClockLineCount };

struct TClockMarket {
    TMarketClock Clock;
    TBooleanSetting Show;
    // Whole hours on the market's own clock; the end hour is outside the session.
    int32_t StartHour;
    int32_t EndHour;
};
// In the order of the settings: Tokyo, London, New York, Sydney.
TClockMarket Markets[4] = {
    {TMarketClock::Tokyo, 1, 9, 17},
    {TMarketClock::London, 1, 8, 16},
    {TMarketClock::NewYork, 1, 8, 17},
    {TMarketClock::Sydney, 1, 9, 18},
};
TBooleanSetting HighlightOverlap = 1;
TBooleanSetting ShowJSTDaySeparator = 1;

TIndexBuffer* Lines[ClockLineCount] = {};

struct TLineLook {
    const char* Caption;
    TLineDrawKind Kind;
    int32_t Width;
    TColor Color;
};
constexpr TLineLook LineLooks[ClockLineCount] = {
    {"Tokyo", ldHistogram, 5, 0xC07000},       {"London", ldHistogram, 5, 0x00A0E0},
    {"New York", ldHistogram, 5, 0x00A000},    {"Sydney", ldHistogram, 5, 0xA000A0},
    {"London x NY overlap", ldHistogram, 5, 0x0000E0}, {"JST day", ldGlyph, 2, 0x404040},
};

// Hour of the day rounded to the minute, so that a bar opening exactly at a
// session boundary never lands a hair before it.
double HourOfDay(TDateTime Time) { return static_cast<double>(MinuteOfDay(Time)) / 60.0; }

// Start 22 and end 6 pass midnight: 23.5 and 5.5 are inside, 6.0 is not. Equal hours give no
// session, while 0 to 24 covers the whole day.
bool InSessionHours(int32_t StartHour, int32_t EndHour, double Hour) {
    if (StartHour == EndHour) return false;
    if (StartHour < EndHour) return StartHour <= Hour && Hour < EndHour;
    return Hour >= StartHour || Hour < EndHour;
}

// A hidden market is never active, so switching London or New York off also ends the overlap
// colour.
bool Active(const TClockMarket& m, TDateTime UTC) {
    return m.Show != 0 && InSessionHours(m.StartHour, m.EndHour, HourOfDay(MarketLocalTime(m.Clock, UTC)));
}

// Japan calendar day of a bar, rounded to the minute like its hour.
int64_t JSTDay(TDateTime BarOpenTime) {
    // Dividing by 1440 drops the time of day, so two bars compare equal when they open on the same
    // Japan date.
    return WholeMinutes(MarketLocalTime(TMarketClock::Tokyo, BarTimeUTC(BarOpenTime))) / 1440;
}

// The bounds are set by name, so each must use the same text as its declaration.
void DeclareHours(const char* Name, TClockMarket& m) {
    const std::string name(Name);
    DeclareSetting(name + " start", skInteger, &m.StartHour);
    SetSettingBounds(name + " start", 0, 24);
    DeclareSetting(name + " end", skInteger, &m.EndHour);
    SetSettingBounds(name + " end", 0, 24);
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor SessionClock (QX)");
    SetIndicatorPane(ipSeparate);
    // Leaves room above the histogram height of 1.0 for the day mark at 1.15.
    SetScaleBounds(0, 1.3);
    SetBlankValue(BlankValue);
    SetLineCount(ClockLineCount);
    for (auto& line : Lines) line = NewLineBuffer();
    for (int32_t i = 0; i < ClockLineCount; ++i) BindLine(i, Lines[i]);
    for (int32_t i = 0; i < ClockLineCount; ++i)
        SetLineLook(i, LineLooks[i].Kind, lpSolid, LineLooks[i].Width, LineLooks[i].Color);
    SetLineGlyph(JSTDayLine, gcDaySeparator, 0, 0);
    for (int32_t i = 0; i < ClockLineCount; ++i) SetLineCaption(i, LineLooks[i].Caption);

    DeclareSettingGroup("Data time zone");
    DeclareDataOffsetSettings("Auto detect from week open");
    DeclareSettingGroup("Markets");
    DeclareSetting("Show Tokyo", skBoolean, &Markets[0].Show);
    DeclareSetting("Show London", skBoolean, &Markets[1].Show);
    DeclareSetting("Show New York", skBoolean, &Markets[2].Show);
    DeclareSetting("Show Sydney", skBoolean, &Markets[3].Show);
    DeclareSettingGroup("Hours (each market local time)");
    DeclareHours("Tokyo", Markets[0]);
    DeclareHours("London", Markets[1]);
    DeclareHours("New York", Markets[2]);
    DeclareHours("Sydney", Markets[3]);
    DeclareSettingGroup("Extras");
    DeclareSetting("Highlight London x NY overlap", skBoolean, &HighlightOverlap);
    DeclareSetting("Show JST day separator", skBoolean, &ShowJSTDaySeparator);
}

// Each bar is worked out from its own open time and, for the day mark, that of the next older bar;
// no line value is read back.
void Plugin::Calculate(int32_t index) {
    const int32_t count = BarCount();
    if (index < 0 || index >= count) return;
    double values[ClockLineCount];
    for (double& v : values) v = BlankValue;

    const TDateTime time = BarTime(index);
    const TDateTime utc = BarTimeUTC(time);
    const bool tokyo = Active(Markets[0], utc);
    const bool london = Active(Markets[1], utc);
    const bool newYork = Active(Markets[2], utc);
    const bool sydney = Active(Markets[3], utc);
    // One column per bar, in order of precedence: at 14:00 UTC in January London is at 14:00 and
    // New York at 09:00, so with the default hours the overlap wins; with the highlight off New
    // York does.
    if (HighlightOverlap != 0 && london && newYork)
        values[OverlapLine] = 1.0;
    else if (newYork)
        values[NewYorkLine] = 1.0;
    else if (london)
        values[LondonLine] = 1.0;
    else if (tokyo)
        values[TokyoLine] = 1.0;
    else if (sydney)
        values[SydneyLine] = 1.0;

    // The mark goes on the first bar of the new Japan day; the oldest bar has nothing to compare
    // with.
    if (ShowJSTDaySeparator != 0 && index + 1 < count && JSTDay(time) != JSTDay(BarTime(index + 1)))
        values[JSTDayLine] = 1.15;

    // All lines are written, blanks included, so a value from an earlier calculation of this bar
    // is cleared.
    for (int32_t i = 0; i < ClockLineCount; ++i) Lines[i]->SetValue(index, values[i]);
}

void Plugin::OnParamsChange() { ForgetDetectedWeek(); }
