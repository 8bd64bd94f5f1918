/*
 * Picks the larger of two values; a NaN A gives B, a NaN B gives NaN.
 */
#include "MaxOf.h"

double MaxOf(double A, double B) { return A > B ? A : B; }
