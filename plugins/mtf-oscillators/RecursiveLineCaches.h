// The chart bars of one TF bar all compute the same value from the same
// state. While a pass walks through them, the value computed for the first
// is kept and handed on from each chart bar to the next.
#pragma once

#include <cstdint>

#include "MultiTimeframe.h"

struct TTFBarKey {
    int32_t TF = 0;
    int32_t TFBar = -1;
    int32_t SeriesBars = 0;
    double Close = 0;         // of the TF bar: it moves while the bar forms
    double Settings[3] = {};  // what the value depends on besides the bars
    bool operator==(const TTFBarKey&) const = default;
};

template <class TValue>
class TTFBarMemo {
public:
    // The value kept by the previous call of the same pass for the same key.
    bool Find(const TMtfCall& Call, const TTFBarKey& Key, TValue& Value) {
        if (!Call.ContinuesPass() || keptAt_ != Call.Index() + 1 || !(key_ == Key)) return false;
        keptAt_ = Call.Index();
        Value = value_;
        return true;
    }
    void Keep(const TMtfCall& Call, const TTFBarKey& Key, const TValue& Value) {
        keptAt_ = Call.Index();
        key_ = Key;
        value_ = Value;
    }

private:
    int32_t keptAt_ = -1;
    TTFBarKey key_;
    TValue value_{};
};
