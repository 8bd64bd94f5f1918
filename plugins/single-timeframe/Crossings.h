#pragma once

// A line crossing another between the bar before and this bar. Touching the
// other line on the bar before counts as being on the far side.
bool CrossesAbove(double PrevValue, double PrevOther, double Value, double Other);
bool CrossesBelow(double PrevValue, double PrevOther, double Value, double Other);
