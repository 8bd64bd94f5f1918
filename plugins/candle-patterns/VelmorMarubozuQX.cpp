// Marubozu: a long bar that is almost all body, with hardly any shadow at
// either end. One test finds it; its direction picks the mark.
#include <cstdint>

#include "BarPrices.h"
#include "BodyEdges.h"
#include "IndicatorInterfaceUnit.h"
#include "OpenAt.h"
#include "PatternFrame.h"
#include "PluginExports.h"

namespace {

TBooleanSetting ShowBullish = 1;
TBooleanSetting ShowBearish = 1;
// MinRange and MinBody are shares of the yardstick, MaxShadow a share of the bar's own range.
double MinRange = 0.3;
double MinBody = 0.8;
double MaxShadow = 0.08;
int32_t RangeBars = 4;

bool CheckMarubozu(int32_t i, double A, bool& Bullish) {
    Bullish = false;
    const double O = OpenAt(i), C = CloseAt(i), H = HighAt(i), L = LowAt(i);
    const double R = H - L;
    const double T = BodyTop(O, C), B = BodyBottom(O, C);
    // MinRange has no bounds and may be negative, so a flat bar needs its own test. The negated
    // form also rejects a NaN, which fails every ordered comparison.
    if (!(R > 0)) return false;
    if (!(R > A * MinRange)) return false;
    if (!(T - B > A * MinBody)) return false;
    if (!(H - T <= R * MaxShadow)) return false;
    if (!(B - L <= R * MaxShadow)) return false;
    // An equal open and close, which a negative MinBody can let through, counts as bearish.
    Bullish = C > O;
    return true;
}

TPatternFound MarubozuTests(int32_t index, TYardstick& Yardstick) {
    TPatternFound found;
    if (!RatiosFinite({MinRange, MinBody, MaxShadow})) return found;
    bool Bullish = false;
    if (!CheckMarubozu(index, Yardstick.Value(), Bullish)) return found;
    // A match in a direction that is switched off leaves both flags false, so the bar stays blank.
    if (Bullish)
        found.Bullish = ShowBullish;
    else
        found.Bearish = ShowBearish;
    return found;
}

}  // namespace

void Plugin::Init() {
    RegisterPatternLines(
        {"Velmor Marubozu (QX)", 2, {"Bullish Marubozu", 0x20A040}, {"Bearish Marubozu", 0x4763FF}});
    DeclareSetting("Show Bullish Marubozu", skBoolean, &ShowBullish);
    DeclareSetting("Show Bearish Marubozu", skBoolean, &ShowBearish);
    DeclareSettingGroup("Detection");
    DeclareSetting("Min range vs avg (0.30)", skDouble, &MinRange);
    DeclareSetting("Min body vs avg (0.80)", skDouble, &MinBody);
    DeclareSetting("Max shadow vs range (0.08)", skDouble, &MaxShadow);
    DeclareSetting("Avg-range bars (4)", skInteger, &RangeBars);
    SetSettingBounds("Avg-range bars (4)", 1, 2147483647);
}

void Plugin::Calculate(int32_t index) {
    // With RangeBars at 4, bar i is tested only if bar i + 4 exists, one more than the four bars
    // averaged when no Sunday is skipped.
    CalculatePattern(index, RangeBars, RangeBars, MarubozuTests);
}

void Plugin::OnParamsChange() {}
