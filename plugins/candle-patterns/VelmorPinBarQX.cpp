// Pin bar: a long tail (the nose) with the whole body at the far end of the
// range, the nose sticking out beyond the bar before and beyond the recent
// bars. Both directions are tested at every bar.
#include <algorithm>
#include <cstdint>

#include "BarPrices.h"
#include "IndicatorInterfaceUnit.h"
#include "OpenAt.h"
#include "PatternFrame.h"
#include "PluginExports.h"

namespace {

double BodyZone = 0.33;
double MinRange = 0.5;
double NoseProtrusion = 0.5;
int32_t RangeBars = 4;
int32_t CompareBars = 3;

struct TPinBar {
    double O, C, H, L, R;
};

TPinBar ReadPinBar(int32_t i) {
    const double H = HighAt(i), L = LowAt(i);
    return {OpenAt(i), CloseAt(i), H, L, H - L};
}

// The compared bars are i + 2 to i + CompareBars + 1; the bar before has its own test.
bool LowestOfRecentBars(int32_t i, double L) {
    for (int32_t k = 0; k < CompareBars; ++k)
        if (!(L < LowAt(i + 2 + k))) return false;
    return true;
}

bool HighestOfRecentBars(int32_t i, double H) {
    for (int32_t k = 0; k < CompareBars; ++k)
        if (!(H > HighAt(i + 2 + k))) return false;
    return true;
}

// The range test against the yardstick comes last: all tests must hold, and
// the yardstick is the one that may read the whole history.
bool IsBullishPinBar(int32_t i, const TPinBar& p, TYardstick& A) {
    if (!(p.R > 0)) return false;
    const double Z = p.H - p.R * BodyZone;
    if (!(p.C > Z && p.O > Z)) return false;
    if (!(LowAt(i + 1) > p.L + p.R * NoseProtrusion)) return false;
    if (!LowestOfRecentBars(i, p.L)) return false;
    return p.R > A.Value() * MinRange;
}

bool IsBearishPinBar(int32_t i, const TPinBar& p, TYardstick& A) {
    if (!(p.R > 0)) return false;
    const double Z = p.L + p.R * BodyZone;
    if (!(p.C < Z && p.O < Z)) return false;
    if (!(HighAt(i + 1) < p.H - p.R * NoseProtrusion)) return false;
    if (!HighestOfRecentBars(i, p.H)) return false;
    return p.R > A.Value() * MinRange;
}

TPatternFound PinBarTests(int32_t index, TYardstick& A) {
    TPatternFound found;
    if (!RatiosFinite({BodyZone, MinRange, NoseProtrusion})) return found;
    const TPinBar p = ReadPinBar(index);
    found.Bullish = IsBullishPinBar(index, p, A);
    found.Bearish = IsBearishPinBar(index, p, A);
    return found;
}

}  // namespace

void Plugin::Init() {
    RegisterPatternLines({"Velmor Pin Bar (QX)", 1, {"Bullish Pin Bar", 0xA0A000}, {"Bearish Pin Bar", 0x4763FF}});
    DeclareSettingGroup("Detection");
    DeclareSetting("Body zone ratio (0.33)", skDouble, &BodyZone);
    DeclareSetting("Min range vs avg (0.5)", skDouble, &MinRange);
    DeclareSetting("Nose protrusion ratio (0.5)", skDouble, &NoseProtrusion);
    DeclareSetting("Avg-range bars (4)", skInteger, &RangeBars);
    SetSettingBounds("Avg-range bars (4)", 1, 2147483647);
    DeclareSetting("Compare bars (3)", skInteger, &CompareBars);
    SetSettingBounds("Compare bars (3)", 1, 2147483647);
}

void Plugin::Calculate(int32_t index) {
    // A count below its bounds still needs the bar before.
    CalculatePattern(index, std::max<int64_t>(CompareBars, 0) + 2, RangeBars, PinBarTests);
}

void Plugin::OnParamsChange() {}
