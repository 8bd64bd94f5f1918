// Wilder's average gain and loss of a TF series' closes, as the RSI lines
// carry them from one TF bar to the next.
#pragma once

#include <cstdint>
#include <string>

struct TGainLoss {
    double Gain = 0;
    double Loss = 0;  // a positive number
};

// The simple means of the Period changes ending at TF bar s (closes s to
// s + Period must exist; Period >= 1). An unchanged close counts as a loss of 0.
TGainLoss SeedGainLoss(const std::string& Symbol, int32_t TF, int32_t s, int32_t Period);

// One Wilder step from the averages of the TF bar before, with the change d
// of the close.
TGainLoss WilderGainLoss(const TGainLoss& Prev, double d, int32_t Period);
