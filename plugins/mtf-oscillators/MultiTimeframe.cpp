#include "MultiTimeframe.h"

#include "IndicatorInterfaceUnit.h"

const std::array<const char*, 10> TimeframeChoiceTexts = {"Chart", "M1", "M5", "M15", "M30",
                                                          "H1",    "H4", "D1", "W1",  "MN"};

int32_t TimeframeMinutes(TTimeframeChoice Choice) {
    static constexpr int32_t kMinutes[10] = {0, 1, 5, 15, 30, 60, 240, 1440, 10080, 43200};
    if (Choice < 0 || Choice > 9) return 0;
    return kMinutes[Choice];
}

void DeclareTimeframeSetting(std::string_view SettingName, TTimeframeChoice& Variable) {
    DeclareChoiceSetting(SettingName, Variable, std::span<const char* const>(TimeframeChoiceTexts), tfChart);
}

uint64_t TCalculatePass::Enter(int32_t index, int32_t bars) {
    const bool continues = open_ && bars == lastBars_ && lastIndex_ > 0 && index == lastIndex_ - 1;
    if (!continues) {
        ++pass_;
        // On two bars a call for bar 1 may as well follow Calculate(0) of
        // the same update: only a longer chart's oldest bar starts a pass.
        open_ = (index == bars - 1 && index > 1) || (bars > lastBars_ && lastBars_ >= 0 && index > 0);
    }
    lastIndex_ = index;
    lastBars_ = bars;
    return pass_;
}

TMtfCall::TMtfCall(int32_t index, TCalculatePass& pass)
    : symbol_(::ChartSymbol()), chartPeriod_(::ChartPeriod()), bars_(::BarCount()), index_(index) {
    pass_ = pass.Enter(index, bars_);
}

TMtfCall::TTimeframeLookups& TMtfCall::Lookups(int32_t TF) {
    for (int32_t i = 0; i < lookupCount_; ++i)
        if (lookups_[static_cast<size_t>(i)].TF == TF) return lookups_[static_cast<size_t>(i)];
    if (lookupCount_ == static_cast<int32_t>(lookups_.size())) lookupCount_ = 0;  // reuse the oldest
    TTimeframeLookups& slot = lookups_[static_cast<size_t>(lookupCount_++)];
    slot = TTimeframeLookups{};
    slot.TF = TF;
    return slot;
}

double TMtfCall::IndexTime() {
    if (!hasIndexTime_) {
        indexTime_ = ::BarTime(index_);
        hasIndexTime_ = true;
    }
    return indexTime_;
}

int32_t EffectiveTimeframe(const TMtfCall& Call, int32_t OptionMinutes) {
    return OptionMinutes > Call.ChartPeriod() ? OptionMinutes : Call.ChartPeriod();
}

int32_t TFBarOfChartBar(TMtfCall& Call, int32_t TF, int32_t index) {
    if (index != Call.index_) return SeriesBarAt(Call.Symbol(), TF, BarTime(index), 0);
    TMtfCall::TTimeframeLookups& l = Call.Lookups(TF);
    if (!l.HasTFBar) {
        l.TFBar = SeriesBarAt(Call.Symbol(), TF, Call.IndexTime(), 0);
        l.HasTFBar = true;
    }
    return l.TFBar;
}

int32_t TFSeriesBarCount(TMtfCall& Call, int32_t TF) {
    TMtfCall::TTimeframeLookups& l = Call.Lookups(TF);
    if (!l.HasSeriesBars) {
        l.SeriesBars = SeriesBarCount(Call.Symbol(), TF);
        l.HasSeriesBars = true;
    }
    return l.SeriesBars;
}

int32_t ChartShiftBeforeTFBar(TMtfCall& Call, int32_t TF, int32_t s) {
    TMtfCall::TTimeframeLookups& l = Call.Lookups(TF);
    if (l.HasShift && l.ShiftOf == s) return l.Shift;
    const int32_t bars = Call.Bars();
    const double t = SeriesTime(Call.Symbol(), TF, s);
    const int32_t r = SeriesBarAt(Call.Symbol(), Call.ChartPeriod(), t, 0);
    int32_t p = bars;
    // A host whose chart-period series is longer than the chart can find a
    // bar beyond the oldest chart bar: there is no chart bar to read then.
    if (r >= 0 && r < bars) {
        // 1e-7 days (8.64 ms): a chart bar that opens with the TF bar belongs to it.
        p = BarTime(r) >= t - 1e-7 ? r + 1 : r;
    }
    l.HasShift = true;
    l.ShiftOf = s;
    l.Shift = p;
    return p;
}

bool IsLastChartBarOfTFBar(TMtfCall& Call, int32_t index, int32_t TF, int32_t s) {
    if (index <= 0) return false;
    return TFBarOfChartBar(Call, TF, index - 1) != s;
}
