// Engulfing: a bar whose body swallows the body of the bar before it, long
// against the yardstick. Both directions are tested at every bar.
#include <algorithm>
#include <cstdint>

#include "BarPrices.h"
#include "IndicatorInterfaceUnit.h"
#include "OpenAt.h"
#include "PatternFrame.h"
#include "PluginExports.h"

namespace {

TBooleanSetting RequireOppositeColor = 1;
TBooleanSetting RequireFullRange = 0;
double MinBody = 0.5;
int32_t RangeBars = 4;

// Bar i (newest) and bar i + 1, the bar before.
struct TEngulfBars {
    double O0, C0, H0, L0, O1, C1, H1, L1;
};

TEngulfBars ReadEngulfBars(int32_t i) {
    return {OpenAt(i), CloseAt(i), HighAt(i), LowAt(i), OpenAt(i + 1), CloseAt(i + 1), HighAt(i + 1), LowAt(i + 1)};
}

bool CoversFullRange(const TEngulfBars& b) { return b.H0 >= b.H1 && b.L0 <= b.L1; }

// The open and close of the bar before are compared as such, not as the top
// and bottom of its body.
bool IsBullishEngulfing(const TEngulfBars& b, TYardstick& A) {
    if (!(b.C0 > b.O0)) return false;
    if (RequireOppositeColor && !(b.O1 > b.C1)) return false;
    if (!(b.O0 <= b.C1)) return false;
    if (!(b.C0 >= b.O1)) return false;
    if (RequireFullRange && !CoversFullRange(b)) return false;
    return b.C0 - b.O0 > A.Value() * MinBody;
}

bool IsBearishEngulfing(const TEngulfBars& b, TYardstick& A) {
    if (!(b.O0 > b.C0)) return false;
    if (RequireOppositeColor && !(b.C1 > b.O1)) return false;
    if (!(b.O0 >= b.C1)) return false;
    if (!(b.C0 <= b.O1)) return false;
    if (RequireFullRange && !CoversFullRange(b)) return false;
    return b.O0 - b.C0 > A.Value() * MinBody;
}

TPatternFound EngulfingTests(int32_t index, TYardstick& A) {
    TPatternFound found;
    if (!RatiosFinite({MinBody})) return found;
    const TEngulfBars b = ReadEngulfBars(index);
    found.Bullish = IsBullishEngulfing(b, A);
    found.Bearish = IsBearishEngulfing(b, A);
    return found;
}

}  // namespace

void Plugin::Init() {
    RegisterPatternLines(
        {"Velmor Engulfing (QX)", 1, {"Bullish Engulfing", 0x50A000}, {"Bearish Engulfing", 0xD030EE}});
    DeclareSettingGroup("Detection");
    DeclareSetting("Require opposite color prev", skBoolean, &RequireOppositeColor);
    DeclareSetting("Require full-range engulf", skBoolean, &RequireFullRange);
    DeclareSetting("Min body vs avg (0.5)", skDouble, &MinBody);
    DeclareSetting("Avg-range bars (4)", skInteger, &RangeBars);
    SetSettingBounds("Avg-range bars (4)", 1, 2147483647);
}

void Plugin::Calculate(int32_t index) {
    // A count below its bounds still needs the bar before.
    CalculatePattern(index, std::max<int64_t>(RangeBars, 0) + 1, RangeBars, EngulfingTests);
}

void Plugin::OnParamsChange() {}
