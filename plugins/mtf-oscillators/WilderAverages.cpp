/*
 * Seeds an average gain and loss from plain means of close changes, then carries them forward one
 * bar at a time without rereading the window.
 */
#include "WilderAverages.h"

#include "IndicatorInterfaceUnit.h"

TGainLoss SeedGainLoss(const std::string& Symbol, int32_t TF, int32_t s, int32_t Period) {
    double gainSum = 0, lossSum = 0;
    double newer = SeriesClose(Symbol, TF, s);
    for (int32_t k = 0; k < Period; ++k) {
        const double older = SeriesClose(Symbol, TF, s + k + 1);
        const double d = newer - older;
        if (d > 0)
            gainSum += d;
        else
            lossSum += -d;
        newer = older;
    }
    return {gainSum / Period, lossSum / Period};
}

TGainLoss WilderGainLoss(const TGainLoss& Prev, double d, int32_t Period) {
    const double gain = d > 0 ? d : 0;
    const double loss = d > 0 ? 0 : -d;
    const double n = Period;
    // With Period 14, Prev.Gain 1 and d 2.4, the gain becomes (13 + 2.4) / 14 = 1.1, while the
    // loss shrinks to 13/14 of itself.
    return {((n - 1) * Prev.Gain + gain) / n, ((n - 1) * Prev.Loss + loss) / n};
}
