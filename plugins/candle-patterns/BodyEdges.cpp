/*
 * Picks the higher and the lower of two prices, so top minus bottom is the body's length whichever
 * way the bar closed.
 */
#include "BodyEdges.h"

double BodyTop(double Open, double Close) { return Open > Close ? Open : Close; }
double BodyBottom(double Open, double Close) { return Close > Open ? Open : Close; }
