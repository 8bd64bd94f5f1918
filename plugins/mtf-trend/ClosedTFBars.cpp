#include "ClosedTFBars.h"

#include "IndicatorInterfaceUnit.h"

void TClosedTFBars::Use(TMtfCall& Call, int32_t TF, int32_t SeriesBars) {
    // A host that goes back to older chart bars recalculates them: it may
    // have new history for them.
    const bool restart = Call.Index() > lastIndex_ || TF != tf_ || Call.Symbol() != symbol_;
    lastIndex_ = Call.Index();
    if (restart) {
        symbol_ = Call.Symbol();
        tf_ = TF;
        seriesBars_ = -1;
    } else if (SeriesBars == seriesBars_ && Call.ContinuesPass()) {
        return;
    }
    const double oldest = SeriesBars > 0 ? SeriesTime(symbol_, TF, SeriesBars - 1) : 0;
    if (seriesBars_ < 0 || oldest != oldestTime_)
        for (auto& p : prices_) p.clear();
    oldestTime_ = oldest;
    seriesBars_ = SeriesBars;
    // Bar 0 is not closed; a bar that was closed may now be the forming one.
    closed_ = SeriesBars > 1 ? static_cast<size_t>(SeriesBars - 1) : 0;
    for (auto& p : prices_)
        if (!p.empty()) p.resize(closed_);
}

double TClosedTFBars::Price(TTFBarPrice What, int32_t s) {
    auto read = [&] {
        switch (What) {
            case tpHigh: return SeriesHigh(symbol_, tf_, s);
            case tpLow: return SeriesLow(symbol_, tf_, s);
            default: return SeriesClose(symbol_, tf_, s);
        }
    };
    if (s < 1 || s >= seriesBars_) return read();
    std::vector<TKnown>& prices = prices_[What];
    if (prices.size() != closed_) prices.resize(closed_);
    TKnown& k = prices[static_cast<size_t>(seriesBars_ - 1 - s)];
    if (!k.Known) k = {read(), true};
    return k.Value;
}
