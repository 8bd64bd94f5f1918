/*
 * Sets up two glyph lines and then, bar by bar, blanks them, runs the plug-in's tests and writes a
 * mark for each direction found. Both functions share the two line buffers, so
 * RegisterPatternLines has to run before CalculatePattern. Each tested bar gets its own yardstick,
 * handed to the tests by reference, so a value they measured is reused to place the marks.
 */
#include "PatternFrame.h"

#include <cmath>

#include "AverageRange.h"
#include "PatternMarks.h"

namespace {
TIndexBuffer* BullishMarks = nullptr;
TIndexBuffer* BearishMarks = nullptr;
}  // namespace

// Once measured, A is returned as stored: changing Index or RangeBars afterwards has no effect.
double TYardstick::Value() {
    if (!Measured) {
        A = AverageRange(Index, RangeBars);
        Measured = true;
    }
    return A;
}

void RegisterPatternLines(const TPatternLooks& Looks) {
    SetIndicatorCaption(Looks.Caption);
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(2);
    BullishMarks = NewLineBuffer();
    BearishMarks = NewLineBuffer();
    BindLine(0, BullishMarks);
    BindLine(1, BearishMarks);
    SetLineLook(0, ldGlyph, lpSolid, Looks.Width, Looks.Bullish.Color);
    SetLineGlyph(0, gcArrowUp, 0, 0);
    SetLineLook(1, ldGlyph, lpSolid, Looks.Width, Looks.Bearish.Color);
    SetLineGlyph(1, gcArrowDown, 0, 0);
    SetLineCaption(0, Looks.Bullish.Caption);
    SetLineCaption(1, Looks.Bearish.Caption);
}

// With 100 bars and a HistoryNeed of 4, index 95 is the oldest bar tested (100 > 99); index 96
// stays blank.
void CalculatePattern(int32_t index, int64_t HistoryNeed, int32_t RangeBars, TPatternTests Tests) {
    const int32_t n = BarCount();
    // A bar outside the chart would write over the oldest position.
    if (index < 0 || index >= n) return;
    // Blanking comes before the early returns below, so a mark from an earlier pass cannot linger
    // on a bar that no longer qualifies.
    BullishMarks->SetValue(index, BlankValue);
    BearishMarks->SetValue(index, BlankValue);
    // The forming bar may still change shape.
    if (index == 0) return;
    // In 64 bits: a setting near 2147483647 simply asks for more history than there is.
    if (static_cast<int64_t>(n) <= static_cast<int64_t>(index) + HistoryNeed) return;
    TYardstick Yardstick{index, RangeBars};
    const TPatternFound found = Tests(index, Yardstick);
    if (found.Bullish) BullishMarks->SetValue(index, BullishMarkPrice(index, Yardstick.Value()));
    if (found.Bearish) BearishMarks->SetValue(index, BearishMarkPrice(index, Yardstick.Value()));
}

bool RatiosFinite(std::initializer_list<double> Ratios) {
    for (double r : Ratios)
        if (!std::isfinite(r)) return false;
    return true;
}
