// Checks that the single-timeframe plug-in tests share: registration tables,
// runs with settings, and the properties every one of them must keep.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Host.h"
#include "Market.h"

namespace stftest {

inline constexpr double kBlank = 2147483647.0;

struct TExpectedLine {
    const char* Caption;  // nullptr: the line gets no caption
    int DrawKind, PenStyle, Width;
    uint32_t Color;
    int Glyph;  // 0: no glyph
};
// Line n bound to buffer n, exactly these looks, glyphs and captions, no offsets.
void ExpectLines(const standin::TRegistration& r, const std::vector<TExpectedLine>& lines);

// One guide level at Value: dotted, one wide, in the host's guide-line colour.
void ExpectGuideLevel(const standin::TRegistration& r, double Value);

struct TExpectedSetting {
    const char* Group;
    const char* Name;
    int Kind;
    const char* Default;  // as THost::SettingText shows it
    std::optional<std::pair<double, double>> Bounds;
    std::vector<std::string> Choices;
};
void ExpectSettings(const standin::THost& host, const std::vector<TExpectedSetting>& settings);

using TSettings = std::vector<std::pair<std::string, std::string>>;

// Writes the settings (the test fails on a refused one), then shows the bars
// and recalculates in full.
void RunWith(standin::THost& host, const std::vector<standin::TBar>& bars, int basePeriod, const TSettings& settings,
             int chartPeriod = 0);

// Stores a value the host's dialog would never offer straight into a setting.
void StoreRaw(standin::THost& host, const std::string& name, int32_t value);

// Three weeks of fifteen-minute bars on a broker clock: weekends, the US
// daylight-saving shift, a holiday Monday and a feed outage.
std::vector<standin::TBar> SampleChart();
// The same with a run of bars made flat (open = high = low = close).
std::vector<standin::TBar> WithFlatBars(std::vector<standin::TBar> bars, size_t from, size_t count);

// A live replay on chart M1 and M15 ends equal to a full recalculation.
void ExpectReplayEqualsFull(const std::string& plugin, const TSettings& settings);

// A period at its upper bound leaves the given lines blank at every bar,
// reads no bar price and takes no time.
void ExpectBlankAtLongestPeriod(const std::string& plugin, const std::vector<int>& lines);

// Calls for indexes outside the chart (below 0, at and beyond the bar count)
// after a full run change no value and break no contract.
void ExpectIndexOutsideChartWritesNothing(const std::string& plugin, const TSettings& settings);

}  // namespace stftest
