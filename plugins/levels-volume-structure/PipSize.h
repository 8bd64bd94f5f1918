// The price size of one pip for the chart's symbol.
#pragma once

#include <string>

// JPY pairs count pips in hundredths (thousandths when quoted to five
// decimals), gold in tenths, silver in hundredths, other 3- and 5-decimal
// quotes in ten price steps; falls back to the price step, then to 0.0001.
double PipSize();

// Pieces of that rule, for plug-ins with a pip rule of their own.
std::string UpperCaseChartSymbol();  // ASCII letters only
// 0.1 for gold, 0.01 for silver, 0 for any other symbol.
double MetalPipSize(const std::string& UpperSymbol);
// A 3- or 5-decimal quote carries a fractional pip: ten price steps make one.
double QuotePipSize();
