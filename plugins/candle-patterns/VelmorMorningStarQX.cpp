// Morning and evening star: a long candle, a small-bodied star, and a long
// candle the other way that closes well back into the first body. Only opens
// and closes are tested; highs and lows serve the yardstick and the marks.
#include <algorithm>
#include <cstdint>

#include "BarPrices.h"
#include "BodyEdges.h"
#include "IndicatorInterfaceUnit.h"
#include "OpenAt.h"
#include "PatternFrame.h"
#include "PluginExports.h"

namespace {

TBooleanSetting ShowMorningStar = 1;
TBooleanSetting ShowEveningStar = 1;
double Candle1MinBody = 0.5;
double StarMaxBody = 0.3;
double Candle3MinBody = 0.5;
double Penetration = 0.5;
TBooleanSetting RequireStarGap = 0;
int32_t RangeBars = 4;

// Candle 1 is bar i + 2, the star bar i + 1, candle 3 the marked bar i.
struct TStarBars {
    double O1, C1, O2, C2, O3, C3;
};

TStarBars ReadStarBars(int32_t i) {
    return {OpenAt(i + 2), CloseAt(i + 2), OpenAt(i + 1), CloseAt(i + 1), OpenAt(i), CloseAt(i)};
}

bool IsSmallStar(const TStarBars& s, double A) {
    return BodyTop(s.O2, s.C2) - BodyBottom(s.O2, s.C2) <= A * StarMaxBody;
}

bool IsMorningStar(const TStarBars& s, double A) {
    if (!(s.O1 > s.C1)) return false;
    const double B1 = s.O1 - s.C1;
    if (!(B1 > A * Candle1MinBody)) return false;
    if (!IsSmallStar(s, A)) return false;
    if (!(s.C3 > s.O3)) return false;
    if (!(s.C3 - s.O3 > A * Candle3MinBody)) return false;
    if (!(s.C3 - s.C1 >= B1 * Penetration)) return false;
    return !RequireStarGap || s.C1 > BodyTop(s.O2, s.C2);
}

bool IsEveningStar(const TStarBars& s, double A) {
    if (!(s.C1 > s.O1)) return false;
    const double B1 = s.C1 - s.O1;
    if (!(B1 > A * Candle1MinBody)) return false;
    if (!IsSmallStar(s, A)) return false;
    if (!(s.O3 > s.C3)) return false;
    if (!(s.O3 - s.C3 > A * Candle3MinBody)) return false;
    if (!(s.C1 - s.C3 >= B1 * Penetration)) return false;
    return !RequireStarGap || s.C1 < BodyBottom(s.O2, s.C2);
}

TPatternFound StarTests(int32_t index, TYardstick& Yardstick) {
    TPatternFound found;
    if (!RatiosFinite({Candle1MinBody, StarMaxBody, Candle3MinBody, Penetration})) return found;
    const double A = Yardstick.Value();
    const TStarBars s = ReadStarBars(index);
    found.Bullish = ShowMorningStar && IsMorningStar(s, A);
    found.Bearish = ShowEveningStar && IsEveningStar(s, A);
    return found;
}

}  // namespace

void Plugin::Init() {
    RegisterPatternLines({"Velmor Morning/Evening Star (QX)", 2, {"Morning Star", 0x00A000}, {"Evening Star", 0x0000E0}});
    DeclareSettingGroup("Display");
    DeclareSetting("Show Morning Star", skBoolean, &ShowMorningStar);
    DeclareSetting("Show Evening Star", skBoolean, &ShowEveningStar);
    DeclareSettingGroup("Detection");
    DeclareSetting("Candle1 min body vs avg (0.5)", skDouble, &Candle1MinBody);
    DeclareSetting("Star max body vs avg (0.3)", skDouble, &StarMaxBody);
    DeclareSetting("Candle3 min body vs avg (0.5)", skDouble, &Candle3MinBody);
    DeclareSetting("Penetration ratio (0.5=mid)", skDouble, &Penetration);
    DeclareSetting("Require star gap", skBoolean, &RequireStarGap);
    DeclareSetting("Avg-range bars (4)", skInteger, &RangeBars);
    SetSettingBounds("Avg-range bars (4)", 1, 2147483647);
}

void Plugin::Calculate(int32_t index) {
    // A count below its bounds still needs the two bars before.
    CalculatePattern(index, std::max<int64_t>(RangeBars, 0) + 2, RangeBars, StarTests);
}

void Plugin::OnParamsChange() {}
