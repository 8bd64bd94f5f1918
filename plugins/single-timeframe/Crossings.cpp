/*
 * Stateless comparisons of two lines at two bars; any NaN gives false.
 */
#include "Crossings.h"

bool CrossesAbove(double PrevValue, double PrevOther, double Value, double Other) {
    // From 5 against 5, 6 against 5 crosses; 5 against 5 does not.
    return PrevValue <= PrevOther && Value > Other;
}

bool CrossesBelow(double PrevValue, double PrevOther, double Value, double Other) {
    return PrevValue >= PrevOther && Value < Other;
}
