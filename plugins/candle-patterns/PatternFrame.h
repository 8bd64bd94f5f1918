// The shape the star, pin bar, marubozu and engulfing plug-ins share: two
// glyph lines on the price chart, bullish marks under the bar on line 0 and
// bearish marks over it on line 1, tested bar by bar without state.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "IndicatorInterfaceUnit.h"

struct TPatternLine {
    const char* Caption;
    TColor Color;
};

struct TPatternLooks {
    const char* Caption;
    int32_t Width;
    TPatternLine Bullish, Bearish;
};

// Caption, pane, blank value and the two lines; the plug-in's settings follow.
void RegisterPatternLines(const TPatternLooks& Looks);

struct TPatternFound {
    bool Bullish = false, Bearish = false;
};

// The yardstick of the bar being tested, measured on first use only: with a
// long "Avg-range bars" it reads many bars, so tests that can fail on cheaper
// grounds first leave it unmeasured.
struct TYardstick {
    int32_t Index, RangeBars;
    bool Measured = false;
    double A = 0.0;
    double Value();
};

// False when one of a plug-in's ratio settings holds NaN or infinity, which
// only a stored file can put there: such a ratio matches no bar.
bool RatiosFinite(std::initializer_list<double> Ratios);

// A plug-in's tests of a completed bar against its yardstick.
using TPatternTests = TPatternFound (*)(int32_t index, TYardstick& Yardstick);

// Blanks both lines at the bar, then marks what the tests find when the bar
// is complete and the chart holds more than index + HistoryNeed bars.
void CalculatePattern(int32_t index, int64_t HistoryNeed, int32_t RangeBars, TPatternTests Tests);
