// Daylight-saving rules of the United States, the European Union and
// Australia. Each boundary is 00:00 of the rule's Sunday in whatever clock
// the time is given.
#pragma once

#include <cstdint>

#include "IndicatorInterfaceUnit.h"

// N = 0: the last Sunday of the month; N >= 1: the N-th Sunday.
TDateTime NthSunday(int32_t Year, int32_t Month, int32_t N);
bool IsUSDaylightTime(TDateTime Time);
bool IsEUDaylightTime(TDateTime Time);
bool IsAUDaylightTime(TDateTime Time);
