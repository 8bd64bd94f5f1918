// The candle lines of the Heikin Ashi plug-ins.
#pragma once

#include "ApplyCandleLook.h"
#include "IndicatorInterfaceUnit.h"

// Binds the open, high, low and close to lines 0 to 3, drawn as one candle
// in the up and down colours, and captions them.
inline void BindHeikinAshiLines(TIndexBuffer* Open, TIndexBuffer* High, TIndexBuffer* Low, TIndexBuffer* Close,
                                TColor UpColor, TColor DownColor) {
    BindLine(0, Open);
    BindLine(1, High);
    BindLine(2, Low);
    BindLine(3, Close);
    ApplyCandleLook(UpColor, DownColor);
    SetLineCaption(0, "HA Open");
    SetLineCaption(1, "HA High");
    SetLineCaption(2, "HA Low");
    SetLineCaption(3, "HA Close");
}
