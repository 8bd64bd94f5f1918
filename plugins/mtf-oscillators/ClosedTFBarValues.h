// Values of closed TF bars that the next TF bar reads again: a line made of
// windows over the TF series (a mean of raw values, a mean of those means)
// needs at each TF bar all but one of the values the TF bar before needed.
// They are kept only within one recalculation pass (see TCalculatePass):
// a tick or a lone call after the host corrected its history reads them
// afresh.
#pragma once

#include <cstdint>
#include <deque>

#include "MultiTimeframe.h"

// What the values depend on besides the bars.
struct TClosedTFBarsKey {
    int32_t TF = 0;
    int32_t SeriesBars = -1;
    int32_t Periods[2] = {};
    bool operator==(const TClosedTFBarsKey&) const = default;
};

class TClosedTFBarValues {
public:
    // First in every Calculate, before anything can return.
    void Calculating(const TMtfCall& Call) {
        if (Call.Pass() != pass_) values_.clear();
        pass_ = Call.Pass();
    }
    // Span: how many TF bars, from the newest kept one towards the older, are
    // read again.
    void Use(const TClosedTFBarsKey& Key, int64_t Span) {
        if (!(Key == key_)) values_.clear();
        key_ = Key;
        span_ = Span;
    }
    bool Find(int32_t s, double& Value) const {
        const int64_t i = static_cast<int64_t>(s) - first_;
        if (i < 0 || i >= static_cast<int64_t>(values_.size())) return false;
        Value = values_[static_cast<size_t>(i)];
        return true;
    }
    void Keep(int32_t s, double Value) {
        if (s < 1) return;  // the forming bar moves with every tick
        const int64_t size = static_cast<int64_t>(values_.size());
        const int64_t i = static_cast<int64_t>(s) - first_;
        if (size == 0 || i < -1 || i > size) {
            values_.assign(1, Value);
            first_ = s;
        } else if (i == -1) {
            values_.push_front(Value);
            first_ = s;
        } else if (i == size) {
            values_.push_back(Value);
        } else {
            values_[static_cast<size_t>(i)] = Value;
        }
        while (static_cast<int64_t>(values_.size()) > span_) values_.pop_back();
    }

private:
    uint64_t pass_ = 0;
    TClosedTFBarsKey key_;
    int64_t span_ = 0;
    int32_t first_ = 0;  // TF bar of values_[0]; older bars follow
    std::deque<double> values_;
};
