/*
 * Passes the lookup of a bar's open straight to the host's BarOpen.
 */
#include "OpenAt.h"

#include "IndicatorInterfaceUnit.h"

double OpenAt(int32_t index) { return BarOpen(index); }
