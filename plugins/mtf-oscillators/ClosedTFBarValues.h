// Values of closed TF bars that the next TF bar reads again: a line made of
// windows over the TF series (a mean of raw values, a mean of those means)
// needs at each TF bar all but one of the values the TF bar before needed.
// A closed bar (s >= 1) cannot change while the series keeps its length, so
// they stand while calls walk a pass towards bar 0 or repeat bar 0 at the
// ticks of the forming bar; any other call starts afresh.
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
        const bool continues = Call.Bars() == lastBars_ &&
                               (static_cast<int64_t>(Call.Index()) == static_cast<int64_t>(lastIndex_) - 1 ||
                                (Call.Index() == 0 && lastIndex_ == 0));
        lastBars_ = Call.Bars();
        lastIndex_ = Call.Index();
        if (!continues) values_.clear();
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
    int32_t lastIndex_ = -1;
    int32_t lastBars_ = -1;
    TClosedTFBarsKey key_;
    int64_t span_ = 0;
    int32_t first_ = 0;  // TF bar of values_[0]; older bars follow
    std::deque<double> values_;
};
