// Kairi: how far the close stands from its moving average, in percent of the
// average, with optional band lines at plus and minus a fixed level.
#include <cstdint>

#include "BarHistory.h"
#include "IndicatorInterfaceUnit.h"
#include "MovingAverageAt.h"
#include "PluginExports.h"

namespace {

int32_t MAPeriod = 20;
int32_t MAType = mkSMA;
double BandLevel = 0.0;

TIndexBuffer* KairiLine = nullptr;
TIndexBuffer* UpperLevel = nullptr;
TIndexBuffer* LowerLevel = nullptr;
TIndexBuffer* EmaState = nullptr;

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Kairi (QX)");
    SetIndicatorPane(ipSeparate);
    AddGuideLevel(0, lpDot, 1, clGuideLine);
    SetBlankValue(BlankValue);
    SetLineCount(3);
    KairiLine = NewLineBuffer();
    UpperLevel = NewLineBuffer();
    LowerLevel = NewLineBuffer();
    EmaState = NewLineBuffer();
    BindLine(0, KairiLine);
    SetLineLook(0, ldLine, lpSolid, 2, 0x00C07000);
    SetLineCaption(0, "Kairi %");
    BindLine(1, UpperLevel);
    SetLineLook(1, ldLine, lpDot, 1, 0x00A0A0A0);
    SetLineCaption(1, "Upper level");
    BindLine(2, LowerLevel);
    SetLineLook(2, ldLine, lpDot, 1, 0x00A0A0A0);
    SetLineCaption(2, "Lower level");
    DeclareSettingGroup("Kairi");
    DeclareMovingAverageSettings(MAPeriod, MAType);
    DeclareSetting("Band level % (0=off)", skDouble, &BandLevel);
    SetSettingBounds("Band level % (0=off)", 0, 100);
}

void Plugin::Calculate(int32_t index) {
    // An index outside the chart would write past the newest position or
    // over the oldest one.
    if (!ChartHoldsBar(index)) return;
    for (TIndexBuffer* line : {KairiLine, UpperLevel, LowerLevel, EmaState}) line->SetValue(index, BlankValue);

    const double MA = MovingAverageAt(index, MAPeriod, MAType, EmaState);
    if (MA == BlankValue || MA == 0) return;
    KairiLine->SetValue(index, (BarClose(index) - MA) / MA * 100);
    if (BandLevel > 0) {
        UpperLevel->SetValue(index, BandLevel);
        LowerLevel->SetValue(index, -BandLevel);
    }
}

void Plugin::OnParamsChange() {}
