// Two pairs of Bollinger bands around one simple mean of the chosen
// timeframe's closes: an inner pair and an outer pair, each at its own
// number of population standard deviations. No running state.
#include <cmath>
#include <cstdint>

#include "ClosedTFBars.h"
#include "FiniteOrBlank.h"
#include "IndicatorInterfaceUnit.h"
#include "MultiTimeframe.h"
#include "OverlayRegistration.h"
#include "PluginExports.h"
#include "SteppedLines.h"

namespace {

int32_t Period = 20;
double InnerDeviation = 1.0;
double OuterDeviation = 2.0;
TTimeframeChoice Timeframe = tfChart;

// Buffers 0 to 4 hold the mean, mean + D1 sigma, mean + D2 sigma,
// mean - D1 sigma and mean - D2 sigma; lines 2 and 3 take buffers 3 and 2.
constexpr int32_t kBufferOfLine[5] = {0, 1, 3, 2, 4};
const TOverlayLine kLines[5] = {
    {"BB middle", ldLine, lpSolid, 1, 0x0088FF, TGlyphCode(0)},
    {"BB +1sigma", ldLine, lpDot, 1, 0xA0A0A0, TGlyphCode(0)},
    {"BB -1sigma", ldLine, lpDot, 1, 0xA0A0A0, TGlyphCode(0)},
    {"BB +2sigma", ldLine, lpSolid, 1, 0x404040, TGlyphCode(0)},
    {"BB -2sigma", ldLine, lpSolid, 1, 0x404040, TGlyphCode(0)},
};

// In line order: middle, +D1, -D1, +D2, -D2.
TSteppedLines<5> Bands{bpClose};
TClosedTFBars Closes;

int32_t TimeframeOptionMinutes() { return TimeframeMinutes(Timeframe); }

TSteppedLines<5>::TValues BandsOfTFBar(const TSteppedLines<5>::TTFBar& bar) {
    auto values = Bands.Blanks();
    const int32_t N = Period;
    if (!SeriesHolds(bar.SeriesBars, bar.s, static_cast<int64_t>(N) - 1)) return values;
    Closes.Use(bar.Call, bar.TF, bar.SeriesBars);
    double sum = 0, sumsq = 0;
    for (int32_t i = 0; i < N; ++i) {
        const double c = i == 0 ? bar.Close : Closes.Price(tpClose, bar.s + i);
        sum += c;
        sumsq += c * c;
    }
    const double mean = sum / N;
    double variance = sumsq / N - mean * mean;
    // Rounding can take a nearly constant window below zero.
    if (variance < 0) variance = 0;
    const double sigma = std::sqrt(variance);
    const double bands[5] = {mean, mean + InnerDeviation * sigma, mean - InnerDeviation * sigma,
                             mean + OuterDeviation * sigma, mean - OuterDeviation * sigma};
    // Deviations the dialog leaves unbounded can take a band beyond a Double.
    for (size_t k = 0; k < 5; ++k) values[k] = FiniteOrBlank(bands[k]);
    return values;
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Double BB MTF (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(5);

    TIndexBuffer* buffers[5];
    for (TIndexBuffer*& b : buffers) b = NewLineBuffer();
    for (int32_t line = 0; line < 5; ++line) {
        TIndexBuffer* buffer = buffers[kBufferOfLine[line]];
        Bands.Buffers[static_cast<size_t>(line)] = buffer;
        BindLine(line, buffer);
        SetOverlayLook(line, kLines[line]);
    }
    SetOverlayCaptions(kLines);

    DeclareSettingGroup("Bollinger Bands");
    DeclarePeriodSetting("Period", Period);
    DeclareSetting("Deviation 1 (inner)", skDouble, &InnerDeviation);
    DeclareSetting("Deviation 2 (outer)", skDouble, &OuterDeviation);
    DeclareSettingGroup("MTF");
    DeclareTimeframeSetting("Timeframe", Timeframe);
}

void Plugin::Calculate(int32_t index) {
    // A period below 1 never comes from the dialog; it would divide by zero.
    if (Period < 1) return Bands.Blank(index);
    const double settings[3] = {static_cast<double>(Period), InnerDeviation, OuterDeviation};
    Bands.Calculate(index, TimeframeOptionMinutes(), settings, BandsOfTFBar);
}

void Plugin::OnParamsChange() {}
