// On-balance volume: the running sum of volumes, added on an up close and
// subtracted on a down close. The line itself is the running state.
#include "IndicatorInterfaceUnit.h"
#include "PluginExports.h"

namespace {
TIndexBuffer* OBVBuffer = nullptr;
}

void Plugin::Init() {
    SetIndicatorCaption("Velmor OBV (QX)");
    SetIndicatorPane(ipSeparate);
    SetBlankValue(BlankValue);
    SetLineCount(1);
    OBVBuffer = NewLineBuffer();
    BindLine(0, OBVBuffer);
    SetLineLook(0, ldLine, lpSolid, 2, 0xE09000);
    SetLineCaption(0, "OBV");
    DeclareSettingGroup("OBV");
}

void Plugin::Calculate(int32_t index) {
    if (index < 0) return;  // no such bar; a write would land past the newest position
    const int32_t n = BarCount();
    if (static_cast<int64_t>(n) <= static_cast<int64_t>(index) + 1) {
        OBVBuffer->SetValue(index, 0.0);
        return;
    }
    double prev = OBVBuffer->GetValue(index + 1);
    if (prev == BlankValue) prev = 0.0;
    const double close = BarClose(index);
    const double prevClose = BarClose(index + 1);
    double value = prev;
    if (close > prevClose)
        value = prev + BarVolume(index);
    else if (close < prevClose)
        value = prev - BarVolume(index);
    OBVBuffer->SetValue(index, value);
}

void Plugin::OnParamsChange() {}
