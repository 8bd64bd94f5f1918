#pragma once

// 50 when both averages are 0, 100 when only the loss is, 0 when only the gain is.
double RSIFromAverages(double AvgGain, double AvgLoss);
