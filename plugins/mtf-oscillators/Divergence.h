// Regular divergence marks between an oscillator line and the chart's prices:
// a higher trough of the line at a lower low, a lower peak at a higher high.
#pragma once

#include <cstdint>
#include <vector>

#include "MultiTimeframe.h"

class TIndexBuffer;

// Strict level bounds that the two pivots must pass.
struct TDivergenceGates {
    double BullNewBelow = 0;
    double BullOldBelow = 0;
    double BearNewAbove = 0;
    double BearOldAbove = 0;
};

// Gates Inside an overbought and oversold pair: the new pivot beyond the
// level moved inwards, the old one beyond the level itself.
TDivergenceGates GatesInsideLevels(double Overbought, double Oversold, double Inside);

// Whether the value at Bar is a strict trough (or peak) against the first
// different value on its newer side, looking no newer than NewestBar, and the
// first two different values on its older side.
bool IsPivotBar(const TIndexBuffer& Values, int32_t Bar, int32_t NewestBar, bool Trough);

// The values a plug-in has written into its divergence line, bar after bar
// towards bar 0 on an unchanged bar count, so that the step need not read
// them back from the host. Every write of the line goes through Written; a
// write out of that order starts the history again.
class TLineHistory {
public:
    void Written(int32_t index, int32_t bars, double value);
    bool Find(int32_t index, int32_t bars, double& value) const;

private:
    int32_t bars_ = -1;
    int64_t firstPosition_ = 0;  // bar position (bars - 1 - index) of values_[0]
    std::vector<double> values_;
};

// The timeframe a divergence line is computed on (its effective one), and
// the call that asks the host about it.
struct TLineTimeframe {
    TMtfCall& Call;
    int32_t TF;
};

// Clears and, where a divergence ends there, marks bar index + 1 (at index 0
// it clears bar 1 only). Gates null: every level test passes.
void MarkDivergence(const TIndexBuffer& Line, const TLineTimeframe& Timeframe, TIndexBuffer& BullMarks,
                    TIndexBuffer& BearMarks, int32_t index, bool ShowDivergence, int32_t Lookback,
                    const TDivergenceGates* Gates, const TLineHistory* History = nullptr);
