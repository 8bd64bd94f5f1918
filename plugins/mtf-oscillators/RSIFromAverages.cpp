/*
 * Turns average gain and loss into an index, 3 and 1 giving 75; the both-zero test must come
 * first, or no movement would give 100.
 */
#include "RSIFromAverages.h"

double RSIFromAverages(double AvgGain, double AvgLoss) {
    if (AvgLoss == 0 && AvgGain == 0) return 50;
    if (AvgLoss == 0) return 100;
    if (AvgGain == 0) return 0;
    return 100 - 100 / (AvgGain / AvgLoss + 1);
}
