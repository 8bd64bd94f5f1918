// The trading day a bar belongs to, for the plug-ins that start afresh each day.
#pragma once

#include <cstdint>

// Whole days since the date origin of the bar's open time moved by the day
// start shift; Sunday's bars count as Monday's, so that the short Sunday
// evening session opens the week's first day instead of making a day of its own.
int64_t TradingDayKey(int32_t index, int32_t DayStartShiftHours);
