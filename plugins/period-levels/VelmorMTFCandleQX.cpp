// Candles of a higher timeframe over the chart: its high and low as two
// lines across every chart bar of the higher-timeframe bar, and each body as
// a filled rectangle coloured by direction. Bodies change only at bar 0, by
// the bar count remembered there.
#include <cstdint>
#include <string>

#include "DeletePrefixedObjects.h"
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"
#include "PrefixedObjectName.h"

namespace {

constexpr const char* CandlePrefix = "vmmc_";
// LastBarCount after the bodies were removed because the chart period is not
// below the chosen timeframe.
constexpr int32_t BodiesRemoved = -2;

int32_t Timeframe = 2;
int32_t CandlesToDraw = 200;
TBooleanSetting ShowBody = 1;
TColor BullColor = 0xF0D8B0;
TColor BearColor = 0xC8C8F8;

TIndexBuffer* HTFHighLine = nullptr;
TIndexBuffer* HTFLowLine = nullptr;

int32_t LastBarCount = -1;
int32_t LastHTFBarCount = -1;

int32_t HigherTimeframeMinutes() {
    static constexpr int32_t kMinutes[7] = {15, 30, 60, 240, 1440, 10080, 43200};
    return Timeframe >= 0 && Timeframe <= 6 ? kMinutes[Timeframe] : 60;
}

void DeleteCandleObjects() { DeletePrefixedObjects(CandlePrefix); }

std::string BodyName(int32_t tf, TDateTime openTime) { return PrefixedObjectName(CandlePrefix, tf, openTime); }

void DrawHTFCandle(const std::string& symbol, int32_t tf, int32_t i) {
    const TDateTime t = SeriesTime(symbol, tf, i);
    const TDateTime tEnd = t + tf / 1440.0;
    const double o = SeriesOpen(symbol, tf, i);
    const double cl = SeriesClose(symbol, tf, i);
    const TColor colour = cl >= o ? BullColor : BearColor;
    const std::string name = BodyName(tf, t);
    if (ChartObjectExists(name)) {
        // The name fixes the bar, so the times stay.
        SetChartObjectProp(name, opPrice1, o);
        SetChartObjectProp(name, opPrice2, cl);
    } else {
        PlaceChartObject(name, okRectangle, 0, t, o, tEnd, cl, 0, 0);
        SetChartObjectProp(name, opRectOption8, 1);
        SetChartObjectProp(name, opFilled, 1);
    }
    SetChartObjectProp(name, opColor, static_cast<double>(colour));
    SetChartObjectProp(name, opFillColor, static_cast<double>(colour));
}

void DrawHTFCandles(const std::string& symbol, int32_t tf, int32_t bars) {
    const bool incremental =
        LastBarCount >= 0 && LastBarCount <= bars && bars <= static_cast<int64_t>(LastBarCount) + 1;
    if (!incremental) DeleteCandleObjects();
    // Switched off: the bodies go with the redraw that the switch brings.
    if (ShowBody == 0) return;
    const int32_t b = SeriesBarCount(symbol, tf);
    int32_t n = CandlesToDraw < 1 ? 1 : CandlesToDraw;
    if (b < n) n = b;
    if (incremental) {
        if (b != LastHTFBarCount) {
            if (n >= 2) DrawHTFCandle(symbol, tf, 1);
            // The body that has just left the window.
            if (n < b) RemoveChartObject(BodyName(tf, SeriesTime(symbol, tf, n)));
        }
        if (b > 0) DrawHTFCandle(symbol, tf, 0);
    } else {
        for (int32_t i = 0; i < n; ++i) DrawHTFCandle(symbol, tf, i);
    }
    LastHTFBarCount = b;
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor MTF Candle (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(2);
    HTFHighLine = NewLineBuffer();
    HTFLowLine = NewLineBuffer();
    BindLine(0, HTFHighLine);
    SetLineLook(0, ldLine, lpSolid, 1, 0x808080);
    SetLineCaption(0, "HTF high");
    BindLine(1, HTFLowLine);
    SetLineLook(1, ldLine, lpSolid, 1, 0x808080);
    SetLineCaption(1, "HTF low");
    LastBarCount = -1;

    DeclareSettingGroup("Higher timeframe");
    DeclareChoiceSetting("Timeframe", Timeframe, {"M15", "M30", "H1", "H4", "D1", "W1", "MN"}, 2);
    DeclareSetting("Candles to draw", skInteger, &CandlesToDraw);
    SetSettingBounds("Candles to draw", 1, 3000);
    DeclareSettingGroup("Body");
    DeclareSetting("Show body", skBoolean, &ShowBody);
    DeclareColorSetting("Bull color", &BullColor);
    DeclareColorSetting("Bear color", &BearColor);
}

void Plugin::Calculate(int32_t index) {
    const int32_t bars = BarCount();
    if (index < 0 || index >= bars) return;
    HTFHighLine->SetValue(index, BlankValue);
    HTFLowLine->SetValue(index, BlankValue);

    const int32_t tf = HigherTimeframeMinutes();
    if (ChartPeriod() >= tf) {
        if (index == 0 && LastBarCount != BodiesRemoved) {
            DeleteCandleObjects();
            LastBarCount = BodiesRemoved;
        }
        return;
    }
    const std::string symbol = ChartSymbol();
    const int32_t c = SeriesBarAt(symbol, tf, BarTime(index), 0);
    if (c < 0) return;
    const double hi = SeriesHigh(symbol, tf, c), lo = SeriesLow(symbol, tf, c);
    HTFHighLine->SetValue(index, hi);
    HTFLowLine->SetValue(index, lo);

    // Every chart bar of the higher-timeframe bar shows its latest high and
    // low, also while it is still forming.
    const TDateTime g = SeriesTime(symbol, tf, c);
    if (index + 1 < bars && BarTime(index + 1) >= g &&
        !(HTFHighLine->GetValue(index + 1) == hi && HTFLowLine->GetValue(index + 1) == lo)) {
        for (int32_t j = index + 1; j < bars && BarTime(j) >= g; ++j) {
            HTFHighLine->SetValue(j, hi);
            HTFLowLine->SetValue(j, lo);
        }
    }

    if (index != 0) return;
    DrawHTFCandles(symbol, tf, bars);
    LastBarCount = bars;
}

void Plugin::OnParamsChange() { LastBarCount = -1; }

void Plugin::Done() { DeleteCandleObjects(); }
