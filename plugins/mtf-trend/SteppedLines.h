// Lines worked out once per TF bar and stepped onto the chart's bars: every
// chart bar of a TF bar carries its values. A pass through the chart bars of
// one TF bar computes them at its first chart bar and hands them on; a line
// that continues from its own values at the last chart bar of the previous
// TF bar reads them there, or takes them as that bar was just written.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "IndicatorInterfaceUnit.h"
#include "MultiTimeframe.h"
#include "RecursiveLineCaches.h"

template <size_t N>
class TSteppedLines {
public:
    using TValues = std::array<double, N>;

    // The TF bar of the chart bar being calculated.
    struct TTFBar {
        TMtfCall& Call;
        int32_t TF, s, SeriesBars;
        double Close;
    };

    // Reads: the prices of the TF bar that the lines read (TTFBarPrices).
    explicit TSteppedLines(uint32_t Reads) : reads_(Reads | bpClose) {}

    // Line k's buffer, line k bound to it.
    std::array<TIndexBuffer*, N> Buffers{};

    // Every line blank at index.
    void Blank(int32_t index) {
        TMtfCall call(index, pass_);
        if (!IsChartBar(call, index)) return;
        states_.Calculating(call);
        Write(call, index, Blanks());
    }

    // Compute(const TTFBar&) gives the values of the chart bar's TF bar;
    // Settings is what they depend on besides the bars and the lines' own
    // previous values.
    template <class TCompute>
    void Calculate(int32_t index, int32_t OptionMinutes, const double (&Settings)[3], TCompute&& Compute) {
        TMtfCall call(index, pass_);
        // A call for a bar the chart does not have would write over the oldest bar.
        if (!IsChartBar(call, index)) return;
        states_.Calculating(call);
        TValues values = Blanks();
        const int32_t TF = EffectiveTimeframe(call, OptionMinutes);
        const int32_t s = TFBarOfChartBar(call, TF, index);
        const int32_t seriesBars = s < 0 ? 0 : TFSeriesBarCount(call, TF);
        if (s >= 0 && s < seriesBars) {
            const TTFBarKey key = KeyOfTFBar(call, TF, s, seriesBars, reads_, Settings);
            if (!memo_.Find(call, key, values)) {
                values = Compute(TTFBar{call, TF, s, seriesBars, key.Close});
                memo_.Keep(call, key, values);
            }
        }
        Write(call, index, values);
    }

    // The lines at the last chart bar of the TF bar before Bar; blanks when
    // the chart does not hold that bar.
    TValues Previous(const TTFBar& Bar) {
        return states_.BeforeTFBar(Bar.Call, Bar.TF, Bar.s, Blanks(), [this](int32_t p) {
            TValues values;
            for (size_t k = 0; k < N; ++k) values[k] = Buffers[k]->GetValue(p);
            return values;
        });
    }

    // What the values depend on changed in a way Settings does not show.
    void Forget() { memo_ = {}; }

    static TValues Blanks() {
        TValues values;
        values.fill(BlankValue);
        return values;
    }

private:
    void Write(TMtfCall& call, int32_t index, const TValues& values) {
        for (size_t k = 0; k < N; ++k) Buffers[k]->SetValue(index, values[k]);
        states_.Keep(call, index, values);
    }

    uint32_t reads_;
    TCalculatePass pass_;
    TTFBarMemo<TValues> memo_;
    TChartBarStates<TValues> states_;
};
