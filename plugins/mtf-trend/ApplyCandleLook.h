#pragma once

#include "IndicatorInterfaceUnit.h"

// Lines 0 to 3 as one candle (open, high, low, close): three lines not drawn
// themselves and the fourth drawn as candles, in the up and down colours.
void ApplyCandleLook(TColor UpColor, TColor DownColor);
