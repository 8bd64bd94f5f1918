// One rectangle per session and market, named by market and session start,
// drawn from the finished hidden buffers of the session range.
#pragma once

#include <cstdint>

#include "IndicatorInterfaceUnit.h"

inline constexpr const char* SessionBoxPrefix = "vmsr_";

void DrawSessionBox(int32_t Market, TDateTime StartTime, TDateTime EndTime, double High, double Low);
// Removes every object with the prefix and empties the box lists.
void DeleteSessionBoxes();
void RedrawSessionBoxes();
// Only the box of the session that holds bar 0, for a tick or one new bar.
void UpdateSessionBoxes();
