// A small plug-in for the command's tests: known settings, a line with a
// caption that needs quoting, a glyph line, one text object, and a setting
// that makes it break the host contract.
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"

namespace {
TIndexBuffer* CloseBuffer = nullptr;
TIndexBuffer* MarkBuffer = nullptr;
int32_t Every = 2;
double Factor = 1.0;
int32_t Mode = 0;
uint8_t Broken = 0;
}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Command fixture (QX)");
    SetIndicatorPane(ipSeparate);
    AddGuideLevel(1.0, lpDot, 1, clGuideLine);
    SetBlankValue(BlankValue);
    SetLineCount(2);
    CloseBuffer = NewLineBuffer();
    MarkBuffer = NewLineBuffer();
    BindLine(0, CloseBuffer);
    SetLineLook(0, ldLine, lpSolid, 1, 0x0000FF);
    SetLineCaption(0, "close, as is");
    BindLine(1, MarkBuffer);
    SetLineLook(1, ldGlyph, lpSolid, 1, 0x00FF00);
    SetLineGlyph(1, gcArrowUp);
    DeclareSettingGroup("Fixture");
    DeclareSetting("Every", skInteger, &Every);
    SetSettingBounds("Every", 1, 100);
    DeclareSetting("Factor", skDouble, &Factor);
    SetSettingBounds("Factor", 0, 10);
    DeclareChoiceSetting("Mode", Mode, {"Plain", "Scaled"}, 0);
    DeclareSetting("Break the contract", skBoolean, &Broken);
}

void Plugin::Calculate(int32_t index) {
    const double close = BarClose(index);
    CloseBuffer->SetValue(index, Mode == 1 ? close * Factor : close);
    MarkBuffer->SetValue(index, index % Every == 0 ? close : BlankValue);
    if (Broken) BarClose(BarCount());
    if (index == 0) {
        if (!ChartObjectExists("fixture label"))
            PlaceChartObject("fixture label", okText, 0, BarTime(0), close, 0, 0, 0, 0);
        SetChartObjectText("fixture label", "last", 8, "Arial", 0x123456);
    }
}

void Plugin::OnParamsChange() {}
