// A bar that opens more than WeekGapDays after the bar before it opens a new
// week.
#pragma once

#include <cstdint>

#include "IndicatorInterfaceUnit.h"

inline constexpr double WeekGapDays = 1.5;

// Bar index + 1 must exist.
inline bool OpensAfterWeekGap(int32_t index) { return BarTime(index) - BarTime(index + 1) > WeekGapDays; }
