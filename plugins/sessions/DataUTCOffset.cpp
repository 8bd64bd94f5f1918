#include "DataUTCOffset.h"

#include <cmath>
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

// Open time of the week that holds bar rc of the series, found by the gap
// before it; false when no gap lies within reach on either side.
bool FindWeekOpen(const std::string& symbol, int32_t n, int32_t rc, TDateTime& weekOpen) {
    TDateTime newer = SeriesTime(symbol, SearchMinutes, rc);
    const TDateTime atStart = newer;
    for (int64_t i = rc; i + 1 < n && i - rc <= SearchReach; ++i) {
        const TDateTime older = SeriesTime(symbol, SearchMinutes, static_cast<int32_t>(i + 1));
        if (IsWeekGap(newer, older)) {
            weekOpen = newer;
            return true;
        }
        newer = older;
    }
    TDateTime older = atStart;
    for (int64_t h = rc; h >= 1 && rc - h <= SearchReach; --h) {
        const TDateTime next = SeriesTime(symbol, SearchMinutes, static_cast<int32_t>(h - 1));
        if (IsWeekGap(next, older)) {
            weekOpen = next;
            return true;
        }
        older = next;
    }
    return false;
}

}  // namespace

void DeclareDataOffsetSettings(std::string_view AutoDetectName) {
    DeclareSetting(AutoDetectName, skBoolean, &AutoDetectDataOffset);
    DeclareSetting("Data UTC offset (when auto is off)", skInteger, &ManualDataOffset);
    SetSettingBounds("Data UTC offset (when auto is off)", -12, 14);
}

void ForgetDetectedWeek() {
    CachedWeekKey = -1;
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
    if (key == CachedWeekKey) return CachedDataOffset;

    const std::string symbol = ChartSymbol();
    const int32_t n = SeriesBarCount(symbol, SearchMinutes);
    const int32_t rc = SeriesBarAt(symbol, SearchMinutes, BarOpenTime, 0);
    if (rc < 0 || rc >= n) return CachedDataOffset;
    if (LastFailure.WeekKey == key && LastFailure.SeriesCount == n && LastFailure.StartBar == rc)
        return CachedDataOffset;

    TDateTime weekOpen = 0;
    if (!FindWeekOpen(symbol, n, rc, weekOpen)) {
        LastFailure = TFailedSearch{key, n, rc};
        return CachedDataOffset;
    }
    CachedDataOffset = WeekOpenOffset(weekOpen);
    CachedWeekKey = key;
    return CachedDataOffset;
}

TDateTime BarTimeUTC(TDateTime BarOpenTime) {
    return BarOpenTime - static_cast<double>(DetectDataUTCOffsetAt(BarOpenTime)) / 24.0;
}
