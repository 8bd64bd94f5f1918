// Gimmee bar: Bollinger bands of the close, a reversal bar at or just after
// a bar that pierced a band against the colour of the bar before it, and the
// entry on the next bar that breaks the pattern bar's far end. The entries
// read the pattern marks stored at the bar before, so they rely on the
// host's pass from the oldest bar to the newest.
#include <cmath>
#include <cstdint>

#include "BarPrices.h"
#include "IndicatorInterfaceUnit.h"
#include "OpenAt.h"
#include "PluginExports.h"
#include "../mtf-oscillators/FiniteOrBlank.h"

namespace {

int32_t Period = 20;
double Deviation = 2.0;
int32_t MarkerDistance = 5;

TIndexBuffer* UpperBand = nullptr;
TIndexBuffer* LowerBand = nullptr;
TIndexBuffer* SellMarks = nullptr;
TIndexBuffer* BuyMarks = nullptr;
TIndexBuffer* SellEntries = nullptr;
TIndexBuffer* BuyEntries = nullptr;

// Mean and population deviation of the closes of bars i to i + Period - 1,
// which the caller has made sure exist.
void BollingerBands(int32_t i, double& Upper, double& Lower) {
    const int32_t N = Period;
    double sum = 0.0;
    for (int32_t k = 0; k < N; ++k) sum += CloseAt(i + k);
    const double M = sum / N;
    double squares = 0.0;
    for (int32_t k = 0; k < N; ++k) {
        const double d = CloseAt(i + k) - M;
        squares += d * d;
    }
    const double S = std::sqrt(squares / N);
    Upper = M + Deviation * S;
    Lower = M - Deviation * S;
}

// A deviation without bounds can push a band past the largest double.
void WriteBand(TIndexBuffer* Band, int32_t index, double Value) {
    Band->SetValue(index, FiniteOrBlank(Value));
}

struct TBarShape {
    double Open, High, Low, Close;
    bool Bullish() const { return Close > Open; }
    bool Bearish() const { return Open > Close; }
};

TBarShape ShapeAt(int32_t index) { return {OpenAt(index), HighAt(index), LowAt(index), CloseAt(index)}; }

// The first form that holds marks; the sell forms come first. Both test bar
// p against the bands of bar i.
void MarkPattern(int32_t index, const TBarShape& i, const TBarShape& p, double U, double L) {
    const double d = PriceStep() * MarkerDistance;
    if (i.High > U && i.Low < U && p.Bullish() && i.Bearish())
        SellMarks->SetValue(index, i.High + d);
    else if (p.High > U && p.Low < U && p.Bullish() && i.High < p.High && i.Low < U && i.Bearish())
        SellMarks->SetValue(index, i.High + d);
    else if (i.Low < L && i.High > L && p.Bearish() && i.Bullish())
        BuyMarks->SetValue(index, i.Low - d);
    else if (p.Low < L && p.High > L && p.Bearish() && i.Low > p.Low && i.High > L && i.Bullish())
        BuyMarks->SetValue(index, i.Low - d);
}

void MarkEntries(int32_t index, const TBarShape& i, const TBarShape& p) {
    const double step = PriceStep();
    if (SellMarks->GetValue(index + 1) != BlankValue && i.Low < p.Low - step)
        SellEntries->SetValue(index, p.Low - step);
    if (BuyMarks->GetValue(index + 1) != BlankValue && i.High > p.High + step)
        BuyEntries->SetValue(index, p.High + step);
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Gimmee Bar (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(6);
    UpperBand = NewLineBuffer();
    LowerBand = NewLineBuffer();
    SellMarks = NewLineBuffer();
    BuyMarks = NewLineBuffer();
    SellEntries = NewLineBuffer();
    BuyEntries = NewLineBuffer();
    BindLine(0, UpperBand);
    BindLine(1, LowerBand);
    BindLine(2, SellMarks);
    BindLine(3, BuyMarks);
    BindLine(4, SellEntries);
    BindLine(5, BuyEntries);
    SetLineLook(0, ldLine, lpSolid, 1, 0xA08000);
    SetLineLook(1, ldLine, lpSolid, 1, 0xA08000);
    SetLineLook(2, ldGlyph, lpSolid, 2, 0x0060E0);
    SetLineGlyph(2, gcPatternSell, 0, 0);
    SetLineLook(3, ldGlyph, lpSolid, 2, 0x00A000);
    SetLineGlyph(3, gcPatternBuy, 0, 0);
    SetLineLook(4, ldGlyph, lpSolid, 2, 0x0000C0);
    SetLineGlyph(4, gcArrowDown, 0, 0);
    SetLineLook(5, ldGlyph, lpSolid, 2, 0x008000);
    SetLineGlyph(5, gcArrowUp, 0, 0);
    SetLineCaption(0, "BB Upper");
    SetLineCaption(1, "BB Lower");
    SetLineCaption(2, "Gimmee Sell");
    SetLineCaption(3, "Gimmee Buy");
    SetLineCaption(4, "Sell Entry");
    SetLineCaption(5, "Buy Entry");
    DeclareSettingGroup("Bollinger");
    DeclareSetting("BB period", skInteger, &Period);
    SetSettingBounds("BB period", 1, 2147483647);
    DeclareSetting("Deviation", skDouble, &Deviation);
    DeclareSettingGroup("Display");
    DeclareSetting("Marker distance (points)", skInteger, &MarkerDistance);
}

void Plugin::Calculate(int32_t index) {
    const int32_t n = BarCount();
    // A bar outside the chart would write over the oldest position.
    if (index < 0 || index >= n) return;
    for (TIndexBuffer* line : {SellMarks, BuyMarks, SellEntries, BuyEntries}) line->SetValue(index, BlankValue);

    // In 64 bits: a period near 2147483647 simply asks for more bars than there are.
    const int64_t N = Period;
    if (N < 1 || n <= index + N - 1) {
        UpperBand->SetValue(index, BlankValue);
        LowerBand->SetValue(index, BlankValue);
        return;
    }
    double U = 0.0, L = 0.0;
    BollingerBands(index, U, L);
    WriteBand(UpperBand, index, U);
    WriteBand(LowerBand, index, L);

    // The forming bar gets bands only.
    if (index == 0 || n <= index + N + 1) return;
    const TBarShape bar = ShapeAt(index);
    const TBarShape before = ShapeAt(index + 1);
    MarkPattern(index, bar, before, U, L);
    MarkEntries(index, bar, before);
}

void Plugin::OnParamsChange() {}
