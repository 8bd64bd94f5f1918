/*
 * Picks the smaller value; MinOf(NaN, 3) gives 3, MinOf(3, NaN) gives NaN.
 */
#include "MinOf.h"

double MinOf(double A, double B) { return B > A ? A : B; }
