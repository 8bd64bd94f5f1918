// Lines computed on a higher timeframe and stepped onto the chart's bars:
// the timeframe choice and its minutes, the timeframe actually used, the TF
// bar that holds a chart bar, and the chart bar where a recursive line finds
// the state of the previous TF bar.
//
// TMtfCall holds what one Calculate call asks the host only once (symbol,
// chart period, bar count, and per timeframe the TF bar of the call's chart
// bar, the TF series' length and the chart shift); the host's data cannot
// change while one call runs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using TTimeframeChoice = int32_t;

enum : TTimeframeChoice {
    tfChart = 0,
    tfM1 = 1,
    tfM5 = 2,
    tfM15 = 3,
    tfM30 = 4,
    tfH1 = 5,
    tfH4 = 6,
    tfD1 = 7,
    tfW1 = 8,
    tfMN = 9,
};

extern const std::array<const char*, 10> TimeframeChoiceTexts;

// Minutes of a choice index; 0 ("Chart") for anything outside 0 to 9.
int32_t TimeframeMinutes(TTimeframeChoice Choice);

// A timeframe setting: the ten choices, default "Chart".
void DeclareTimeframeSetting(std::string_view SettingName, TTimeframeChoice& Variable);

// Values reused across calls are reused only within one recalculation pass,
// and every cache of these plug-ins starts empty in a new one: a pass is a
// run of calls, each for the bar after the previous call's on one bar
// count, that starts at the oldest bar (a full recalculation) or at any bar
// right after the chart grew (a new bar: bars 1 and 0). The host's data
// cannot change inside such a run. Any other call (a tick, a lone
// Calculate(0) after a corrected bar, Calculate(1) after Calculate(0)) is a
// pass of its own, so it computes what the host's data give at that moment.
class TCalculatePass {
public:
    // The pass the call for index belongs to.
    uint64_t Enter(int32_t index, int32_t bars);

private:
    int32_t lastIndex_ = -1;
    int32_t lastBars_ = -1;
    bool open_ = false;  // the previous call started or continued a pass
    uint64_t pass_ = 0;
};

class TMtfCall {
public:
    TMtfCall(int32_t index, TCalculatePass& pass);

    const std::string& Symbol() const { return symbol_; }
    int32_t ChartPeriod() const { return chartPeriod_; }
    int32_t Bars() const { return bars_; }
    int32_t Index() const { return index_; }
    // The recalculation pass of the call.
    uint64_t Pass() const { return pass_; }

private:
    friend int32_t TFBarOfChartBar(TMtfCall& Call, int32_t TF, int32_t index);
    friend int32_t TFSeriesBarCount(TMtfCall& Call, int32_t TF);
    friend int32_t ChartShiftBeforeTFBar(TMtfCall& Call, int32_t TF, int32_t s);

    struct TTimeframeLookups {
        int32_t TF = 0;
        bool HasTFBar = false, HasSeriesBars = false, HasShift = false;
        int32_t TFBar = -1, SeriesBars = 0, ShiftOf = -1, Shift = 0;
    };
    TTimeframeLookups& Lookups(int32_t TF);
    double IndexTime();

    std::string symbol_;
    int32_t chartPeriod_;
    int32_t bars_;
    int32_t index_;
    uint64_t pass_;
    bool hasIndexTime_ = false;
    double indexTime_ = 0;
    // Three-line plug-ins use up to three timeframes in one call.
    std::array<TTimeframeLookups, 3> lookups_{};
    int32_t lookupCount_ = 0;
};

// The chosen minutes when above the chart period, else the chart period.
int32_t EffectiveTimeframe(const TMtfCall& Call, int32_t OptionMinutes);

// The TF bar whose period holds the chart bar's open time; negative when the
// series has none or the host offers no lookup.
int32_t TFBarOfChartBar(TMtfCall& Call, int32_t TF, int32_t index);

int32_t TFSeriesBarCount(TMtfCall& Call, int32_t TF);

// The newest chart bar that opened before TF bar s opened; Bars() when there
// is none. s must be a bar of the TF series.
int32_t ChartShiftBeforeTFBar(TMtfCall& Call, int32_t TF, int32_t s);

// True when the next newer chart bar belongs to another TF bar; never for bar 0.
bool IsLastChartBarOfTFBar(TMtfCall& Call, int32_t index, int32_t TF, int32_t s);

// Whether 0 <= p < Bars(): a chart bar whose stored state may be read.
inline bool IsChartBar(const TMtfCall& Call, int32_t p) { return p >= 0 && p < Call.Bars(); }

// TF bar s and Extra older bars exist in a series of SeriesBars bars, tested
// without 32-bit overflow.
inline bool SeriesHolds(int32_t SeriesBars, int32_t s, int64_t Extra) {
    return s >= 0 && static_cast<int64_t>(s) + Extra < static_cast<int64_t>(SeriesBars);
}
