// What a recursive line need not ask the host again. The chart bars of one
// TF bar all compute the same value from the same state: while a pass walks
// through them, the value computed for the first is handed on from each
// chart bar to the next. Both caches hold only what the current
// recalculation pass has read or written (see TCalculatePass).
#pragma once

#include <cstdint>
#include <string>

#include "IndicatorInterfaceUnit.h"
#include "MultiTimeframe.h"

// The prices of its own TF bar that a value reads.
enum TTFBarPrices : uint32_t { bpClose = 1, bpHighLow = 2, bpOpen = 4 };

struct TTFBarKey {
    int32_t TF = 0;
    int32_t TFBar = -1;
    int32_t SeriesBars = 0;
    double Close = 0;  // where the value reads it
    // Of the forming bar, where the value reads them; 0 otherwise.
    double Open = 0, High = 0, Low = 0;
    double Settings[3] = {};  // what the value depends on besides the bars
    bool operator==(const TTFBarKey&) const = default;
};

// The key of TF bar s, its prices asked of the host: every price the value
// reads of the forming bar (s = 0), whose prices move from tick to tick, and
// the close of a closed one, whose other prices are not asked for again.
inline TTFBarKey KeyOfTFBar(const TMtfCall& Call, int32_t TF, int32_t s, int32_t SeriesBars, uint32_t Prices,
                            const double (&Settings)[3]) {
    TTFBarKey key{TF, s, SeriesBars, 0, 0, 0, 0, {Settings[0], Settings[1], Settings[2]}};
    const std::string& sym = Call.Symbol();
    if (Prices & bpClose) key.Close = SeriesClose(sym, TF, s);
    if (s != 0) return key;
    if (Prices & bpOpen) key.Open = SeriesOpen(sym, TF, s);
    if (Prices & bpHighLow) {
        key.High = SeriesHigh(sym, TF, s);
        key.Low = SeriesLow(sym, TF, s);
    }
    return key;
}

template <class TValue>
class TTFBarMemo {
public:
    // The value kept by the previous call of the same pass for the same key.
    bool Find(const TMtfCall& Call, const TTFBarKey& Key, TValue& Value) {
        if (pass_ != Call.Pass() || keptAt_ != Call.Index() + 1 || !(key_ == Key)) return false;
        keptAt_ = Call.Index();
        Value = value_;
        return true;
    }
    void Keep(const TMtfCall& Call, const TTFBarKey& Key, const TValue& Value) {
        pass_ = Call.Pass();
        keptAt_ = Call.Index();
        key_ = Key;
        value_ = Value;
    }

private:
    uint64_t pass_ = 0;
    int32_t keptAt_ = -1;
    TTFBarKey key_;
    TValue value_{};
};

// The running state a plug-in holds at a chart bar, as it wrote or read it
// there in the current pass: a TF bar reads the state at its shift, which in
// a pass is often the bar just written.
template <class TState>
class TChartBarStates {
public:
    // First in every Calculate: entries of another pass go, and so does the
    // bar about to be written.
    void Calculating(const TMtfCall& Call) {
        for (TEntry& e : entries_)
            if (e.Pass != Call.Pass() || e.Index == Call.Index()) e.Index = -1;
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
            if (e.Index == index && e.Pass == Call.Pass()) {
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
        *slot = TEntry{index, Call.Pass(), ++clock_, State};
    }

private:
    struct TEntry {
        int32_t Index = -1;
        uint64_t Pass = 0;
        uint64_t Used = 0;
        TState State{};
    };
    TEntry entries_[2];
    uint64_t clock_ = 0;
};
