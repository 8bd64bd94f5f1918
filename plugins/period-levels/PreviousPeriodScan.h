// The previous period of a bar on the chart: the run of bars just older than
// the bar's own period (not the calendar period before it, so a holiday or a
// data gap hands over to the last period with bars), with its high, low and
// the close of its newest bar. A cache keeps the scan to once per period.
#pragma once

#include <cstdint>

#include "IndicatorInterfaceUnit.h"
#include "PeriodKeys.h"

struct TPeriodCache {
    bool Valid = false;    // a period is cached
    bool HasPrev = false;  // its previous period was found on the chart
    TPeriodKey Key = 0;
    double PrevHigh = 0, PrevLow = 0, PrevClose = 0;
    double CurOpen = 0;  // open of the cached period's oldest chart bar
    // The chart's oldest bar when scanned: older history loaded since (or
    // old bars dropped) can change what the cached period reaches back to.
    TDateTime OldestBarTime = 0;
};

// What a scan reads besides the previous period's high and low.
enum TScanReads : uint8_t { srHighLow = 0, srClose = 1, srCurrentOpen = 2 };

// Rescans when the bar's key (KeyOf(index)) is not the cached one, or the
// chart's oldest bar is another; returns whether it did. index lies within
// the chart.
template <typename TKeyOf>
bool ScanPreviousPeriod(int32_t index, TKeyOf&& KeyOf, TPeriodCache& Cache, uint8_t Reads) {
    const int32_t bars = BarCount();
    const TPeriodKey key = KeyOf(index);
    const TDateTime oldest = BarTime(bars - 1);
    if (Cache.Valid && Cache.Key == key && Cache.OldestBarTime == oldest) return false;
    Cache.Valid = true;
    Cache.Key = key;
    Cache.OldestBarTime = oldest;
    Cache.HasPrev = false;

    int32_t first = index;
    while (first + 1 < bars && KeyOf(first + 1) == key) ++first;
    if (Reads & srCurrentOpen) Cache.CurOpen = BarOpen(first);
    if (first + 1 >= bars) return true;

    const int32_t p = first + 1;
    const TPeriodKey previous = KeyOf(p);
    double high = BarHigh(p), low = BarLow(p);
    if (Reads & srClose) Cache.PrevClose = BarClose(p);
    for (int32_t j = p + 1; j < bars && KeyOf(j) == previous; ++j) {
        const double h = BarHigh(j), l = BarLow(j);
        if (h > high) high = h;
        if (l < low) low = l;
    }
    Cache.PrevHigh = high;
    Cache.PrevLow = low;
    Cache.HasPrev = true;
    return true;
}
