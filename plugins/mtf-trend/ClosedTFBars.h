// Prices of a TF series' closed bars, asked of the host once each: only the
// forming bar 0 still changes. Bars are kept by position from the oldest TF
// bar, which a bar keeps while newer bars arrive. A pass that goes back to
// older chart bars reads the history afresh, and so does a series that no
// longer starts at the same bar, another symbol or another timeframe.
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
    int32_t lastIndex_ = -1;
    int32_t seriesBars_ = -1;
    double oldestTime_ = 0;
    size_t closed_ = 0;  // closed bars of the series
    std::vector<TKnown> prices_[3];
};
