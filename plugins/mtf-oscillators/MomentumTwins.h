// Momentum and rate of change: three-line members that compare the close of
// a TF bar with the close Period TF bars before it, drawn against a dotted
// baseline at the neutral value, with ungated divergence marks. The twins
// differ only in their texts, the neutral value and the formula.
#pragma once

#include <cstdint>

#include "MultiTimeframe.h"

struct TMomentumTwin {
    const char* Caption;
    const char* LineCaptions[3];  // short, mid, long
    const char* PeriodsGroup;
    const char* BaselineSetting;
    double Baseline;  // the neutral value: guide level and baseline line
    double (*LineValue)(TMtfCall& Call, int32_t Line, int32_t index, int32_t Period, int32_t Minutes);
};

void MomentumTwinInit(const TMomentumTwin& Twin);
void MomentumTwinCalculate(int32_t index);

// The close of TF bar s and the close Period bars before it; false when that
// older bar does not exist (a negative period has none).
bool PeriodCloses(TMtfCall& Call, int32_t TF, int32_t s, int32_t Period, double& Close, double& Older);
