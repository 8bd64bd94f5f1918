// Ichimoku of the chosen timeframe: conversion and base lines, lagging close
// and the two leading spans. Every value is that of the chart bar's own TF
// bar; the host shifts the lagging and leading lines by whole chart bars.
#include <algorithm>
#include <utility>
#include <cstdint>

#include "ClosedTFBars.h"
#include "IndicatorInterfaceUnit.h"
#include "MultiTimeframe.h"
#include "PluginExports.h"
#include "SteppedLines.h"

namespace {

int32_t TenkanPeriod = 9;
int32_t KijunPeriod = 26;
int32_t SenkouBPeriod = 52;
int32_t Shift = 26;
TTimeframeChoice Timeframe = tfChart;

enum { kTenkan, kKijun, kChikou, kSenkouA, kSenkouB };

struct TIchimokuLine {
    const char* Caption;
    TLineDrawKind DrawKind;
    TLinePenStyle PenStyle;
    int32_t Width;
    TColor Color;
};
const TIchimokuLine kLines[5] = {
    {"Tenkan", ldLine, lpSolid, 1, 0x0000FF},   {"Kijun", ldLine, lpSolid, 2, 0xFF0000},
    {"Chikou", ldLine, lpDot, 1, 0x808080},     {"Senkou A", ldLine, lpSolid, 1, 0x4080F0},
    {"Senkou B", ldCloud, lpSolid, 1, 0xFF9E9E},
};

TSteppedLines<5> Lines{bpHighLow};
TClosedTFBars ClosedBars;

int32_t TimeframeOptionMinutes() { return TimeframeMinutes(Timeframe); }

// -Shift, which for the most negative setting is one past the largest offset.
int32_t ChikouOffset() { return Shift == INT32_MIN ? INT32_MAX : -Shift; }

void ApplyLineOffsets() {
    SetLineOffset(kChikou, ChikouOffset());
    SetLineOffset(kSenkouA, Shift);
    SetLineOffset(kSenkouB, Shift);
}

// The highest high and lowest low of TF bars from TFBar back, carried as far
// as the longest period asks: a shorter period's range is where a longer
// one's stood after as many bars.
class TNewestFirstRange {
public:
    explicit TNewestFirstRange(int32_t TFBar) : s_(TFBar) {}
    void Through(int64_t Period) {
        for (; terms_ < Period || terms_ == 0; ++terms_) {
            const int32_t bar = static_cast<int32_t>(s_ + terms_);
            const double h = ClosedBars.Price(tpHigh, bar), l = ClosedBars.Price(tpLow, bar);
            if (terms_ == 0 || h > hh_) hh_ = h;
            if (terms_ == 0 || l < ll_) ll_ = l;
        }
    }
    double Mid() const { return (hh_ + ll_) / 2; }

private:
    int32_t s_;
    int64_t terms_ = 0;
    double hh_ = 0, ll_ = 0;
};

// The midpoint of the highest high and lowest low of the Period TF bars from
// TFBar back; blank when the series holds fewer. Periods are asked in
// growing order.
double CalcMidRange(TNewestFirstRange& Range, int32_t TFBar, int32_t Period, int32_t SeriesBars) {
    if (TFBar < 0 || static_cast<int64_t>(SeriesBars) < static_cast<int64_t>(TFBar) + Period) return BlankValue;
    Range.Through(Period);
    return Range.Mid();
}

TSteppedLines<5>::TValues LinesOfTFBar(const TSteppedLines<5>::TTFBar& bar) {
    ClosedBars.Use(bar.Call, bar.TF, bar.SeriesBars);
    const int32_t periods[3] = {TenkanPeriod, KijunPeriod, SenkouBPeriod};
    int order[3] = {0, 1, 2};
    std::sort(order, order + 3, [&](int a, int b) { return periods[a] < periods[b]; });
    double mids[3];
    TNewestFirstRange range(bar.s);
    for (int i : order) mids[i] = CalcMidRange(range, bar.s, periods[i], bar.SeriesBars);
    const double tenkan = mids[0], kijun = mids[1], spanB = mids[2];

    auto values = Lines.Blanks();
    values[kTenkan] = tenkan;
    values[kKijun] = kijun;
    if (tenkan != BlankValue && kijun != BlankValue) values[kSenkouA] = (tenkan + kijun) / 2;
    values[kSenkouB] = spanB;
    values[kChikou] = bar.Close;
    return values;
}

}  // namespace

void Plugin::Init() {
    SetIndicatorCaption("Velmor Ichimoku MTF (QX)");
    SetIndicatorPane(ipChart);
    SetBlankValue(BlankValue);
    SetLineCount(5);
    for (TIndexBuffer*& buffer : Lines.Buffers) buffer = NewLineBuffer();
    for (int32_t k = 0; k < 5; ++k) {
        const TIchimokuLine& line = kLines[k];
        BindLine(k, Lines.Buffers[static_cast<size_t>(k)]);
        SetLineLook(k, line.DrawKind, line.PenStyle, line.Width, line.Color);
        SetLineCaption(k, line.Caption);
    }
    // Before the shift is declared: the load-time value.
    ApplyLineOffsets();

    DeclareSettingGroup("Ichimoku");
    for (auto [name, variable] : {std::pair{"Tenkan period", &TenkanPeriod}, std::pair{"Kijun period", &KijunPeriod},
                                  std::pair{"Senkou B period", &SenkouBPeriod}}) {
        DeclareSetting(name, skInteger, variable);
        SetSettingBounds(name, 1, 2147483647);
    }
    DeclareSetting("Shift (cloud/chikou)", skInteger, &Shift);
    DeclareSettingGroup("MTF");
    DeclareTimeframeSetting("Timeframe", Timeframe);
}

void Plugin::Calculate(int32_t index) {
    // The shift moves lines in the host, not values.
    const double settings[3] = {static_cast<double>(TenkanPeriod), static_cast<double>(KijunPeriod),
                                static_cast<double>(SenkouBPeriod)};
    Lines.Calculate(index, TimeframeOptionMinutes(), settings, LinesOfTFBar);
}

void Plugin::OnParamsChange() { ApplyLineOffsets(); }
