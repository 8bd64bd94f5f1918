// Prices at the ends of the Double range, or a setting without bounds, can
// carry a value past the finite numbers; the host must never be given NaN or
// infinity to draw.
#pragma once

#include <cmath>

#include "IndicatorInterfaceUnit.h"

inline double FiniteOrBlank(double Value) { return std::isfinite(Value) ? Value : BlankValue; }
