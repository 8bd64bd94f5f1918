// Small charts written out as tables of bars, and the standard charts every
// plug-in is swept over.
#pragma once

#include <string>
#include <vector>

#include "Market.h"

namespace vqxtest {

struct TRow {
    const char* Time;  // "YYYY-MM-DD HH:MM" in the data's own time
    double Open, High, Low, Close, Volume;
};

std::vector<standin::TBar> Bars(const std::vector<TRow>& rows);
double At(const char* time);  // date-time of "YYYY-MM-DD HH:MM[:SS]"

// Bars every periodMinutes from start with the given closes; open = previous
// close, high/low a little outside, volume 100 unless given.
std::vector<standin::TBar> BarsFromCloses(const char* start, int periodMinutes, const std::vector<double>& closes,
                                          double volume = 100);

struct TStandardChart {
    std::string Name;
    std::vector<standin::TBar> Bars;
    int BasePeriod;
};
// A one-bar chart, a two-bar chart, a chart shorter than every default
// period, a flat market, zero volume, a weekend gap of exactly 1.5 days, two
// weeks of hourly bars, and the built-in sample (cut to keep the sweep fast).
std::vector<TStandardChart> StandardCharts();

}  // namespace vqxtest
