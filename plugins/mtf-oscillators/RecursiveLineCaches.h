// What a recursive line need not ask the host again. The chart bars of one
// TF bar all compute the same value from the same state: while a pass walks
// through them, the value computed for the first is handed on from each
// chart bar to the next.
#pragma once

#include <cstdint>

#include "MultiTimeframe.h"

struct TTFBarKey {
    int32_t TF = 0;
    int32_t TFBar = -1;
    int32_t SeriesBars = 0;
    double Close = 0;         // of the TF bar: it moves while the bar forms
    double Settings[3] = {};  // what the value depends on besides the bars
    double High = 0, Low = 0;  // of the TF bar, where the value reads them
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

// The running state a plug-in holds at a chart bar, as it wrote or read it
// there, kept until that chart bar is calculated again or the chart's bar
// count changes: a TF bar reads the state at its shift, which in a pass is
// the bar just written and between ticks stays the same bar.
template <class TState>
class TChartBarStates {
public:
    // First in every Calculate: the bar about to be written loses its entry.
    void Calculating(const TMtfCall& Call) {
        for (TEntry& e : entries_)
            if (e.Bars != Call.Bars() || e.Index == Call.Index()) e.Index = -1;
    }
    // The state at the last chart bar of the TF bar before s: as kept, else
    // as Read(p) reads it from the buffers at that bar p, and kept; Blank
    // where the chart does not hold the bar.
    template <class TRead>
    TState BeforeTFBar(TMtfCall& Call, int32_t TF, int32_t s, const TState& Blank, TRead&& Read) {
        const int32_t p = ChartShiftBeforeTFBar(Call, TF, s);
        if (!IsChartBar(Call, p)) return Blank;
        TState state;
        if (!Find(Call, p, state)) {
            state = Read(p);
            Keep(Call, p, state);
        }
        return state;
    }
    bool Find(const TMtfCall& Call, int32_t index, TState& State) {
        for (TEntry& e : entries_) {
            if (e.Index == index && e.Bars == Call.Bars()) {
                e.Used = ++clock_;
                State = e.State;
                return true;
            }
        }
        return false;
    }
    void Keep(const TMtfCall& Call, int32_t index, const TState& State) {
        // The bar's own entry, else a free one, else the one used longest ago.
        TEntry* slot = &entries_[0];
        for (TEntry& e : entries_) {
            if (e.Index == index) {
                slot = &e;
                break;
            }
            if (slot->Index >= 0 && (e.Index < 0 || e.Used < slot->Used)) slot = &e;
        }
        *slot = TEntry{index, Call.Bars(), ++clock_, State};
    }

private:
    struct TEntry {
        int32_t Index = -1;
        int32_t Bars = -1;
        uint64_t Used = 0;
        TState State{};
    };
    TEntry entries_[2];
    uint64_t clock_ = 0;
};
