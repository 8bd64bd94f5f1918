// The two mark lines and the two settings of the divergence step, as a
// plug-in that runs the step registers them.
#pragma once

#include <cstdint>

#include "IndicatorInterfaceUnit.h"

// Binds the bullish marks to line BullLine and the bearish marks to the line
// after it, with their looks and glyphs.
void BindDivergenceMarkLines(int32_t BullLine, TIndexBuffer* Bull, TIndexBuffer* Bear);
void CaptionDivergenceMarkLines(int32_t BullLine);
// "Show divergence" and "Divergence lookback", without bounds.
void DeclareDivergenceSettings(TBooleanSetting& ShowDivergence, int32_t& Lookback);
