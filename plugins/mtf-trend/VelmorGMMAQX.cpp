// Guppy's multiple moving average: six short and six long exponential
// averages of the chosen timeframe's closes, each line its own running state.
#include <array>
#include <cstdint>

#include "CloseSeededEMA.h"
#include "IndicatorInterfaceUnit.h"
#include "MultiTimeframe.h"
#include "PluginExports.h"
#include "SteppedLines.h"

namespace {

int32_t ShortEMA[6] = {3, 5, 8, 10, 12, 15};
int32_t LongEMA[6] = {30, 35, 40, 45, 50, 60};
TTimeframeChoice Timeframe = tfChart;

const char* const kShortNames[6] = {"Short EMA 1", "Short EMA 2", "Short EMA 3",
                                    "Short EMA 4", "Short EMA 5", "Short EMA 6"};
const char* const kLongNames[6] = {"Long EMA 1", "Long EMA 2", "Long EMA 3", "Long EMA 4", "Long EMA 5", "Long EMA 6"};
constexpr TColor kShortColor = 0xFF901E;
constexpr TColor kLongColor = 0x0000FF;

// The periods in use: they follow the settings only at OnParamsChange.
std::array<int32_t, 12> GMMAPeriods{};

TSteppedLines<12> Lines{bpClose};

int32_t TimeframeOptionMinutes() { return TimeframeMinutes(Timeframe); }

void CopyGMMAPeriods() {
    for (size_t j = 0; j < 6; ++j) {
        GMMAPeriods[j] = ShortEMA[j];
        GMMAPeriods[6 + j] = LongEMA[j];
    }
}

TSteppedLines<12>::TValues LinesOfTFBar(const TSteppedLines<12>::TTFBar& bar) {
    const auto prev = Lines.Previous(bar);
    auto values = Lines.Blanks();
    for (size_t j = 0; j < 12; ++j)
        if (GMMAPeriods[j] >= 1) values[j] = CloseSeededEMA(bar.Close, prev[j], GMMAPeriods[j]);
    return values;
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor GMMA MTF (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(12);
    for (int32_t k = 0; k < 12; ++k) {
        TIndexBuffer* buffer = NewLineBuffer();
        Lines.Buffers[static_cast<size_t>(k)] = buffer;
        BindLine(k, buffer);
        SetLineLook(k, ldLine, lpSolid, 1, k < 6 ? kShortColor : kLongColor);
    }
    SetLineCaption(0, "GMMA short");
    SetLineCaption(6, "GMMA long");
    CopyGMMAPeriods();

    DeclareSettingGroup("GMMA short group");
    for (size_t j = 0; j < 6; ++j) DeclareSetting(kShortNames[j], skInteger, &ShortEMA[j]);
    DeclareSettingGroup("GMMA long group");
    for (size_t j = 0; j < 6; ++j) DeclareSetting(kLongNames[j], skInteger, &LongEMA[j]);
    DeclareSettingGroup("MTF");
    DeclareTimeframeSetting("Timeframe", Timeframe);
}

void Plugin::Calculate(int32_t index) {
    // GMMAPeriods stands for the periods; OnParamsChange forgets what was
    // worked out with the old ones.
    const double noSettings[3] = {0, 0, 0};
    Lines.Calculate(index, TimeframeOptionMinutes(), noSettings, LinesOfTFBar);
}

void Plugin::OnParamsChange() {
    CopyGMMAPeriods();
    Lines.Forget();
}
