// Japan time under the bars: a text label below the first bar of every label
// interval, and a clock beside the newest bar with that bar's open time in
// Japan time. Everything shown is chart objects.
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "CalendarDates.h"
#include "DataUTCOffset.h"
#include "DeletePrefixedObjects.h"
#include "MarketClocks.h"
#include "WholeMinutes.h"

namespace {

constexpr const char* LabelPrefix = "vmjt_";
// Begins with LabelPrefix, so DeleteLabelObjects removes the clock too; Calculate draws it again
// after a rebuild.
constexpr const char* ClockName = "vmjt_clock";
constexpr const char* LabelFont = "Arial";

int32_t LabelEvery = 0;
int32_t MaxLabels = 300;
int32_t FontSize = 9;
// A stored file may hold more labels or a larger font than the dialog
// allows; they are held to the bounds, never sizing memory or overflowing.
constexpr int32_t MaxLabelsBound = 3000;
constexpr int32_t MinFontSize = 6, MaxFontSize = 24;

// Has no lower bound: a stored 0 or negative count reaches the callers, which then draw no labels.
int32_t LabelLimit() { return std::min(MaxLabels, MaxLabelsBound); }
int32_t LabelFontSize() { return std::clamp(FontSize, MinFontSize, MaxFontSize); }
TColor TextColor = 0x404040;
TBooleanSetting ShowClock = 1;

TIndexBuffer* PlaceholderLine = nullptr;
// Bar count at the last pass over bar 0; -1 asks for a full rebuild.
int32_t LastBarCount = -1;
// Open times (data time) of the labelled bars, oldest first.
std::vector<TDateTime> LabelTimes;

// A choice of 1 to 8 picks from the table, 4 giving 120 minutes; 0 or a value outside the list
// follows the chart period, so a 60-minute chart gets one label a day.
int32_t LabelIntervalMinutes() {
    static constexpr int32_t Chosen[] = {15, 30, 60, 120, 180, 360, 720, 1440};
    if (LabelEvery >= 1 && LabelEvery <= 8) return Chosen[LabelEvery - 1];
    const int32_t p = ChartPeriod();
    if (p <= 1) return 30;
    if (p <= 5) return 120;
    if (p <= 15) return 360;
    if (p <= 30) return 720;
    if (p <= 60) return 1440;
    if (p <= 240) return 4320;
    if (p <= 1440) return 10080;
    return 43200;
}

TDateTime JSTTime(TDateTime BarOpenTime) { return MarketLocalTime(TMarketClock::Tokyo, BarTimeUTC(BarOpenTime)); }

// Slots count from the date origin in Japan time.
int64_t LabelSlot(TDateTime BarOpenTime, int32_t Interval) {
    // With an interval of 360, 07:30 in Japan falls in the slot that began at 06:00, as 450 / 360
    // gives 1 within the day. Intervals above a day count runs of days, not calendar months.
    return WholeMinutes(JSTTime(BarOpenTime)) / Interval;
}

std::string LabelObjectName(TDateTime Time) { return LabelPrefix + std::to_string(WholeMinutes(Time)); }

// Averages up to 20 bars from BarIndex towards older ones, fewer near the end of the history. The
// 64-bit index keeps BarIndex + 20 from overflowing.
double AverageBarRange(int32_t BarIndex) {
    const int64_t n = BarCount();
    double sum = 0;
    int32_t bars = 0;
    for (int64_t i = BarIndex; i < n && i < static_cast<int64_t>(BarIndex) + 20; ++i) {
        sum += BarHigh(static_cast<int32_t>(i)) - BarLow(static_cast<int32_t>(i));
        ++bars;
    }
    return bars > 0 ? sum / bars : 10.0 * PriceStep();
}

// Shows the bar's own time, not the slot's start: after a gap a label may read 07:00 although its
// slot began at 06:00. Midnight also gets the date, such as 3/5 00:00.
std::string LabelText(const TDateParts& j, int32_t Interval) {
    char text[32];
    if (Interval >= 1440)
        std::snprintf(text, sizeof text, "%d/%d", j.Month, j.Day);
    else if (j.Hour == 0 && j.Minute == 0)
        std::snprintf(text, sizeof text, "%d/%d 00:00", j.Month, j.Day);
    else
        std::snprintf(text, sizeof text, "%.2d:%.2d", j.Hour, j.Minute);
    return text;
}

void DrawTimeLabel(int32_t BarIndex, int32_t Interval) {
    const TDateTime time = BarTime(BarIndex);
    const std::string text = LabelText(DecodeDateTime(JSTTime(time)), Interval);
    const std::string name = LabelObjectName(time);
    if (ChartObjectExists(name)) RemoveChartObject(name);
    // Placed below the low by 0.8 of the average range, so the distance follows the size of the
    // bars: an average of 0.50 gives 0.40.
    PlaceChartObject(name, okText, 0, time, BarLow(BarIndex) - 0.8 * AverageBarRange(BarIndex), 0, 0, 0, 0);
    SetChartObjectText(name, text, LabelFontSize(), LabelFont, TextColor);
    SetChartObjectProp(name, opLabelOption22, 2);
}

void DeleteLabelObjects() {
    DeletePrefixedObjects(LabelPrefix);
    LabelTimes.clear();
}

// Starts from no labels, collects newest to oldest so that the limit keeps the latest ones, then
// draws in reverse so that LabelTimes ends up oldest first.
void RebuildTimeLabels() {
    DeleteLabelObjects();
    const int32_t interval = LabelIntervalMinutes();
    const int32_t limit = LabelLimit();
    if (limit < 1) return;
    const int32_t n = BarCount();
    // Newest to oldest: bar b is collected when it is the first of its slot.
    std::vector<int32_t> collected;
    collected.reserve(static_cast<size_t>(limit));
    if (n > 2) {
        int64_t slot = LabelSlot(BarTime(1), interval);
        // Bar 0 is left out, and the oldest bar has no older one to compare with. Each slot is
        // carried over to the next turn, so a bar's time is converted once here.
        for (int32_t b = 1; b + 1 < n && static_cast<int32_t>(collected.size()) < limit; ++b) {
            const int64_t slotBefore = LabelSlot(BarTime(b + 1), interval);
            if (slot != slotBefore) collected.push_back(b);
            slot = slotBefore;
        }
    }
    LabelTimes.reserve(static_cast<size_t>(limit));
    for (auto b = collected.rbegin(); b != collected.rend(); ++b) {
        DrawTimeLabel(*b, interval);
        LabelTimes.push_back(BarTime(*b));
    }
}

void AppendTimeLabel(int32_t BarIndex, int32_t Interval) {
    const int32_t limit = LabelLimit();
    if (limit < 1) return;
    // The front is the oldest label; its name is rebuilt from the stored time, so LabelTimes must
    // hold the same times that DrawTimeLabel used.
    while (!LabelTimes.empty() && static_cast<int32_t>(LabelTimes.size()) >= limit) {
        RemoveChartObject(LabelObjectName(LabelTimes.front()));
        LabelTimes.erase(LabelTimes.begin());
    }
    DrawTimeLabel(BarIndex, Interval);
    LabelTimes.push_back(BarTime(BarIndex));
}

void DrawJSTClock() {
    if (ShowClock == 0) {
        if (ChartObjectExists(ClockName)) RemoveChartObject(ClockName);
        return;
    }
    const TDateTime time = BarTime(0);
    const double close = BarClose(0);
    const TDateParts j = DecodeDateTime(JSTTime(time));
    // An existing clock is moved to the newest bar rather than placed again.
    if (!ChartObjectExists(ClockName)) {
        PlaceChartObject(ClockName, okText, 0, time, close, 0, 0, 0, 0);
    } else {
        SetChartObjectProp(ClockName, opTime1, time);
        SetChartObjectProp(ClockName, opPrice1, close);
    }
    char text[48];
    std::snprintf(text, sizeof text, "JST %d/%d %.2d:%.2d", j.Month, j.Day, j.Hour, j.Minute);
    SetChartObjectText(ClockName, text, LabelFontSize() + 2, LabelFont, TextColor);
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Japan Time (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(1);
    PlaceholderLine = NewLineBuffer();
    BindLine(0, PlaceholderLine);
    SetLineLook(0, ldHidden, lpSolid, 1, 0x000000);
    LastBarCount = -1;

    DeclareSettingGroup("Labels");
    DeclareChoiceSetting("Label every", LabelEvery,
                         {"Auto", "15 min", "30 min", "1 hour", "2 hours", "3 hours", "6 hours", "12 hours", "1 day"},
                         0);
    DeclareSetting("Max labels", skInteger, &MaxLabels);
    SetSettingBounds("Max labels", 1, MaxLabelsBound);
    DeclareSetting("Font size", skInteger, &FontSize);
    SetSettingBounds("Font size", MinFontSize, MaxFontSize);
    DeclareColorSetting("Text color", &TextColor);
    DeclareSetting("Show clock beside last bar", skBoolean, &ShowClock);
    DeclareSettingGroup("Data time zone");
    DeclareDataOffsetSettings("Auto detect from week open");
}

void Plugin::Calculate(int32_t index) {
    const int32_t count = BarCount();
    if (index < 0 || index >= count) return;
    PlaceholderLine->SetValue(index, BlankValue);
    // Labels and clock are handled only at the newest bar; the slot test below reads bars 1 and 2,
    // hence at least three bars.
    if (index != 0 || count < 3) return;

    const int32_t interval = LabelIntervalMinutes();
    // From 500 bars, 501 means one new bar and only bar 1 is tested for a label; 502 or 499 means
    // a rebuild; 500 is a tick that only updates the clock.
    if (LastBarCount < 0 || count < LastBarCount || count > static_cast<int64_t>(LastBarCount) + 1) {
        RebuildTimeLabels();
    } else if (count == LastBarCount + 1 && LabelSlot(BarTime(1), interval) != LabelSlot(BarTime(2), interval)) {
        AppendTimeLabel(1, interval);
    }
    LastBarCount = count;
    DrawJSTClock();
}

// The rebuild this forces at the next pass over bar 0 applies a new interval, limit, font size or
// colour to labels already drawn.
void Plugin::OnParamsChange() {
    ForgetDetectedWeek();
    LastBarCount = -1;
}

void Plugin::Done() { DeleteLabelObjects(); }
