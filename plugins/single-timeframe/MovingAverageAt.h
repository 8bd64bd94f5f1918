#pragma once

#include <cstdint>

#include "IndicatorInterfaceUnit.h"

// "MA type": exponential only when the variable holds exactly mkEMA; any
// other value the host may leave there gives the simple mean.
enum TMAKind : int32_t { mkSMA = 0, mkEMA = 1 };

bool IsExponential(int32_t MAType);

// "MA period" (1 to 2147483647) and "MA type" ("SMA", "EMA", default SMA),
// under the group heading declared last.
void DeclareMovingAverageSettings(int32_t& MAPeriod, int32_t& MAType);

// The moving average of the close at bar index over the plug-in's own
// settings, or BlankValue while the chart holds too little history. The
// exponential average continues from EmaState at index + 1 and stores its
// value at index; the simple mean leaves EmaState alone.
double MovingAverageAt(int32_t index, int32_t MAPeriod, int32_t MAType, TIndexBuffer* EmaState);
