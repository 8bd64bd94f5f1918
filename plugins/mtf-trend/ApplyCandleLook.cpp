/*
 * Styles four lines as one candle, with the up colour on 0 and 1, the down colour on 2 and 3.
 */
#include "ApplyCandleLook.h"

void ApplyCandleLook(TColor UpColor, TColor DownColor) {
    SetLineLook(0, ldHidden, lpSolid, 1, UpColor);
    SetLineLook(1, ldHidden, lpSolid, 1, UpColor);
    SetLineLook(2, ldHidden, lpSolid, 1, DownColor);
    SetLineLook(3, ldCandles, lpSolid, 1, DownColor);
}
