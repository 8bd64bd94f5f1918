// Prices of a TF series' closed bars, asked of the host once each within
// one recalculation pass (see TCalculatePass): another pass, another symbol
// or another timeframe reads them afresh.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "MultiTimeframe.h"

enum TTFBarPrice : int32_t { tpHigh = 0, tpLow = 1, tpClose = 2 };

class TClosedTFBars {
public:
    // Before the bars of TF are read in a call; SeriesBars is the series'
    // length in this call.
    void Use(TMtfCall& Call, int32_t TF, int32_t SeriesBars);
    // A price of TF bar s, 0 <= s < SeriesBars.
    double Price(TTFBarPrice What, int32_t s);

private:
    struct TKnown {
        double Value = 0;
        bool Known = false;
    };
    std::string symbol_;
    int32_t tf_ = 0;
    uint64_t pass_ = 0;
    int32_t seriesBars_ = -1;
    std::vector<TKnown> prices_[3];  // by bar s
};
