/*
 * Keeps each closed bar's price after its first read, so overlapping windows of neighbouring TF
 * bars do not ask the host again; Use must come before Price, as it selects the series and drops
 * stale prices.
 */
#include "ClosedTFBars.h"

#include "IndicatorInterfaceUnit.h"

void TClosedTFBars::Use(TMtfCall& Call, int32_t TF, int32_t SeriesBars) {
    // A changed length also clears the store: one new bar moves each older bar from s to s + 1.
    if (Call.Pass() == pass_ && TF == tf_ && SeriesBars == seriesBars_ && Call.Symbol() == symbol_) return;
    pass_ = Call.Pass();
    symbol_ = Call.Symbol();
    tf_ = TF;
    seriesBars_ = SeriesBars;
    for (auto& p : prices_) p.clear();
}

double TClosedTFBars::Price(TTFBarPrice What, int32_t s) {
    auto read = [&] {
        switch (What) {
            case tpHigh: return SeriesHigh(symbol_, tf_, s);
            case tpLow: return SeriesLow(symbol_, tf_, s);
            default: return SeriesClose(symbol_, tf_, s);
        }
    };
    // Bar 0 forms: it is read at every call.
    if (s < 1 || s >= seriesBars_) return read();
    std::vector<TKnown>& prices = prices_[What];
    if (prices.size() <= static_cast<size_t>(s)) prices.resize(static_cast<size_t>(s) + 1);
    TKnown& k = prices[static_cast<size_t>(s)];
    if (!k.Known) k = {read(), true};
    return k.Value;
}
