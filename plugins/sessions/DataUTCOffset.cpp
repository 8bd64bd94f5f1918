#include "DataUTCOffset.h"

#include <cmath>
#include <limits>
#include <string>

#include "CalendarDates.h"
#include "DaylightSaving.h"
#include "WeekGap.h"

TBooleanSetting AutoDetectDataOffset = 1;
int32_t ManualDataOffset = 0;
int64_t CachedWeekKey = -1;
int32_t CachedDataOffset = 0;

namespace {

constexpr int32_t SearchMinutes = 60;
constexpr int64_t SearchReach = 130;
constexpr double HourDays = 1.0 / 24.0;

// Week key k's offset comes only from a week opening that lies within k's
// own span (Saturday 00:00 to Friday 24:00 of data time), found by the search
// or, for the bars before the chart's first weekend, from the week after.
// CachedDataOffset holds for the bars of CachedWeekKey from CachedWeekOpen on.
// A feed east of about UTC+3 closes its week on Saturday morning, so those
// bars carry the next key but lie before that key's opening: they take the
// offset of the week they close, kept apart in ClosingBars so that the key's
// own offset is not fixed by them.
// Every value here is read from bar times of the 60-minute series up to a
// bar the search reached; bars that arrive later lie beyond Until or
// CachedWeekOpen's week, and a settings change forgets all of it.
TDateTime CachedWeekOpen = 0;

struct TClosingBars {
    int64_t WeekKey = -1;
    TDateTime Until = 0;  // bars of the key before this time belong to the closing week
    int32_t Offset = 0;
};
TClosingBars ClosingBars;

// A failed search repeated with the same week, series length and starting
// bar reads the same bar times again; remember it instead.
struct TFailedSearch {
    int64_t WeekKey = -1;
    int32_t SeriesCount = -1;
    int32_t StartBar = -1;
};
TFailedSearch LastFailure;

int32_t RoundHalfEven(double x) {
    double r = std::floor(x + 0.5);
    if (r - x == 0.5 && std::fmod(r, 2.0) != 0.0) r -= 1.0;
    return static_cast<int32_t>(r);
}

// Open time of the newest week opening at or before bar rc of the series,
// within reach.
bool FindOlderWeekOpen(const std::string& symbol, int32_t n, int32_t rc, TDateTime& weekOpen) {
    TDateTime newer = SeriesTime(symbol, SearchMinutes, rc);
    for (int64_t i = rc; i + 1 < n && i - rc <= SearchReach; ++i) {
        const TDateTime older = SeriesTime(symbol, SearchMinutes, static_cast<int32_t>(i + 1));
        if (IsWeekGap(newer, older)) {
            weekOpen = newer;
            return true;
        }
        newer = older;
    }
    return false;
}

// Open time of the oldest week opening after bar rc of the series, within
// reach. Either way Until is where the bars of rc's week are known to end:
// the opening found, or the end of the newest bar read.
bool FindNewerWeekOpen(const std::string& symbol, int32_t rc, TDateTime& weekOpen, TDateTime& Until) {
    TDateTime older = SeriesTime(symbol, SearchMinutes, rc);
    Until = older + HourDays;
    for (int64_t h = rc; h >= 1 && rc - h <= SearchReach; --h) {
        const TDateTime next = SeriesTime(symbol, SearchMinutes, static_cast<int32_t>(h - 1));
        if (IsWeekGap(next, older)) {
            weekOpen = Until = next;
            return true;
        }
        older = next;
        Until = next + HourDays;
    }
    return false;
}

void KeepWeek(int64_t key, TDateTime weekOpen, int32_t offset) {
    CachedDataOffset = offset;
    CachedWeekKey = key;
    CachedWeekOpen = weekOpen;
}

}  // namespace

void DeclareDataOffsetSettings(std::string_view AutoDetectName) {
    DeclareSetting(AutoDetectName, skBoolean, &AutoDetectDataOffset);
    DeclareSetting("Data UTC offset (when auto is off)", skInteger, &ManualDataOffset);
    SetSettingBounds("Data UTC offset (when auto is off)", -12, 14);
}

void ForgetDetectedWeek() {
    CachedWeekKey = -1;
    ClosingBars = TClosingBars{};
    LastFailure = TFailedSearch{};
}

int64_t WeekKey(TDateTime Time) { return WholeDays(Time) / 7; }

int32_t WeekOpenOffset(TDateTime WeekOpenTime) {
    const int32_t hour = RoundHalfEven((WeekOpenTime - std::trunc(WeekOpenTime)) * 24.0);
    int32_t offset = hour - (IsUSDaylightTime(WeekOpenTime) ? 21 : 22);
    // The week opens on Sunday evening UTC. When the opening bar's own date
    // is already Monday the feed lies east of UTC, which settles the choice
    // between offset and offset + 24 when both fit in -12 to +14.
    constexpr int32_t Monday = 2;
    if (offset < -12 || (offset + 24 <= 14 && DayOfWeek(WeekOpenTime) == Monday)) offset += 24;
    return offset;
}

int32_t DetectDataUTCOffset(int32_t BarIndex) { return DetectDataUTCOffsetAt(BarTime(BarIndex)); }

int32_t DetectDataUTCOffsetAt(TDateTime BarOpenTime) {
    if (AutoDetectDataOffset == 0) return ManualDataOffset;
    const int64_t key = WeekKey(BarOpenTime);
    if (key == CachedWeekKey && BarOpenTime >= CachedWeekOpen) return CachedDataOffset;
    if (key == ClosingBars.WeekKey && BarOpenTime < ClosingBars.Until) return ClosingBars.Offset;

    const std::string symbol = ChartSymbol();
    const int32_t n = SeriesBarCount(symbol, SearchMinutes);
    const int32_t rc = SeriesBarAt(symbol, SearchMinutes, BarOpenTime, 0);
    if (rc < 0 || rc >= n) return CachedDataOffset;
    if (LastFailure.WeekKey == key && LastFailure.SeriesCount == n && LastFailure.StartBar == rc)
        return CachedDataOffset;

    TDateTime older = 0, newer = 0, until = 0;
    const bool hasOlder = FindOlderWeekOpen(symbol, n, rc, older);
    if (hasOlder && WeekKey(older) == key) {
        KeepWeek(key, older, WeekOpenOffset(older));
        return CachedDataOffset;
    }
    const bool hasNewer = FindNewerWeekOpen(symbol, rc, newer, until);
    if (hasOlder) {
        // The bar closes the week that opened under an earlier key.
        ClosingBars = TClosingBars{key, until, WeekOpenOffset(older)};
        if (hasNewer && WeekKey(newer) == key) KeepWeek(key, newer, WeekOpenOffset(newer));
        return ClosingBars.Offset;
    }
    if (!hasNewer) {
        LastFailure = TFailedSearch{key, n, rc};
        return CachedDataOffset;
    }
    // No weekend behind the bar: the week after it serves all of the key.
    KeepWeek(key, -std::numeric_limits<double>::infinity(), WeekOpenOffset(newer));
    return CachedDataOffset;
}

TDateTime BarTimeUTC(TDateTime BarOpenTime) {
    return BarOpenTime - static_cast<double>(DetectDataUTCOffsetAt(BarOpenTime)) / 24.0;
}
